/*
 * Measures, draws and runs a chip from the props copied out of its widget. Layout reserves room
 * for the icon, the label and the close glyph, and drawing walks the same parts from left to
 * right. Pointer events change the hovered and pressed states, which pick the fill, and a release
 * after a press calls one of the two callbacks. The close area is worked out from the right edge
 * by one helper that both hovering and releasing use.
 */
#include "lumbra2/widgets/visual/chip.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "lumbra2/core/color.hpp"
#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widgets/visual/style_length.hpp"
#include "support/utf8.hpp"

namespace lumbra2::widgets::visual {

namespace {

namespace dl = render::display_list;

// Used for the glyph's box, for the label's limit and for the close area, so the three change
// together. The 26 that layout reserves is this plus the gap of 4 before the glyph; change both
// together.
constexpr float kCloseWidth = 22;
constexpr const char* kCloseGlyph = "\ue5cd";

// Moves each channel by `share` of its distance to white and keeps the alpha: 0.5 with a share of
// 0.08 becomes 0.54.
core::Color toward_white(core::Color c, float share) {
  c.r += (1 - c.r) * share;
  c.g += (1 - c.g) * share;
  c.b += (1 - c.b) * share;
  return c;
}

// A factor below 1 darkens; the alpha stays as it is.
core::Color scaled(core::Color c, float k) {
  c.r *= k;
  c.g *= k;
  c.b *= k;
  return c;
}

}  // namespace

std::unique_ptr<widget::Element> Chip::create_element() const { return std::make_unique<ChipElement>(*this); }

bool Chip::can_update(const widget::Element& element) const {
  return dynamic_cast<const ChipElement*>(&element) != nullptr;
}

// The base's own flag is set as well, so that both agree before the first update.
ChipElement::ChipElement(const Chip& chip) : props(chip.props) { selected = props.selected; }

void ChipElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const Chip* chip = widget::downcast_widget<Chip>(widget);
  if (!chip) return;
  props = chip->props;
  // The new props must be in place first, as their `selected` is passed on. Hovered and pressed
  // keep their values, so an update between press and release does not lose the click.
  set_pseudo_states(hovered, pressed, false, props.selected);
  mark_dirty(widget::kDirtyAll);
}

void ChipElement::apply_transition_styles(const zss::ComputedStyle& base, const zss::ComputedStyle* hover,
                                          const zss::ComputedStyle* active, const zss::ComputedStyle* focus,
                                          const zss::ComputedStyle* selected_style,
                                          const zss::ComputedStyle* checked) {
  WidgetElement::apply_transition_styles(base, hover, active, focus, selected_style, checked);
  mark_dirty(widget::kDirtyRender);
}

float ChipElement::label_width() const {
  const float size = font_size();
  if (text_measure) {
    const std::optional<std::string_view> family =
        fields.font_family ? std::optional<std::string_view>(*fields.font_family) : std::nullopt;
    return text_measure->measure_text_width_styled(props.label, size, support::utf8::char_count(props.label),
                                                   props.selected, family);
  }
  // Counts characters rather than bytes, so accented letters do not widen the guess. "abc" at size
  // 13 gives 3 * 13 * 0.65 = 25.35.
  return static_cast<float>(support::utf8::char_count(props.label)) * size * 0.65f;
}

float ChipElement::height() const {
  if (!fields.height) return 32;
  // A percentage is taken of the default height and not of the slot: 50% is 16.
  return fields.height->resolve(32);
}

bool ChipElement::over_close(float x) const {
  // Has no right or vertical limit, so callers test for a hit first. The right padding belongs to
  // the area: a chip 71.35 wide with paddings of 10 deletes from 39.35 on, just where the glyph is
  // drawn.
  return props.deletable && x >= bounds_.x + bounds_.width - kCloseWidth - side_padding();
}

Size ChipElement::layout(const layout::Constraints& c) {
  const float h = height();
  const float p = side_padding();
  float content = 2 * p + label_width();
  if (props.icon) content += fields.icon_size.value_or(18.0f) + 8;
  if (props.deletable) content += 26;
  // An empty label would give 20, so the height serves as the least width and the chip stays
  // round. A width from the style skips that minimum, but the slot still limits both.
  const float width = fields.width ? resolve_length(*fields.width, c.max_width) : std::max(h, content);
  return store_size({at_most(c.max_width, width), h});
}

