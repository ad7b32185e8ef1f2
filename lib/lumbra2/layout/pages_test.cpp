// HorizontalPages, Split, TabBar and the overlay kinds Portal,
// FloatingWindow and Tooltip.
#include <gtest/gtest.h>

#include <limits>

#include "lumbra2/testing/layout_element.hpp"

namespace lumbra2::layout {
namespace {

using testing::LayoutTree;
using core::ElementId;
using widget::LayoutHint;
using widget::PortalAnchor;
using widget::Rect;
using widget::Size;
using widget::TooltipPosition;
// Given as a maximum, infinity leaves that axis without a bound.
constexpr float kInf = std::numeric_limits<float>::infinity();

// The slot is as wide as the container, 300, whatever a page measures, and the height comes from
// the tallest page.
TEST(PagesLayout, EachPageCentredInAWholeSlot) {
  LayoutTree t;
  const ElementId pages = t.add(std::nullopt, LayoutHint::HorizontalPages{}, {300, 0});
  (void)t.leaf(pages, 300, 100);
  (void)t.leaf(pages, 300, 100);
  const ElementId third = t.leaf(pages, 100, 50);
  EXPECT_EQ(t.run(300, 200), (Size{300, 100}));
  // Two slots of 300 come first, so the third starts at 600. Inside it the page is centred on both
  // axes: (300 - 100) / 2 = 100 and (100 - 50) / 2 = 25.
  EXPECT_EQ(t.rect(third), (Rect{600 + 100, 25, 100, 50}));
}

// The divider's thickness comes off before the ratio applies: (500 - 4) * 0.25 = 124. The second
// pane starts at 124 + 4 = 128 and takes the remaining 372.
TEST(SplitLayout, PanesByRatioAroundTheDivider) {
  LayoutTree t;
  const ElementId split = t.add(std::nullopt, LayoutHint::Split{true, 0.25f, 4});
  const ElementId a = t.leaf(split, 1, 1);
  const ElementId b = t.leaf(split, 1, 1);
  EXPECT_EQ(t.run(500, 200), (Size{500, 200}));
  EXPECT_EQ(t.rect(a), (Rect{0, 0, 124, 200}));
  EXPECT_EQ(t.rect(b), (Rect{128, 0, 372, 200}));

  LayoutTree v;
  const ElementId vs = v.add(std::nullopt, LayoutHint::Split{false, 0.5f, 10});
  const ElementId top = v.leaf(vs, 1, 1);
  const ElementId bottom = v.leaf(vs, 1, 1);
  // With no bound on either axis the split falls back to 400 x 300, so each pane is (300 - 10) *
  // 0.5 = 145 high and the lower one starts at 155.
  EXPECT_EQ(v.run(kInf, kInf), (Size{400, 300}));
  EXPECT_EQ(v.rect(top), (Rect{0, 0, 400, 145}));
  EXPECT_EQ(v.rect(bottom).y, 155);

  LayoutTree one;
  const ElementId lone_split = one.add(std::nullopt, LayoutHint::Split{true, 0.5f, 0});
  const ElementId lone = one.leaf(lone_split, 1, 1);
  EXPECT_EQ(one.run(100, 100), (Size{100, 100}));
  // A split needs two panes. With one child it still fills its constraint, but the child is not
  // measured at all.
  EXPECT_EQ(one[lone].layout_calls, 0);
}

TEST(TabBarLayout, EqualWidthsOrThePlainRow) {
  LayoutTree t;
  const ElementId bar = t.add(std::nullopt, LayoutHint::TabBar{true, 8});
  const ElementId a = t.leaf(bar, 10, 20);
  const ElementId b = t.leaf(bar, 10, 30);
  const ElementId c = t.leaf(bar, 10, 20);
  EXPECT_EQ(t.run(320, 100), (Size{320, 30}));
  // Three tabs have two gaps, so 16 is taken off before dividing.
  const float tab = (320.0f - 16) / 3;
  EXPECT_EQ(t.rect(a).width, tab);
  EXPECT_EQ(t.rect(b).x, tab + 8);
  // EXPECT_EQ compares floats exactly, and the grouping of a sum can change its last bit, so keep
  // the additions in this order.
  EXPECT_EQ(t.rect(c).x, tab + 8 + tab + 8);

  LayoutTree u;
  const ElementId plain = u.add(std::nullopt, LayoutHint::TabBar{true, 8});
  (void)u.leaf(plain, 10, 20);
  const ElementId second = u.leaf(plain, 15, 30);
  // Without a width to share out, the tabs keep their own widths: 10 + 8 + 15 = 33.
  EXPECT_EQ(u.run(kInf, 100), (Size{33, 30}));
  EXPECT_EQ(u.rect(second).x, 18);
}

TEST(PortalLayout, ContentAgainstAWindowCornerTakesNoSpace) {
  LayoutTree t;
  const ElementId root = t.add(std::nullopt, LayoutHint::Column{});
  // The expected rectangles show that 16 is the distance from the bottom edge and 24 the distance
  // from the right edge.
  const ElementId portal = t.add(root, LayoutHint::Portal{PortalAnchor::BottomRight, 16, 24});
  const ElementId a = t.leaf(portal, 200, 40);
  const ElementId b = t.leaf(portal, 150, 60);
  EXPECT_EQ(t.run(800, 600), (Size{0, 0}));
  EXPECT_EQ(t[portal].content, (Size{200, 100}));
  EXPECT_EQ(t[portal].viewport, (Size{800, 600}));
  // The content is 200 x 100, the widest child by the summed heights. Its corner is therefore x =
  // 800 - 200 - 24 = 576 and y = 600 - 100 - 16 = 484, and the second child follows 40 lower,
  // aligned left.
  EXPECT_EQ(t.rect(a), (Rect{576, 484, 200, 40}));
  EXPECT_EQ(t.rect(b), (Rect{576, 524, 150, 60}));
}

TEST(FloatingWindowLayout, PlacesAtTheHintReadAfterTheContentSize) {
  LayoutTree t;
  // The hint depends on state that layout itself fills in. A y of 420 = 500 - 80 is reached only
  // if the hint is read again after the content size is stored; a single early read would leave
  // 500.
  struct Popup : testing::LayoutElement {
    LayoutHint layout_hint() const override {
      // Opens above its anchor at y 500 once it knows its height.
      return LayoutHint::FloatingWindow{30, content ? 500 - content->height : 500};
    }
  };
  const ElementId root = t.add(std::nullopt, LayoutHint::Column{});
  const ElementId popup =
      t.tree.insert_with_type_id(std::make_unique<Popup>(), root, std::type_index(typeid(Popup)));
  const ElementId item = t.leaf(popup, 100, 80);
  EXPECT_EQ(t.run(800, 600), (Size{0, 0}));
  EXPECT_EQ(t.rect(item), (Rect{30, 420, 100, 80}));
  // The item is offered unlimited height although the window is 600 high.
  EXPECT_EQ(t[item].seen.front().max_height, kInf);
}

TEST(TooltipLayout, BoxBesideTheTriggerOnlyWhileShown) {
  LayoutTree t;
  const ElementId root = t.add(std::nullopt, LayoutHint::Padding{100, 50, 0, 0});
  const ElementId tip = t.add(root, LayoutHint::Tooltip{TooltipPosition::Right, 6, 10, 10, 10, 10});
  const ElementId trigger = t.leaf(tip, 80, 20);
  const ElementId content = t.leaf(tip, 100, 20);
  // One active child means the trigger alone, so the content must be neither measured nor stored.
  t[tip].active = 1;
  EXPECT_EQ(t.run(800, 600), (Size{180, 70}));
  EXPECT_EQ(t[content].layout_calls, 0);
  EXPECT_FALSE(t[tip].content);

  t[tip].active = widget::kAllChildren;
  // The next run has the same constraints, so the change of active children has to be announced by
  // the dirty flag.
  t[tip].mark_dirty(widget::kDirtyLayout);
  // Showing the tooltip leaves the size as it was: 100 + 80 by 50 + 20, from the padding and the
  // trigger.
  EXPECT_EQ(t.run(800, 600), (Size{180, 70}));
  EXPECT_EQ(t.rect(trigger), (Rect{100, 50, 80, 20}));
  EXPECT_EQ(t[tip].content, (Size{100, 20}));
  // box 120 x 40 at (186, 40); content inset by the padding
  EXPECT_EQ(t.rect(content), (Rect{196, 50, 100, 20}));
}

TEST(TooltipLayout, AboveMayLeaveTheWindow) {
  LayoutTree t;
  const ElementId root = t.add(std::nullopt, LayoutHint::Padding{0, 10, 0, 0});
  const ElementId tip = t.add(root, LayoutHint::Tooltip{TooltipPosition::Above, 6, 0, 0, 0, 0});
  (void)t.leaf(tip, 80, 20);
  const ElementId content = t.leaf(tip, 100, 40);
  (void)t.run(800, 600);
  // The trigger's top is at 10, so 10 - 6 - 40 = -36: the position is not clamped to the window.
  EXPECT_EQ(t.rect(content).y, -36);
}

}  // namespace
}  // namespace lumbra2::layout
