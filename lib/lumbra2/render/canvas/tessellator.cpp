/*
 * Turns a polygon into triangles appended to the context's vertex and index vectors. Both fills
 * write their vertices first and then index them from the vector's size at entry, so several
 * polygons can share one buffer. The anti-aliased fill adds a second, transparent ring of vertices
 * and joins it to the first with two triangles per edge.
 */
#include "lumbra2/render/canvas/tessellator.hpp"

#include <cmath>

#include "lumbra2/render/canvas/context.hpp"

namespace lumbra2::render::canvas {

namespace {

render::Vertex plain(Point p, const Color& c) { return {{p.x, p.y}, {}, {c.r, c.g, c.b, c.a}, {}, {}}; }

void append_fan(std::uint32_t base, std::size_t n, std::vector<std::uint32_t>& indices) {
  // For n = 4 and base 0 this gives (0, 1, 2) and (0, 2, 3).
  for (std::uint32_t k = 1; k + 1 < n; ++k) indices.insert(indices.end(), {base, base + k, base + k + 1});
}

}  // namespace

void tessellate_fill_polygon(std::span<const Point> points, const Color& color, CanvasContext& context) {
  if (points.size() < 3) return;
  // Must be read before the vertices are pushed, or the indices would skip this polygon.
  const auto base = static_cast<std::uint32_t>(context.vertices.size());
  context.vertices.reserve(context.vertices.size() + points.size());
  for (Point p : points) context.vertices.push_back(plain(p, color));
  append_fan(base, points.size(), context.indices);
}

void tessellate_fill_polygon_aa(std::span<const Point> points, const Color& color, float fringe_width,
                                CanvasContext& context) {
  const std::size_t n = points.size();
  if (n < 3) return;
  Point mean{0, 0};
  for (Point p : points) {
    mean.x += p.x;
    mean.y += p.y;
  }
  mean.x /= static_cast<float>(n);
  mean.y /= static_cast<float>(n);

  const auto base = static_cast<std::uint32_t>(context.vertices.size());
  context.vertices.reserve(context.vertices.size() + 2 * n);
  for (Point p : points) context.vertices.push_back(plain(p, color));
  // Same red, green and blue with alpha 0, so only the opacity fades across the fringe.
  const Color clear{color.r, color.g, color.b, 0};
  for (Point p : points) {
    const float dx = p.x - mean.x, dy = p.y - mean.y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    Point outer = p;
    // A point this close to the mean has no usable direction. It still gets an outer vertex,
    // placed on itself, because the ring's indices count on exactly n of them.
    if (!(distance < 0.001f)) {
      outer = {p.x + dx * (fringe_width / distance), p.y + dy * (fringe_width / distance)};
    }
    context.vertices.push_back(plain(outer, clear));
  }
  auto& indices = context.indices;
  // The fan needs 3(n − 2) indices and the ring 6n.
  indices.reserve(indices.size() + 9 * n - 6);
  append_fan(base, n, indices);
  const auto count = static_cast<std::uint32_t>(n);
  for (std::uint32_t i = 0; i < count; ++i) {
    // Wraps so that the last edge closes the ring: with n = 4, i = 3 pairs with j = 0.
    const std::uint32_t j = (i + 1) % count;
    const std::uint32_t in_i = base + i, in_j = base + j, out_i = base + count + i, out_j = base + count + j;
    indices.insert(indices.end(), {in_i, in_j, out_j, in_i, out_j, out_i});
  }
}

}  // namespace lumbra2::render::canvas
