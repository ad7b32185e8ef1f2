/*
 * Measures, draws and drives a clickable button. A style record in `fields` feeds both layout,
 * which turns label, icon and padding into a size, and drawing, which rereads it together with the
 * bounds and the state flags. Events go first through `handle_pointer`, which knows nothing of the
 * concrete element and reports back through two callbacks, then through the key and focus
 * branches. State flags change through `change`, so a new look and the request for a repaint go
 * together. `label_width`, `click` and `corner_radius` are free functions so that another button
 * type can use the same rules.
 */
#include "lumbra2/widgets/buttons/button.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>

#include "lumbra2/perf/perf.hpp"
#include "lumbra2/render/display_list/display_list.hpp"
#include "support/utf8.hpp"

namespace lumbra2::widgets::buttons {
namespace {

using render::display_list::TextAlign;
using render::display_list::TextDecoration;

// With no background in the style this alpha of 0 makes `build_display_list` leave out the plain
// body.
constexpr core::Color kClear{0, 0, 0, 0};
constexpr core::Color kWhite{1, 1, 1, 1};

// Pixels, or a percentage of a finite reference (else 0).
float against(const zss::Dimension& d, float reference) {
  // 50% of 400 gives 200. A percentage of an unbounded maximum gives 0, which layout treats as
  // "use the content" for a width but keeps as 0 for a height.
  if (d.unit == zss::Dimension::Unit::Px) return d.value;
  return std::isfinite(reference) ? d.value * reference / 100 : 0;
}

core::Color halved(core::Color c) {
  c.a *= 0.5f;
  return c;
}

}  // namespace

// Empty text returns before the profiler is touched, so it adds no measurement. Without a measure,
// "OK" at size 14 and 0.6 per character is 2 × 14 × 0.6 = 16.8. The clock is read only when the
// caller wants counting and profiling is on; both paths measure with the same arguments.
float label_width(widget::TextMeasure* measure, std::string_view text, float font_size, bool bold,
                  const std::optional<std::string>& family, float per_char, bool count) {
  if (text.empty()) return 0;
  if (!measure) return static_cast<float>(support::utf8::char_count(text)) * font_size * per_char;
  if (!count || !perf::is_enabled()) {
    return measure->measure_text_width_styled(text, font_size, std::numeric_limits<std::size_t>::max(), bold,
                                              family ? std::optional<std::string_view>(*family) : std::nullopt);
  }
  const auto start = perf::Clock::now();
  const float width = measure->measure_text_width_styled(
      text, font_size, std::numeric_limits<std::size_t>::max(), bold,
      family ? std::optional<std::string_view>(*family) : std::nullopt);
  perf::incr(perf::PerfCounter::TextMeasures);
  perf::add_time(perf::PerfTimer::TextMeasureUs,
                 std::chrono::duration_cast<std::chrono::microseconds>(perf::Clock::now() - start));
  return width;
}

// An absent result means the event was no pointer event, and the caller goes on to its own keys
// and focus. `e` is const here: the flags change only through `change`.
std::optional<EventResult> handle_pointer(const WidgetElement& e, const lumbra2::input::Event& event, EventContext& ctx,
                                          support::FunctionRef<EventResult(bool, bool)> change,
                                          support::FunctionRef<void(lumbra2::input::Point)> click) {
  if (const auto* move = std::get_if<lumbra2::input::MouseMove>(&event)) {
    const bool inside = e.hit_test(move->position.x, move->position.y);
    if (inside) ctx.cursor = widget::CursorKind::Pointer;
    // `e.hovered` still holds the state before this move, so `change` runs only when the pointer
    // crosses the edge. Further moves inside are handled without a repaint.
    if (inside != e.hovered) return change(inside, e.pressed);
    return inside ? EventResult::Handled : EventResult::Ignored;
  }
  if (const auto* down = std::get_if<lumbra2::input::MouseDown>(&event)) {
    if (down->button != lumbra2::input::MouseButton::Left || !e.hit_test(down->position.x, down->position.y)) {
      return EventResult::Ignored;
    }
    return change(e.hovered, true);
  }
  if (const auto* up = std::get_if<lumbra2::input::MouseUp>(&event)) {
    // A release counts only after a press that began inside, so a drag that ends on the button
    // clicks nothing.
    if (up->button != lumbra2::input::MouseButton::Left || !e.pressed) return EventResult::Ignored;
    // The pressed flag is cleared before the callbacks run, and also when the release lands
    // outside, where no click follows.
    change(e.hovered, false);
    if (e.hit_test(up->position.x, up->position.y)) click(up->position);
    return EventResult::Handled;
  }
  return std::nullopt;
}

void click(const std::optional<SharedCallback<>>& on_click,
           const std::optional<SharedCallback<lumbra2::input::Point>>& on_click_at, lumbra2::input::Point at) {
  call_if_set(on_click);
  call_if_set(on_click_at, at);
}

float corner_radius(const zss::ZssFields& fields, const Rect& bounds, float fallback) {
  if (!fields.border_radius) return fallback;
  // Only the first corner is read: 50% on a 100 by 40 button gives 20.
  return against((*fields.border_radius)[0], std::min(bounds.width, bounds.height));
}

std::unique_ptr<widget::Element> Button::create_element() const { return std::make_unique<ButtonElement>(*this); }

// The type alone decides, so a button with another label or icon reuses the element and goes
// through `update`.
bool Button::can_update(const widget::Element& element) const {
  return dynamic_cast<const ButtonElement*>(&element) != nullptr;
}

ButtonElement::ButtonElement(const Button& button) : props_(button.props) {
  classes = props_.classes;
  disabled = props_.disabled;
  binding = props_.selection;
}

void ButtonElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const Button* button = widget::downcast_widget<Button>(widget);
  if (!button) return;
  // The old class list is set aside before the assignment overwrites it. `disabled` and the
  // binding are then read from the new configuration, so they must follow the assignment.
  const std::vector<std::string> kept = std::move(props_.classes);
  props_ = button->props;
  props_.classes = kept;
  disabled = props_.disabled;
  // A binding onto another signal subscribes to it (and leaves the old).
  rebind(props_.selection);
  mark_dirty(widget::kDirtyRender);
}

