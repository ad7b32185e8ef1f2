#pragma once
// Clips in whole logical pixels of the window. Clips are intersected across
// transforms, so they live in window space, snapped outward.
#include <array>
#include <cstdint>

#include "lumbra2/core/types.hpp"

namespace lumbra2::render {

struct ClipRect {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0xFFFFFFFFu;
  std::uint32_t height = 0xFFFFFFFFu;
  // Top-left, top-right, bottom-right, bottom-left; 0 is a square corner.
  std::array<float, 4> corner_radii{};
  bool bounded = false;

  // Clips nothing.
  static constexpr ClipRect unbounded() { return {}; }
  // The rectangle snapped outward, bounded even when empty.
  static ClipRect from_rect_rounded(const core::Rect& rect, const std::array<float, 4>& corner_radii);
  // Narrowed by `rect`; a corner keeps its radius only while both edges
  // meeting there are still the old clip's.
  static ClipRect intersect(const ClipRect& clip, const core::Rect& rect);
  // As intersect; any positive radius given replaces all four.
  static ClipRect intersect_rounded(const ClipRect& clip, const core::Rect& rect,
                                    const std::array<float, 4>& corner_radii);
  std::array<float, 4> corner_radius_f32() const { return corner_radii; }

  friend bool operator==(const ClipRect&, const ClipRect&) = default;
};

// One coordinate to u32: NaN and negatives give 0, the top saturates.
std::uint32_t saturate_u32(float value);

// x0 = floor(x), y0 = floor(y), x1 = ceil(x + w), y1 = ceil(y + h).
struct SnappedRect {
  std::uint32_t x0, y0, x1, y1;
};
SnappedRect snap_outward(const core::Rect& rect);

}  // namespace lumbra2::render
