/*
 * Implements the parts of the affine map that take several steps: rotation, the bounding box of a
 * mapped rectangle, and composition.
 */
#include "lumbra2/core/types.hpp"

#include <algorithm>
#include <cmath>

namespace lumbra2::core {

Transform Transform::rotate_degrees(float degrees) {
  const float rad = degrees * 0.017453292f;
  const float c = std::cos(rad);
  const float s = std::sin(rad);
  return {c, s, -s, c, 0, 0};
}

Rect Transform::map_rect(const Rect& r) const {
  // Returning early keeps the numbers exact; the code below would rebuild the width as (x + width)
  // - x, which can round.
  if (is_identity()) return r;
  const Point corners[4] = {apply({r.x, r.y}), apply({r.x + r.width, r.y}),
                            apply({r.x + r.width, r.y + r.height}), apply({r.x, r.y + r.height})};
  float x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
  for (const Point& p : corners) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

// The translation of `t` goes through the linear part of `c` before `c`'s own translation is
// added, which is what makes `t` act first.
Transform Transform::then(const Transform& t, const Transform& c) {
  return {t.m11 * c.m11 + t.m12 * c.m21,
          t.m11 * c.m12 + t.m12 * c.m22,
          t.m21 * c.m11 + t.m22 * c.m21,
          t.m21 * c.m12 + t.m22 * c.m22,
          t.m31 * c.m11 + t.m32 * c.m21 + c.m31,
          t.m31 * c.m12 + t.m32 * c.m22 + c.m32};
}

}  // namespace lumbra2::core
