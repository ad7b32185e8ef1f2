#include "lumbra2/gpu/rect_modes.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

namespace lumbra2::gpu {

namespace {

// Closer than this to a threshold of the general program, a value is left
// to it: interpolated data may differ from the vertex's in the last bits.
constexpr float kMargin = 1.0f / 1024;

bool near(float v, float threshold) { return std::fabs(v - threshold) < kMargin; }

// Beyond any target: a band's open side.
constexpr std::int64_t kFar = std::int64_t{1} << 40;

struct Box {
  PixelRect inside;
  // The program drops transparent fragments of this box, or leaves the
  // pixels alone: its inside needs no quad.
  bool empty_inside = false;
};

// The quad of indices [first, first + 6) as a large box, or none.
std::optional<Box> large_box(std::span<const render::Vertex> v, std::span<const std::uint32_t> idx,
                             std::uint32_t first, RectMode mode, float scale) {
  const std::uint32_t* i = idx.data() + first;
  const std::uint32_t base = i[0];
  if (i[1] != base + 1 || i[2] != base + 2 || i[3] != base || i[4] != base + 2 || i[5] != base + 3 ||
      std::size_t{base} + 3 >= v.size()) {
    return std::nullopt;
  }
  const render::Vertex &a = v[base], &b = v[base + 1], &c = v[base + 2], &d = v[base + 3];
  // The run's mode says both triangles' data agree; one colour as well.
  if (b.color != a.color || c.color != a.color || d.color != a.color) return std::nullopt;
  if (a.position[1] != b.position[1] || b.position[0] != c.position[0] || c.position[1] != d.position[1] ||
      d.position[0] != a.position[0] || a.uv[1] != b.uv[1] || b.uv[0] != c.uv[0] || c.uv[1] != d.uv[1] ||
      d.uv[0] != a.uv[0]) {
    return std::nullopt;
  }
  const double x0 = a.position[0], y0 = a.position[1], x1 = c.position[0], y1 = c.position[1];
  const double u0 = a.uv[0], v0 = a.uv[1], u1 = c.uv[0], v1 = c.uv[1];
  if (!(x1 > x0 && y1 > y0 && u1 > u0 && v1 > v0)) return std::nullopt;
  const double s = scale;
  // The size the program measures in: given in data2, else the quad's own
  // in device pixels (for uv 0..1).
  const bool given = a.data2[2] > 0.5f;
  const double sw = given ? a.data2[2] : (x1 - x0) * s / (u1 - u0);
  const double sh = given ? std::floor(a.data2[3] / 256.0) : (y1 - y0) * s / (v1 - v0);
  if (!(sh > 0.5)) return std::nullopt;
  // Distances are in size units: they must be alike to device pixels for
  // the margin below to hold in pixels.
  const double kx = sw * (u1 - u0) / ((x1 - x0) * s), ky = sh * (v1 - v0) / ((y1 - y0) * s);
  if (!(kx > 0.5 && kx < 2 && ky > 0.5 && ky < 2)) return std::nullopt;
  // Inside the margin the distance lies beyond every corner radius, the
  // border and the anti-aliasing width.
  const auto& r = a.data;
  const double margin = std::max({double{r[0]}, double{r[1]}, double{r[2]}, double{r[3]}, double{a.data2[0]}}) + 8;
  const double iu0 = std::max(u0, margin / sw), iu1 = std::min(u1, 1 - margin / sw);
  const double iv0 = std::max(v0, margin / sh), iv1 = std::min(v1, 1 - margin / sh);
  if (!(iu1 > iu0 && iv1 > iv0)) return std::nullopt;
  // The program's vertices sit half a pixel on: x · s + 0.5 in device
  // pixels. Whole pixels whose centres lie inside, one more in.
  const auto dev_x = [&](double u) { return (x0 + (u - u0) / (u1 - u0) * (x1 - x0)) * s + 0.5; };
  const auto dev_y = [&](double t) { return (y0 + (t - v0) / (v1 - v0) * (y1 - y0)) * s + 0.5; };
  Box box;
  box.inside = {static_cast<std::int64_t>(std::ceil(dev_x(iu0) - 0.5)) + 1,
                static_cast<std::int64_t>(std::ceil(dev_y(iv0) - 0.5)) + 1,
                static_cast<std::int64_t>(std::floor(dev_x(iu1) - 0.5)),
                static_cast<std::int64_t>(std::floor(dev_y(iv1) - 0.5))};
  if (box.inside.x1 - box.inside.x0 < kLargeBoxInside || box.inside.y1 - box.inside.y0 < kLargeBoxInside) {
    return std::nullopt;
  }
  // Borders drop faint fragments; a box without one keeps them, which
  // changes nothing only at alpha 0.
  const bool drops = mode == RectMode::SquareBorder || a.data2[0] >= 0.5f;
  box.empty_inside = a.color[3] == 0 || (drops && a.color[3] < 0.001f);
  return box;
}

// The row bands of `in` left once the rows that a painted rectangle
// crosses from side to side are taken away, top to bottom.
std::vector<PixelRect> unpainted_bands(const PixelRect& in, std::span<const PixelRect> painted) {
  std::vector<std::pair<std::int64_t, std::int64_t>> rows;
  for (const PixelRect& p : painted) {
    if (p.x0 > in.x0 || p.x1 < in.x1) continue;
    const std::int64_t y0 = std::max(p.y0, in.y0), y1 = std::min(p.y1, in.y1);
    if (y1 > y0) rows.emplace_back(y0, y1);
  }
  std::sort(rows.begin(), rows.end());
  std::vector<PixelRect> bands;
  std::int64_t y = in.y0;
  for (const auto& [y0, y1] : rows) {
    if (y0 > y) bands.push_back({in.x0, y, in.x1, y0});
    y = std::max(y, y1);
  }
  if (y < in.y1) bands.push_back({in.x0, y, in.x1, in.y1});
  return bands;
}

bool same_data(const render::Vertex& a, const render::Vertex& b) {
  return std::memcmp(a.data.data(), b.data.data(), sizeof(a.data)) == 0 &&
         std::memcmp(a.data2.data(), b.data2.data(), sizeof(a.data2)) == 0;
}

// Whether a pixel centre (k + 0.5) may lie in [a, b] of device pixels. The
// margin covers the rasteriser's snapping of vertices to sub-pixels and the
// rounding of the projection; NaN or infinite ends keep the quad.
bool may_hold_centre(double a, double b) {
  constexpr double kMarginPx = 1.0 / 64;
  constexpr double kFinite = 1e15;
  if (a > b) std::swap(a, b);
  const double lo = a - kMarginPx - 0.5, hi = b + kMarginPx - 0.5;
  if (!(std::fabs(lo) < kFinite && std::fabs(hi) < kFinite)) return true;
  // Some whole number lies in [lo, hi] when hi's floor does.
  auto floor_hi = static_cast<std::int64_t>(hi);
  if (static_cast<double>(floor_hi) > hi) --floor_hi;
  return static_cast<double>(floor_hi) >= lo;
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

namespace {

// The mode of the triangle of indices [i, i + 3).
RectMode triangle_mode(std::span<const render::Vertex> vertices, std::span<const std::uint32_t> indices,
                       std::size_t i) {
  const std::uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
  if (!(a < vertices.size() && b < vertices.size() && c < vertices.size() && same_data(vertices[a], vertices[b]) &&
        same_data(vertices[a], vertices[c]))) {
    return RectMode::Any;
  }
  const RectMode mode = rect_mode(vertices[a]);
  if (mode == RectMode::Fill && vertices[a].color[3] == 1 && vertices[b].color[3] == 1 && vertices[c].color[3] == 1) {
    return RectMode::OpaqueFill;
  }
  return mode;
}

struct TriangleBox {
  float x0, y0, x1, y1;
  bool meets(const TriangleBox& o) const { return !(x1 < o.x0 || o.x1 < x0 || y1 < o.y0 || o.y1 < y0); }
  void join(const TriangleBox& o) {
    x0 = std::min(x0, o.x0);
    y0 = std::min(y0, o.y0);
    x1 = std::max(x1, o.x1);
    y1 = std::max(y1, o.y1);
  }
};

// Earlier triangles a moving triangle is compared with at most; past them
// it stays behind the run it reached.
constexpr std::size_t kGroupChecks = 512;

}  // namespace

std::vector<RectRun> rect_runs(std::span<const render::Vertex> vertices, std::span<const std::uint32_t> indices) {
  std::vector<RectRun> runs;
  auto add = [&](std::uint32_t first, std::uint32_t count, RectMode mode) {
    if (!runs.empty() && runs.back().mode == mode) {
      runs.back().index_count += count;
    } else {
      runs.push_back({first, count, mode, std::nullopt});
    }
  };
  const auto n = static_cast<std::uint32_t>(indices.size());
  std::uint32_t i = 0;
  for (; i + 3 <= n; i += 3) add(i, 3, triangle_mode(vertices, indices, i));
  if (i < n) add(i, n - i, RectMode::Any);
  return runs;
}

std::optional<GroupedRuns> group_rect_runs(std::span<const render::Vertex> vertices,
                                           std::span<const std::uint32_t> indices, float margin) {
  const std::size_t n = indices.size() / 3;
  if (indices.size() % 3 != 0 || n < 3) return std::nullopt;
  struct Run {
    RectMode mode;
    TriangleBox box;
    std::vector<std::uint32_t> triangles;
  };
  std::vector<Run> runs;
  std::vector<TriangleBox> boxes(n);
  // The runs of the order as it is.
  std::size_t before = 0;
  RectMode last = RectMode::Any;
  // The run the last triangle went to.
  std::size_t placed = 0;
  for (std::size_t t = 0; t < n; ++t) {
    TriangleBox box{0, 0, 0, 0};
    for (std::size_t k = 0; k < 3; ++k) {
      const std::uint32_t v = indices[3 * t + k];
      if (v >= vertices.size()) return std::nullopt;
      const auto& p = vertices[v].position;
      if (!std::isfinite(p[0]) || !std::isfinite(p[1])) return std::nullopt;
      if (k == 0) {
        box = {p[0], p[1], p[0], p[1]};
      } else {
        box.join({p[0], p[1], p[0], p[1]});
      }
    }
    boxes[t] = {box.x0 - margin, box.y0 - margin, box.x1 + margin, box.y1 + margin};
    const RectMode mode = triangle_mode(vertices, indices, 3 * t);
    if (t == 0 || mode != last) ++before;
    last = mode;
    // After its neighbour in the last run, of its mode: nothing to ask.
    // A neighbour that moved to an earlier run draws it there as well.
    if (!runs.empty() && runs.back().mode == mode && placed == runs.size() - 1) {
      runs.back().box.join(boxes[t]);
      runs.back().triangles.push_back(static_cast<std::uint32_t>(t));
      continue;
    }
    // The last run holding a triangle this one meets: it draws after it.
    std::size_t after = 0;
    std::size_t checks = 0;
    for (std::size_t r = runs.size(); r-- > 0 && after == 0;) {
      if (!runs[r].box.meets(boxes[t])) continue;
      for (auto it = runs[r].triangles.rbegin(); it != runs[r].triangles.rend(); ++it) {
        if (++checks > kGroupChecks || boxes[*it].meets(boxes[t])) {
          after = r + 1;
          break;
        }
      }
    }
    // The first run of its mode from there on, else a new one last. A run
    // it meets of another mode stays before it.
    std::size_t target = after == 0 ? 0 : after - 1;
    while (target < runs.size() && runs[target].mode != mode) ++target;
    if (target == runs.size()) runs.push_back({mode, boxes[t], {}});
    runs[target].box.join(boxes[t]);
    runs[target].triangles.push_back(static_cast<std::uint32_t>(t));
    placed = target;
  }
  if (runs.size() >= before) return std::nullopt;
  GroupedRuns out;
  out.indices.reserve(indices.size());
  for (const Run& run : runs) {
    out.runs.push_back({static_cast<std::uint32_t>(out.indices.size()),
                        static_cast<std::uint32_t>(3 * run.triangles.size()), run.mode, std::nullopt});
    for (const std::uint32_t t : run.triangles) {
      out.indices.insert(out.indices.end(), indices.begin() + 3 * t, indices.begin() + 3 * t + 3);
    }
  }
  return out;
}

std::optional<CutBoxes> cut_large_boxes(std::span<const RectRun> runs, std::span<const render::Vertex> vertices,
                                        std::span<const std::uint32_t> indices, float scale,
                                        std::span<const PixelRect> painted) {
  CutBoxes cut;
  bool any = false;
  for (const RectRun& run : runs) {
    if ((run.mode != RectMode::Rounded && run.mode != RectMode::SquareBorder) || run.area) {
      cut.runs.push_back(run);
      continue;
    }
    const std::uint32_t end = run.first_index + run.index_count;
    std::uint32_t start = run.first_index;
    for (std::uint32_t q = run.first_index; q + 6 <= end; q += 6) {
      const auto box = large_box(vertices, indices, q, run.mode, scale);
      if (!box) continue;
      any = true;
      if (q > start) cut.runs.push_back({start, q - start, run.mode, std::nullopt});
      const PixelRect& in = box->inside;
      for (const PixelRect& band : {PixelRect{-kFar, -kFar, kFar, in.y0}, PixelRect{-kFar, in.y1, kFar, kFar},
                                    PixelRect{-kFar, in.y0, in.x0, in.y1}, PixelRect{in.x1, in.y0, kFar, in.y1}}) {
        cut.runs.push_back({q, 6, run.mode, band});
      }
      start = q + 6;
      if (box->empty_inside) continue;
      // A fill a quarter pixel past each band of the inside each way: no
      // pixel centre lies near its edges, so it holds exactly the band's
      // pixels (the area cuts it as well). Its vertices move half a pixel
      // as the box's do.
      const render::Vertex& corner = vertices[indices[q]];
      render::Vertex fill;
      fill.color = corner.color;
      const auto at = [&](std::int64_t p) { return static_cast<float>((static_cast<double>(p) - 0.5) / scale); };
      const auto first = static_cast<std::uint32_t>(indices.size() + cut.indices.size());
      for (const PixelRect& band : unpainted_bands(in, painted)) {
        const float fx0 = at(band.x0) - 0.25f / scale, fy0 = at(band.y0) - 0.25f / scale;
        const float fx1 = at(band.x1) + 0.25f / scale, fy1 = at(band.y1) + 0.25f / scale;
        const auto base = static_cast<std::uint32_t>(vertices.size() + cut.vertices.size());
        for (const auto& p :
             {std::array{fx0, fy0}, std::array{fx1, fy0}, std::array{fx1, fy1}, std::array{fx0, fy1}}) {
          fill.position = p;
          cut.vertices.push_back(fill);
        }
        for (const std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) cut.indices.push_back(base + k);
      }
      const auto count = static_cast<std::uint32_t>(indices.size() + cut.indices.size()) - first;
      if (count > 0) {
        cut.runs.push_back({first, count, corner.color[3] == 1 ? RectMode::OpaqueFill : RectMode::Fill, in});
      }
    }
    if (start < end) cut.runs.push_back({start, end - start, run.mode, std::nullopt});
  }
  if (!any) return std::nullopt;
  return cut;
}

std::optional<KeptFills> drop_empty_fills(std::span<const render::Vertex> vertices,
                                          std::span<const std::uint32_t> indices, float scale_x, float scale_y,
                                          float shift) {
  const auto device = [&](float p, float scale) { return (double{p} + double{shift}) * double{scale}; };
  // The quad at `first` as the batcher emits one, with no centre inside:
  // the geometry first, as nearly every quad fails there.
  const auto empty_fill = [&](std::size_t first) {
    const std::uint32_t* i = indices.data() + first;
    const std::uint32_t base = i[0];
    if (i[1] != base + 1 || i[2] != base + 2 || i[3] != base || i[4] != base + 2 || i[5] != base + 3 ||
        std::size_t{base} + 3 >= vertices.size()) {
      return false;
    }
    const render::Vertex* q = vertices.data() + base;
    if (q[0].position[1] != q[1].position[1] || q[1].position[0] != q[2].position[0] ||
        q[2].position[1] != q[3].position[1] || q[3].position[0] != q[0].position[0]) {
      return false;
    }
    if (may_hold_centre(device(q[0].position[0], scale_x), device(q[2].position[0], scale_x)) &&
        may_hold_centre(device(q[0].position[1], scale_y), device(q[2].position[1], scale_y))) {
      return false;
    }
    return same_data(q[0], q[1]) && same_data(q[0], q[2]) && same_data(q[0], q[3]) &&
           rect_mode(q[0]) == RectMode::Fill;
  };
  std::vector<std::uint32_t> firsts;
  for (std::size_t i = 0; i + 6 <= indices.size(); i += 3) {
    if (!empty_fill(i)) continue;
    firsts.push_back(static_cast<std::uint32_t>(i));
    i += 3;  // with the loop's step, past the whole quad
  }
  if (firsts.empty() || firsts.size() * 6 == indices.size()) return std::nullopt;
  return drop_quads(vertices, indices, firsts);
}

std::optional<KeptFills> drop_quads(std::span<const render::Vertex> vertices, std::span<const std::uint32_t> indices,
                                    std::span<const std::uint32_t> firsts) {
  constexpr std::uint32_t kUnset = 0xFFFFFFFFu;
  std::vector<std::uint32_t> renumbered(vertices.size(), kUnset);
  KeptFills kept;
  kept.vertices.reserve(vertices.size());
  kept.indices.reserve(indices.size());
  const auto keep = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k) {
      const std::uint32_t v = indices[k];
      if (v >= vertices.size()) return false;
      if (renumbered[v] == kUnset) {
        renumbered[v] = static_cast<std::uint32_t>(kept.vertices.size());
        kept.vertices.push_back(vertices[v]);
      }
      kept.indices.push_back(renumbered[v]);
    }
    return true;
  };
  std::size_t start = 0;
  for (const std::uint32_t first : firsts) {
    if (!keep(start, first)) return std::nullopt;
    start = first + 6;
  }
  if (!keep(start, indices.size())) return std::nullopt;
  return kept;
}

}  // namespace lumbra2::gpu
