#pragma once
// Sidebar: the vertical frame strip along a window's left edge, holding a
// header, entries and a footer top to bottom. It draws its background and
// a line along its right edge; its children take every event.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumbra2/widget/styled.hpp"
#include "lumbra2/widget/widget.hpp"
#include "lumbra2/widgets/containers/reactive.hpp"
#include "lumbra2/widgets/element_base.hpp"

namespace lumbra2::widgets::navigation {

class Sidebar final : public Widget {
 public:
  Sidebar() = default;

  template <containers::IntoWidget T>
  Sidebar header(T&& header) && {
    header_ = containers::into_widget(std::forward<T>(header));
    return std::move(*this);
  }
  template <containers::IntoWidget T>
  Sidebar footer(T&& footer) && {
    footer_ = containers::into_widget(std::forward<T>(footer));
    return std::move(*this);
  }
  // Appends an entry.
  template <containers::IntoWidget T>
  Sidebar child(T&& child) && {
    children_.push_back(containers::into_widget(std::forward<T>(child)));
    return std::move(*this);
  }
  // Appends each white-space separated name not yet in the list.
  Sidebar class_(std::string_view names) && {
    widget::append_classes(classes_, names);
    return std::move(*this);
  }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;
  // Header, entries, footer.
  void mount(widget::ElementTree& tree, ElementId id) const override;
  std::vector<const Widget*> child_widgets() const override;
  std::vector<std::string> widget_classes() const override { return classes_; }

 private:
  std::vector<containers::BoxedWidget> children_;
  std::vector<std::string> classes_;
  containers::BoxedWidget header_;
  containers::BoxedWidget footer_;
};

class SidebarElement final : public WidgetElement {
 public:
  explicit SidebarElement(std::vector<std::string> classes);

  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  // The style's width (a percentage of the maximum), else at most 240; the
  // maximum height, else 400.
  Size layout(const layout::Constraints& constraints) override;
  void build_display_list(render::DisplayList& list, const Rect& clip) override;
  widget::LayoutHint layout_hint() const override;
  // The width by layout's rule against the parent size; any height.
  widget::ExplicitDimensions explicit_dimensions(float parent_width, float parent_height) const override;
  void set_classes(std::vector<std::string> classes) override;
  void apply_transition_styles(const zss::ComputedStyle& /*base*/, const zss::ComputedStyle* /*hover*/,
                               const zss::ComputedStyle* /*active*/, const zss::ComputedStyle* /*focus*/,
                               const zss::ComputedStyle* /*selected*/, const zss::ComputedStyle* /*checked*/) override {}
  std::string_view element_type_name() const override { return "Sidebar"; }

 private:
  [[nodiscard]] float width_within(float available) const;
};

}  // namespace lumbra2::widgets::navigation