void ButtonElement::style_applied(const zss::ComputedStyle& style) {
  // The record holds a family exactly when the style gives one as text.
  if (!fields.font_family) return;
  // The style's own text replaces the recorded family, so 'Mono' keeps its quotes.
  if (const zss::StyleValue* v = style.get("font-family")) {
    if (const auto* family = std::get_if<std::string>(&v->value)) fields.font_family = *family;
  }
}

Size ButtonElement::layout(const layout::Constraints& c) {
  const bool profiling = perf::is_enabled();
  if (profiling) perf::incr(perf::PerfCounter::ButtonLayouts);
  const float pl = fields.padding_left.value_or(16);
  const float pr = fields.padding_right.value_or(16);
  const float pt = fields.padding_top.value_or(8);
  const float pb = fields.padding_bottom.value_or(8);
  const float fs = fields.font_size.value_or(14);
  const float is = fields.icon_size.value_or(18);
  const bool bold = fields.font_weight.value_or(400) >= 700;

  // The gap of 8 exists only between an icon and a label: an icon alone takes 18, with a label 26.
  const float icon_part = !props_.icon ? 0 : props_.label.empty() ? is : is + 8;
  const float text_width = label_width(text_measure.get(), props_.label, fs, bold, fields.font_family, 0.6f, true);
  const float content = icon_part + text_width + pl + pr;

  float width = std::min(std::max(content, c.min_width), c.max_width);
  // A styled width replaces the clamped one, and 0 or less falls back to the content width without
  // clamping it again.
  if (fields.width) {
    width = against(*fields.width, c.max_width);
    if (width <= 0) width = content;
  }
  // The minimum is applied last and wins: min 120 with max 80 gives 120. For the height below the
  // order is reversed, so the maximum wins there: min 50 with max 30 gives 30.
  if (fields.max_width) width = std::min(width, against(*fields.max_width, c.max_width));
  if (fields.min_width) width = std::max(width, against(*fields.min_width, c.max_width));

  // The floor of 1 keeps the division below away from zero. A label 84 wide in a width of 60 has
  // 60 - 32 = 28 left, so it counts 3 lines; the slack of 0.1 keeps rounding from adding one.
  const float available = std::max(width - pl - pr, 1.0f);
  std::uint32_t lines = 1;
  if (text_width > available + 0.1f) {
    const float n = std::ceil(text_width / available);
    lines = n > 0 ? static_cast<std::uint32_t>(n) : 0;
  }
  float height = fields.height ? against(*fields.height, c.max_height)
                               : std::min(std::max(pt + fs * 1.2f * static_cast<float>(lines) + pb, c.min_height),
                                          c.max_height);
  if (fields.min_height) height = std::max(height, against(*fields.min_height, c.max_height));
  if (fields.max_height) height = std::min(height, against(*fields.max_height, c.max_height));
  return store_size({width, height});
}

