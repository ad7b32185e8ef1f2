/*
 * Pins the timing of tweens, springs and sequences by ticking fixed steps and reading the value
 * after each one. The exact boundaries matter most: the end of a delay, the end of a tween and the
 * step from one child to the next.
 */
#include "lumbra2/zss/animation/animation.hpp"

#include <gtest/gtest.h>

namespace {

using namespace lumbra2::zss::animation;
using namespace std::chrono_literals;

TEST(Tween, DelayThenEasedThenEnd) {
  auto a = Animation::tween(10, 20, 100ms, Easing::of(EasingKind::Linear), 50ms);
  EXPECT_EQ(a.current_value(), 10);
  EXPECT_TRUE(a.tick(50ms));
  EXPECT_EQ(a.current_value(), 10);  // at the delay: still `from`
  // 100 ms have passed, 50 of them delay, so progress is 0.5 and the value 10 + 10 * 0.5 = 15.
  EXPECT_TRUE(a.tick(50ms));
  EXPECT_FLOAT_EQ(a.current_value(), 15);
  EXPECT_FALSE(a.tick(50ms));
  EXPECT_TRUE(a.is_complete());
  EXPECT_EQ(a.current_value(), 20);
  EXPECT_FALSE(a.tick(std::chrono::nanoseconds::max()));  // elapsed saturates
  EXPECT_EQ(a.current_value(), 20);

  // With no duration the end equals the delay, so the finished test has to win over the one that
  // still shows the start.
  auto instant = Animation::tween(1, 2, 0ms, Easing::ease(), 10ms);
  EXPECT_TRUE(instant.tick(5ms));
  EXPECT_EQ(instant.current_value(), 1);
  EXPECT_FALSE(instant.tick(5ms));  // done exactly at the delay: shows its end
  EXPECT_TRUE(instant.is_complete());
  EXPECT_EQ(instant.current_value(), 2);
}

TEST(Spring, SettlesOnTarget) {
  auto a = Animation::spring(170, 26, 1, 0, 100);
  int frames = 0;
  while (a.tick(16ms) && frames < 1000) ++frames;
  // The loop also stops at 1000 frames, so a spring that does not settle fails here instead of
  // hanging.
  EXPECT_LT(frames, 1000);
  EXPECT_TRUE(a.is_complete());
  EXPECT_NEAR(a.current_value(), 100, 0.001f);
}

TEST(Sequence, RunsChildrenInOrderThenReportsZero) {
  Animation::Sequence seq;
  seq.children.push_back(Animation::tween(0, 1, 10ms, Easing::of(EasingKind::Linear)));
  seq.children.push_back(Animation(Animation::Static{7}));
  Animation a(std::move(seq));
  EXPECT_TRUE(a.tick(5ms));
  EXPECT_FLOAT_EQ(a.current_value(), 0.5f);
  EXPECT_TRUE(a.tick(5ms));  // first child done; the static one is next
  EXPECT_EQ(a.current_value(), 7);
  // The fixed value reports finished on its first tick, which moves the index past the last child.
  EXPECT_FALSE(a.tick(1ms));
  EXPECT_TRUE(a.is_complete());
  EXPECT_EQ(a.current_value(), 0.0f);
  EXPECT_TRUE(Animation(Animation::Static{3}).is_complete());
}

}  // namespace
