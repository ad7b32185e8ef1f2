#pragma once
// Grid: children in equal columns, row by row or (masonry) stacked per
// column. Its element answers hit tests and the visible children itself
// from the cache the layout stores in it, so long grids cost only what is
// near the viewport.
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "lumbra2/layout/grid.hpp"
#include "lumbra2/widget/widget.hpp"
#include "lumbra2/widgets/containers/reactive.hpp"
#include "lumbra2/widgets/element_base.hpp"

namespace lumbra2::widgets::containers {

class Grid final : public Widget {
 public:
  struct Props {
    std::vector<BoxedWidget> children;
    std::size_t columns = 1;
    float row_gap = 0;
    float col_gap = 0;
    bool clip = false;
    bool masonry = false;
  };

  // No children; 0 columns is one.
  explicit Grid(std::size_t columns) { props.columns = columns == 0 ? 1 : columns; }

  template <IntoWidget T>
  Grid child(T&& child) && {
    props.children.push_back(containers::into_widget(std::forward<T>(child)));
    return std::move(*this);
  }
  Grid children(std::vector<BoxedWidget> list) && {
    append_children(props.children, std::move(list));
    return std::move(*this);
  }
  Grid row_gap(float gap) && {
    props.row_gap = gap;
    return std::move(*this);
  }
  Grid col_gap(float gap) && {
    props.col_gap = gap;
    return std::move(*this);
  }
  Grid clip(bool clip) && {
    props.clip = clip;
    return std::move(*this);
  }
  Grid masonry(bool masonry) && {
    props.masonry = masonry;
    return std::move(*this);
  }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;
  void mount(widget::ElementTree& tree, ElementId id) const override { mount_children(tree, id, props.children); }
  std::vector<const Widget*> child_widgets() const override { return borrow(props.children); }

  Props props;
};

class GridElement final : public WidgetElement, public layout::GridLayoutHolder {
 public:
  explicit GridElement(const Grid& grid);

  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  // The maximum width (else the minimum, at least 40); the style's height,
  // else the minimum height.
  Size layout(const layout::Constraints& constraints) override;
  widget::LayoutHint layout_hint() const override;
  widget::Element* as_any_mut() override { return this; }
  widget::ChildHit child_at_position(float x, float y) const override;
  bool visible_child_indices(const Rect& viewport, std::vector<std::size_t>& out) override;
  bool passthrough_hit_test() const override { return true; }
  bool clip_content() const override { return clip_; }
  std::string_view element_type_name() const override { return "Grid"; }

  void clear_grid_cache() override { cache_.reset(); }
  void set_grid_cache(layout::GridLayoutCache cache) override { cache_ = std::move(cache); }
  [[nodiscard]] const std::optional<layout::GridLayoutCache>& cache() const { return cache_; }

  [[nodiscard]] std::size_t columns() const { return columns_; }
  [[nodiscard]] float row_gap() const { return row_gap_; }
  [[nodiscard]] float col_gap() const { return col_gap_; }

 protected:
  // A style's "gap" sets both gaps.
  void style_applied(const zss::ComputedStyle& style) override;

 private:
  void take(const Grid::Props& props);

  std::optional<layout::GridLayoutCache> cache_;
  std::size_t columns_ = 1;
  float row_gap_ = 0;
  float col_gap_ = 0;
  bool clip_ = false;
  bool masonry_ = false;
};

}  // namespace lumbra2::widgets::containers
