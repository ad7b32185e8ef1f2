#pragma once
// TopAppBar: the horizontal frame bar along a window's top edge: leading
// content, the title, a spacer that takes the free width, then the actions
// at the right. It draws its background, an optional bottom line and a
// shadow below itself (in an overlay, so it lies above later content); its
// children take every event.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumbra2/core/color.hpp"
#include "lumbra2/widget/basic.hpp"
#include "lumbra2/widget/styled.hpp"
#include "lumbra2/widget/widget.hpp"
#include "lumbra2/widgets/containers/decorated_box.hpp"
#include "lumbra2/widgets/containers/reactive.hpp"
#include "lumbra2/widgets/element_base.hpp"
#include "lumbra2/zss/dimension.hpp"

namespace lumbra2::widgets::navigation {

class TopAppBar final : public Widget {
 public:
  // An empty title, no leading content or actions, 56 high, spacing 8.
  TopAppBar();

  TopAppBar title(std::string text) &&;
  template <containers::IntoWidget T>
  TopAppBar leading(T&& leading) && {
    leading_ = containers::into_widget(std::forward<T>(leading));
    return std::move(*this);
  }
  // Appends an action.
  template <containers::IntoWidget T>
  TopAppBar action(T&& action) && {
    actions_.push_back(containers::into_widget(std::forward<T>(action)));
    return std::move(*this);
  }
  // Pixels, or a percentage of the height offered.
  TopAppBar height(zss::Dimension height) && {
    height_ = height;
    return std::move(*this);
  }
  // The gap between the children while the style sets none.
  TopAppBar spacing(float spacing) && {
    spacing_ = spacing;
    return std::move(*this);
  }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;
  // Leading content, title, spacer, actions: the same list child_widgets
  // gives, so an update in place matches every child.
  void mount(widget::ElementTree& tree, ElementId id) const override;
  std::vector<const Widget*> child_widgets() const override;

  [[nodiscard]] zss::Dimension bar_height() const { return height_; }
  [[nodiscard]] float bar_spacing() const { return spacing_; }

 private:
  std::vector<containers::BoxedWidget> actions_;
  containers::BoxedWidget leading_;
  widget::StyledWidget<widget::Text> title_;
  widget::StyledWidget<containers::DecoratedBox> spacer_;
  zss::Dimension height_ = zss::Dimension::px(56);
  float spacing_ = 8;
};

class TopAppBarElement final : public WidgetElement {
 public:
  explicit TopAppBarElement(const TopAppBar& bar) : height_(bar.bar_height()), spacing_(bar.bar_spacing()) {}

  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  // The maximum width; the height option (the style's first), at most the
  // maximum height.
  Size layout(const layout::Constraints& constraints) override;
  void build_display_list(render::DisplayList& list, const Rect& clip) override;
  widget::LayoutHint layout_hint() const override;
  // No width; the height by layout's rule against the parent size.
  widget::ExplicitDimensions explicit_dimensions(float parent_width, float parent_height) const override;
  void mount(widget::ElementTree& /*tree*/) override {}
  void apply_transition_styles(const zss::ComputedStyle& /*base*/, const zss::ComputedStyle* /*hover*/,
                               const zss::ComputedStyle* /*active*/, const zss::ComputedStyle* /*focus*/,
                               const zss::ComputedStyle* /*selected*/, const zss::ComputedStyle* /*checked*/) override {}
  std::string_view element_type_name() const override { return "TopAppBar"; }

  [[nodiscard]] float elevation() const { return elevation_; }
  [[nodiscard]] const core::Color& shadow_color() const { return shadow_color_; }

 protected:
  void style_applied(const zss::ComputedStyle& style) override;

 private:
  [[nodiscard]] zss::Dimension height() const { return style_height_.value_or(height_); }

  zss::Dimension height_;
  std::optional<zss::Dimension> style_height_;
  std::optional<core::Color> background_;
  core::Color shadow_color_{0, 0, 0, 0.2f};
  float elevation_ = 4;
  float spacing_;
};

}  // namespace lumbra2::widgets::navigation
