/*
 * Keeps a two-state control's checked, hovered and focused state and the colours for its checked
 * look. The state changes by two routes: take() brings the builder's value in silently, while
 * toggle() flips it for the user and reports it. Both start a transition toward the new state. A
 * style arrives separately, first as plain fields and then as per-state styles from which the
 * checked colours are chosen.
 */
#include "lumbra2/widgets/input/switch_element.hpp"

#include <utility>

namespace lumbra2::widgets::input {

SwitchElement::SwitchElement(bool checked, bool is_disabled, std::optional<SharedCallback<bool>> on_change)
    : on_change_(std::move(on_change)), checked_(checked) {
  disabled = is_disabled;
}

void SwitchElement::take(bool checked, bool is_disabled, std::optional<SharedCallback<bool>> on_change) {
  // Compared before the old state is overwritten, so an update with the same value does not
  // restart a transition.
  const bool changed = checked != checked_;
  checked_ = checked;
  disabled = is_disabled;
  on_change_ = std::move(on_change);
  if (changed) start_transition_to_current_state();
  mark_dirty(widget::kDirtyRender);
}

void SwitchElement::apply_computed_style(const zss::ComputedStyle& style) {
  fields.apply(style);
  // The look changes, the 20 px box and the label's size do not.
  mark_dirty(widget::kDirtyRender);
}

void SwitchElement::apply_transition_styles(const zss::ComputedStyle& base, const zss::ComputedStyle* hover,
                                            const zss::ComputedStyle* /*active*/, const zss::ComputedStyle* /*focus*/,
                                            const zss::ComputedStyle* /*selected*/,
                                            const zss::ComputedStyle* checked) {
  fields.apply_transitions(base, hover, nullptr, nullptr, nullptr);
  // The checked style comes first and the hover style stands in for it. Only without both can the
  // accent colour, where accent_fallback() allows it, fill background and border.
  if (const zss::ComputedStyle* state = checked ? checked : hover) {
    checked_colours_ = zss::animation::AnimatedPropertyMap::from_style(*state);
  } else if (accent_fallback() && fields.accent_color) {
    checked_colours_ = zss::animation::AnimatedPropertyMap()
                           .with_color("background-color", *fields.accent_color)
                           .with_color("border-color", *fields.accent_color);
  } else {
    // Cleared, so colours from an earlier style do not linger.
    checked_colours_.reset();
  }
}

EventResult SwitchElement::toggle(EventContext& ctx) {
  // Flipped first, because the transition heads for the current state and the callback receives
  // the new one.
  checked_ = !checked_;
  start_transition_to_current_state();
  call_if_set(on_change_, checked_);
  ctx.dirty |= widget::kDirtyRender;
  return EventResult::Handled;
}

EventResult SwitchElement::handle(const ev::Event& event, EventContext& ctx) {
  if (const auto* move = std::get_if<ev::MouseMove>(&event)) {
    const bool inside = hit_test(move->position.x, move->position.y);
    if (inside) ctx.cursor = widget::CursorKind::Pointer;
    // Leaving is a change too, so the first move outside is still handled and clears the
    // highlight; later ones are ignored.
    if (inside != hovered) {
      hovered = inside;
      ctx.dirty |= widget::kDirtyRender;
      return EventResult::Handled;
    }
    return inside ? EventResult::Handled : EventResult::Ignored;
  }
  if (const auto* down = std::get_if<ev::MouseDown>(&event)) {
    if (down->button != ev::MouseButton::Left || !hit_test(down->position.x, down->position.y)) {
      return EventResult::Ignored;
    }
    return toggle(ctx);
  }
  if (const auto* key = std::get_if<ev::KeyDown>(&event)) {
    // Keys toggle only with focus, which the two focus events below keep up to date.
    if (focused && (key->key == ev::Key::Enter || key->key == ev::Key::Space)) return toggle(ctx);
    return EventResult::Ignored;
  }
  // One flag serves both events: it is true for a gain, and the test that follows lets a loss
  // through with false.
  const bool gained = std::holds_alternative<ev::FocusGained>(event);
  if (gained || std::holds_alternative<ev::FocusLost>(event)) {
    focused = gained;
    ctx.dirty |= widget::kDirtyRender;
    return EventResult::Handled;
  }
  return EventResult::Ignored;
}

std::optional<widget::AccessibilityInfo> SwitchElement::accessibility_info() const {
  widget::AccessibilityInfo info;
  // Announced as a check box, with `checked_` as its state.
  info.role = widget::A11yRole::CheckBox;
  info.disabled = disabled;
  info.focused = focused;
  info.checked = checked_;
  return info;
}

}  // namespace lumbra2::widgets::input
