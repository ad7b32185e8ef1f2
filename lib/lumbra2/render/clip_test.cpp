/*
 * Pins the clip arithmetic with exact integer results: outward snapping, saturation, intersection
 * and what happens to corner radii. Table cases compare whole clips, so position, size, radii and
 * the bounded flag are checked together. The expected values are built with a helper that sets the
 * flag.
 */
#include "lumbra2/render/clip.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace lumbra2::render {
namespace {

using Radii = std::array<float, 4>;

ClipRect bounded(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h, Radii r = {}) {
  return {x, y, w, h, r, true};
}

TEST(ClipRect, UnboundedClipsNothing) {
  const ClipRect u = ClipRect::unbounded();
  EXPECT_EQ(u, (ClipRect{0, 0, 4294967295u, 4294967295u, {}, false}));
}

// The second case spans -7.5 to 12.5: the left edge clamps to 0 and the right rounds up to 13,
// which leaves 13 pixels. With a NaN x both horizontal edges become 0, so the width is 0 while the
// height is unaffected.
TEST(ClipRect, SnapsOutwardAndSaturates) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    core::Rect rect;
    ClipRect want;
  } cases[] = {
      {{10.5f, 20.2f, 100, 50}, bounded(10, 20, 101, 51)},
      {{-7.5f, -3, 20, 10}, bounded(0, 0, 13, 7)},  // left of the window snaps to 0
      {{0, 0, 0, 0}, bounded(0, 0, 0, 0)},
      {{0, 0, 1e10f, 5e9f}, bounded(0, 0, 4294967295u, 4294967295u)},
      {{nan, 4, 10, 10}, bounded(0, 4, 0, 10)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClipRect::intersect(ClipRect::unbounded(), c.rect), c.want) << c.rect.x << "," << c.rect.y;
  }
  // The edges 1.5 and 3.5 snap to 1 and 4, hence a size of 3.
  EXPECT_EQ(ClipRect::from_rect_rounded({1.5f, 1.5f, 2, 2}, {3, 3, 3, 3}), bounded(1, 1, 3, 3, {3, 3, 3, 3}));
}

// In the first case the rectangle covers 50 to 150, so only the old right and bottom edges survive
// and only the bottom-right radius is kept. In the third it ends at 40, which squares both right
// corners.
TEST(ClipRect, IntersectKeepsRadiiOnlyAtCornersItStillOwns) {
  const ClipRect round = bounded(0, 0, 100, 100, {8, 8, 8, 8});
  struct Case {
    core::Rect rect;
    ClipRect want;
  } cases[] = {
      {{50, 50, 100, 100}, bounded(50, 50, 50, 50, {0, 0, 8, 0})},
      {{-10, -10, 200, 200}, bounded(0, 0, 100, 100, {8, 8, 8, 8})},
      {{-10, -10, 50, 200}, bounded(0, 0, 40, 100, {8, 0, 0, 8})},
      {{200, 200, 10, 10}, bounded(200, 200, 0, 0)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClipRect::intersect(round, c.rect), c.want) << c.rect.x << "," << c.rect.width;
  }
}

TEST(ClipRect, IntersectRoundedReplacesAllRadiiWhenAnyIsPositive) {
  const ClipRect round = bounded(0, 0, 100, 100, {8, 8, 8, 8});
  EXPECT_EQ(ClipRect::intersect_rounded(round, {-10, -10, 200, 200}, {0, 0, 0, 0}).corner_radii, (Radii{8, 8, 8, 8}));
  // One positive radius is enough: the three zeros given with it overwrite the old 8s.
  EXPECT_EQ(ClipRect::intersect_rounded(round, {-10, -10, 200, 200}, {4, 0, 0, 0}).corner_radii, (Radii{4, 0, 0, 0}));
  EXPECT_EQ(ClipRect::intersect_rounded(round, {-10, -10, 200, 200}, {4, 0, 0, 0}).corner_radius_f32(),
            (Radii{4, 0, 0, 0}));
}

TEST(ClipRect, IntersectNearTheTopOfTheRangeDoesNotWrap) {
  // The right edge is 4294967200 + 95 = 4294967295, the largest 32-bit value. The rectangle's edge
  // saturates to the same number, so the full width of 95 remains.
  const ClipRect edge = bounded(4294967200u, 0, 95, 10);
  EXPECT_EQ(ClipRect::intersect(edge, {0, 0, 1e10f, 5}), bounded(4294967200u, 0, 95, 5));
}

}  // namespace
}  // namespace lumbra2::render
