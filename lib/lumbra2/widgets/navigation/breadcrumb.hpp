#pragma once
// Breadcrumb: a trail of places on one line, each an optional icon glyph
// and a label, between separators (a text or an icon glyph). The last item
// is the current place, drawn emphasised; every other item highlights under
// the pointer and reports its index when clicked. It draws and measures
// everything itself and does not shorten a trail wider than its bounds.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumbra2/widget/widget.hpp"
#include "lumbra2/widgets/element_base.hpp"
#include "lumbra2/widgets/shared_callback.hpp"

namespace lumbra2::widgets::navigation {

struct BreadcrumbItem {
  std::string label;
  std::optional<std::string> icon;
  friend bool operator==(const BreadcrumbItem&, const BreadcrumbItem&) = default;
};

class Breadcrumb final : public Widget {
 public:
  struct Props {
    std::vector<BreadcrumbItem> items;
    std::string separator = ">";
    std::optional<std::string> separator_icon;
    std::optional<SharedCallback<std::size_t>> on_click;
  };

  Breadcrumb() = default;

  Breadcrumb item(std::string label) && {
    props.items.push_back({std::move(label), std::nullopt});
    return std::move(*this);
  }
  Breadcrumb icon_item(std::string icon, std::string label) && {
    props.items.push_back({std::move(label), std::move(icon)});
    return std::move(*this);
  }
  // Drawn in place of the separator text.
  Breadcrumb separator_icon(std::string glyph) && {
    props.separator_icon = std::move(glyph);
    return std::move(*this);
  }
  // Called with the index of a clicked item other than the last.
  template <class F>
  Breadcrumb on_click(F f) && {
    props.on_click.emplace(std::move(f));
    return std::move(*this);
  }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;

  Props props;
};

class BreadcrumbElement final : public WidgetElement {
 public:
  explicit BreadcrumbElement(const Breadcrumb& crumb) : props_(crumb.props) {}

  // The hovered index stays, even past a shorter trail.
  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  Size layout(const layout::Constraints& constraints) override;
  void build_display_list(render::DisplayList& list, const Rect& clip) override;
  std::string_view element_type_name() const override { return "Breadcrumb"; }

  EventResult handle(const lumbra2::input::Event& event, EventContext& ctx) override;

  [[nodiscard]] const Breadcrumb::Props& props() const { return props_; }
  [[nodiscard]] std::optional<std::size_t> hovered_item() const { return hovered_; }
  // Relative to the element's origin, one per item, from the last layout.
  [[nodiscard]] const std::vector<Rect>& item_rects() const { return rects_; }

 private:
  [[nodiscard]] float font_size() const { return fields.font_size.value_or(14); }
  [[nodiscard]] float icon_size() const;
  [[nodiscard]] float row_height() const;
  [[nodiscard]] float gap() const { return fields.gap.value_or(4); }
  [[nodiscard]] bool bold() const { return fields.font_weight && *fields.font_weight >= 700; }
  [[nodiscard]] float text_width(std::string_view text, bool bold) const;
  [[nodiscard]] float separator_width() const;
  [[nodiscard]] float item_width(const BreadcrumbItem& item) const;

  Breadcrumb::Props props_;
  std::vector<Rect> rects_;
  std::optional<std::size_t> hovered_;
};

}  // namespace lumbra2::widgets::navigation
