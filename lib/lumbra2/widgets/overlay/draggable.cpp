/*
 * Turns left presses inside the widget's bounds into clicks, double clicks or drags. A press
 * records its point, and from there either a move past the threshold starts one drag or the
 * release ends it as a click. That click fires at once, or is parked in pending_click when a
 * double-click callback exists; animate then counts it down until it fires or a double click
 * removes it.
 */
#include "lumbra2/widgets/overlay/draggable.hpp"

#include <chrono>
#include <cmath>
#include <variant>

namespace lumbra2::widgets::overlay {

std::unique_ptr<widget::Element> Draggable::create_element() const {
  return std::make_unique<DraggableElement>(*this);
}

bool Draggable::can_update(const widget::Element& element) const {
  return dynamic_cast<const DraggableElement*>(&element) != nullptr;
}

void Draggable::mount(widget::ElementTree& tree, ElementId id) const {
  if (child_) containers::mount_child(tree, id, *child_);
}

std::vector<const Widget*> Draggable::child_widgets() const {
  if (!child_) return {};
  return {child_.get()};
}

// Replaces props alone, so a press, a drag or a waiting click under way carries on and later uses
// the new callbacks.
void DraggableElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const Draggable* draggable = widget::downcast_widget<Draggable>(widget);
  if (!draggable) return;
  props = draggable->props;
}

Size DraggableElement::layout(const layout::Constraints& c) {
  const auto finite = [](float v) { return std::isfinite(v) ? v : 0.0f; };
  return store_size({finite(c.max_width), finite(c.max_height)});
}

EventResult DraggableElement::press(lumbra2::input::Point at, EventContext& ctx) {
  pressed = true;
  press_position = at;
  dragging = false;
  ctx.cursor = widget::CursorKind::Grabbing;
  return EventResult::Handled;
}

EventResult DraggableElement::handle(const lumbra2::input::Event& event, EventContext& ctx) {
  if (const auto* down = std::get_if<lumbra2::input::MouseDown>(&event)) {
    if (down->button != lumbra2::input::MouseButton::Left || !hit_test(down->position.x, down->position.y)) {
      return EventResult::Ignored;
    }
    return press(down->position, ctx);
  }
  if (const auto* move = std::get_if<lumbra2::input::MouseMove>(&event)) {
    const lumbra2::input::Point p = move->position;
    if (!pressed) {
      if (hit_test(p.x, p.y)) ctx.cursor = widget::CursorKind::Grab;
      return EventResult::Ignored;
    }
    // The distance must exceed the threshold: from (10, 10) a move to (13, 14) is exactly 5 and
    // starts nothing at the default. There is no hit test here, so a fast move that has already
    // left the bounds counts too.
    if (dragging || std::hypot(p.x - press_position.x, p.y - press_position.y) <= props.threshold) {
      return EventResult::Ignored;
    }
    dragging = true;
    ctx.pointer = p;
    ctx.start_drag(lumbra2::input::DragData{props.drag_type, props.payload, id(), props.label});
    return EventResult::Handled;
  }
  if (std::holds_alternative<lumbra2::input::MouseUp>(event)) {
    if (!pressed) return EventResult::Ignored;
    pressed = false;
    if (dragging) {
      dragging = false;
    } else if (props.on_double_click) {
      pending_click = kDoubleClickWait;
    } else {
      call_if_set(props.on_click);
    }
    return EventResult::Handled;
  }
  if (const auto* twice = std::get_if<lumbra2::input::DoubleClick>(&event)) {
    if (!hit_test(twice->position.x, twice->position.y)) return EventResult::Ignored;
    // Without a double-click callback the second press of a quick pair is
    // an ordinary press: it clicks again, or starts a drag.
    if (!props.on_double_click) {
      if (twice->button != lumbra2::input::MouseButton::Left) return EventResult::Ignored;
      return press(twice->position, ctx);
    }
    // Drops the first click of the pair, which is still waiting. pressed stays false, so the
    // release that follows is Ignored and adds no click.
    pending_click.reset();
    props.on_double_click->call();
    return EventResult::Handled;
  }
  // A release arriving after this finds pressed false and makes no click.
  if (std::holds_alternative<lumbra2::input::DragEnd>(event)) {
    pressed = false;
    dragging = false;
    return EventResult::Handled;
  }
  return EventResult::Ignored;
}

bool DraggableElement::animate(widget::TickDuration dt) {
  if (!pending_click) return false;
  *pending_click -= std::chrono::duration<float>(dt).count();
  if (*pending_click > 0) return true;
  // Cleared before the callback, so needs_repaint is already false while it runs.
  pending_click.reset();
  call_if_set(props.on_click);
  return false;
}

}  // namespace lumbra2::widgets::overlay
