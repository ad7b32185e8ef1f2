/*
 * Sizes and draws a tab header and turns clicks and keys into writes to the shared selection
 * signal. The style pass stores the indicator lengths, layout stores the size and the close box,
 * set_position moves that box, and drawing reads what these left behind. A click changes the
 * signal and the clicked tab at once; the other tabs find out in animate, where each rechecks its
 * binding, and needs_repaint reports such a difference beforehand.
 */
#include "lumbra2/widgets/navigation/tab.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <variant>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widgets/buttons/button.hpp"
#include "lumbra2/widgets/navigation/metrics.hpp"

namespace lumbra2::widgets::navigation {
namespace {

using render::display_list::TextAlign;
using render::display_list::TextDecoration;

constexpr core::Color kTransparent{0, 0, 0, 0};
constexpr float kBadgeSize = 11;

// A number or px length as it is; a percentage of `extent`, taken as at
// least 1 (0 when not finite). Other values: none.
std::optional<float> indicator_length(const zss::ComputedStyle& style, std::string_view name, float extent) {
  if (const std::optional<float> px = style_pixels(style, name)) return px;
  const zss::StyleValue* v = style.get(name);
  if (!v) return std::nullopt;
  const auto* l = std::get_if<zss::StyleValue::Length>(&v->value);
  if (!l || l->unit != zss::LengthUnit::Percent) return std::nullopt;
  // The floor of 1 covers a tab styled before its first layout, when its bounds are still empty:
  // 50 % gives 0.5 then, and 22 once the tab is 44 high.
  const float base = std::isfinite(extent) ? std::max(extent, 1.0f) : 0;
  return l->value * base / 100;
}

}  // namespace

// The braces fill Props in declaration order: no icon after the label, then no on_close, badge or
// badge_color after the signal. A field added in the middle of Props would shift these values.
Tab::Tab(std::string label, std::size_t index, signal::RwSignal<std::size_t> selected)
    : props{std::move(label), std::nullopt, index, selected, std::nullopt, std::nullopt, std::nullopt, false, false} {}

std::unique_ptr<widget::Element> Tab::create_element() const { return std::make_unique<TabElement>(*this); }

bool Tab::can_update(const widget::Element& element) const {
  return dynamic_cast<const TabElement*>(&element) != nullptr;
}

TabElement::TabElement(const Tab& tab) : props_(tab.props) {
  disabled = props_.disabled;
  binding = SelectionBinding{props_.selected, props_.index};
  selected = binding->holds();
}

void TabElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const Tab* tab = widget::downcast_widget<Tab>(widget);
  if (!tab) return;
  // Must be worked out before props_ is overwritten. A badge going from 3 to 0 counts as a change,
  // since the builder turns 0 into no badge.
  const bool badge_changed = tab->props.badge != props_.badge;
  props_ = tab->props;
  disabled = props_.disabled;
  // The binding carries its own signal and index, so it is replaced along with the props;
  // otherwise the tab would go on comparing the old pair.
  rebind(SelectionBinding{props_.selected, props_.index});
  mark_dirty(badge_changed ? widget::kDirtyAll : widget::kDirtyRender);
}

void TabElement::style_applied(const zss::ComputedStyle& style) {
  // Percentages use the bounds of the last layout: height for the indicator's thickness, width for
  // its inset. A missing or unusable value keeps what an earlier style set.
  if (auto h = indicator_length(style, "--tab-indicator-height", bounds_.height)) indicator_height_ = h;
  if (auto i = indicator_length(style, "--tab-indicator-inset", bounds_.width)) indicator_inset_ = i;
}

float TabElement::label_width() const {
  const bool bold = fields.font_weight && *fields.font_weight >= 700;
  return text_width(text_measure.get(), props_.label, font_size(), bold, fields.font_family, 8);
}

float TabElement::badge_width() const {
  if (!props_.badge) return 0;
  const float text = text_measure ? text_measure->measure_text_width(*props_.badge, kBadgeSize,
                                                                     std::numeric_limits<std::size_t>::max())
                                  : text_width(nullptr, *props_.badge, kBadgeSize, false, std::nullopt, 7);
  // "12" without a measurer: 2 × 7 + 14 = 28. The floor of 18 equals the pill's height, so a very
  // narrow text still gets a full circle.
  return std::max(text + 14, 18.0f);
}

