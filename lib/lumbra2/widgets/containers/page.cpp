/*
 * Links the Page description to its live PageElement: the widget makes the element, recognises one
 * it can update, and mounts or lends out its single child, with an empty page yielding none.
 */
#include "lumbra2/widgets/containers/page.hpp"

#include "lumbra2/widgets/containers/page/element.hpp"

namespace lumbra2::widgets::containers {

std::unique_ptr<widget::Element> Page::create_element() const {
  return std::make_unique<page::PageElement>(*this);
}

bool Page::can_update(const widget::Element& element) const {
  return dynamic_cast<const page::PageElement*>(&element) != nullptr;
}

void Page::mount(widget::ElementTree& tree, ElementId id) const {
  if (child_) mount_child(tree, id, *child_);
}

std::vector<const Widget*> Page::child_widgets() const {
  if (!child_) return {};
  return {child_.get()};
}

}  // namespace lumbra2::widgets::containers
