// Center, Stack, Loose, Padding, AnimatedSize and Container.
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

// The third argument of add gives the element a size of its own. With one, the child is centred in
// it: (400 - 100) / 2 = 150 and (300 - 50) / 2 = 125. Without one, the element shrinks to the
// child and nothing is left to centre in.
TEST(CenterLayout, CentresInTheElementsOwnSizeOrTakesTheChilds) {
  LayoutTree t;
  const ElementId root = t.add(std::nullopt, LayoutHint::Center{}, {400, 300});
  const ElementId child = t.leaf(root, 100, 50);
  EXPECT_EQ(t.run(400, 300), (Size{400, 300}));
  EXPECT_EQ(t.rect(child), (Rect{150, 125, 100, 50}));

  LayoutTree z;
  const ElementId empty = z.add(std::nullopt, LayoutHint::Center{});
  const ElementId inner = z.leaf(empty, 100, 50);
  EXPECT_EQ(z.run(400, 300), (Size{100, 50}));
  // The child is still offered the full width, although the element ends up only 100 wide.
  EXPECT_EQ(z[inner].seen.front().max_width, 400);
  EXPECT_EQ(z.rect(inner), (Rect{0, 0, 100, 50}));
}

TEST(StackAndLoose, ChildrenAtTheOriginLooseDropsMinima) {
  LayoutTree t;
  const ElementId stack = t.add(std::nullopt, LayoutHint::Stack{});
  const ElementId a = t.leaf(stack, 50, 80);
  const ElementId b = t.leaf(stack, 80, 50);
  // Each axis takes its own maximum, the width from the second child and the height from the
  // first.
  EXPECT_EQ(t.run(500, 500), (Size{80, 80}));
  EXPECT_EQ(t.rect(a), (Rect{0, 0, 50, 80}));
  EXPECT_EQ(t.rect(b), (Rect{0, 0, 80, 50}));

  LayoutTree l;
  const ElementId loose = l.add(std::nullopt, LayoutHint::Loose{});
  const ElementId c = l.leaf(loose, 30, 30);
  // The last two arguments are minima. The child still measures 30 x 30, and the container reports
  // that size rather than 200 x 200.
  EXPECT_EQ(l.run(200, 200, 200, 200), (Size{30, 30}));
  EXPECT_EQ(l.rect(c), (Rect{0, 0, 30, 30}));
}

// A filling stack takes every bounded axis whole, whatever its child
// measures, and offers the child exactly that; an unbounded axis keeps the
// range offered and the child's size.
TEST(StackLayout, FillingTakesTheBoundedSpaceAndOffersItExactly) {
  LayoutTree t;
  const ElementId stack = t.add(std::nullopt, LayoutHint::Stack{.fill = true});
  const ElementId child = t.leaf(stack, 50, 20);
  EXPECT_EQ(t.run(300, 200), (Size{300, 200}));
  // The last four values are the width's minimum and maximum, then the height's. Equal pairs force
  // the 50 x 20 child to 300 x 200.
  EXPECT_EQ(t[child].seen.back(), (Constraints{300, 200, 300, 300, 200, 200}));
  EXPECT_EQ(t.rect(child), (Rect{0, 0, 300, 200}));

  EXPECT_EQ(t.run(300, kInf), (Size{300, 20}));
  // The unbounded height keeps the range 0 to infinity, which is why the child's 20 comes through.
  EXPECT_EQ(t[child].seen.back(), (Constraints{300, kInf, 300, 300, 0, kInf}));
}

// The insets run left, top, right, bottom: 100 + 10 + 30 = 140 wide and 100 + 20 + 40 = 160 high.
TEST(PaddingLayout, InsetsAndNeverNegativeChildMaximum) {
  LayoutTree t;
  const ElementId root = t.add(std::nullopt, LayoutHint::Padding{10, 20, 30, 40});
  const ElementId child = t.leaf(root, 100, 100);
  EXPECT_EQ(t.run(500, 500), (Size{140, 160}));
  EXPECT_EQ(t.rect(child), (Rect{10, 20, 100, 100}));
  (void)t.run(30, 500);
  // The insets need 40 of the 30 available, so the child's maximum stops at 0 instead of becoming
  // -10.
  EXPECT_EQ(t[child].seen.back().max_width, 0);
}

// The element's own size is infinite here, yet the run must answer a finite one. The child's 60 x
// 30 does not become the result; it is handed over as the content size, the target.
TEST(AnimatedSizeLayout, HandsTheTargetAndClampsTheAnimatedSize) {
  LayoutTree t;
  const ElementId root = t.add(std::nullopt, LayoutHint::AnimatedSize{}, {kInf, kInf});
  (void)t.leaf(root, 60, 30);
  EXPECT_EQ(t.run(kInf, kInf), (Size{100, 40}));
  EXPECT_EQ(t[root].content, (Size{60, 30}));
  EXPECT_EQ(t[root].layout_calls, 1);  // no tight call for this kind
}

// Heights add up in the size, 30 + 50 + 16 = 96, while the width takes the widest child, 120 + 16
// = 136. Both children are nevertheless placed at the same inset origin.
TEST(ContainerLayout, ShrinksToStackedContentAndReportsIt) {
  LayoutTree t;
  const ElementId root = t.add(std::nullopt, LayoutHint::Container{8, 8, 8, 8});
  const ElementId a = t.leaf(root, 100, 30);
  const ElementId b = t.leaf(root, 120, 50);
  EXPECT_EQ(t.run(800, 600), (Size{136, 96}));
  EXPECT_EQ(t.rect(a), (Rect{8, 8, 100, 30}));
  EXPECT_EQ(t.rect(b), (Rect{8, 8, 120, 50}));
  EXPECT_EQ(t[root].content, (Size{120, 80}));
  // Its own call, then one tight call because 136 x 96 differs from 0 x 0.
  ASSERT_EQ(t[root].layout_calls, 2);
  // The second call carries the final size, padding included, as its constraints.
  EXPECT_EQ(t[root].seen[1].min_width, 136);
  EXPECT_EQ(t[root].seen[1].max_height, 96);
}

TEST(ContainerLayout, ExplicitWidthFixesTheChildWidth) {
  LayoutTree t;
  const ElementId root = t.add(std::nullopt, LayoutHint::Container{10, 0, 10, 0}, {200, 0});
  t[root].explicit_ = {200.0f, std::nullopt};
  const ElementId child = t.leaf(root, 50, 20);
  EXPECT_EQ(t.run(800, 600), (Size{200, 20}));
  // 200 less 10 on either side is 180. Minimum and maximum agree, so the child cannot keep its 50.
  EXPECT_EQ(t[child].seen.front().min_width, 180);
  EXPECT_EQ(t[child].seen.front().max_width, 180);
}

// The child is first measured without a width bound, not even the 800 offered, and then within the
// style's limit less the padding: 150 - 5 - 5 = 140.
TEST(ContainerLayout, StyleMaxWidthMeasuresTwice) {
  LayoutTree t;
  const ElementId root = t.add(std::nullopt, LayoutHint::Container{5, 0, 5, 0});
  t[root].limits.max_width = 150;
  const ElementId child = t.leaf(root, 300, 20);
  EXPECT_EQ(t.run(800, 600), (Size{150, 20}));
  // ASSERT rather than EXPECT, because the lines below index into the vector and must not run when
  // it is shorter.
  ASSERT_EQ(t[child].seen.size(), 2u);
  EXPECT_EQ(t[child].seen[0].max_width, kInf);
  EXPECT_EQ(t[child].seen[1].max_width, 140);
}

}  // namespace
}  // namespace lumbra2::layout