Size TabElement::layout(const layout::Constraints& c) {
  // The icon adds 24 to the base of 32, the same 24 by which drawing shifts the label. A close
  // box, an icon and a 13-character label estimated at 8 each need 24 + 56 + 104 = 184.
  const float icon_part = props_.icon ? 56 : 32;
  const float close_part = props_.closable ? 24 : 0;
  const float badge_part = props_.badge ? badge_width() + 8 : 0;
  const float content = std::max(close_part + icon_part + label_width() + badge_part, 80.0f);
  // The maximum is applied last and beats both the 80 and the minimum: content of 112 under a
  // maximum of 100 gives 100.
  const float width = std::min(std::max(content, c.min_width), c.max_width);
  const float height = fields.height ? resolve_length(*fields.height, c.max_height) : 44;
  store_size({width, height});
  if (props_.closable) close_box_ = Rect{width - 28, 10, 20, 20};
  return {width, height};
}

// Layout places the close box as if the tab stood at the origin, and this shifts it using the
// stored width, so layout has to come first. A 200 wide tab moved to (10, 50) gets its box at
// (182, 60).
void TabElement::set_position(float x, float y) {
  ElementCore::set_position(x, y);
  if (close_box_) close_box_ = Rect{x + bounds_.width - 28, y + 10, 20, 20};
}

void TabElement::build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  const auto [x, y, w, h] = bounds_;
  const core::Color hover_bg = fields.background_color.value_or(core::Color::from_hex("#F3F4F6"));
  const core::Color border = fields.border_color.value_or(core::Color::from_hex("#D1D5DB"));
  core::Color light_border = core::Color::from_hex("#E5E7EB");
  if (fields.border_color) {
    light_border = *fields.border_color;
    // Moves each channel a tenth of the way to white, 0.5 to 0.55, and leaves the alpha alone.
    for (float* ch : {&light_border.r, &light_border.g, &light_border.b}) *ch += (1 - *ch) * 0.1f;
  }
  const core::Color muted = fields.color ? with_alpha(*fields.color, 0.6f) : core::Color::from_hex("#6B7280");
  const core::Color hover_text = fields.color.value_or(core::Color::from_hex("#374151"));
  core::Color selected_text = core::Color::from_hex("#111827");
  if (fields.color) {
    selected_text = *fields.color;
    for (float* ch : {&selected_text.r, &selected_text.g, &selected_text.b}) *ch *= 0.7f;
  }
  static const zss::animation::AnimatedPropertyMap kNoMap;
  const zss::animation::AnimatedPropertyMap* state = fields.base_props ? &*fields.base_props : &kNoMap;
  // Selection outranks hover even without selected styles: a selected, hovered tab then keeps the
  // base map.
  if (selected && fields.selected_props) {
    state = &*fields.selected_props;
  } else if (hovered && !selected && fields.hover_props) {
    state = &*fields.hover_props;
  }
  const core::Color accent = state->get_color("accent-color")
                                 .value_or(fields.accent_color.value_or(core::Color::from_hex("#3B82F6")));
  const bool transitions = !fields.transitions.specs().empty();

  const float r = buttons::corner_radius(fields, bounds_, 8);
  core::Color fill = kTransparent;
  // With transitions declared, the fill comes from the chosen map through effective_bg, and the
  // fixed white and the hover colour below are not used.
  if (transitions) {
    fill = fields.effective_bg(*state, kTransparent);
  } else if (selected) {
    fill = core::Color{1, 1, 1, 1};
  } else if (hovered) {
    fill = hover_bg;
  }
  list.push_rect(bounds_, fill, {r, r, 0, 0});

  if (selected) {
    const float height = indicator_height_.value_or(3);
    const float inset = indicator_inset_.value_or(0);
    // The inset counts on both sides; 50 on an 80 wide tab would give -20, which is cut to 0.
    list.push_rect({x + inset, y + h - height, std::max(w - 2 * inset, 0.0f), height}, accent, {0, 0, 0, 0});
  } else {
    const float t = fields.border_width.value_or(1);
    list.push_rect({x, y + h - t, w, t}, border, {0, 0, 0, 0});
  }

  const float fs = font_size();
  const std::uint16_t weight = fields.font_weight.value_or(400);
  const TextAlign left = TextAlign::make(TextAlign::kLeft, TextAlign::kMiddle);
  float lx = x + 12;
  if (props_.icon) {
    zss::IconState icon_state = zss::IconState::Normal;
    if (disabled) {
      icon_state = zss::IconState::Disabled;
    } else if (selected) {
      icon_state = zss::IconState::Selected;
    } else if (hovered) {
      icon_state = zss::IconState::Hovered;
    }
    list.push_text_styled(*props_.icon, {x + 12, y + 10, 20, 20}, zss::icon_color(fields, icon_state, hover_text), fs,
                          left, TextDecoration::None, weight, fields.font_family);
    lx += 24;
  }

  const float bw = badge_width();
  const float right = props_.closable ? 36 : 8;
  const float badge_space = props_.badge ? bw + 8 : 0;
  // What is left for the label: a 116 wide tab with a badge of 28 and no icon or close box has 116
  // - 12 - 8 - 36 = 60. The floor keeps the box from going negative in a squeezed tab.
  const float label_box = std::max(w - (lx - x) - right - badge_space, 0.0f);
  core::Color ink = muted;
  if (transitions) {
    ink = fields.effective_fg(*state, muted);
  } else if (disabled) {
    ink = border;
  } else if (selected) {
    ink = selected_text;
  }
  list.push_text_styled(props_.label, {lx, y + 11, label_box, 18}, ink, fs, left, TextDecoration::None, weight,
                        fields.font_family);

  if (props_.badge) {
    // The pill follows the end of the text, not of its box, but a label too long for the box
    // cannot push it any further than the box reaches.
    const float label_end = lx + std::min(label_width(), label_box);
    const Rect pill{label_end + 6, y + (h - 18) * 0.5f, bw, 18};
    const core::Color pill_fill =
        props_.badge_color.value_or(fields.accent_color.value_or(core::Color::from_hex("#EF4444")));
    list.push_rect(pill, pill_fill, {9, 9, 9, 9});
    list.push_text_centered(*props_.badge, pill, core::Color{1, 1, 1, 1}, kBadgeSize);
  }

  if (close_box_) {
    if (close_hovered_) list.push_rect(*close_box_, light_border, {4, 4, 4, 4});
    list.push_text("\xc3\x97", {close_box_->x + 5, close_box_->y + 1, 10, 16}, close_hovered_ ? hover_text : muted,
                   14);
  }
}

