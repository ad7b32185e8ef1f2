#pragma once
// Vertex helpers shared by the batcher's emitters.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "lumbra2/core/color.hpp"
#include "lumbra2/core/types.hpp"
#include "lumbra2/render/clip.hpp"
#include "lumbra2/render/vertex.hpp"

namespace lumbra2::render::batcher {

using Vec4 = std::array<float, 4>;
using Quad = std::array<Vertex, 4>;

// Corners top-left, top-right, bottom-right, bottom-left with uv spanning
// (u0, v0)..(u1, v1) and one colour and data block.
inline Quad make_quad(const core::Point (&p)[4], float u0, float v0, float u1, float v1, const Vec4& color,
                      const Vec4& data, const Vec4& data2) {
  return {Vertex{{p[0].x, p[0].y}, {u0, v0}, color, data, data2},
          Vertex{{p[1].x, p[1].y}, {u1, v0}, color, data, data2},
          Vertex{{p[2].x, p[2].y}, {u1, v1}, color, data, data2},
          Vertex{{p[3].x, p[3].y}, {u0, v1}, color, data, data2}};
}

// Room for n more elements, growing at least twofold: reserving the exact
// size before every command would move the whole array each time.
template <class T>
void reserve_more(std::vector<T>& v, std::size_t n) {
  const std::size_t need = v.size() + n;
  if (need > v.capacity()) v.reserve(std::max(need, 2 * v.capacity()));
}

// A clip's rectangle in logical pixels, widened by two device pixels so
// that the scissor's outward rounding stays inside it: a quad wholly
// beyond it covers no pixel the clip lets through. Unbounded clips, and
// scales that give no pixel size, keep everything.
struct ClipBox {
  static constexpr float kAll = std::numeric_limits<float>::infinity();
  float x0 = -kAll, y0 = -kAll, x1 = kAll, y1 = kAll;

  // False only when all four corners lie beyond one side; NaN corners meet.
  bool meets(const core::Point (&p)[4]) const {
    const auto all = [&](auto beyond) { return beyond(p[0]) && beyond(p[1]) && beyond(p[2]) && beyond(p[3]); };
    return !(all([&](const core::Point& q) { return q.x < x0; }) || all([&](const core::Point& q) { return q.x > x1; }) ||
             all([&](const core::Point& q) { return q.y < y0; }) || all([&](const core::Point& q) { return q.y > y1; }));
  }
};

inline ClipBox clip_box(const ClipRect& clip, float scale) {
  if (!clip.bounded || !(scale > 0) || !std::isfinite(scale)) return {};
  const float margin = 2 / scale;
  return {static_cast<float>(clip.x) - margin, static_cast<float>(clip.y) - margin,
          static_cast<float>(clip.x) + static_cast<float>(clip.width) + margin,
          static_cast<float>(clip.y) + static_cast<float>(clip.height) + margin};
}

inline Vec4 rgba(const core::Color& c) { return {c.r, c.g, c.b, c.a}; }

inline bool any_rounded(const std::array<float, 4>& r) {
  return r[0] > 0.5f || r[1] > 0.5f || r[2] > 0.5f || r[3] > 0.5f;
}

inline Vec4 scaled(const std::array<float, 4>& r, float s) { return {r[0] * s, r[1] * s, r[2] * s, r[3] * s}; }

// round(h·s)·256 + low byte: the height and a byte share one float.
inline float pack_height(float height, float s, float low) { return std::round(height * s) * 256.0f + low; }

}  // namespace lumbra2::render::batcher
