/*
 * Mounts child widgets into the element tree, and runs a Reactive's builder again when its signals
 * or the builder itself change. A rebuild goes in order: needs_rebuild is asked, build_children
 * runs the builder under tracking, and clear_rebuild resets the state.
 */
#include "lumbra2/widgets/containers/reactive.hpp"

#include <cmath>
#include <typeindex>
#include <typeinfo>

#include "lumbra2/signal/effect.hpp"
#include "lumbra2/signal/runtime.hpp"
#include "lumbra2/widget/tree.hpp"

namespace lumbra2::widgets::containers {

// The type recorded is that of the widget as_any returns, not of a wrapper around it. Insertion
// comes first because mount needs the new id as the parent for the child's own children.
void mount_child(widget::ElementTree& tree, ElementId parent, const Widget& child) {
  const Widget& concrete = child.as_any();
  const ElementId id =
      tree.insert_with_type_id_and_inline(child.create_element(), parent, std::type_index(typeid(concrete)), {});
  child.mount(tree, id);
}

void mount_children(widget::ElementTree& tree, ElementId parent, std::span<const BoxedWidget> children) {
  for (const BoxedWidget& child : children) mount_child(tree, parent, *child);
}

// An empty target takes over the whole list; otherwise the boxes are moved to the end in order.
void append_children(std::vector<BoxedWidget>& children, std::vector<BoxedWidget> list) {
  if (children.empty()) {
    children = std::move(list);
    return;
  }
  children.reserve(children.size() + list.size());
  for (BoxedWidget& child : list) children.push_back(std::move(child));
}

void append_children(ChildWidgets& children, std::vector<BoxedWidget> list) {
  children.reserve(children.size() + list.size());
  for (BoxedWidget& child : list) children.push_back(std::move(child));
}

// The pointers do not own the widgets and last no longer than the boxes they come from.
std::vector<const Widget*> borrow(std::span<const BoxedWidget> children) {
  std::vector<const Widget*> out;
  out.reserve(children.size());
  for (const BoxedWidget& child : children) out.push_back(child.get());
  return out;
}

std::unique_ptr<widget::Element> Reactive::create_element() const {
  return std::make_unique<ReactiveElement>(builder);
}

bool Reactive::can_update(const widget::Element& element) const {
  return dynamic_cast<const ReactiveElement*>(&element) != nullptr;
}

void ReactiveElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const auto* reactive = widget::downcast_widget<Reactive>(widget);
  // The same builder means nothing to redo, so no rebuild is forced.
  if (!reactive || reactive->builder == builder_) return;
  builder_ = reactive->builder;
  forced_ = true;
  mark_dirty(widget::kDirtyAll);
}

Size ReactiveElement::layout(const layout::Constraints& c) {
  // An unbounded axis has no finite maximum to fill, so the minimum is used there.
  return store_size({std::isfinite(c.max_width) ? c.max_width : c.min_width,
                     std::isfinite(c.max_height) ? c.max_height : c.min_height});
}

bool ReactiveElement::needs_rebuild() const { return !built_ || forced_ || signal::is_element_dirty(id()); }

std::vector<BoxedWidget> ReactiveElement::build_children() {
  // Tracking first drops what the previous run read; the scope disposes
  // the effects the previous run created.
  signal::begin_tracking(id());
  signal::begin_element_scope(id());
  // The builder runs inside both the tracking and the scope, so its signal reads and its effects
  // are tied to this element's id.
  std::vector<BoxedWidget> widgets = (*builder_)();
  signal::end_element_scope();
  signal::end_tracking();
  return widgets;
}

// build_children leaves these flags alone; without this call needs_rebuild would stay true after a
// first or forced build.
void ReactiveElement::clear_rebuild() {
  built_ = true;
  forced_ = false;
  signal::clear_element_dirty(id());
}

}  // namespace lumbra2::widgets::containers