EventResult TabElement::select(EventContext& ctx) {
  props_.selected.set(props_.index);
  // Shown as selected right away instead of waiting for animate to notice the signal.
  set_pseudo_states(hovered, false, false, true);
  ctx.dirty |= widget::kDirtyRender;
  return EventResult::Handled;
}

EventResult TabElement::handle(const lumbra2::input::Event& event, EventContext& ctx) {
  if (const auto* move = std::get_if<lumbra2::input::MouseMove>(&event)) {
    const bool inside = hit_test(move->position.x, move->position.y);
    const bool on_close = close_box_ && close_box_->contains(move->position.x, move->position.y);
    // Checked before the early return below, because a pointer moving onto the close box stays
    // inside the tab and would otherwise leave the highlight stale.
    if (on_close != close_hovered_) {
      close_hovered_ = on_close;
      ctx.dirty |= widget::kDirtyRender;
    }
    if (inside == hovered) return EventResult::Ignored;
    set_pseudo_states(inside, false, false, selected);
    ctx.dirty |= widget::kDirtyRender;
    return EventResult::Handled;
  }
  if (const auto* down = std::get_if<lumbra2::input::MouseDown>(&event)) {
    if (down->button != lumbra2::input::MouseButton::Left || !hit_test(down->position.x, down->position.y)) {
      return EventResult::Ignored;
    }
    // Has to come before select: the box lies inside the tab, and closing must not select it.
    if (close_box_ && close_box_->contains(down->position.x, down->position.y)) {
      call_if_set(props_.on_close, props_.index);
      return EventResult::Handled;
    }
    return select(ctx);
  }
  if (const auto* key = std::get_if<lumbra2::input::KeyDown>(&event)) {
    if (!has_focus_ || (key->key.name != lumbra2::input::Key::Enter && key->key.name != lumbra2::input::Key::Space)) {
      return EventResult::Ignored;
    }
    return select(ctx);
  }
  if (std::holds_alternative<lumbra2::input::FocusGained>(event) ||
      std::holds_alternative<lumbra2::input::FocusLost>(event)) {
    has_focus_ = std::holds_alternative<lumbra2::input::FocusGained>(event);
    ctx.dirty |= widget::kDirtyRender;
    return EventResult::Handled;
  }
  return EventResult::Ignored;
}

bool TabElement::animate(widget::TickDuration dt) {
  const bool changed = recheck_binding();
  if (changed) mark_dirty(widget::kDirtyRender);
  // The tick runs even when the selection has just changed, so a running transition does not lose
  // that frame's time.
  const bool running = fields.transitions.tick(std::chrono::duration<float>(dt).count());
  return changed || running;
}

bool TabElement::needs_repaint() const {
  return fields.transitions.is_running() || binding->holds() != selected;
}

std::optional<widget::AccessibilityInfo> TabElement::accessibility_info() const {
  widget::AccessibilityInfo info;
  info.label = props_.label;
  info.role = widget::A11yRole::Button;
  info.disabled = disabled;
  info.focused = has_focus_;
  info.selected = selected;
  return info;
}

}  // namespace lumbra2::widgets::navigation
