/*
 * Passes a stack's options along by moving the builder through each call, and sizes the element
 * from its constraints alone, without asking the children.
 */
#include "lumbra2/widgets/containers/stack.hpp"

#include <algorithm>
#include <cmath>

namespace lumbra2::widgets::containers {

Stack Stack::children(std::vector<BoxedWidget> list) && {
  append_children(props.children, std::move(list));
  return std::move(*this);
}
Stack Stack::clip(bool clip) && {
  props.clip = clip;
  return std::move(*this);
}

std::unique_ptr<widget::Element> Stack::create_element() const { return std::make_unique<StackElement>(*this); }

bool Stack::can_update(const widget::Element& element) const {
  return dynamic_cast<const StackElement*>(&element) != nullptr;
}

void Stack::mount(widget::ElementTree& tree, ElementId id) const { mount_children(tree, id, props.children); }

void StackElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const Stack* stack = widget::downcast_widget<Stack>(widget);
  if (!stack) return;
  clip_ = stack->props.clip;
  mark_dirty(widget::kDirtyAll);
}

Size StackElement::layout(const layout::Constraints& c) {
  const float width = std::isfinite(c.max_width) ? c.max_width : 40;
  const float limit = std::isfinite(c.max_height) ? c.max_height : 40;
  // The height grows from the minimum, not the maximum: within 0..300 it is 40, within 120..300 it
  // is 120, and a maximum of 30 holds it to 30.
  return store_size({width, std::min(limit, std::max(c.min_height, 40.0f))});
}

}  // namespace lumbra2::widgets::containers
