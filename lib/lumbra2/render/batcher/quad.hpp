#pragma once
// Vertex helpers shared by the batcher's emitters.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "lumbra2/core/color.hpp"
#include "lumbra2/core/types.hpp"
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

inline Vec4 rgba(const core::Color& c) { return {c.r, c.g, c.b, c.a}; }

inline bool any_rounded(const std::array<float, 4>& r) {
  return r[0] > 0.5f || r[1] > 0.5f || r[2] > 0.5f || r[3] > 0.5f;
}

inline Vec4 scaled(const std::array<float, 4>& r, float s) { return {r[0] * s, r[1] * s, r[2] * s, r[3] * s}; }

// round(h·s)·256 + low byte: the height and a byte share one float.
inline float pack_height(float height, float s, float low) { return std::round(height * s) * 256.0f + low; }

}  // namespace lumbra2::render::batcher
