#include "lumbra2/gpu/rect_modes.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lumbra2::gpu {

namespace {

// Closer than this to a threshold of the general program, a value is left
// to it: interpolated data may differ from the vertex's in the last bits.
constexpr float kMargin = 1.0f / 1024;

bool near(float v, float threshold) { return std::fabs(v - threshold) < kMargin; }

bool same_data(const render::Vertex& a, const render::Vertex& b) {
  return std::memcmp(a.data.data(), b.data.data(), sizeof(a.data)) == 0 &&
         std::memcmp(a.data2.data(), b.data2.data(), sizeof(a.data2)) == 0;
}

}  // namespace

RectMode rect_mode(const render::Vertex& vertex) {
  const float b = vertex.data2[0];
  const auto& r = vertex.data;
  if (std::isnan(b) || std::isnan(r[0]) || std::isnan(r[1]) || std::isnan(r[2]) || std::isnan(r[3])) {
    return RectMode::Any;
  }
  const float m = std::max(std::max(r[0], r[1]), std::max(r[2], r[3]));
  if (near(b, -10) || near(b, -2.5f) || near(b, -0.5f) || near(b, 0.5f) || near(m, 0.5f)) return RectMode::Any;
  // The general program's order of modes.
  if (b < -10) return RectMode::SharpSides;
  if (b < -0.5f) return RectMode::Any;  // the outline ring, rounded per-side borders
  if (m < 0.5f && b < 0.5f) return RectMode::Fill;
  return m < 0.5f ? RectMode::SquareBorder : RectMode::Rounded;
}

std::vector<RectRun> rect_runs(std::span<const render::Vertex> vertices, std::span<const std::uint32_t> indices) {
  std::vector<RectRun> runs;
  auto add = [&](std::uint32_t first, std::uint32_t count, RectMode mode) {
    if (!runs.empty() && runs.back().mode == mode) {
      runs.back().index_count += count;
    } else {
      runs.push_back({first, count, mode});
    }
  };
  const auto n = static_cast<std::uint32_t>(indices.size());
  std::uint32_t i = 0;
  for (; i + 3 <= n; i += 3) {
    const std::uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
    RectMode mode = RectMode::Any;
    if (a < vertices.size() && b < vertices.size() && c < vertices.size() && same_data(vertices[a], vertices[b]) &&
        same_data(vertices[a], vertices[c])) {
      mode = rect_mode(vertices[a]);
      if (mode == RectMode::Fill && vertices[a].color[3] == 1 && vertices[b].color[3] == 1 &&
          vertices[c].color[3] == 1) {
        mode = RectMode::OpaqueFill;
      }
    }
    add(i, 3, mode);
  }
  if (i < n) add(i, n - i, RectMode::Any);
  return runs;
}

}  // namespace lumbra2::gpu
