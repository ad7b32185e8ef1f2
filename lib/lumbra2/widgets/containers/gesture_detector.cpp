/*
 * Turns mouse and back events into calls to the callbacks held by the widget, around an optional
 * child. The element copies the callbacks and cursor on update and takes all the bounded space it
 * is offered as its hit area. Two flags link the events: hovered makes on_hover fire only on a
 * change, and pressed lets a release count only after a left press that began inside.
 */
#include "lumbra2/widgets/containers/gesture_detector.hpp"

#include <cmath>

namespace lumbra2::widgets::containers {

std::unique_ptr<widget::Element> GestureDetector::create_element() const {
  return std::make_unique<GestureDetectorElement>(*this);
}

bool GestureDetector::can_update(const widget::Element& element) const {
  return dynamic_cast<const GestureDetectorElement*>(&element) != nullptr;
}

void GestureDetector::mount(widget::ElementTree& tree, ElementId id) const {
  if (props.child) mount_child(tree, id, *props.child);
}

std::vector<const Widget*> GestureDetector::child_widgets() const {
  if (!props.child) return {};
  return {props.child.get()};
}

void GestureDetectorElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const GestureDetector* detector = widget::downcast_widget<GestureDetector>(widget);
  if (!detector) return;
  // Hover and press state are left alone, so a rebuild between press and release does not lose the
  // click.
  callbacks_ = detector->props.callbacks;
  cursor_ = detector->props.cursor;
}

Size GestureDetectorElement::layout(const layout::Constraints& c) {
  // An unbounded axis collapses to 0, because an infinite size could not serve as bounds.
  return store_size({std::isfinite(c.max_width) ? c.max_width : 0, std::isfinite(c.max_height) ? c.max_height : 0});
}

void GestureDetectorElement::style_applied(const zss::ComputedStyle& /*style*/) {
  // Replaces the widget's cursor until the next update() copies that one back.
  if (fields.cursor) cursor_ = *fields.cursor;
}

EventResult GestureDetectorElement::handle(const lumbra2::input::Event& event, EventContext& ctx) {
  const auto repaint = [&ctx] { ctx.dirty |= widget::kDirtyRender; };
  if (const auto* move = std::get_if<lumbra2::input::MouseMove>(&event)) {
    const bool inside = hit_test(move->position.x, move->position.y);
    // Leaving reports on_hover(false) and asks for a repaint, yet the move itself is still
    // ignored.
    if (inside != hovered) {
      hovered = inside;
      call_if_set(callbacks_.on_hover, inside);
      repaint();
    }
    if (!inside) return EventResult::Ignored;
    ctx.cursor = cursor_;
    return EventResult::Handled;
  }
  if (const auto* down = std::get_if<lumbra2::input::MouseDown>(&event)) {
    if (down->button != lumbra2::input::MouseButton::Left || !hit_test(down->position.x, down->position.y)) {
      return EventResult::Ignored;
    }
    pressed = true;
    call_if_set(callbacks_.on_press, down->position);
    repaint();
    return EventResult::Handled;
  }
  if (const auto* up = std::get_if<lumbra2::input::MouseUp>(&event)) {
    // Only the press flag is checked, so a release outside the bounds still ends the press.
    if (up->button != lumbra2::input::MouseButton::Left || !pressed) return EventResult::Ignored;
    pressed = false;
    call_if_set(callbacks_.on_release, up->position);
    // Dragging out before letting go gives on_release but no click. Inside, the click callbacks
    // run after on_release, from the plainest to the one that also gets the bounds.
    if (hit_test(up->position.x, up->position.y)) {
      call_if_set(callbacks_.on_click);
      call_if_set(callbacks_.on_click_at, up->position);
      call_if_set(callbacks_.on_click_with_bounds, up->position, bounds_);
    }
    repaint();
    return EventResult::Handled;
  }
  if (const auto* dbl = std::get_if<lumbra2::input::DoubleClick>(&event)) {
    if (!hit_test(dbl->position.x, dbl->position.y)) return EventResult::Ignored;
    call_if_set(callbacks_.on_double_click);
    return EventResult::Handled;
  }
  if (std::holds_alternative<lumbra2::input::BackPressed>(event)) {
    // A poisoned handle leaves `consumed` false.
    bool consumed = false;
    // The callback decides through consumed whether the back event stops here; without a callback
    // it is ignored.
    if (callbacks_.on_back) callbacks_.on_back->call(consumed);
    return consumed ? EventResult::Handled : EventResult::Ignored;
  }
  return EventResult::Ignored;
}

}  // namespace lumbra2::widgets::containers
