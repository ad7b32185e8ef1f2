// Grid in standard and masonry mode, and the cache it hands its element.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "lumbra2/layout/grid.hpp"
#include "lumbra2/perf/perf.hpp"
#include "lumbra2/testing/layout_element.hpp"

namespace lumbra2::layout {
namespace {

using testing::LayoutTree;
using core::ElementId;
using widget::LayoutHint;
using widget::Rect;
using widget::Size;
constexpr float kInf = std::numeric_limits<float>::infinity();

struct FiveChildren : LayoutTree {
  explicit FiveChildren(bool masonry) {
    // Two columns, a row gap of 10 and no column gap. Both modes get the same five heights, so
    // their results differ only by the placement rule.
    grid = add(std::nullopt, LayoutHint::Grid{2, 10, 0, masonry});
    for (float h : {20.0f, 30.0f, 40.0f, 10.0f, 25.0f}) children.push_back(leaf(grid, 50, h));
  }
  ElementId grid;
  std::vector<ElementId> children;
};

TEST(GridLayout, StandardRowsTakeTheirTallestChild) {
  FiveChildren t(false);
  // The rows are 30, 40 and 25 tall, and two gaps of 10 bring the total to 115.
  EXPECT_EQ(t.run(300, kInf), (Size{300, 115}));
  ASSERT_TRUE(t[t.grid].grid);
  // The final entry includes a gap after the last row, 90 + 25 + 10 = 125, so it lies one row gap
  // beyond the grid's measured height.
  EXPECT_EQ(t[t.grid].grid->row_tops, (std::vector<float>{0, 40, 90, 125}));
  EXPECT_TRUE(t[t.grid].grid->column_cells.empty());
  EXPECT_EQ(t[t.grid].grid->col_width, 150);
  EXPECT_EQ(t.rect(t.children[4]), (Rect{0, 90, 150, 25}));
  EXPECT_EQ(t.rect(t.children[3]), (Rect{150, 40, 150, 10}));
}

TEST(GridLayout, MasonryDealsChildrenToColumnsInTurn) {
  FiveChildren t(true);
  // Columns are chosen by child index, not by which is shortest: the last child goes to column 0,
  // already 70 tall, although column 1 ends at 50. The grid takes the taller column, 20 + 10 + 40
  // + 10 + 25 = 105.
  EXPECT_EQ(t.run(300, kInf), (Size{300, 105}));
  const GridLayoutCache& cache = *t[t.grid].grid;
  EXPECT_TRUE(cache.row_tops.empty());
  ASSERT_EQ(cache.column_cells.size(), 2u);
  EXPECT_EQ(cache.column_cells[0], (std::vector<MasonryCell>{{0, 0, 20}, {2, 30, 70}, {4, 80, 105}}));
  EXPECT_EQ(cache.column_cells[1], (std::vector<MasonryCell>{{1, 0, 30}, {3, 40, 50}}));
  EXPECT_EQ(t.rect(t.children[3]).y, 40);
}

TEST(GridLayout, BoundedColumnWidthAndHeightLimit) {
  LayoutTree t;
  const ElementId grid = t.add(std::nullopt, LayoutHint::Grid{3, 0, 8, false});
  (void)t.leaf(grid, 10, 300);
  const ElementId second = t.leaf(grid, 10, 10);
  // Two column gaps of 8 leave 300 for three columns, so each is 100 wide and the second starts at
  // 108. The child of 300 is cut to the offered height of 100.
  EXPECT_EQ(t.run(316, 100), (Size{316, 100}));
  EXPECT_EQ(t.rect(second), (Rect{108, 0, 100, 10}));
}

TEST(GridLayout, UnboundedWidthProbesTheFirstRow) {
  LayoutTree t;
  const ElementId grid = t.add(std::nullopt, LayoutHint::Grid{3, 0, 4, false});
  (void)t.leaf(grid, 50, 10);
  const ElementId wide = t.leaf(grid, 80, 10);
  // The widest child of the first row sets the width of all the columns. The third column counts
  // although it has no child: 3 * 80 + 2 * 4 = 248.
  EXPECT_EQ(t.run(kInf, kInf), (Size{248, 10}));
  EXPECT_EQ(t[t.tree.root.value()].grid->col_width, 80);
  EXPECT_EQ(t.rect(wide).x, 84);

  LayoutTree z;
  (void)z.leaf(z.add(std::nullopt, LayoutHint::Grid{0, 0, 0, false}), 0, 5);
  EXPECT_EQ(z.run(kInf, kInf), (Size{1, 5}));  // columns 0 is one column, at least 1 wide
}

TEST(GridLayout, ClearsTheCacheWhileMeasuring) {
  // The first run must complete before the peeking child is added, so that there is a filled cache
  // for the second run to clear.
  FiveChildren t(false);
  (void)t.run(300, kInf);
  // A child that looks at its grid while being measured sees no cache.
  struct Peek : testing::LayoutElement {
    Size layout(const Constraints& c) override {
      saw_cache = grid_element->grid.has_value();
      return LayoutElement::layout(c);
    }
    testing::LayoutElement* grid_element = nullptr;
    // Starts as true so that the test also fails if the child's layout is not called at all.
    bool saw_cache = true;
  };
  auto peek = std::make_unique<Peek>();
  // Ownership moves into the tree below, so this plain pointer is kept to read the flag
  // afterwards. It is valid only while the tree holds the element.
  Peek* p = peek.get();
  p->grid_element = &t[t.grid];
  (void)t.tree.insert_with_type_id(std::move(peek), t.grid, std::type_index(typeid(Peek)));
  t[t.grid].mark_dirty(widget::kDirtyLayout);
  (void)t.run(300, kInf);
  EXPECT_FALSE(p->saw_cache);
  EXPECT_TRUE(t[t.grid].grid.has_value());
}

TEST(GridLayout, FarChildrenInAScrolledViewKeepTheirSizes) {
  // Must come before the first use of the profiler, which decides then whether it counts. The
  // final 0 keeps a value that is already set.
  setenv("LUMBRA_PROFILE", "1", 0);
  ASSERT_TRUE(perf::is_enabled());
  LayoutTree t;
  const ElementId scroll = t.add(std::nullopt, LayoutHint::Scroll{{0, 0, 0, 0}, false, true});
  const ElementId grid = t.add(scroll, LayoutHint::Grid{1, 0, 0, false});
  std::vector<ElementId> rows;
  for (int i = 0; i < 60; ++i) rows.push_back(t.leaf(grid, 10, 50));
  // The band reaches one viewport height of 400 beyond the visible range of 1000 to 1400 on either
  // side.
  t[scroll].scroll = {0, 1000};
  (void)t.run(300, 400);
  t[grid].mark_dirty(widget::kDirtyLayout);
  // The counter keeps running across passes, so its value is taken after the first run and only
  // the second run's increase is compared.
  const auto estimated = perf::thread_counters()[perf::PerfCounter::GridEstimated];
  (void)t.run(300, 400);
  // Band [600, 1800]: rows 0..10 end before 600, rows 37.. start below 1800.
  EXPECT_EQ(perf::thread_counters()[perf::PerfCounter::GridEstimated] - estimated, 11u + 23u);
  // 59 rows of 50 lie above the last one, so 2950 holds only if the rows outside the band still
  // count with their full height.
  EXPECT_EQ(t.rect(rows[59]).y, 2950);
}

}  // namespace
}  // namespace lumbra2::layout
