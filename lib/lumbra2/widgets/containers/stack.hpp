#pragma once
// Stack: its children share one area, each placed at its top-left corner,
// later ones drawn over earlier ones.
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "lumbra2/widget/widget.hpp"
#include "lumbra2/widgets/containers/reactive.hpp"
#include "lumbra2/widgets/element_base.hpp"

namespace lumbra2::widgets::containers {

class Stack final : public Widget {
 public:
  struct Props {
    std::vector<BoxedWidget> children;
    bool clip = false;
  };

  Stack() = default;

  template <IntoWidget T>
  Stack child(T&& child) && {
    props.children.push_back(containers::into_widget(std::forward<T>(child)));
    return std::move(*this);
  }
  Stack children(std::vector<BoxedWidget> list) &&;
  // Clips the children to the stack's bounds.
  Stack clip(bool clip) &&;

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;
  void mount(widget::ElementTree& tree, ElementId id) const override;
  std::vector<const Widget*> child_widgets() const override { return borrow(props.children); }

  Props props;
};

class StackElement final : public WidgetElement {
 public:
  explicit StackElement(const Stack& stack) : clip_(stack.props.clip) {}

  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  // The maximum, 40 where it is not finite; at least 40 high.
  Size layout(const layout::Constraints& constraints) override;
  widget::LayoutHint layout_hint() const override { return widget::LayoutHint::Stack{}; }
  bool passthrough_hit_test() const override { return true; }
  bool clip_content() const override { return clip_; }
  std::string_view element_type_name() const override { return "Stack"; }

 private:
  bool clip_;
};

}  // namespace lumbra2::widgets::containers