void ChipElement::build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  const Rect& b = bounds_;
  const float h_style = height();
  const float s = font_size();
  const float i = fields.icon_size.value_or(18.0f);
  const float p = side_padding();

  float r = b.height * 0.5f;
  if (fields.border_radius) {
    const zss::Dimension& d = (*fields.border_radius)[0];
    // The first corner stands for all four, and a percentage is taken of the height. An infinite
    // height gives 0.
    r = d.unit == zss::Dimension::Unit::Px ? d.value : (std::isfinite(b.height) ? b.height * d.value / 100 : 0);
  }
  const dl::Radii radii{r, r, r, r};

  const core::Color background = fields.background_color.value_or(core::Color{0, 0, 0, 0});
  core::Color fill;
  if (props.disabled) {
    // Disabled is tested first and so hides the selection. The alpha is replaced, not multiplied:
    // without a background the fill is black at 0.5.
    fill = {background.r, background.g, background.b, 0.5f};
  } else if (props.selected) {
    const core::Color accent = fields.accent_color.value_or(core::Color::from_hex("#3B82F6"));
    // Pressed goes before hovered, because a chip under a press is normally hovered too.
    fill = pressed ? scaled(accent, 0.85f) : hovered ? scaled(accent, 0.92f) : accent;
  } else {
    fill = pressed ? toward_white(background, 0.15f) : hovered ? toward_white(background, 0.08f) : background;
  }

  core::Color text = fields.color.value_or(core::Color::from_hex("#374151"));
  if (props.disabled) {
    text.a = 0.5f;
  } else if (props.selected) {
    text = {1, 1, 1, 1};
  }

  // A selected chip gets the transparent colour, which the test below treats as no border.
  const core::Color border =
      fields.border_color && !props.selected ? *fields.border_color : core::Color{0, 0, 0, 0};
  const float border_width = fields.border_width.value_or(0.0f);
  if (border_width > 0 && border != core::Color{0, 0, 0, 0}) {
    list.push_rect_bordered(b, fill, radii, dl::Border{border, border_width});
  } else {
    list.push_rect(b, fill, radii);
  }

  float x = b.x + p;
  if (props.icon) {
    list.push_text_centered(*props.icon, {x, b.y + (h_style - i) * 0.5f, i, i}, text, i);
    x += i + 8;
  }
  // What is left after the parts already placed, the right padding and the close glyph: a
  // deletable chip 100 wide without an icon leaves 58.
  const float available = b.width - (x - b.x) - p - (props.deletable ? kCloseWidth : 0);
  const Rect label_box{x, b.y + (h_style - s) * 0.5f, std::min(label_width(), available), s + 2};
  // A weight from the style wins, even over the bold of a selected chip.
  const std::uint16_t weight = fields.font_weight.value_or(props.selected ? 600 : 400);
  list.push_text_styled(props.label, label_box, text, s, dl::TextAlign::make(dl::TextAlign::kLeft, dl::TextAlign::kTop),
                        dl::TextDecoration::None, weight, fields.font_family);
  if (props.deletable) {
    // The glyph follows the label as drawn, so a shortened label pulls it along.
    x += label_box.width + 4;
    core::Color close = text;
    close.a = close_hovered && !props.disabled ? 0.9f : 0.5f;
    list.push_text_styled(kCloseGlyph, {x, b.y + (h_style - 16) * 0.5f, kCloseWidth, 16}, close, 16,
                          dl::TextAlign::make(dl::TextAlign::kCenter, dl::TextAlign::kMiddle),
                          dl::TextDecoration::None, 400, std::nullopt);
  }
}

EventResult ChipElement::handle(const lumbra2::input::Event& event, EventContext& ctx) {
  if (const auto* move = std::get_if<lumbra2::input::MouseMove>(&event)) {
    // Read before set_state overwrites it; entering and leaving are told apart from plain moves by
    // it.
    const bool was = hovered;
    const bool inside = hit_test(move->position.x, move->position.y);
    close_hovered = inside && over_close(move->position.x);
    set_state(inside, pressed);
    if (!inside) {
      // The move that leaves the chip is still handled, to repaint it; later moves outside are
      // passed on.
      if (!was) return EventResult::Ignored;
      ctx.dirty |= widget::kDirtyRender;
      return EventResult::Handled;
    }
    // A disabled chip leaves the cursor alone but still handles the move.
    if (!props.disabled) ctx.cursor = widget::CursorKind::Pointer;
    if (!was) ctx.dirty |= widget::kDirtyRender;
    return EventResult::Handled;
  }
  // A second press soon after a first arrives as a double click: it presses
  // the chip again, so two quick clicks are two clicks.
  const auto press_at = [&](lumbra2::input::MouseButton button, lumbra2::input::Point at) {
    if (button != lumbra2::input::MouseButton::Left || props.disabled || !hit_test(at.x, at.y))
      return EventResult::Ignored;
    set_state(hovered, true);
    ctx.dirty |= widget::kDirtyRender;
    return EventResult::Handled;
  };
  if (const auto* down = std::get_if<lumbra2::input::MouseDown>(&event)) return press_at(down->button, down->position);
  if (const auto* twice = std::get_if<lumbra2::input::DoubleClick>(&event))
    return press_at(twice->button, twice->position);
  if (const auto* up = std::get_if<lumbra2::input::MouseUp>(&event)) {
    // Only a chip that took the press reacts, so a drag that began elsewhere and ends here does
    // nothing.
    if (up->button != lumbra2::input::MouseButton::Left || !pressed) return EventResult::Ignored;
    // The press ends before a callback runs and wherever the pointer is, so a release outside
    // cannot leave the chip pressed.
    set_state(hovered, false);
    if (hit_test(up->position.x, up->position.y)) {
      // The place of the release decides, not that of the press: pressing the label and letting go
      // over the close area deletes.
      if (over_close(up->position.x)) {
        call_if_set(props.on_delete);
      } else {
        call_if_set(props.on_click);
      }
    }
    ctx.dirty |= widget::kDirtyRender;
    return EventResult::Handled;
  }
  return EventResult::Ignored;
}

std::optional<widget::AccessibilityInfo> ChipElement::accessibility_info() const {
  widget::AccessibilityInfo info;
  info.label = props.label;
  info.role = widget::A11yRole::Button;
  info.disabled = props.disabled;
  info.pressed = pressed;
  info.selected = props.selected;
  return info;
}

}  // namespace lumbra2::widgets::visual
