/*
 * Checks the easing curves against their end points and values worked out by hand, then the
 * parsing of curve names. The tables print the curve or step count with the progress on failure,
 * so a broken row can be found from the message.
 */
#include "lumbra2/zss/animation/easing.hpp"

#include <gtest/gtest.h>

#include "lumbra2/zss/animation/transition.hpp"

namespace {

using namespace lumbra2::zss::animation;
using K = EasingKind;

TEST(Easing, ClampsProgressFirst) {
  // Covers the kinds before CubicBezier and Steps, which take parameters; a new plain kind needs
  // this bound raised.
  for (std::size_t i = 0; i < 31; ++i) {
    Easing e = Easing::of(static_cast<K>(i));
    EXPECT_EQ(e.apply(2.0f), e.apply(1.0f)) << to_string(e.kind);
    EXPECT_EQ(e.apply(-1.0f), e.apply(0.0f)) << to_string(e.kind);
    EXPECT_NEAR(e.apply(1.0f), 1.0f, 1e-6f) << to_string(e.kind);
    EXPECT_NEAR(e.apply(0.0f), 0.0f, 1e-6f) << to_string(e.kind);
  }
}

TEST(Easing, CurvesAtKnownPoints) {
  struct Case {
    Easing easing;
    float t;
    float want;
  };
  // Values follow from the formulas: EaseInOutBounce at 0.25 is (1 - bounce(0.5)) / 2 = (1 -
  // 0.765625) / 2 = 0.1171875.
  const Case cases[] = {
      {Easing::of(K::EaseInQuad), 0.5f, 0.25f},
      {Easing::of(K::EaseOutCubic), 0.5f, 0.875f},
      {Easing::of(K::EaseInOutQuart), 0.25f, 0.03125f},
      {Easing::of(K::EaseInOutQuart), 0.75f, 0.96875f},
      {Easing::of(K::EaseInSine), 0.5f, 0.29289323f},
      {Easing::of(K::EaseInExpo), 0.5f, 0.03125f},
      {Easing::of(K::EaseOutBounce), 0.5f, 0.765625f},
      {Easing::of(K::EaseInOutBounce), 0.25f, 0.1171875f},
      {Easing::cubic_bezier(0, 0, 1, 1), 0.3f, 0.3f},
      {Easing::ease(), 0.5f, 0.8024f},
      {Easing::ease_in_out(), 0.5f, 0.5f},
  };
  for (const auto& c : cases) EXPECT_NEAR(c.easing.apply(c.t), c.want, 1e-4f) << to_string(c.easing.kind) << " " << c.t;
  EXPECT_LT(Easing::of(K::EaseInBack).apply(0.2f), 0.0f);
  EXPECT_GT(Easing::of(K::EaseOutBack).apply(0.8f), 1.0f);
  // Back and elastic curves must be free to overshoot, so clamping the result would break these.
  // Here 2^-1 * sin(0.25 * kC4) + 1 is about 1.25.
  EXPECT_GT(Easing::of(K::EaseOutElastic).apply(0.1f), 1.0f);
}

TEST(Easing, StepsEndAtTheirLastValue) {
  struct Case {
    std::uint32_t n;
    float t;
    float want;
  };
  // A single step stays at 0 until t reaches 1, and n steps yield n values from 0 to 1, both
  // included: for four, 0, 1/3, 2/3 and 1.
  const Case cases[] = {
      {0, 0.3f, 0.3f},  {1, 0.99f, 0},   {1, 1, 1},       {2, 0.4f, 0},       {2, 0.6f, 1},
      {2, 1, 1},        {3, 1, 1},       {3, 0.5f, 0.5f}, {4, 0.3f, 1.0f / 3}, {4, 0.6f, 2.0f / 3},
      {4, 0.9f, 1},     {4, 1, 1},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(Easing::step_count(c.n).apply(c.t), c.want, 1e-6f) << "n=" << c.n << " t=" << c.t;
  }
}

TEST(EasingFromStr, ExactNamesElseEase) {
  EXPECT_EQ(easing_from_str("linear"), Easing::of(K::Linear));
  // Surrounding blanks are ignored, but case is not: "Ease-In" below gets the fallback curve.
  EXPECT_EQ(easing_from_str(" ease-in "), Easing::cubic_bezier(0.42f, 0, 1, 1));
  EXPECT_EQ(easing_from_str("ease-out"), Easing::cubic_bezier(0, 0, 0.58f, 1));
  EXPECT_EQ(easing_from_str("ease-in-out-bounce"), Easing::of(K::EaseInOutBounce));
  for (const char* other : {"Ease-In", "ease-in-quart", "steps(3)", ""}) {
    EXPECT_EQ(easing_from_str(other), Easing::cubic_bezier(0.25f, 0.1f, 0.25f, 1.0f)) << other;
  }
}

}  // namespace
