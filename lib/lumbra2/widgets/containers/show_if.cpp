/*
 * Ties an element to the signal that decides whether its child shows. mount and update both
 * subscribe the element by its id, so the subscription follows the signal of the latest widget.
 */
#include "lumbra2/widgets/containers/show_if.hpp"

#include <cmath>

#include "lumbra2/signal/runtime.hpp"

namespace lumbra2::widgets::containers {

std::unique_ptr<widget::Element> ShowIf::create_element() const { return std::make_unique<ShowIfElement>(*this); }

bool ShowIf::can_update(const widget::Element& element) const {
  return dynamic_cast<const ShowIfElement*>(&element) != nullptr;
}

void ShowIf::mount(widget::ElementTree& tree, ElementId id) const {
  if (child_widget) mount_child(tree, id, *child_widget);
}

std::vector<const Widget*> ShowIf::child_widgets() const {
  if (!child_widget) return {};
  return {child_widget.get()};
}

void ShowIfElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const auto* show_if = widget::downcast_widget<ShowIf>(widget);
  if (!show_if) return;
  if (show_if->signal != signal_) {
    // Only the new signal is watched from now on.
    signal::begin_tracking(id());
    // A tracking run that reads nothing leaves the element with no signals, so subscribe_element
    // has to come after it.
    signal::end_tracking();
  }
  signal_ = show_if->signal;
  value_ = show_if->value;
  signal_.subscribe_element(id());
  mark_dirty(widget::kDirtyAll);
}

Size ShowIfElement::layout(const layout::Constraints& c) {
  // An axis without a finite maximum collapses to 0.
  return store_size({std::isfinite(c.max_width) ? c.max_width : 0, std::isfinite(c.max_height) ? c.max_height : 0});
}

void ShowIfElement::mount(widget::ElementTree& tree) {
  WidgetElement::mount(tree);
  signal_.subscribe_element(id());
}

}  // namespace lumbra2::widgets::containers
