#pragma once
// Padding: empty space around one child. Each side is its override, else
// the uniform distance; a style's "padding-*" replaces a side until the
// next update.
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "lumbra2/widget/widget.hpp"
#include "lumbra2/widgets/containers/reactive.hpp"
#include "lumbra2/widgets/element_base.hpp"

namespace lumbra2::widgets::containers {

class Padding final : public Widget {
 public:
  struct Props {
    std::optional<float> left;
    std::optional<float> right;
    std::optional<float> top;
    std::optional<float> bottom;
    BoxedWidget child;
    float uniform = 0;
    bool clip = false;
  };

  // Every side 0, no child, no clip. The options return the builder itself
  // (as Row's do); assigning one to itself keeps it whole.
  Padding() = default;
  [[nodiscard]] static Padding all(float distance);

  Padding&& left(float distance) &&;
  Padding&& right(float distance) &&;
  Padding&& top(float distance) &&;
  Padding&& bottom(float distance) &&;
  // Replaces an earlier child.
  template <IntoWidget T>
  Padding&& child(T&& child) && {
    props.child = containers::into_widget(std::forward<T>(child));
    return std::move(*this);
  }
  // Clips the child to the padding's bounds.
  Padding&& clip(bool clip) &&;

  // The four distances, left, top, right, bottom.
  [[nodiscard]] widget::LayoutHint::Insets resolved() const;

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;
  void mount(widget::ElementTree& tree, ElementId id) const override;
  std::vector<const Widget*> child_widgets() const override;
  void append_child_widgets(std::vector<const Widget*>& out) const override {
    if (props.child) out.push_back(props.child.get());
  }
  OwnedChildren owned_children() const override { return {{&props.child, props.child ? 1U : 0U}, true}; }

  Props props;
};

class PaddingElement final : public WidgetElement {
 public:
  explicit PaddingElement(const Padding& padding) : insets_(padding.resolved()), clip_(padding.props.clip) {}

  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  bool unchanged_by(const Widget& widget) const override;
  // The maximum width, else the insets and 40; at least 20 higher than the
  // insets, within the maximum (else the insets and 40).
  Size layout(const layout::Constraints& constraints) override;
  widget::LayoutHint layout_hint() const override;
  bool passthrough_hit_test() const override { return true; }
  bool clip_content() const override { return clip_; }
  std::string_view element_type_name() const override { return "Padding"; }

  [[nodiscard]] const widget::LayoutHint::Insets& insets() const { return insets_; }

 protected:
  void style_applied(const zss::ComputedStyle& style) override;

 private:
  widget::LayoutHint::Insets insets_;
  bool clip_;
};

}  // namespace lumbra2::widgets::containers
