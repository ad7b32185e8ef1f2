/*
 * Lays out, colours and animates a check box with an optional label, on top of SwitchElement,
 * which is given the checked value, the disabled flag and the change callback. Two motions run
 * side by side: check_progress_ moves the mark toward 0 or 1, and fields.transitions blends fill
 * and border. animate advances both, while build_display_list only reads them. Drawing relies on
 * box_rect_, which layout resets and set_position then moves into place.
 */
#include "lumbra2/widgets/input/checkbox.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "lumbra2/core/color.hpp"
#include "lumbra2/render/display_list/display_list.hpp"
#include "support/utf8.hpp"

namespace lumbra2::widgets::input {

namespace {

namespace dl = render::display_list;

constexpr float kMarkSpeed = 6;  // a full change takes 1/6 s
// Differences up to this size count as arrived, so an idle box stops asking for frames.
constexpr float kProgressEpsilon = 0.0001f;
constexpr float kDisabledShade = 0.95f;

// Darkens the three colour channels and leaves alpha as it is.
core::Color shaded(core::Color c) { return {c.r * kDisabledShade, c.g * kDisabledShade, c.b * kDisabledShade, c.a}; }

// The unstyled border and accent, decoded once: every flip reads them.
const core::Color& default_border() {
  static const core::Color colour = core::Color::from_hex("#D1D5DB");
  return colour;
}
const core::Color& default_accent() {
  static const core::Color colour = core::Color::from_hex("#3B82F6");
  return colour;
}

}  // namespace

Checkbox Checkbox::label(std::string text) && {
  props.label = std::move(text);
  return std::move(*this);
}
Checkbox Checkbox::disabled(bool disabled) && {
  props.disabled = disabled;
  return std::move(*this);
}

std::unique_ptr<widget::Element> Checkbox::create_element() const { return std::make_unique<CheckboxElement>(*this); }

bool Checkbox::can_update(const widget::Element& element) const {
  return dynamic_cast<const CheckboxElement*>(&element) != nullptr;
}

// The progress starts at its end value, so a box created checked shows its mark at once instead of
// animating it in.
CheckboxElement::CheckboxElement(const Checkbox& c)
    : SwitchElement(c.props.checked, c.props.disabled, c.props.on_change),
      label_(c.props.label),
      check_progress_(c.props.checked ? 1.0f : 0.0f) {}

// check_progress_ is not touched, so when the checked value changes, animate carries the mark on
// from wherever it stands.
void CheckboxElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const Checkbox* c = widget::downcast_widget<Checkbox>(widget);
  if (!c) return;
  label_ = c->props.label;
  take(c->props.checked, c->props.disabled, c->props.on_change);
}

float CheckboxElement::label_width() const {
  if (!label_) return 0;
  const float f = label_size();
  if (text_measure) {
    // The measurer knows only bold or not; weights from 700 up count as bold.
    const bool bold = fields.font_weight && *fields.font_weight >= 700;
    return text_measure->measure_text_width_styled(*label_, f, std::numeric_limits<std::size_t>::max(), bold,
                                                   fields.font_family ? std::optional<std::string_view>(*fields.font_family)
                                                                      : std::nullopt);
  }
  // Estimate for when there is no measurer: at a size of 14, ten characters come to 10 x 14 x 0.65
  // = 91.
  return static_cast<float>(support::utf8::char_count(*label_)) * f * 0.65f;
}

Size CheckboxElement::layout(const layout::Constraints& c) {
  // A label that is present but empty still adds the gap; only a missing one leaves the bare box.
  const float desired = label_ ? label_width() + kGap + kBox : kBox;
  // Placed at the origin for now, so set_position has to follow each layout before anything is
  // drawn.
  box_rect_ = {0, 0, kBox, kBox};
  return store_size({std::min(c.max_width, desired), std::min(c.max_height, kBox)});
}

void CheckboxElement::set_position(float x, float y) {
  ElementCore::set_position(x, y);
  box_rect_.x = x;
  // Centres the box on the element's height. If layout was held 4 below kBox, the offset is -2 and
  // the box sticks out evenly above and below.
  box_rect_.y = y + (bounds_.height - kBox) / 2;
}

CheckboxElement::Palette CheckboxElement::palette() const {
  return {fields.background_color.value_or(core::Color{1, 1, 1, 1}),
          fields.border_color.value_or(default_border()), fields.accent_color.value_or(default_accent())};
}

// The order of the tests is the priority: disabled beats checked, and checked beats hovered, so
// hovering changes the border only on an enabled, unchecked box. Each checked colour missing from
// the style falls back to the accent on its own.
std::pair<core::Color, core::Color> CheckboxElement::state_colours(const Palette& p, bool with_checked_colours) const {
  if (disabled) return {shaded(p.fill), p.border};
  if (checked_) {
    if (!with_checked_colours || !checked_colours_) return {p.accent, p.accent};
    return {checked_colours_->get_color("background-color").value_or(p.accent),
            checked_colours_->get_color("border-color").value_or(p.accent)};
  }
  if (hovered) return {p.fill, p.accent};
  return {p.fill, p.border};
}

