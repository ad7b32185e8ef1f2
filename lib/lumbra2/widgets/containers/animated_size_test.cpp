/*
 * Drives an AnimatedSizeElement directly: set_content_size plays the tree reporting a measured
 * child, animate plays the frame clock, and layout or current_size shows the result. The first
 * report is taken at once, so a glide needs a second one that differs. The last test puts the
 * widget into a real tree to check that the passes ask for the frames they need.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "lumbra2/testing/reactive.hpp"
#include "lumbra2/testing/widget_fixtures.hpp"
#include "lumbra2/widgets/containers/animated_size.hpp"
#include "lumbra2/widgets/containers/show_if.hpp"

namespace lumbra2::widgets::containers {
namespace {

using namespace std::chrono_literals;
using testing::Probe;

constexpr float kInf = std::numeric_limits<float>::infinity();
// Leaves both axes unbounded, so layout answers the shown size unchanged.
const layout::Constraints kFree{kInf, kInf, 0, kInf, 0, kInf};

AnimatedSizeElement element_of(const AnimatedSize& widget) { return AnimatedSizeElement(widget); }

TEST(AnimatedSizes, AVerticalGlideEasesTheHeightAndTakesTheWidthAtOnce) {
  AnimatedSizeElement e = element_of(AnimatedSize(Probe()));
  e.set_content_size(200, 0);
  EXPECT_FALSE(e.needs_repaint()) << "the first size is taken at once";
  e.set_content_size(300, 120);
  EXPECT_EQ(e.layout(kFree), (widget::Size{300, 0})) << "the width follows at once";
  EXPECT_TRUE(e.animate(125ms));
  // 125 of 250 ms is half the time; ease-out cubic gives 1 - 0.5^3 = 0.875, and 0.875 x 120 = 105.
  EXPECT_NEAR(e.current_size().height, 105, 1e-3) << "87.5 % of the way";
  EXPECT_TRUE(e.animate(125ms)) << "the pass that ends it asks for one more frame";
  EXPECT_EQ(e.current_size().height, 120);
  EXPECT_FALSE(e.needs_repaint());
  EXPECT_FALSE(e.animate(16ms));
}

TEST(AnimatedSizes, ChangesWithinHalfAPixelOfThePreviousReportChangeNothing) {
  AnimatedSizeElement e = element_of(AnimatedSize(Probe()));
  e.set_content_size(200, 120);
  e.set_content_size(200, 120.4f);
  // This report is 0.8 from the shown height but 0.4 from the previous report, and the previous
  // report is what counts.
  e.set_content_size(200, 120.8f);
  EXPECT_FALSE(e.needs_repaint());
  EXPECT_EQ(e.current_size(), (widget::Size{200, 120}));
}

TEST(AnimatedSizes, HorizontalGlidesTheWidthAndAMidFlightChangeStartsFromTheShownSize) {
  AnimatedSizeElement e = element_of(AnimatedSize(Probe()).vertical(false).easing(zss::animation::Easing{}));
  e.set_content_size(100, 10);
  e.set_content_size(200, 40);
  // The height jumps to 40 while the width still waits for its first tick.
  EXPECT_EQ(e.current_size(), (widget::Size{100, 40}));
  (void)e.animate(125ms);
  EXPECT_NEAR(e.current_size().width, 150, 1e-3);
  // The new tween runs from 150 to 100 over a full 250 ms, so half of that time gives 125.
  e.set_content_size(100, 40);
  (void)e.animate(125ms);
  EXPECT_NEAR(e.current_size().width, 125, 1e-3) << "from 150 toward 100";
}

TEST(AnimatedSizes, LayoutClampsTheShownSizeWithTheMaximumWinning) {
  AnimatedSizeElement e = element_of(AnimatedSize(Probe()));
  e.set_content_size(50, 300);
  EXPECT_EQ(e.layout({kInf, 200, 0, kInf, 0, 200}).height, 200);
  // The minimum of 250 lies above the maximum of 200, and the maximum wins.
  EXPECT_EQ(e.layout({kInf, 200, 0, kInf, 250, 200}).height, 200);
  EXPECT_EQ(e.current_size().height, 300) << "the shown size is never clamped";
}

TEST(AnimatedSizes, AnUpdateLetsTheRunningGlideEndWithItsOwnDuration) {
  AnimatedSizeElement e = element_of(AnimatedSize(Probe()));
  e.set_content_size(10, 0);
  e.set_content_size(10, 100);
  (void)e.animate(100ms);
  widget::UpdateContext ctx;
  e.update(AnimatedSize(Probe()).duration_ms(500), ctx);
  (void)e.animate(150ms);
  EXPECT_EQ(e.current_size().height, 100);
  EXPECT_FALSE(e.needs_repaint());
  e.set_content_size(10, 0);
  (void)e.animate(250ms);
  EXPECT_TRUE(e.needs_repaint()) << "the next glide takes 500 ms";
}

class AnimatedSizeTree : public testing::ReactiveTest {};

TEST_F(AnimatedSizeTree, TheLastPassOfAGlideIsLaidOutWithoutFurtherInput) {
  // A linear 100 ms glide from 0 to 300 wide, in frames of 30 ms.
  const auto shown = signal::use_signal<std::size_t>(0);
  testing::WidgetRig rig(AnimatedSize(ShowIf(shown, 1).child(Probe().size(300, 20)))
                             .vertical(false)
                             .easing(zss::animation::Easing{})
                             .duration_ms(100));
  rig.frame(1000, 500);
  shown.set(1);
  // This frame measures the child at 300 for the first time and so starts the glide from 0.
  rig.frame(1000, 500);
  // As the window does: a frame only when the animation pass asks for one.
  for (int i = 0; i < 20 && rig.tree.animate(30ms); ++i) rig.frame(1000, 500);
  EXPECT_EQ(rig.tree.get(rig.root)->bounds().width, 300);
}

}  // namespace
}  // namespace lumbra2::widgets::containers
