#include "lumbra2/widgets/visual/map_view/marker.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using lumbra2::widgets::visual::map_view::Instant;
using lumbra2::widgets::visual::map_view::MapMarker;
using namespace std::chrono_literals;

const Instant kT0 = Instant{} + 1000s;

TEST(MapMarker, Defaults) {
  const MapMarker m = MapMarker(55.75, 37.62).with_label("Котельная");
  EXPECT_EQ(m.label, "Котельная");
  EXPECT_EQ(m.size, 12);
  EXPECT_EQ(m.duration, 400ms);
  EXPECT_EQ(m.color, (lumbra2::core::Color{0.9f, 0.2f, 0.2f, 1.0f}));
  // No times: full size and opacity at once, never animating.
  EXPECT_EQ(m.current_scale(kT0), 1);
  EXPECT_EQ(m.current_opacity(kT0), 1);
  EXPECT_FALSE(m.is_animating(kT0));
  EXPECT_FALSE(m.is_expired(kT0));
}

TEST(MapMarker, AppearAndFade) {
  MapMarker m(0, 0);
  m.created_at = kT0;
  m.expires_at = kT0 + 10s;
  struct Case {
    std::chrono::milliseconds at;
    float scale, opacity;
    bool animating, expired;
  };
  const Case cases[] = {
      {-100ms, 0.5f, 0.0f, true, false},
      {0ms, 0.5f, 0.0f, true, false},
      {200ms, 0.9375f, 0.875f, true, false},
      {400ms, 1.0f, 1.0f, false, false},
      {10000ms, 1.0f, 1.0f, true, false},
      {10200ms, 1.0f, 0.25f, true, false},
      {10400ms, 1.0f, 0.0f, false, true},
  };
  for (const Case& c : cases) {
    const Instant t = kT0 + c.at;
    EXPECT_NEAR(m.current_scale(t), c.scale, 1e-5) << c.at.count();
    EXPECT_NEAR(m.current_opacity(t), c.opacity, 1e-5) << c.at.count();
    EXPECT_EQ(m.is_animating(t), c.animating) << c.at.count();
    EXPECT_EQ(m.is_expired(t), c.expired) << c.at.count();
  }
}

TEST(MapMarker, Pulse) {
  MapMarker m(0, 0);
  m.pulse = true;
  // Neither time: the pulse is measured from now itself, so it stays 1.
  EXPECT_EQ(m.current_scale(kT0), 1);
  EXPECT_TRUE(m.is_animating(kT0));
  m.created_at = kT0;
  // A quarter of the 1.5 s breath after the appear: 1.1 at full size.
  EXPECT_NEAR(m.current_scale(kT0 + 375ms), 1.1f * (0.5f + 0.5f * (1 - std::pow(1 - 375.0f / 400, 3.0f))), 1e-5);
  EXPECT_NEAR(m.current_scale(kT0 + 1125ms), 0.9f, 1e-5);
  // Expired a second ago: drawn no more and animating no more.
  m.expires_at = kT0 - 1s - m.duration;
  EXPECT_TRUE(m.is_expired(kT0));
  EXPECT_FALSE(m.is_animating(kT0));
}

}  // namespace
