#pragma once
// Divider: a thin straight line across the available length, horizontal
// or vertical, its thickness the style's uniform border width.
#include <memory>
#include <optional>
#include <string_view>

#include "lumbra2/widget/widget.hpp"
#include "lumbra2/widgets/element_base.hpp"

namespace lumbra2::widgets::visual {

class Divider final : public Widget {
 public:
  struct Props {
    bool vertical = false;
    std::optional<float> length;  // absent: the whole available length
    float inset = 0;              // taken off both ends of the line
  };

  Divider() = default;

  Divider vertical(bool vertical) && {
    props.vertical = vertical;
    return std::move(*this);
  }
  Divider length(float length) && {
    props.length = length;
    return std::move(*this);
  }
  Divider inset(float inset) && {
    props.inset = inset;
    return std::move(*this);
  }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;

  Props props;
};

class DividerElement final : public WidgetElement {
 public:
  explicit DividerElement(const Divider& divider) : props(divider.props) {}

  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  Size layout(const layout::Constraints& constraints) override;
  void build_display_list(render::DisplayList& list, const Rect& clip) override;
  std::string_view element_type_name() const override { return "Divider"; }
  std::optional<widget::AccessibilityInfo> accessibility_info() const override;

  Divider::Props props;

 private:
  // The line's thickness and the space on each side of it.
  [[nodiscard]] float thickness() const { return fields.border_width.value_or(1.0f); }
  [[nodiscard]] float spacing() const { return fields.padding_left.value_or(0.0f); }
};

}  // namespace lumbra2::widgets::visual
