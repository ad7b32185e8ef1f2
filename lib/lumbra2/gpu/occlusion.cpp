#include "lumbra2/gpu/occlusion.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "lumbra2/gpu/tile_atlas.hpp"

namespace lumbra2::gpu {

namespace {

// The rasteriser snaps vertices to sub-pixels and rounds the projection:
// a pixel centre this close to an edge may fall either side.
constexpr double kEdgeMarginPx = 1.0 / 64;
// A texel weighed less than this by a linear sample changes the colour by
// less than the 8-bit target can show.
constexpr double kWeightMargin = 1.0 / 4096;
constexpr double kFinite = 1e12;

bool same_data(const render::Vertex& a, const render::Vertex& b) {
  return std::memcmp(a.data.data(), b.data.data(), sizeof(a.data)) == 0 &&
         std::memcmp(a.data2.data(), b.data2.data(), sizeof(a.data2)) == 0;
}

std::int64_t floor_i(double v) { return static_cast<std::int64_t>(std::floor(v)); }
std::int64_t ceil_i(double v) { return static_cast<std::int64_t>(std::ceil(v)); }

// The texels [t0, t1) that linear samples at the pixel centres of [p0, p1)
// (device pixels, the quad's extent) weigh, where texel coordinates run
// from c0 at p0 to c1 at p1. None when no centre lies in the quad.
std::optional<std::pair<std::int64_t, std::int64_t>> texels_weighed(double p0, double p1, double c0, double c1) {
  if (!(p1 > p0)) return std::nullopt;
  const std::int64_t first = ceil_i(p0 - 0.5 - kEdgeMarginPx), last = floor_i(p1 - 0.5 + kEdgeMarginPx);
  if (last < first) return std::nullopt;
  const auto at = [&](std::int64_t pixel) {
    return c0 + (static_cast<double>(pixel) + 0.5 - p0) / (p1 - p0) * (c1 - c0);
  };
  double lo = at(first), hi = at(last);
  if (lo > hi) std::swap(lo, hi);
  // A sample at t weighs texels j with |t - 0.5 - j| < 1.
  return std::pair{ceil_i(lo - 1.5 + kWeightMargin), floor_i(hi + 0.5 - kWeightMargin) + 1};
}

}  // namespace

bool rgba_opaque(std::span<const std::uint8_t> rgba) {
  for (std::size_t i = 3; i < rgba.size(); i += 4) {
    if (rgba[i] != 255) return false;
  }
  return true;
}

bool TexelOpacity::opaque(const PixelRect& texels) const {
  if (whole_) return true;
  if (slots_ == 0) return false;
  constexpr std::int64_t kSide = kTileAtlasSize, kSlot = kTileSize, kPerRow = kTileAtlasSize / kTileSize;
  const auto clamp = [](std::int64_t v) { return std::clamp<std::int64_t>(v, 0, kSide - 1); };
  const std::int64_t sx0 = clamp(texels.x0) / kSlot, sx1 = clamp(texels.x1 - 1) / kSlot;
  const std::int64_t sy0 = clamp(texels.y0) / kSlot, sy1 = clamp(texels.y1 - 1) / kSlot;
  for (std::int64_t y = sy0; y <= sy1; ++y) {
    for (std::int64_t x = sx0; x <= sx1; ++x) {
      if ((slots_ >> (y * kPerRow + x) & 1) == 0) return false;
    }
  }
  return true;
}

std::optional<QuadBox> axis_quad(std::span<const render::Vertex> vertices, std::span<const std::uint32_t> indices,
                                 std::size_t first, DeviceScale scale, float shift) {
  if (first + 6 > indices.size()) return std::nullopt;
  const std::uint32_t* i = indices.data() + first;
  const std::uint32_t base = i[0];
  if (i[1] != base + 1 || i[2] != base + 2 || i[3] != base || i[4] != base + 2 || i[5] != base + 3 ||
      std::size_t{base} + 3 >= vertices.size()) {
    return std::nullopt;
  }
  const render::Vertex* q = vertices.data() + base;
  if (q[0].position[1] != q[1].position[1] || q[1].position[0] != q[2].position[0] ||
      q[2].position[1] != q[3].position[1] || q[3].position[0] != q[0].position[0]) {
    return std::nullopt;
  }
  const double s = shift;
  QuadBox b{(q[0].position[0] + s) * scale.x, (q[0].position[1] + s) * scale.y, (q[2].position[0] + s) * scale.x,
            (q[2].position[1] + s) * scale.y};
  if (b.x0 > b.x1) std::swap(b.x0, b.x1);
  if (b.y0 > b.y1) std::swap(b.y0, b.y1);
  // NaN or far off: nothing is known of it.
  if (!(std::fabs(b.x0) < kFinite && std::fabs(b.x1) < kFinite && std::fabs(b.y0) < kFinite &&
        std::fabs(b.y1) < kFinite)) {
    return std::nullopt;
  }
  return b;
}

QuadBox intersect(const QuadBox& a, const QuadBox& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

bool opaque_image_quad(std::span<const render::Vertex> vertices, std::span<const std::uint32_t> indices,
                       std::size_t first, const TexelOpacity& texels, std::uint32_t texture_width,
                       std::uint32_t texture_height, DeviceScale scale) {
  if (!texels.any()) return false;
  const auto box = axis_quad(vertices, indices, first, scale);
  if (!box) return false;
  const render::Vertex* q = vertices.data() + indices[first];
  for (int k = 0; k < 4; ++k) {
    if (q[k].color[3] != 1 || q[k].data[0] != 2) return false;
  }
  if (!same_data(q[0], q[1]) || !same_data(q[0], q[2]) || !same_data(q[0], q[3])) return false;
  if (q[0].uv[1] != q[1].uv[1] || q[1].uv[0] != q[2].uv[0] || q[2].uv[1] != q[3].uv[1] || q[3].uv[0] != q[0].uv[0]) {
    return false;
  }
  // The texture coordinates at the box's left and top edges: the quad's
  // first corner's unless the quad runs the other way.
  double u0 = q[0].uv[0], u1 = q[2].uv[0], v0 = q[0].uv[1], v1 = q[2].uv[1];
  if (q[2].position[0] < q[0].position[0]) std::swap(u0, u1);
  if (q[2].position[1] < q[0].position[1]) std::swap(v0, v1);
  const double w = texture_width, h = texture_height;
  const auto across = texels_weighed(box->x0, box->x1, u0 * w, u1 * w);
  const auto down = texels_weighed(box->y0, box->y1, v0 * h, v1 * h);
  if (!across || !down) return false;
  return texels.opaque({across->first, down->first, across->second, down->second});
}

bool opaque_fill_quad(std::span<const render::Vertex> vertices, std::span<const std::uint32_t> indices,
                      std::size_t first) {
  if (first + 6 > indices.size()) return false;
  const std::uint32_t base = indices[first];
  if (std::size_t{base} + 3 >= vertices.size()) return false;
  const render::Vertex* q = vertices.data() + base;
  return same_data(q[0], q[1]) && same_data(q[0], q[2]) && same_data(q[0], q[3]) && q[0].color[3] == 1 &&
         q[1].color[3] == 1 && q[2].color[3] == 1 && q[3].color[3] == 1 && rect_mode(q[0]) == RectMode::Fill;
}

std::vector<ImageRun> image_runs(std::span<const render::Vertex> vertices, std::span<const std::uint32_t> indices,
                                 const TexelOpacity& texels, std::uint32_t texture_width,
                                 std::uint32_t texture_height, DeviceScale scale) {
  std::vector<ImageRun> runs;
  const auto add = [&](std::uint32_t first, std::uint32_t count, bool opaque) {
    if (!runs.empty() && runs.back().opaque == opaque) {
      runs.back().index_count += count;
    } else {
      runs.push_back({first, count, opaque});
    }
  };
  const auto n = static_cast<std::uint32_t>(indices.size());
  std::uint32_t i = 0;
  if (texels.any()) {
    for (; i + 6 <= n; i += 6) {
      add(i, 6, opaque_image_quad(vertices, indices, i, texels, texture_width, texture_height, scale));
    }
  }
  if (i < n) add(i, n - i, false);
  return runs;
}

void Occluders::add(const QuadBox& box, bool shifted, const QuadBox& scissor) {
  // By the quad's own size: one mostly past its scissor still covers the
  // corner it reaches.
  const QuadBox cut = intersect(box, scissor);
  if (gpu::empty(cut) || (box.x1 - box.x0) * (box.y1 - box.y0) < kMinArea || areas_.size() >= kMaxAreas) return;
  bounds_ = areas_.empty() ? cut
                           : QuadBox{std::min(bounds_.x0, cut.x0), std::min(bounds_.y0, cut.y0),
                                     std::max(bounds_.x1, cut.x1), std::max(bounds_.y1, cut.y1)};
  areas_.push_back({cut, shifted});
}

bool Occluders::hide(const QuadBox& box, std::optional<bool> shifted, const QuadBox& scissor) const {
  const QuadBox want = intersect(box, scissor);
  if (gpu::empty(want)) return true;
  if (areas_.empty()) return false;
  if (shifted && cover(want, shifted)) return true;
  const double m = kEdgeMarginPx;
  return cover(intersect({box.x0 - m, box.y0 - m, box.x1 + m, box.y1 + m}, scissor), std::nullopt);
}

std::vector<PixelRect> Occluders::painted() const {
  std::vector<PixelRect> out;
  out.reserve(areas_.size());
  const double m = kEdgeMarginPx;
  for (const Area& a : areas_) {
    // Pixel k's centre k + 0.5 lies strictly inside [lo + m, hi - m].
    const PixelRect p{floor_i(a.box.x0 + m - 0.5) + 1, floor_i(a.box.y0 + m - 0.5) + 1,
                      ceil_i(a.box.x1 - m - 0.5), ceil_i(a.box.y1 - m - 0.5)};
    if (p.x1 > p.x0 && p.y1 > p.y0) out.push_back(p);
  }
  return out;
}

bool Occluders::cover(const QuadBox& box, std::optional<bool> shifted) const {
  if (box.x0 < bounds_.x0 || box.y0 < bounds_.y0 || box.x1 > bounds_.x1 || box.y1 > bounds_.y1) return false;
  // What is left of the box once each quad is taken away.
  constexpr std::size_t kMaxPieces = 64;
  std::vector<QuadBox> left{box}, next;
  for (const Area& a : areas_) {
    if (shifted && a.shifted != *shifted) continue;
    next.clear();
    for (const QuadBox& p : left) {
      const QuadBox cut = intersect(p, a.box);
      if (gpu::empty(cut)) {
        next.push_back(p);
        continue;
      }
      // Above, below, then left and right of the cut.
      if (p.y0 < cut.y0) next.push_back({p.x0, p.y0, p.x1, cut.y0});
      if (cut.y1 < p.y1) next.push_back({p.x0, cut.y1, p.x1, p.y1});
      if (p.x0 < cut.x0) next.push_back({p.x0, cut.y0, cut.x0, cut.y1});
      if (cut.x1 < p.x1) next.push_back({cut.x1, cut.y0, p.x1, cut.y1});
    }
    if (next.empty()) return true;
    if (next.size() > kMaxPieces) return false;
    left.swap(next);
  }
  return false;
}

}  // namespace lumbra2::gpu