std::pair<core::Color, core::Color> CheckboxElement::box_colours() const {
  auto [fill, border] = state_colours(palette(), false);
  // While a transition runs its colours replace those of the state, each one separately, so a
  // property it does not animate keeps its state colour.
  if (fields.transitions.is_running()) {
    if (const std::optional<core::Color> c = fields.transitions.background_color()) fill = *c;
    if (const std::optional<core::Color> c = fields.transitions.border_color()) border = *c;
  }
  return {fill, border};
}

void CheckboxElement::start_transition_to_current_state() {
  const Palette p = palette();
  const auto [fill, border] = state_colours(p, true);
  // Gives an unstyled box a default transition; the emptiness test keeps later flips from adding
  // another and leaves styled specs alone.
  if (fields.transitions.specs().empty()) {
    fields.transitions.add_spec({"all", zss::animation::Easing::ease(), 0.15f, 0});
  }
  // Filled in place: every flip builds both maps.
  zss::animation::AnimatedPropertyMap start;
  // Starting from the colour the transitions report lets a flip in mid-motion go on from there
  // without a jump. With none reported, the unchecked fill and border serve.
  start.set_color("background-color", fields.transitions.background_color().value_or(p.fill));
  start.set_color("border-color", fields.transitions.border_color().value_or(p.border));
  zss::animation::AnimatedPropertyMap target;
  target.set_color("background-color", fill);
  target.set_color("border-color", border);
  fields.transitions.start_transition(start, target);
}

// The mark and the colours can finish at different times, so either one still moving is enough.
bool CheckboxElement::needs_repaint() const {
  const float target = checked_ ? 1.0f : 0.0f;
  return std::abs(check_progress_ - target) > kProgressEpsilon || fields.transitions.is_running();
}

bool CheckboxElement::animate(widget::TickDuration dt) {
  // The pass that ends a motion still asks for the frame that draws it.
  const bool was_moving = needs_repaint();
  // Idle boxes cost the pass one test.
  if (!was_moving) return false;
  const float s = std::chrono::duration<float>(dt).count();
  const float target = checked_ ? 1.0f : 0.0f;
  if (std::abs(check_progress_ - target) > kProgressEpsilon) {
    const float step = kMarkSpeed * s;
    // Clamping to the target prevents overshoot and makes the progress land exactly. A 16 ms pass
    // adds 0.096, so ten passes reach 0.96 and the eleventh stops at 1 instead of 1.056.
    check_progress_ = check_progress_ < target ? std::min(target, check_progress_ + step)
                                               : std::max(target, check_progress_ - step);
  }
  (void)fields.transitions.tick(s);
  // Marking an element already marked would change nothing: answering true
  // keeps it in the next pass anyway.
  if (!is_dirty(widget::kDirtyRender)) mark_dirty(widget::kDirtyRender);
  return true;
}

void CheckboxElement::build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  const auto [fill, border] = box_colours();
  const float radius = fields.border_radius ? (*fields.border_radius)[0].resolve(kBox) : 4;
  list.push_rect_bordered(box_rect_, fill, {radius, radius, radius, radius},
                          dl::Border{border, fields.border_width.value_or(2)});
  const core::Color label_colour = fields.color.value_or(core::Color::from_hex("#374151"));
  const float p = std::clamp(check_progress_, 0.0f, 1.0f);
  // Turns the linear progress into a fast start and a slow finish: p = 0.5 already gives t =
  // 0.875. When unchecking, the same curve is run backwards.
  const float t = 1 - (1 - p) * (1 - p) * (1 - p);
  // A nearly invisible mark is not pushed at all.
  if (t > 0.01f) {
    // The mark grows from 0.6 to the full 0.8 of the box width, with a bump of up to 0.08 that
    // peaks at t = 0.5, where the factor is 0.6 + 0.2 + 0.08 = 0.88. The bump is gone at t = 1, so
    // the mark ends at its plain size.
    const float s = 0.8f * box_rect_.width * (0.6f + 0.4f * t + 0.08f * std::max(0.0f, 1 - std::abs(2 * t - 1)));
    const Rect square{box_rect_.x + (box_rect_.width - s) / 2, box_rect_.y + (box_rect_.height - s) / 2, s, s};
    // Alpha follows t, so the mark fades as it grows. A disabled box takes the label's colour and
    // reaches at most 0.4.
    const core::Color mark = disabled ? core::Color{label_colour.r, label_colour.g, label_colour.b, 0.4f * t}
                                      : core::Color{1, 1, 1, t};
    list.push_text_centered("\uE5CA", square, mark, s);
  }
  if (label_) {
    const float f = label_size();
    core::Color colour = label_colour;
    // Replaces the styled alpha instead of scaling it, so any disabled label has the same opacity.
    if (disabled) colour.a = 0.4f;
    // Starts at the same kBox + kGap offset that layout reserved for the box and the gap.
    list.push_text_styled(*label_, {box_rect_.x + kBox + kGap, box_rect_.y + 2, label_width() + 4, f + 2}, colour, f,
                          dl::TextAlign::make(dl::TextAlign::kLeft, dl::TextAlign::kMiddle), dl::TextDecoration::None,
                          fields.font_weight.value_or(400), fields.font_family);
  }
}

std::optional<widget::AccessibilityInfo> CheckboxElement::accessibility_info() const {
  // Relies on the base class returning a value, which is then given this element's label; without
  // a label the field stays empty.
  std::optional<widget::AccessibilityInfo> info = SwitchElement::accessibility_info();
  info->label = label_;
  return info;
}

}  // namespace lumbra2::widgets::input
