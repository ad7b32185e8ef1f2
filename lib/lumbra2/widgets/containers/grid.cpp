/*
 * Chooses the grid's own size, describes its columns to the layout, and finds children by position
 * without visiting them all. Settings come in through take(), a style may then replace the gaps,
 * and layout_hint() passes the result on. The layout stores a GridLayoutCache in the element;
 * until then both position queries leave the work to their caller. Cached positions count from the
 * grid's top left corner, so the queries subtract the origin of bounds_ first.
 */
#include "lumbra2/widgets/containers/grid.hpp"

#include <algorithm>
#include <cmath>
#include <optional>


namespace lumbra2::widgets::containers {
namespace {

// The entries <= v, by binary search.
std::size_t count_at_most(const std::vector<float>& sorted, float v) {
  // For {0, 60, 120} and 60 this is 2, as an equal entry counts.
  return static_cast<std::size_t>(std::upper_bound(sorted.begin(), sorted.end(), v) - sorted.begin());
}

// A column index from a float, compared before the conversion so that a huge
// or NaN value never reaches the cast. NaN counts as 0; a negative value
// answers none.
std::optional<std::size_t> column_index(float value, std::size_t columns) {
  if (std::isnan(value)) return 0;
  if (value < 0) return std::nullopt;
  // The result can equal `columns`, one past the last index, so callers must still test or clamp
  // it.
  if (value >= static_cast<float>(columns)) return columns;
  return static_cast<std::size_t>(value);
}

}  // namespace

std::unique_ptr<widget::Element> Grid::create_element() const { return std::make_unique<GridElement>(*this); }

bool Grid::can_update(const widget::Element& element) const {
  return dynamic_cast<const GridElement*>(&element) != nullptr;
}

GridElement::GridElement(const Grid& grid) { take(grid.props); }

void GridElement::take(const Grid::Props& props) {
  // Props is public, so a 0 can arrive here without passing Grid's constructor.
  columns_ = std::max<std::size_t>(props.columns, 1);
  row_gap_ = props.row_gap;
  col_gap_ = props.col_gap;
  clip_ = props.clip;
  masonry_ = props.masonry;
}

void GridElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const Grid* grid = widget::downcast_widget<Grid>(widget);
  if (!grid) return;
  // Puts the widget's own gaps back, dropping those a style had set.
  take(grid->props);
  mark_dirty(widget::kDirtyAll);
}

void GridElement::style_applied(const zss::ComputedStyle& /*style*/) {
  if (fields.gap) row_gap_ = col_gap_ = *fields.gap;
}

Size GridElement::layout(const layout::Constraints& c) {
  const float width = std::isfinite(c.max_width) ? c.max_width : std::max(c.min_width, 40.0f);
  float height = c.min_height;
  if (fields.height) {
    if (fields.height->unit == zss::Dimension::Unit::Percent) {
      // A percentage needs a finite maximum: 50% of 300 is 150, while an unbounded height gives 0.
      // The result is not clamped to the constraints.
      height = std::isfinite(c.max_height) ? fields.height->value * c.max_height / 100 : 0;
    } else {
      height = fields.height->value;
    }
  }
  return store_size({width, height});
}

widget::LayoutHint GridElement::layout_hint() const {
  return widget::LayoutHint::Grid{
      .columns = columns_, .row_gap = row_gap_, .col_gap = col_gap_, .masonry = masonry_};
}

