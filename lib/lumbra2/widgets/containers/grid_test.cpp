/*
 * Checks the grid's position queries against layouts worked out by hand. A WidgetRig runs a frame,
 * which fills the element's cache, and the test then asks the GridElement directly. Indices come
 * from the cached geometry and not from the list of children, so some expected values name a cell
 * that has no child.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "lumbra2/testing/widget_fixtures.hpp"
#include "lumbra2/widgets/containers/grid.hpp"

namespace lumbra2::widgets::containers {
namespace {

using testing::Probe;
using testing::WidgetRig;
using widget::ChildHit;

// Adds one probe per height, so the length of `heights` is the number of children. child()
// consumes the grid and returns a new one, hence the move and the assignment.
Grid probes(Grid grid, std::vector<float> heights) {
  for (float h : heights) grid = std::move(grid).child(Probe().size(50, h));
  return grid;
}

// Expects a cache, so it can be used only after a frame.
std::vector<std::size_t> visible(GridElement& grid, const widget::Rect& viewport) {
  std::vector<std::size_t> out;
  EXPECT_TRUE(grid.visible_child_indices(viewport, out));
  return out;
}

// `end` is excluded: range(9, 18) is 9 to 17.
std::vector<std::size_t> range(std::size_t first, std::size_t end) {
  std::vector<std::size_t> out(end - first);
  std::iota(out.begin(), out.end(), first);
  return out;
}

TEST(GridElement, HitTestsStandardCellsAndGaps) {
  // Three columns of 100 with gaps of 10 (pitch 110) in 320; rows 50 high.
  WidgetRig rig(probes(Grid(3).row_gap(10).col_gap(10), std::vector<float>(7, 50)));
  rig.frame(320, 300);
  auto& grid = rig.element<GridElement>(rig.root);
  struct Case {
    float x;
    float y;
    ChildHit hit;
  };
  // At 115,65 the column is 1 and the row is 1, so the child is 1 + 1 * 3 = 4.
  const Case cases[] = {
      {5, 5, ChildHit::child(0)},
      {115, 65, ChildHit::child(4)},
      {105, 5, ChildHit::none()},      // in the gap right of column 0
      {5, 55, ChildHit::none()},       // in the gap under row 0
      {225, 125, ChildHit::child(8)},  // third column of the last row: past the last child
      {5, 175, ChildHit::none()},      // under the last row
      {-1, 5, ChildHit::none()},
      {320, 5, ChildHit::none()},  // the right edge is outside
  };
  for (const Case& c : cases) EXPECT_EQ(grid.child_at_position(c.x, c.y), c.hit) << c.x << "," << c.y;
}

TEST(GridElement, HitTestsMasonryCells) {
  // Column 0 stacks children 0 (0..50) and 2 (60..100), column 1 children 1
  // (0..30) and 3 (40..60).
  WidgetRig rig(probes(Grid(2).masonry(true).row_gap(10), {50, 30, 40, 20}));
  rig.frame(200, 300);
  auto& grid = rig.element<GridElement>(rig.root);
  struct Case {
    float x;
    float y;
    ChildHit hit;
  };
  for (const Case& c : {Case{5, 5, ChildHit::child(0)}, Case{5, 55, ChildHit::none()}, Case{5, 70, ChildHit::child(2)},
                        Case{150, 45, ChildHit::child(3)}, Case{150, 35, ChildHit::none()},
                        Case{150, 90, ChildHit::none()}}) {
    EXPECT_EQ(grid.child_at_position(c.x, c.y), c.hit) << c.x << "," << c.y;
  }
  // The viewport spans y 55 to 65. Child 0 ends at 50 but is listed as the spare cell above, and
  // so is child 1, which ends at 30. The order is column by column, not by index.
  EXPECT_EQ(visible(grid, {0, 55, 200, 10}), (std::vector<std::size_t>{0, 2, 1, 3}));
}

TEST(GridElement, ListsOnlyTheRowsNearTheViewport) {
  WidgetRig rig(probes(Grid(3), std::vector<float>(30, 50)));  // ten rows of 50 in 300
  rig.frame(300, 600);
  auto& grid = rig.element<GridElement>(rig.root);
  // Starts at row 3, one above the row at 200, and ends with row 5, whose bottom is exactly 300.
  EXPECT_EQ(visible(grid, {0, 200, 300, 100}), range(9, 18));  // a row above, through the row reaching 300
  EXPECT_EQ(visible(grid, {0, 0, 300, 40}), range(0, 3));
  EXPECT_EQ(visible(grid, {0, -100, 300, 100}), std::vector<std::size_t>{});  // wholly above
  EXPECT_EQ(visible(grid, {-300, 0, 300, 100}), std::vector<std::size_t>{});  // wholly left
  // Divided by the pitch this is still far beyond any column number, so it must be limited before
  // it is converted to an integer.
  const float huge = std::numeric_limits<float>::max();
  EXPECT_EQ(visible(grid, {0, 0, huge, huge}).size(), 30u);
  EXPECT_EQ(grid.child_at_position(huge / 2, 5), ChildHit::none());
}

TEST(GridElement, WithoutACacheLeavesBothToTheTree) {
  // Built directly and never laid out, so no cache was stored.
  GridElement grid(Grid(3));
  std::vector<std::size_t> out;
  EXPECT_FALSE(grid.visible_child_indices({0, 0, 100, 100}, out));
  EXPECT_EQ(grid.child_at_position(5, 5), ChildHit::scan());
}

TEST(GridElement, BuildsColumnsAndGapsFromWidgetAndStyle) {
  EXPECT_EQ(GridElement(Grid(0)).columns(), 1u);
  WidgetRig rig(Grid(2).row_gap(1).col_gap(2), "Grid { gap: 7px; }");
  // The frame applies the style, which has to happen before the gaps are read.
  rig.frame();
  auto& grid = rig.element<GridElement>(rig.root);
  EXPECT_FLOAT_EQ(grid.row_gap(), 7);
  EXPECT_FLOAT_EQ(grid.col_gap(), 7);
  // The hint must carry the style's 7 and not the widget's 2, since the layout works from the
  // hint.
  EXPECT_EQ(std::get<widget::LayoutHint::Grid>(grid.layout_hint().kind).col_gap, 7);
}

}  // namespace
}  // namespace lumbra2::widgets::containers
