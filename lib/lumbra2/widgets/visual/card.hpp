#pragma once
// Card: a rounded panel with a soft shadow around one child, padded by 16
// unless the style says otherwise, the child clipped to the panel.
#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "lumbra2/core/color.hpp"
#include "lumbra2/widget/widget.hpp"
#include "lumbra2/widgets/containers/reactive.hpp"
#include "lumbra2/widgets/element_base.hpp"

namespace lumbra2::widgets::visual {

class Card final : public Widget {
 public:
  Card() = default;

  // Replaces an earlier child.
  template <containers::IntoWidget T>
  Card child(T&& child) && {
    child_ = containers::into_widget(std::forward<T>(child));
    return std::move(*this);
  }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;
  void mount(widget::ElementTree& tree, ElementId id) const override;
  std::vector<const Widget*> child_widgets() const override;

 private:
  containers::BoxedWidget child_;
};

class CardElement final : public WidgetElement {
 public:
  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  // Only asked without a child: the child's size is the tree's.
  Size layout(const layout::Constraints& constraints) override;
  void build_display_list(render::DisplayList& list, const Rect& clip) override;
  widget::LayoutHint layout_hint() const override;
  bool clip_content() const override { return true; }
  std::string_view element_type_name() const override { return "Card"; }
  std::optional<widget::AccessibilityInfo> accessibility_info() const override;

  // The corner radii for the current bounds: the style's, else 12.
  [[nodiscard]] std::array<float, 4> radii() const;

  // Each kept from the last style that set it.
  core::Color background{1, 1, 1, 1};
  float elevation = 2;
  float corner_radius = 12;
  widget::LayoutHint::Insets padding{16, 16, 16, 16};

 protected:
  void style_applied(const zss::ComputedStyle& style) override;
};

}  // namespace lumbra2::widgets::visual