widget::ChildHit GridElement::child_at_position(float x, float y) const {
  if (!cache_) return widget::ChildHit::scan();
  const layout::GridLayoutCache& c = *cache_;
  const float pitch = c.col_width + c.col_gap;
  // Written as !(pitch > 0) so that NaN is refused along with zero and negative values before the
  // division below.
  if (!bounds_.contains(x, y) || !(pitch > 0)) return widget::ChildHit::none();
  const float dx = x - bounds_.x;
  const float dy = y - bounds_.y;
  // With columns of 100 and gaps of 10 the pitch is 110. A dx of 115 gives column 1 with 5 left
  // over, a hit; 105 gives column 0 with 105 left over, which is beyond 100 and so in the gap.
  const std::optional<std::size_t> col = column_index(std::floor(dx / pitch), columns_);
  if (!col || *col >= columns_ || dx - pitch * static_cast<float>(*col) > c.col_width) {
    return widget::ChildHit::none();
  }
  if (c.masonry) {
    if (*col >= c.column_cells.size()) return widget::ChildHit::none();
    const auto& cells = c.column_cells[*col];
    // Finds the first cell that starts below dy; the one before it is the only candidate. This
    // relies on the cells of a column being sorted from top to bottom.
    auto it = std::upper_bound(cells.begin(), cells.end(), dy,
                               [](float v, const layout::MasonryCell& cell) { return v < cell.top_y; });
    if (it == cells.begin()) return widget::ChildHit::none();
    --it;
    if (dy >= it->top_y && dy < it->bottom_y) return widget::ChildHit::child(it->child_index);
    return widget::ChildHit::none();
  }
  const auto& starts = c.row_tops;
  // row_tops has one entry more than there are rows, the last closing the final row, so fewer than
  // two entries means no rows.
  if (starts.size() < 2) return widget::ChildHit::none();
  // With starts {0, 60, 120, 180} a dy of 65 counts 2 entries, hence row 1. The minimum of 1 keeps
  // the subtraction from wrapping below zero.
  const std::size_t r = std::max<std::size_t>(count_at_most(starts, dy), 1) - 1;
  if (r >= starts.size() - 1 || dy > starts[r + 1] - c.row_gap) return widget::ChildHit::none();
  // The index can lie past the last child when the final row is not full; the caller has to check
  // it.
  return widget::ChildHit::child(*col + r * columns_);
}

// Appends to `out` without clearing it. False means there is no cache to answer from; true with
// nothing added means that nothing is near the viewport.
bool GridElement::visible_child_indices(const Rect& viewport, std::vector<std::size_t>& out) {
  if (!cache_) return false;
  const layout::GridLayoutCache& c = *cache_;
  const float vx0 = viewport.x - bounds_.x;
  const float vy0 = viewport.y - bounds_.y;
  const float vx1 = vx0 + viewport.width;
  const float vy1 = vy0 + viewport.height;
  if (vx1 <= 0 || vy1 <= 0) return true;
  std::size_t first = 0;
  std::size_t end = columns_;
  const float pitch = c.col_width + c.col_gap;
  if (pitch > 0) {
    first = column_index(std::max(std::floor(vx0 / pitch), 0.0f), columns_).value_or(0);
    // One spare column on the left; the + 1 below does the same on the right, limited to the last
    // column.
    if (first > 0) --first;
    end = std::min(columns_, column_index(std::max(std::ceil(vx1 / pitch), 0.0f), columns_).value_or(0) + 1);
  }
  if (c.masonry) {
    for (std::size_t col = first; col < end && col < c.column_cells.size(); ++col) {
      const auto& cells = c.column_cells[col];
      // The last cell whose bottom is at most vy0: one above the viewport.
      auto it = std::upper_bound(cells.begin(), cells.end(), vy0,
                                 [](float v, const layout::MasonryCell& cell) { return v < cell.bottom_y; });
      if (it != cells.begin()) --it;
      for (; it != cells.end(); ++it) {
        out.push_back(it->child_index);
        // Tested after the push, so the first cell starting at or below the viewport's bottom is
        // listed too.
        if (it->top_y >= vy1) break;
      }
    }
    return true;
  }
  const auto& starts = c.row_tops;
  if (starts.size() < 2) return true;
  const std::size_t rows = starts.size() - 1;
  const std::size_t at = count_at_most(starts, vy0);
  // Row at - 1 holds vy0, and one more is taken above it. With rows of 50 and no gap, vy0 = 200
  // counts 5 starts and begins at row 3.
  const std::size_t first_row = at >= 2 ? at - 2 : 0;
  // The first row whose bottom (next start minus the gap) reaches vy1.
  const auto last = std::lower_bound(starts.begin() + 1, starts.end(), vy1,
                                     [&](float start, float v) { return start - c.row_gap < v; });
  // If no row reaches vy1 the search ends past the last one, and the minimum brings it back to
  // `rows`.
  const std::size_t end_row = std::min(rows, static_cast<std::size_t>(last - (starts.begin() + 1)) + 1);
  for (std::size_t row = first_row; row < end_row; ++row) {
    for (std::size_t col = first; col < end; ++col) out.push_back(col + row * columns_);
  }
  return true;
}

}  // namespace lumbra2::widgets::containers
