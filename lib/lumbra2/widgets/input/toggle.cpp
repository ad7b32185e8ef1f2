/*
 * Draws the switch and picks its colours from the value, hover, disabled state and styles, with
 * built-in colours where a style sets none. The widget's settings reach the element when it is
 * created or updated. After a value change start_transition_to_current_state begins a glide, and
 * each animate call advances it and asks for a repaint until it ends. Painting reads the current
 * state afresh, so the knob needs no position of its own.
 */
#include "lumbra2/widgets/input/toggle.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <string_view>

#include "lumbra2/core/color.hpp"
#include "lumbra2/render/display_list/display_list.hpp"

namespace lumbra2::widgets::input {

namespace {

constexpr float kWidth = 44;
constexpr float kHeight = 24;
constexpr float kInset = 2;
constexpr float kHoverShade = 0.85f;

// The properties a value change may animate.
constexpr std::array<std::string_view, 7> kAnimated{"background-color", "color",         "border-color", "outline-color",
                                                    "opacity",          "outline-width", "border-width"};

}  // namespace

Toggle Toggle::disabled(bool disabled) && {
  props.disabled = disabled;
  return std::move(*this);
}

std::unique_ptr<widget::Element> Toggle::create_element() const { return std::make_unique<ToggleElement>(*this); }

// An element of another type cannot be reused and has to be replaced by a new one.
bool Toggle::can_update(const widget::Element& element) const {
  return dynamic_cast<const ToggleElement*>(&element) != nullptr;
}

void ToggleElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const Toggle* t = widget::downcast_widget<Toggle>(widget);
  if (!t) return;
  take(t->props.checked, t->props.disabled, t->props.on_change);
}

// Each side shrinks on its own: a maximum width of 30 gives 30 x 24. A NaN maximum counts as no
// limit, and minimums are not consulted.
Size ToggleElement::layout(const layout::Constraints& c) {
  const float w = std::isnan(c.max_width) ? kWidth : std::min(kWidth, c.max_width);
  const float h = std::isnan(c.max_height) ? kHeight : std::min(kHeight, c.max_height);
  return store_size({w, h});
}

// The order of the tests ranks the states: disabled beats checked, and checked beats the styles of
// the off state. Hover darkens the checked colour to 85% and keeps its alpha, so a component of
// 0.8 becomes 0.68.
core::Color ToggleElement::track_colour() const {
  const core::Color bg = fields.background_color.value_or(core::Color::from_hex("#E5E7EB"));
  if (disabled) return bg;
  if (checked_) {
    core::Color a = fields.accent_color.value_or(core::Color::from_hex("#3B82F6"));
    if (checked_colours_) a = checked_colours_->get_color("background-color").value_or(a);
    if (hovered) a = {a.r * kHoverShade, a.g * kHoverShade, a.b * kHoverShade, a.a};
    return a;
  }
  if (fields.has_state_visuals) {
    if (const std::optional<core::Color> c = fields.transitions.background_color()) return *c;
    if (fields.base_props) return fields.base_props->get_color("background-color").value_or(bg);
    return bg;
  }
  if (hovered) return fields.border_color.value_or(core::Color::from_hex("#D1D5DB"));
  return bg;
}

core::Color ToggleElement::knob_colour() const {
  if (!disabled) return fields.color.value_or(core::Color{1, 1, 1, 1});
  core::Color c = fields.color.value_or(core::Color::from_hex("#9CA3AF"));
  // Replaces the colour's own alpha rather than scaling it.
  c.a = 0.6f;
  return c;
}

Rect ToggleElement::knob_rect() const {
  // The diameter follows the height alone. For 44 x 24 at x 0 it is 20, which puts the knob at 2
  // when off and at 44 - 20 - 2 = 22 when on.
  const float d = bounds_.height - 2 * kInset;
  const float x = checked_ ? bounds_.x + bounds_.width - d - kInset : bounds_.x + kInset;
  return {x, bounds_.y + kInset, d, d};
}

void ToggleElement::build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  const float r = fields.border_radius ? (*fields.border_radius)[0].resolve(kHeight) : kHeight / 2;
  list.push_rect(bounds_, track_colour(), {r, r, r, r});
  const Rect knob = knob_rect();
  // Taking the inset off keeps the curves parallel: 12 on the track gives 10, half of the 20-wide
  // knob, hence a circle. Track radii under 2 would turn negative without the floor.
  const float kr = std::max(0.0f, r - kInset);
  list.push_shadow(knob, core::Color{0, 0, 0, 0.15f}, 2, 0, 1, {kr, kr, kr, kr});
  list.push_rect(knob, knob_colour(), {kr, kr, kr, kr});
}

// Expects checked_ to hold the new value already, since that selects the target. Without state
// styles, a transition or base properties it does nothing and the colours jump.
void ToggleElement::start_transition_to_current_state() {
  if (!fields.has_state_visuals || fields.transitions.specs().empty() || !fields.base_props) return;
  zss::animation::AnimatedPropertyMap start;
  for (std::string_view name : kAnimated) {
    // A glide interrupted midway starts from the values it has reached, so the colour does not
    // snap back first. Properties found neither there nor in the base are left out.
    if (std::optional<zss::animation::AnimatedValue> running = fields.transitions.get_animated_value(name)) {
      start.set(name, *running);
    } else if (zss::animation::AnimatedValue base = fields.base_props->get(name); !base.is_none()) {
      start.set(name, base);
    }
  }
  const zss::animation::AnimatedPropertyMap& target = checked_ && checked_colours_ ? *checked_colours_ : *fields.base_props;
  fields.transitions.start_transition(start, target);
}

bool ToggleElement::animate(widget::TickDuration dt) {
  // The pass that ends a glide still asks for the frame that draws it.
  if (!needs_repaint()) return false;
  (void)fields.transitions.tick(std::chrono::duration<float>(dt).count());
  // Layout reads no animated property, so repainting is enough.
  mark_dirty(widget::kDirtyRender);
  return true;
}

}  // namespace lumbra2::widgets::input
