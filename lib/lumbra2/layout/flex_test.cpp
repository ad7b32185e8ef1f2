// Column, Row and Flex: shares of expanded children, alignment, gaps,
// margins and the fallbacks for unbounded space.
#include <gtest/gtest.h>

#include <limits>

#include "lumbra2/testing/layout_element.hpp"

namespace lumbra2::layout {
namespace {

using testing::LayoutTree;
using core::ElementId;
using widget::LayoutHint;
using widget::Rect;
using widget::Size;
constexpr float kInf = std::numeric_limits<float>::infinity();

LayoutHint::Column column(float gap = 0, MainAxisAlignment main = MainAxisAlignment::Start,
                          CrossAxisAlignment cross = CrossAxisAlignment::Start) {
  LayoutHint::Column h;
  h.gap = gap;
  h.main_align = main;
  h.cross_align = cross;
  return h;
}
LayoutHint::Row row(float gap = 0, MainAxisAlignment main = MainAxisAlignment::Start,
                    CrossAxisAlignment cross = CrossAxisAlignment::Start) {
  LayoutHint::Row h;
  h.gap = gap;
  h.main_align = main;
  h.cross_align = cross;
  return h;
}

TEST(ColumnLayout, ExpandedChildrenShareTheRemainderByGrow) {
  LayoutTree t;
  const ElementId root = t.add(std::nullopt, column());
  const ElementId fixed = t.leaf(root, 10, 40);
  const ElementId one = t.leaf(root, 10, 0);
  const ElementId three = t.leaf(root, 10, 0);
  t.node(one).flex_grow = 1;
  t.node(three).flex_grow = 3;
  // The fixed child leaves 200 - 40 = 160, which grow factors 1 and 3 split into 40 and 120. The
  // column fills the bounded height, yet is only as wide as its widest child.
  EXPECT_EQ(t.run(100, 200), (Size{10, 200}));
  EXPECT_EQ(t.rect(fixed), (Rect{0, 0, 10, 40}));
  EXPECT_EQ(t.rect(one), (Rect{0, 40, 10, 40}));
  EXPECT_EQ(t.rect(three), (Rect{0, 80, 10, 120}));
}

TEST(ColumnLayout, ExpandedChildUnderUnboundedHeightAddsItsOwnHeight) {
  LayoutTree t;
  const ElementId root = t.add(std::nullopt, column(5));
  (void)t.leaf(root, 10, 20);
  t.node(t.leaf(root, 10, 30)).flex_grow = 1;
  // An infinite height has no remainder to share, so the growing child counts with its own 30: 20
  // + 5 + 30 = 55.
  EXPECT_EQ(t.run(100, kInf), (Size{10, 55}));
}

TEST(ColumnLayout, SingleChildSpaceBetweenStartsAColumnAndCentresARow) {
  LayoutTree c;
  const ElementId col = c.add(std::nullopt, column(0, MainAxisAlignment::SpaceBetween));
  // The explicit size leaves 80 free below the child, so its place at the top comes from the
  // alignment and not from a lack of space.
  c[col].explicit_ = {100, 100};
  const ElementId in_col = c.leaf(col, 20, 20);
  (void)c.run(100, 100);
  EXPECT_EQ(c.rect(in_col), (Rect{0, 0, 20, 20}));

  LayoutTree r;
  const ElementId rw = r.add(std::nullopt, row(0, MainAxisAlignment::SpaceBetween));
  const ElementId in_row = r.leaf(rw, 20, 20);
  (void)r.run(100, 100);
  EXPECT_EQ(r.rect(rw).width, 100);  // a non-Start row fills a bounded width
  // With one child there is no gap to widen, and the row puts half of the free 100 - 20 = 80
  // before it, hence x = 40.
  EXPECT_EQ(r.rect(in_row), (Rect{40, 0, 20, 20}));
}

TEST(ColumnLayout, NegativeGapReservesNothingButPullsTogether) {
  LayoutTree t;
  const ElementId root = t.add(std::nullopt, column(-5));
  (void)t.leaf(root, 10, 20);
  const ElementId second = t.leaf(root, 10, 20);
  // Measuring counts the gap of -5 as zero, so the height is 20 + 20 = 40. Placement does apply
  // it, and the second child starts at 20 - 5 = 15, overlapping the first.
  EXPECT_EQ(t.run(100, kInf), (Size{10, 40}));
  EXPECT_EQ(t.rect(second).y, 15);
}

TEST(ColumnLayout, AlignmentMarginsStretchAndPadding) {
  LayoutTree t;
  LayoutHint::Column h = column(10, MainAxisAlignment::End, CrossAxisAlignment::Stretch);
  // Padding leaves a content box of 100 - 8 = 92 by 100 - 12 = 88, the numbers that the checks
  // below build on.
  h.padding_left = 4;
  h.padding_top = 6;
  h.padding_right = 4;
  h.padding_bottom = 6;
  const ElementId root = t.add(std::nullopt, h);
  // The pass offers unbounded height, so this explicit height is what gives End free space to work
  // with.
  t[root].explicit_ = {std::nullopt, 100.0f};
  const ElementId a = t.leaf(root, 10, 20);
  const ElementId b = t.leaf(root, 10, 20);
  // Margins run left, top, right, bottom: the 2 and the 4 add to the column's used height.
  t[b].margins = {1, 2, 3, 4};
  t.node(a).has_style_margin = true;  // the style margin wins over the element's
  t.node(a).style_margin = {5, 0, 0, 0};
  // These large margins would show up at once in the position of `a` if they were used in place of
  // the style margin.
  t[a].margins = {50, 50, 50, 50};
  EXPECT_EQ(t.run(100, kInf), (Size{100, 100}));
  // Stretch: non-expanded children get the content width as their minimum.
  EXPECT_EQ(t.rect(a).width, 92);
  // used = 20 + (2 + 20 + 4) + 10 = 56 of 88: End starts 32 down.
  EXPECT_EQ(t.rect(a).x, 4 + 5);
  EXPECT_EQ(t.rect(a).y, 6 + 32);
  // This comes to y = 70. The child ends at 90, and its bottom margin of 4 reaches 94, exactly
  // where the bottom padding begins.
  EXPECT_EQ(t.rect(b).y, 6 + 32 + 20 + 10 + 2);
}

TEST(RowLayout, MeasuresGapAndPlacesSideBySide) {
  LayoutTree t;
  const ElementId root = t.add(std::nullopt, row(5));
  const ElementId a = t.leaf(root, 40, 10);
  const ElementId b = t.leaf(root, 30, 20);
  // A Start row stays as wide as its content, 40 + 5 + 30 = 75, even though 800 is offered, and
  // takes the height of its tallest child.
  EXPECT_EQ(t.run(800, 600), (Size{75, 20}));
  EXPECT_EQ(t.rect(a), (Rect{0, 0, 40, 10}));
  EXPECT_EQ(t.rect(b), (Rect{45, 0, 30, 20}));
  EXPECT_EQ(t[root].layout_calls, 2);
}

TEST(RowLayout, ExpandedShareOffsetAndCrossAlignment) {
  LayoutTree t;
  LayoutHint::Row h = row(0, MainAxisAlignment::Start, CrossAxisAlignment::Center);
  // The offset moves the children right and also comes off the space to share: 200 - 30 - 10 = 160
  // for the growing child, which then ends at the row's right edge.
  h.offset_x = 10;
  const ElementId root = t.add(std::nullopt, h);
  t[root].explicit_ = {std::nullopt, 40.0f};
  const ElementId a = t.leaf(root, 30, 10);
  t[a].margins = {0, 4, 0, 0};
  const ElementId grow = t.leaf(root, 0, 20);
  // With a single growing child the factor's size does not matter: 2 out of a total of 2 takes the
  // whole remainder.
  t.node(grow).flex_grow = 2;
  EXPECT_EQ(t.run(200, 100), (Size{200, 40}));
  EXPECT_EQ(t.rect(grow).width, 160);
  // Centring uses the child's height without its margin, (40 - 10) / 2 = 15, and the top margin of
  // 4 is added afterwards.
  EXPECT_EQ(t.rect(a), (Rect{10, 15 + 4, 30, 10}));
  EXPECT_EQ(t.rect(grow).x, 40);
}

TEST(FlexLayout, WrapsAt800WhenUnboundedAndStacksLines) {
  LayoutTree t;
  // The first number is the gap between items, the second the gap between lines. 500 + 10 + 290
  // fills 800 exactly and still fits, so only the third child wraps. The height is 20 + 5 + 30 =
  // 55.
  const ElementId root = t.add(std::nullopt, LayoutHint::Flex{10, 5, MainAxisAlignment::Start,
                                                               CrossAxisAlignment::End});
  const ElementId a = t.leaf(root, 500, 20);
  const ElementId b = t.leaf(root, 290, 10);
  const ElementId c = t.leaf(root, 300, 30);
  EXPECT_EQ(t.run(kInf, kInf), (Size{800, 55}));
  EXPECT_EQ(t.rect(a), (Rect{0, 0, 500, 20}));
  // End aligns within the child's own line, not the whole container: that line is 20 tall, so a
  // child of 10 starts at y = 10.
  EXPECT_EQ(t.rect(b), (Rect{510, 10, 290, 10}));
  EXPECT_EQ(t.rect(c), (Rect{0, 25, 300, 30}));
}

TEST(FlexLayout, OneLineTakesTheTallestAndJustifies) {
  LayoutTree t;
  const ElementId root = t.add(std::nullopt, LayoutHint::Flex{0, 50, MainAxisAlignment::SpaceEvenly,
                                                               CrossAxisAlignment::Start});
  const ElementId a = t.leaf(root, 20, 20);
  const ElementId b = t.leaf(root, 40, 10);
  // The line gap of 50 adds nothing when there is only one line. The free 120 - 60 = 60 is split
  // into three equal spaces of 20, before, between and after the children, so the second starts at
  // 20 + 20 + 20 = 60.
  EXPECT_EQ(t.run(120, 100), (Size{120, 20}));
  EXPECT_EQ(t.rect(a).x, 20);
  EXPECT_EQ(t.rect(b).x, 60);
}

}  // namespace
}  // namespace lumbra2::layout
