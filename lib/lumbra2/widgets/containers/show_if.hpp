#pragma once
// A single child that always exists but is laid out, drawn and reached by
// input only while a signal holds a given value. Flipping the signal costs
// no rebuild: the child keeps its element and state while hidden.
#include <cstddef>
#include <memory>
#include <utility>

#include "lumbra2/signal/signal.hpp"
#include "lumbra2/widget/widget.hpp"
#include "lumbra2/widgets/containers/reactive.hpp"
#include "lumbra2/widgets/element_base.hpp"

namespace lumbra2::widgets::containers {

class ShowIf final : public Widget {
 public:
  ShowIf(signal::RwSignal<std::size_t> signal, std::size_t value) : signal(signal), value(value) {}

  // Replaces an earlier child.
  template <IntoWidget T>
  ShowIf child(T&& child) && {
    child_widget = containers::into_widget(std::forward<T>(child));
    return std::move(*this);
  }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;
  // The child's element is made whatever the signal holds.
  void mount(widget::ElementTree& tree, ElementId id) const override;
  std::vector<const Widget*> child_widgets() const override;

  BoxedWidget child_widget;
  signal::RwSignal<std::size_t> signal;
  std::size_t value;
};

// Hidden or shown afresh at every pass; subscribed to its signal so that a
// change asks for a frame. Its visibility changes without a dirty bit, so
// the layout pass reads it every time.
class ShowIfElement final : public WidgetElement {
 public:
  explicit ShowIfElement(const ShowIf& widget) : signal_(widget.signal), value_(widget.value) {}

  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  Size layout(const layout::Constraints& constraints) override;
  widget::LayoutHint layout_hint() const override { return widget::LayoutHint::Padding{}; }
  void mount(widget::ElementTree& tree) override;
  bool is_visible() const override { return signal_.get_untracked() == value_; }
  std::string_view element_type_name() const override { return "ShowIf"; }
  bool reports_layout_bit() const override { return false; }

  [[nodiscard]] std::size_t value() const { return value_; }
  [[nodiscard]] signal::RwSignal<std::size_t> watched() const { return signal_; }

 private:
  signal::RwSignal<std::size_t> signal_;
  std::size_t value_;
};

}  // namespace lumbra2::widgets::containers
