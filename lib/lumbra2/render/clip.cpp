/*
 * Converts float rectangles to whole-pixel clips and narrows one clip by another rectangle. Each
 * rectangle is first snapped outward to saturated unsigned edges, and the rest works on those
 * integers. The result is bounded even when nothing is left of it, so an empty clip is not
 * mistaken for one that clips nothing.
 */
#include "lumbra2/render/clip.hpp"

#include <algorithm>
#include <cmath>

namespace lumbra2::render {

std::uint32_t saturate_u32(float value) {
  if (!(value > 0)) return 0;  // NaN too
  // This is the largest float below 2^32. Anything above it would not fit, and converting such a
  // value is undefined behaviour.
  if (value > 4294967040.0f) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(value);
}

SnappedRect snap_outward(const core::Rect& r) {
  // The far edge is rounded after adding the size: x = 10.5 with width 100 gives 10 and
  // ceil(110.5) = 111, so 101 pixels.
  return {saturate_u32(std::floor(r.x)), saturate_u32(std::floor(r.y)), saturate_u32(std::ceil(r.x + r.width)),
          saturate_u32(std::ceil(r.y + r.height))};
}

ClipRect ClipRect::from_rect_rounded(const core::Rect& rect, const std::array<float, 4>& corner_radii) {
  const SnappedRect s = snap_outward(rect);
  // A NaN or reversed rectangle snaps to x1 < x0; its size is then 0.
  return {s.x0, s.y0, s.x1 > s.x0 ? s.x1 - s.x0 : 0, s.y1 > s.y0 ? s.y1 - s.y0 : 0, corner_radii, true};
}

ClipRect ClipRect::intersect(const ClipRect& clip, const core::Rect& rect) {
  // The unbounded clip's width is a marker value, so it is replaced instead of intersected.
  if (!clip.bounded) return from_rect_rounded(rect, {});
  const SnappedRect s = snap_outward(rect);
  // 64-bit edges: a clip near the top of the range must not wrap.
  const std::uint64_t cx0 = clip.x, cy0 = clip.y;
  const std::uint64_t cx1 = cx0 + clip.width, cy1 = cy0 + clip.height;
  const std::uint64_t ix0 = std::max<std::uint64_t>(s.x0, cx0), iy0 = std::max<std::uint64_t>(s.y0, cy0);
  const std::uint64_t ix1 = std::min<std::uint64_t>(s.x1, cx1), iy1 = std::min<std::uint64_t>(s.y1, cy1);
  // Edges that merely touch count as empty. Returning here also keeps the subtractions below from
  // going negative.
  if (ix1 <= ix0 || iy1 <= iy0) {
    return {static_cast<std::uint32_t>(ix0), static_cast<std::uint32_t>(iy0), 0, 0, {}, true};
  }
  // True where the old clip's edge survives, including when both edges coincide. A corner cut by
  // the new rectangle becomes square.
  const bool left = s.x0 <= cx0, top = s.y0 <= cy0, right = s.x1 >= cx1, bottom = s.y1 >= cy1;
  const auto& r = clip.corner_radii;
  return {static_cast<std::uint32_t>(ix0),
          static_cast<std::uint32_t>(iy0),
          static_cast<std::uint32_t>(ix1 - ix0),
          static_cast<std::uint32_t>(iy1 - iy0),
          {left && top ? r[0] : 0.0f, right && top ? r[1] : 0.0f, right && bottom ? r[2] : 0.0f,
           left && bottom ? r[3] : 0.0f},
          true};
}

ClipRect ClipRect::intersect_rounded(const ClipRect& clip, const core::Rect& rect,
                                     const std::array<float, 4>& corner_radii) {
  // With no positive radius given, the radii that survived the plain intersection stay.
  ClipRect out = intersect(clip, rect);
  if (std::any_of(corner_radii.begin(), corner_radii.end(), [](float r) { return r > 0; })) {
    out.corner_radii = corner_radii;
  }
  return out;
}

}  // namespace lumbra2::render
