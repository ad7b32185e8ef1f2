// Each source of motion, started on an element at rest, runs through the
// tree's animation pass alone (as the window drives it: a frame only while
// the pass asks for one), and idle widgets leave the pass.
#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// First: the scroll headers name the events `input::…` from inside
// lumbra2::widgets, which the input widgets' namespace would capture.
#include "lumbra2/widgets/scroll/scroll_view.hpp"
//
#include "lumbra2/testing/widget_fixtures.hpp"
#include "lumbra2/widgets/buttons/button.hpp"
#include "lumbra2/widgets/containers/animated_size.hpp"
#include "lumbra2/widgets/containers/column.hpp"
#include "lumbra2/widgets/containers/decorated_box.hpp"
#include "lumbra2/widgets/containers/gesture_detector.hpp"
#include "lumbra2/widgets/containers/page.hpp"
#include "lumbra2/widgets/containers/page/element.hpp"
#include "lumbra2/widgets/feedback/tooltip.hpp"
#include "lumbra2/widgets/input/checkbox.hpp"
#include "lumbra2/widgets/input/spin_box.hpp"
#include "lumbra2/widgets/input/toggle.hpp"

namespace lumbra2::widgets {
namespace {

using namespace std::chrono_literals;
using testing::Probe;
using testing::WidgetRig;

constexpr auto kFrame = 16ms;

// Passes while the tree asks for frames, each followed by its frame, at
// most `limit`; the number run.
int run(WidgetRig& rig, int limit = 600) {
  int n = 0;
  while (n < limit && rig.tree.animate(kFrame)) {
    ++n;
    rig.frame();
  }
  return n;
}

// Lets everything started by building the tree end, then checks that no
// element is left registered.
void settle(WidgetRig& rig) {
  rig.frame();
  ASSERT_LT(run(rig), 600);
  (void)rig.tree.animate(kFrame);
  ASSERT_FALSE(rig.tree.animate(kFrame));
}

// The elements the next pass calls.
std::size_t registered(const WidgetRig& rig) {
  std::size_t n = 0;
  for (std::uint64_t word : rig.tree.storage.layout_bits()->animating) n += static_cast<std::size_t>(std::popcount(word));
  return n;
}

TEST(AnimationPass, IdleWidgetsLeaveThePass) {
  WidgetRig rig(containers::Column()
                    .child(containers::GestureDetector().child(Probe().size(20, 20)))
                    .child(containers::AnimatedSize(Probe().size(20, 20)))
                    .child(feedback::Tooltip(Probe().size(20, 20), "tip"))
                    .child(input::SpinBox())
                    .child(input::Checkbox(false))
                    .child(input::Toggle(false))
                    .child(scroll::ScrollView().child(Probe().size(100, 1000)))
                    .child(containers::Page().child(Probe().size(100, 1000))));
  settle(rig);
  EXPECT_EQ(registered(rig), 0u);
}

TEST(AnimationPass, AHoverTransitionRunsToItsEnd) {
  WidgetRig rig(buttons::Button("b"),
                "Button { background-color: #000000; transition: background-color 0.2s linear; }"
                " Button:hover { background-color: #ffffff; }");
  settle(rig);
  rig.move(5, 5);
  rig.frame();
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(rig.tree.animate(kFrame));
  auto& button = rig.element<WidgetElement>(rig.root);
  const std::optional<core::Color> mid = button.fields.transitions.background_color();
  ASSERT_TRUE(mid.has_value());
  EXPECT_GT(mid->r, 0.2f);
  EXPECT_LT(mid->r, 0.8f);
  EXPECT_LT(run(rig), 600);
  EXPECT_FALSE(button.fields.transitions.is_running());
}

TEST(AnimationPass, AKeyframeAnimationStartedByARestyleRuns) {
  WidgetRig rig(containers::DecoratedBox().child(Probe().size(20, 20)),
                "@keyframes spin { from { rotate: 0 } to { rotate: 360 } } .spin { animation: spin 1s linear; }");
  settle(rig);
  auto& box = rig.element<WidgetElement>(rig.root);
  box.set_classes({"spin"});
  rig.tree.mark_needs_style(rig.root);
  rig.frame();
  ASSERT_TRUE(box.fields.keyframe_animation.has_value());
  for (int i = 0; i < 30; ++i) (void)rig.tree.animate(kFrame);
  const std::optional<float> progress = box.fields.keyframe_animation->progress();
  ASSERT_TRUE(progress.has_value());
  EXPECT_NEAR(*progress, 0.48f, 0.02f);
}

TEST(AnimationPass, AWheelFlingMovesTheScrollViewOnUntilItStops) {
  WidgetRig rig(scroll::ScrollView().child(Probe().size(400, 4000)));
  settle(rig);
  ASSERT_TRUE(rig.tree.handle_event(rig.root, lumbra2::input::MouseWheel{-40, 0, {10, 10}}));
  auto& view = rig.element<scroll::ScrollViewElement>(rig.root);
  const float stepped = view.scroller.offset.y;
  ASSERT_TRUE(view.scroller.momentum);
  const int frames = run(rig);
  EXPECT_LT(frames, 600);
  EXPECT_GT(view.scroller.offset.y, stepped + 20);
  EXPECT_FALSE(view.scroller.momentum);
}

TEST(AnimationPass, APageGlidesAndSpringsBack) {
  // 1000 high in 300: the end is at 700.
  WidgetRig rig(containers::Page().child(Probe().size(400, 1000)));
  settle(rig);
  auto& page = rig.element<containers::page::PageElement>(rig.root);

  // The glide a key starts, to the end.
  rig.move(10, 10);
  (void)rig.tree.dispatch_event_to(rig.root, lumbra2::input::KeyDown{lumbra2::input::Key::End});
  ASSERT_TRUE(page.gliding());
  (void)run(rig);
  EXPECT_FLOAT_EQ(page.scroller.offset.y, 700);
  EXPECT_FALSE(page.gliding());

  // A touch pulled beyond the end springs back to it once released.
  (void)run(rig);
  ASSERT_FALSE(rig.tree.animate(kFrame));
  (void)rig.tree.dispatch_event_to(rig.root, lumbra2::input::TouchStart{1, {100, 200}});
  (void)rig.tree.dispatch_event_to(rig.root, lumbra2::input::TouchMove{1, {100, 170}});
  (void)rig.tree.dispatch_event_to(rig.root, lumbra2::input::TouchEnd{1, {100, 170}});
  ASSERT_GT(page.scroller.offset.y, 700);
  ASSERT_TRUE(page.bouncing);
  (void)run(rig);
  EXPECT_FLOAT_EQ(page.scroller.offset.y, 700);
  EXPECT_FALSE(page.bouncing);
}

TEST(AnimationPass, TheCheckMarkMovesAfterAPressAndAfterARebuild) {
  WidgetRig rig(input::Checkbox(false));
  settle(rig);
  auto& box = rig.element<input::CheckboxElement>(rig.root);
  ASSERT_TRUE(rig.press(5, 5));
  rig.frame();
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(rig.tree.animate(kFrame));
  EXPECT_GT(box.check_progress(), 0.2f);
  EXPECT_LT(box.check_progress(), 1.0f);
  EXPECT_LT(run(rig), 600);
  EXPECT_FLOAT_EQ(box.check_progress(), 1);

  // A new description with the other state moves the mark back.
  (void)rig.tree.animate(kFrame);
  ASSERT_FALSE(rig.tree.animate(kFrame));
  rig.tree.update_element(rig.root, input::Checkbox(false));
  EXPECT_LT(run(rig), 600);
  EXPECT_FLOAT_EQ(box.check_progress(), 0);
}

TEST(AnimationPass, ATooltipShowsAfterItsDelayWithTheCursorAtRest) {
  WidgetRig rig(feedback::Tooltip(Probe().size(40, 20), "tip").delay_ms(200));
  settle(rig);
  auto& tip = rig.element<feedback::TooltipElement>(rig.root);
  (void)rig.move(5, 5);
  rig.frame();
  EXPECT_LT(run(rig), 600);
  EXPECT_TRUE(tip.shown());
}

TEST(AnimationPass, ASpinBoxHeldOnPlusRepeats) {
  WidgetRig rig(input::SpinBox().value(5).min(1).max(10));
  settle(rig);
  auto& spin = rig.element<input::SpinBoxElement>(rig.root);
  const widget::Rect b = spin.bounds();
  ASSERT_TRUE(rig.press(b.x + b.width - 2, b.y + b.height / 2));
  ASSERT_EQ(spin.value(), 6);
  for (int i = 0; i < 31; ++i) (void)rig.tree.animate(kFrame);  // 0.5 s
  EXPECT_EQ(spin.value(), 8);
}

TEST(AnimationPass, AnAnimatedSizeGlidesWhenItsContentGrows) {
  WidgetRig rig(containers::AnimatedSize(Probe().size(100, 20)).duration_ms(100));
  settle(rig);
  auto& sized = rig.element<containers::AnimatedSizeElement>(rig.root);
  // The content grows, with no call on the animated size but the measure.
  rig.tree.update_element(rig.at({0}), Probe().size(100, 120));
  rig.tree.get(rig.at({0}))->mark_dirty(widget::kDirtyLayout);
  rig.frame();
  ASSERT_TRUE(sized.needs_repaint());
  EXPECT_LT(run(rig), 600);
  EXPECT_FLOAT_EQ(sized.current_size().height, 120);
  EXPECT_FLOAT_EQ(sized.bounds().height, 120);
}

}  // namespace
}  // namespace lumbra2::widgets
