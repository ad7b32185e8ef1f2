/*
 * Pins down the geometry rules that callers rely on: exact identity, the order of composition, the
 * box around a turned rectangle and the half-open edges of a rectangle.
 */
#include "lumbra2/core/types.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lumbra2::core {
namespace {

TEST(Transform, IdentityIsExactAndNanIsNever) {
  EXPECT_TRUE(Transform{}.is_identity());
  // A comparison with a tolerance would take this tiny shift for the identity.
  EXPECT_FALSE(Transform::translate(0, 1e-30f).is_identity());
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int field = 0; field < 6; ++field) {
    Transform t;
    float* m[6] = {&t.m11, &t.m12, &t.m21, &t.m22, &t.m31, &t.m32};
    *m[field] = nan;
    EXPECT_FALSE(t.is_identity()) << field;
  }
}

TEST(Transform, MapsPointsByItsSixNumbers) {
  // Six different primes make a swapped field show up in the result: (1, 10) gives (63, 86).
  const Transform t{2, 3, 5, 7, 11, 13};
  EXPECT_EQ(t.map({1, 10}), (Point{2 + 50 + 11, 3 + 70 + 13}));
  const float inf = std::numeric_limits<float>::infinity();
  const Point far = Transform{}.map({inf, 1});
  EXPECT_EQ(far.x, inf);
}

TEST(Transform, ComposesLocalFirstThenOuter) {
  const Transform outer = Transform::translate(10, 20);
  const Transform local = Transform::scale(2, 2);
  // (1, 1) is doubled to (2, 2), then moved to (12, 22).
  const Transform both = Transform::then(local, outer);
  EXPECT_EQ(both.map({1, 1}), (Point{12, 22}));
  // The other order scales the translation too.
  EXPECT_EQ(Transform::then(outer, local).map({1, 1}), (Point{22, 42}));
}

TEST(Transform, MapRectIsTheBoundingBoxOfTheCorners) {
  const Rect r{0, 0, 10, 20};
  EXPECT_EQ(Transform{}.map_rect(r), r);
  // The corner (10, 20) lands at (-20, 10). The checks allow 1e-4 because the cosine of 90 degrees
  // in float is not exactly 0.
  const Rect turned = Transform::rotate_degrees(90).map_rect(r);
  EXPECT_NEAR(turned.x, -20, 1e-4);
  EXPECT_NEAR(turned.y, 0, 1e-4);
  EXPECT_NEAR(turned.width, 20, 1e-4);
  EXPECT_NEAR(turned.height, 10, 1e-4);
}

TEST(Rect, ContainsIsHalfOpen) {
  const Rect r{10, 10, 5, 5};
  EXPECT_TRUE(r.contains(10, 10));
  EXPECT_TRUE(r.contains(14.9f, 14.9f));
  EXPECT_FALSE(r.contains(15, 12));
  EXPECT_FALSE(r.contains(12, 15));
  EXPECT_FALSE(r.contains(9.9f, 12));
}

}  // namespace
}  // namespace lumbra2::core