void ButtonElement::build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  const zss::animation::AnimatedPropertyMap& state = fields.target_props(hovered, pressed, focused, selected);
  core::Color background = fields.effective_bg(state, kClear);
  core::Color text = fields.effective_fg(state, kWhite);
  // A running transition's colour comes first, then the colour of the current state, then the base
  // style's.
  std::optional<core::Color> border = fields.transitions.border_color();
  if (!border) border = state.get_color("border-color");
  if (!border && fields.base_props.has_value()) border = fields.base_props->get_color("border-color");
  const float border_width = fields.border_width.value_or(0);
  const bool bordered = border_width > 0 && border;
  // Dimming follows the colour lookup, so it also applies to a colour in mid-transition. Shadows
  // keep their full alpha.
  if (disabled) {
    background = halved(background);
    text = halved(text);
    if (bordered) border = halved(*border);
  }
  const float radius = corner_radius(fields, bounds_, 0);
  const render::display_list::Radii r{radius, radius, radius, radius};

  // Shadows are pushed before the body so that they lie beneath it.
  if (fields.box_shadow) {
    for (const core::Shadow& s : fields.box_shadow->items) {
      if (!s.inset) list.push_shadow(bounds_, s.color, s.blur, s.offset_x, s.offset_y, r);
    }
  }
  // A bordered body is drawn even when its background is transparent, since the border shares its
  // command.
  if (bordered) {
    list.push_rect_bordered(bounds_, background, r, {*border, border_width});
  } else if (background.a > 0) {
    list.push_rect(bounds_, background, r);
  }

  // Drawing insets the content 12, though layout measured 16.
  const float pl = fields.padding_left.value_or(12);
  const float pr = fields.padding_right.value_or(12);
  const float fs = fields.font_size.value_or(14);
  const float is = fields.icon_size.value_or(18);
  const std::uint16_t weight = fields.font_weight.value_or(400);
  const float x = bounds_.x + pl;
  const float cw = std::max(bounds_.width - pl - pr, 0.0f);
  // The text box is as high as the font and centred: size 14 in a height of 40 starts 13 down.
  const float text_top = bounds_.y + (bounds_.height - fs) / 2;
  const float icon_top = bounds_.y + (bounds_.height - is) / 2;
  const auto label = [&](const Rect& rect) {
    list.push_text_styled(props_.label, rect, text, fs, TextAlign::make(TextAlign::kCenter, TextAlign::kMiddle),
                          TextDecoration::None, weight, fields.font_family);
  };
  // Traced for a width of 100: the content starts at 12 and is 76 wide. A leading icon takes 12 to
  // 30 and the label 38 to 88; a trailing icon takes 70 to 88 and the label 12 to 62.
  if (!props_.icon) {
    label({x, text_top, cw, fs});
  } else if (props_.label.empty()) {
    list.push_text_centered(*props_.icon, {x, icon_top, cw, is}, text, is);
  } else if (!props_.icon_trailing) {
    list.push_text_centered(*props_.icon, {x, icon_top, is, is}, text, is);
    label({x + is + 8, text_top, std::max(cw - is - 8, 0.0f), fs});
  } else {
    const float tw = std::max(cw - is - 8, 0.0f);
    label({x, text_top, tw, fs});
    list.push_text_centered(*props_.icon, {x + tw + 8, icon_top, is, is}, text, is);
  }
}

EventResult ButtonElement::change(bool h, bool p, bool f, EventContext& ctx) {
  set_pseudo_states(h, p, f, selected);
  // The flag is added to the mask, so requests already in the context survive.
  ctx.dirty |= widget::kDirtyRender;
  return EventResult::Handled;
}

EventResult ButtonElement::handle(const lumbra2::input::Event& event, EventContext& ctx) {
  const auto clicked = [&](lumbra2::input::Point at) { click(props_.on_click, props_.on_click_at, at); };
  if (auto pointer = handle_pointer(
          *this, event, ctx, [&](bool h, bool p) { return change(h, p, focused, ctx); }, clicked)) {
    return *pointer;
  }
  if (const auto* key = std::get_if<lumbra2::input::KeyDown>(&event)) {
    if (!focused || (key->key != lumbra2::input::Key::Enter && key->key != lumbra2::input::Key::Space))
      return EventResult::Ignored;
    // A key clicks at once, without passing through the pressed state.
    clicked(centre(bounds_));
    ctx.dirty |= widget::kDirtyRender;
    return EventResult::Handled;
  }
  if (std::holds_alternative<lumbra2::input::FocusGained>(event)) return change(hovered, pressed, true, ctx);
  if (std::holds_alternative<lumbra2::input::FocusLost>(event)) return change(hovered, pressed, false, ctx);
  return EventResult::Ignored;
}

std::optional<widget::AccessibilityInfo> ButtonElement::accessibility_info() const {
  widget::AccessibilityInfo info;
  info.label = props_.label;
  info.role = widget::A11yRole::Button;
  info.disabled = disabled;
  info.focused = focused;
  info.pressed = pressed;
  return info;
}

}  // namespace lumbra2::widgets::buttons
