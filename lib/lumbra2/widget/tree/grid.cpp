// Grid: equal columns filled row by row (standard) or dealt to the columns
// in turn (masonry).
#include "lumbra2/layout/grid.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "lumbra2/widget/tree/kinds.hpp"
#include "lumbra2/perf/perf.hpp"

namespace lumbra2::widget::tree {
namespace {

using layout::GridLayoutCache;
using layout::GridLayoutHolder;
using layout::MasonryCell;

using perf::PerfCounter;

// Lays out a grid in two passes that must agree on columns and rows. Measuring fixes one column
// width, gives it to each child as an exact width with free height, and adds the resulting heights
// up to the grid's size. Placing comes after it: it derives the column width again from the
// measured size and reads child heights from the tree's layout cache. An element that is a
// GridLayoutHolder has its geometry cleared by measuring and filled again by placing.
GridLayoutHolder* holder_of(widget::Element& element) {
  widget::Element* concrete = element.as_any_mut();
  return concrete ? dynamic_cast<GridLayoutHolder*>(concrete) : nullptr;
}

// Zero columns count as one, which keeps the divisions and modulos by the count defined.
std::uint64_t column_count(const LayoutHint::Grid& h) { return std::max<std::uint64_t>(h.columns, 1); }

// Row heights from per-child heights: the tallest of each row, a NaN height
// never replacing a number.
void add_to_row(std::vector<float>& rows, std::size_t i, std::uint64_t cols, float height) {
  // Children must arrive in index order from 0, so that the first of each row opens it before
  // back() is read. With 3 columns, heights 10, 30, 20, 5 give rows 30 and 5.
  if (i % cols == 0) {
    rows.push_back(height);
  } else {
    rows.back() = max_num(rows.back(), height);
  }
}

}  // namespace

Size measure_grid(const MeasureCall& m, const LayoutHint::Grid& h) {
  ElementTree& tree = m.tree;
  const Constraints& c = m.c;
  perf::incr(PerfCounter::GridCalls);
  GridLayoutHolder* holder = holder_of(*m.node.element);
  if (holder) holder->clear_grid_cache();

  const std::uint64_t cols = column_count(h);
  const auto colsf = static_cast<float>(cols);
  const float total_gap = h.col_gap * (colsf - 1);
  const std::size_t n = m.node.children().size();
  float col_width;
  if (std::isfinite(c.max_width)) {
    // With 320 offered, 3 columns and a gap of 10, each column gets (320 - 20) / 3 = 100.
    col_width = (c.max_width - total_gap) / colsf;
  } else {
    float widest = 0;
    // Without a width to share out, the first row is measured unbounded and its widest child sets
    // every column; wider children in later rows do not count.
    for (std::size_t i = 0; i < std::min<std::uint64_t>(n, cols); ++i) {
      perf::incr(PerfCounter::GridProbe);
      const Size s = measure_child(tree, m.node, i, {c.parent_width, c.parent_height, 0, kInf, 0, kInf});
      if (!std::isnan(s.width)) widest = std::max(widest, s.width);
    }
    col_width = std::max(widest, 1.0f);
  }
  const Constraints child{col_width, c.parent_height, col_width, col_width, 0, kInf};

  float content;
  if (!h.masonry) {
    // outside_band reads the top of the culling stack, so it may only be called when the stack is
    // not empty.
    const bool estimates = !tree.scroll_cull_stack.empty() && !tree.rebuilt_this_frame;
    float y = 0;
    std::vector<float> rows;
    for (std::size_t i = 0; i < n; ++i) {
      prefetch_child(tree, m.node, i + kChildPrefetch);
      // Moves y to the top of the new row, while rows.back() is still the finished one. With 2
      // columns, heights 20 and 30 and a gap of 8, child 2 starts at 38.
      if (i >= cols && i % cols == 0) y += rows.back() + h.row_gap;
      perf::incr(PerfCounter::GridChildren);
      const std::optional<std::uint32_t> slot = child_slot(tree, m.node, i);
      float height = 0;
      Size estimate;
      if (estimates && slot && outside_band(tree, *slot, y, estimate)) {
        perf::incr(PerfCounter::GridEstimated);
        height = estimate.height;
      } else if (slot) {
        height = tree.measure_recursive_by_idx(*slot, child).height;
      }
      add_to_row(rows, i, cols, height);
    }
    content = 0;
    for (float r : rows) content += r;
    if (rows.size() > 1) content += h.row_gap * static_cast<float>(rows.size() - 1);
  } else {
    std::vector<float> heights(cols, 0.0f);
    for (std::size_t i = 0; i < n; ++i) {
      float& column = heights[i % cols];
      const float height = measure_child(tree, m.node, i, child).height;
      // The gap goes in only once the column has height: 20 and 30 with a gap of 8 make 58.
      column = (column > 0 ? column + h.row_gap : column) + height;
    }
    content = 0;
    for (float v : heights) content = max_num(content, v);
  }

  const float width = std::isfinite(c.max_width) ? c.max_width : col_width * colsf + total_gap;
  // A NaN row height makes the standard sum NaN, and the grid then takes the full height offered.
  const float height = std::isnan(content) ? c.max_height : std::min(content, c.max_height);
  trace(tree, "Grid: {}cols, {}masonry, size={}x{}", cols, h.masonry ? "masonry" : "standard",
        d1(width), d1(height));
  return {width, height};
}

void position_grid(const PlaceCall& p, const LayoutHint::Grid& h) {
  ElementTree& tree = p.tree;
  const std::uint64_t cols = column_count(h);
  const auto colsf = static_cast<float>(cols);
  const float total_gap = h.col_gap * (colsf - 1);
  const float col_width = (p.size.width - total_gap) / colsf;
  const std::size_t n = p.node.children().size();
  const auto column_x = [&](std::size_t i) {
    return p.x + static_cast<float>(i % cols) * (col_width + h.col_gap);
  };

  GridLayoutCache cache;
  cache.columns = cols;
  cache.col_width = col_width;
  cache.col_gap = h.col_gap;
  cache.row_gap = h.row_gap;
  cache.masonry = h.masonry;
  if (h.masonry) {
    std::vector<float> heights(cols, 0.0f);
    cache.column_cells.resize(cols);
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t col = i % cols;
      const float top = heights[col];
      place_child(tree, p.node, i, column_x(i), p.y + top);
      const float height = child_cached(tree, p.node, i).height;
      cache.column_cells[col].push_back({i, top, top + height});
      // The next child's top includes the gap, while the cell recorded above ends at the child's
      // own bottom.
      heights[col] = top + height + h.row_gap;
    }
  } else {
    std::vector<float> rows;
    for (std::size_t i = 0; i < n; ++i) add_to_row(rows, i, cols, child_cached(tree, p.node, i).height);
    // One entry more than there are rows: rows 30 and 5 with a gap of 8 give tops 0, 38 and 51.
    cache.row_tops.reserve(rows.size() + 1);
    cache.row_tops.push_back(0);
    for (float r : rows) cache.row_tops.push_back(cache.row_tops.back() + r + h.row_gap);
    for (std::size_t i = 0; i < n; ++i) {
      prefetch_child(tree, p.node, i + kChildPrefetch);
      place_child(tree, p.node, i, column_x(i), p.y + cache.row_tops[i / cols]);
    }
  }
  if (GridLayoutHolder* holder = holder_of(*p.node.element)) holder->set_grid_cache(std::move(cache));
}

}  // namespace lumbra2::widget::tree
