// Scroll containers: viewport and content, insets, row bounds and the
// culling estimate that spares far-away children a measure.
#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

#include "lumbra2/testing/layout_element.hpp"

namespace lumbra2::layout {
namespace {

using testing::LayoutTree;
using core::ElementId;
using widget::LayoutHint;
using widget::Rect;
using widget::Size;
constexpr float kInf = std::numeric_limits<float>::infinity();

LayoutHint::Scroll vertical(float inset = 0) { return {{inset, inset, inset, inset}, false, true}; }

TEST(ScrollLayout, UnboundedContainerWrapsContentAndInsets) {
  LayoutTree t;
  const ElementId scroll = t.add(std::nullopt, LayoutHint::Scroll{{8, 8, 8, 8}, true, true});
  const ElementId content = t.leaf(scroll, 100, 30);
  EXPECT_EQ(t.run(kInf, kInf, 50, 50), (Size{116, 50}));
  EXPECT_EQ(t[scroll].content, (Size{100, 30}));
  EXPECT_EQ(t.rect(content), (Rect{8, 8, 100, 30}));
  (void)t.run(kInf, kInf);
  EXPECT_EQ(t.rect(scroll), (Rect{0, 0, 116, 46}));
}

TEST(ScrollLayout, BoundedContainerFillsItsConstraintAndFixesTheViewportFirst) {
  LayoutTree t;
  const ElementId scroll = t.add(std::nullopt, vertical());
  const ElementId content = t.leaf(scroll, 500, 2000);
  EXPECT_EQ(t.run(300, 400), (Size{300, 400}));
  EXPECT_EQ(t[content].seen.front().max_width, 300);
  EXPECT_EQ(t[content].seen.front().max_height, kInf);
  EXPECT_EQ(t[scroll].content, (Size{300, 2000}));
  EXPECT_EQ(t[scroll].viewport, (Size{300, 400}));
  // own call, the tight call before the content size, the driver's tight call
  EXPECT_EQ(t[scroll].layout_calls, 3);
  EXPECT_EQ(t[scroll].seen[1].max_height, 400);
}

TEST(ScrollLayout, HandsTheGrandchildrenRowsOnlyWhenThereAreAny) {
  LayoutTree t;
  const ElementId scroll = t.add(std::nullopt, vertical(4));
  const ElementId rows = t.add(scroll, LayoutHint::Column{});
  for (int i = 0; i < 3; ++i) (void)t.leaf(rows, 50, 20);
  (void)t.run(200, 100);
  EXPECT_EQ(t[scroll].rows,
            (std::vector<std::pair<float, float>>{{4, 20}, {24, 20}, {44, 20}}));

  LayoutTree flat;
  const ElementId s = flat.add(std::nullopt, vertical());
  (void)flat.leaf(s, 10, 10);
  (void)flat.run(200, 100);
  EXPECT_TRUE(flat[s].rows.empty());
}

TEST(ScrollLayout, RowsOfEveryChildInOrderAlsoWhenTheColumnIsNotPlacedAgain) {
  LayoutTree t;
  const ElementId scroll = t.add(std::nullopt, vertical());
  const ElementId column = t.add(scroll, LayoutHint::Column{});
  (void)t.leaf(column, 50, 20);
  (void)t.leaf(column, 50, 30);
  const ElementId row = t.add(scroll, LayoutHint::Row{});
  (void)t.leaf(row, 10, 5);
  (void)t.run(200, 100);
  const std::vector<std::pair<float, float>> rows{{0, 20}, {20, 30}, {0, 5}};
  EXPECT_EQ(t[scroll].rows, rows);

  // Measured again, the container places its column where it was: the
  // column's subtree is not placed again, its rows are still handed over.
  t[scroll].rows.clear();
  t[scroll].mark_dirty(widget::kDirtyLayout);
  (void)t.run(200, 100);
  EXPECT_EQ(t[column].placements, 1);
  EXPECT_EQ(t[scroll].rows, rows);
}

// A 400-high vertical scroll view at offset 1000 over a column of 60 rows of
// height 50 (row i at y 50 i).
struct ScrolledRows : LayoutTree {
  ScrolledRows() {
    scroll = add(std::nullopt, vertical());
    column = add(scroll, LayoutHint::Column{});
    for (int i = 0; i < 60; ++i) rows.push_back(leaf(column, 100, 50));
    (*this)[scroll].scroll = {0, 1000};
    (void)run(300, 400);
    // An ancestor's width change reaches the column, not the rows.
    (*this)[column].mark_dirty(widget::kDirtyLayout);
  }
  int calls(int row) { return (*this)[rows[static_cast<std::size_t>(row)]].layout_calls; }
  ElementId scroll;
  ElementId column;
  std::vector<ElementId> rows;
};

TEST(ScrollCulling, FarRowsKeepTheirCachedSize) {
  ScrolledRows t;
  (void)t.run(250, 400);
  EXPECT_EQ(t.calls(50), 1);  // y 2500, beyond 1000 + 800
  EXPECT_EQ(t.calls(10), 1);  // y 500 to 550, above 600
  EXPECT_EQ(t.calls(14), 2);  // y 700
  EXPECT_EQ(t.calls(12), 2);  // y 600 to 650 touches the band
  EXPECT_EQ(t.rect(t.rows[59]).y, 2950);
  EXPECT_TRUE(t.tree.scroll_cull_stack.empty());
}

TEST(ScrollCulling, NoEstimateAfterARebuildOrUnderAnUnboundedHeight) {
  ScrolledRows rebuilt;
  rebuilt.tree.rebuilt_this_frame = true;
  (void)rebuilt.run(250, 400);
  EXPECT_EQ(rebuilt.calls(50), 2);

  ScrolledRows unbounded;
  (void)unbounded.run(250, kInf);
  EXPECT_EQ(unbounded.calls(50), 2);
}

TEST(ScrollCulling, EstimateAnswersOnlyForValidEntriesOutsideTheBand) {
  ScrolledRows t;
  widget::ElementTree& tree = t.tree;
  EXPECT_EQ(tree.scroll_estimate(t.rows[50], 2500), std::nullopt);  // no band outside a measure
  tree.scroll_cull_stack.push_back({400, 1000});
  EXPECT_EQ(tree.scroll_estimate(t.rows[50], 2500), (Size{100, 50}));
  EXPECT_EQ(tree.scroll_estimate(t.rows[50], 1800), std::nullopt);  // strict: y == o + 2v
  EXPECT_EQ(tree.scroll_estimate(t.rows[50], 550 - 50), (Size{100, 50}));
  EXPECT_EQ(tree.scroll_estimate(t.rows[50], 550), std::nullopt);  // ends exactly at o - v
  EXPECT_EQ(tree.scroll_estimate(t.rows[50], std::numeric_limits<float>::quiet_NaN()),
            std::nullopt);
  EXPECT_EQ(tree.scroll_estimate(12345, 5000), std::nullopt);
  tree.scroll_cull_stack.clear();
}

}  // namespace
}  // namespace lumbra2::layout
