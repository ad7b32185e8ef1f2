#pragma once
// One glyph of the icon font shown as a square picture, sized by the style's
// `icon-size` and coloured by its `color`.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lumbra2/widgets/element_base.hpp"

namespace lumbra2::widgets::visual {

class Icon final : public widget::Widget {
 public:
  explicit Icon(std::string glyph) : glyph(std::move(glyph)) {}

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;

  std::string glyph;
};

class IconElement final : public WidgetElement {
 public:
  explicit IconElement(const Icon& icon) : glyph(icon.glyph) {}

  void update(const widget::Widget& widget, widget::UpdateContext& ctx) override;
  widget::Size layout(const layout::Constraints& c) override;
  void build_display_list(render::DisplayList& list, const widget::Rect& clip) override;
  std::string_view element_type_name() const override { return "Icon"; }
  std::optional<widget::AccessibilityInfo> accessibility_info() const override;

  // The square's side: `icon-size`, else 24.
  [[nodiscard]] float side() const;

  std::string glyph;
};

}  // namespace lumbra2::widgets::visual
