#include <algorithm>
#include <cmath>

#include "lumbra2/render/batcher/batcher.hpp"
#include "lumbra2/render/batcher/quad.hpp"

namespace lumbra2::render::batcher {

namespace dl = display_list;
using core::Color;
using core::Point;
using core::Rect;

void Batcher::add_rect_with_border(const Rect& rect, const Color& fill, const Radii& radii, float border_width,
                                   const Color& border_color) {
  const float s = scale_factor;
  const float m = any_rounded(radii) ? 1.0f : 0.0f;
  const float w = rect.width, h = rect.height;
  // The margin's uv would divide by zero; such a quad draws nothing anyway.
  if (m > 0 && (w == 0 || h == 0)) return;
  const float du = m > 0 ? m / w : 0.0f, dv = m > 0 ? m / h : 0.0f;
  const float border_alpha = std::round(border_color.a * opacity_ * 255.0f);
  const Vec4 data2 = {border_width * s, border_width > 0 ? pack_color(border_color) : 0.0f, w * s,
                      pack_height(h, s, border_alpha)};
  Point p[4];
  map_corners(rect.x - m, rect.y - m, rect.x + w + m, rect.y + h + m, p);
  push_quad(current_batch(), make_quad(p, 0 - du, 0 - dv, 1 + du, 1 + dv, rgba(faded(fill)), scaled(radii, s), data2));
}

void Batcher::draw_rounded_rect(const dl::RoundedRect& c) {
  ensure_batch(PipelineKind::Rect, TextureId::none(), c.clip);
  if (c.side_borders) {
    draw_side_borders(c);
  } else if (c.border) {
    add_rect_with_border(c.rect, c.color, c.corner_radii, c.border->width, c.border->color);
  } else {
    add_rect_with_border(c.rect, c.color, c.corner_radii, 0, Color{});
  }
}

void Batcher::draw_side_borders(const dl::RoundedRect& c) {
  const float s = scale_factor;
  const dl::SideBorders& sides = *c.side_borders;
  float x0 = c.rect.x, y0 = c.rect.y, x1 = c.rect.x + c.rect.width, y1 = c.rect.y + c.rect.height;
  float m = 0, mode = 50;
  Vec4 data;
  if (any_rounded(c.corner_radii)) {
    m = 1;
    mode = 1;
    data = scaled(c.corner_radii, s);
  } else {
    // Square borders land on whole device pixels.
    x0 = std::round(x0 * s) / s;
    y0 = std::round(y0 * s) / s;
    x1 = std::round(x1 * s) / s;
    y1 = std::round(y1 * s) / s;
    data = {std::round((x1 - x0) * s), std::round((y1 - y0) * s), 0, 0};
  }
  const float w = x1 - x0, h = y1 - y0;
  if (m > 0 && (w == 0 || h == 0)) return;
  const float du = m > 0 ? m / w : 0.0f, dv = m > 0 ? m / h : 0.0f;
  const auto& bw = sides.widths;  // left, top, right, bottom
  const Vec4 data2 = {-(sides.color.a * opacity_ + mode), pack_color(sides.color),
                      std::round(bw[0] * s) * 256.0f + std::round(bw[1] * s),
                      std::round(bw[2] * s) * 256.0f + std::round(bw[3] * s)};
  Point p[4];
  map_corners(x0 - m, y0 - m, x1 + m, y1 + m, p);
  push_quad(current_batch(), make_quad(p, 0 - du, 0 - dv, 1 + du, 1 + dv, rgba(faded(c.color)), data, data2));
}

void Batcher::draw_outline(const dl::Outline& c) {
  ensure_batch(PipelineKind::Rect, TextureId::none(), c.clip);
  Point p[4];
  map_corners(c.rect, p);
  push_quad(current_batch(), make_quad(p, 0, 0, 1, 1, rgba(faded(c.color)), scaled(c.corner_radii, scale_factor),
                                       {-3, 0, c.width * scale_factor, 0}));
}

void Batcher::draw_image(const dl::Image& c) {
  ensure_batch(PipelineKind::Image, TextureId::image_id(c.texture_id), c.clip);
  const Rect& uv = c.uv_rect;
  Point p[4];
  map_corners(c.rect, p);
  push_quad(current_batch(), make_quad(p, uv.x, uv.y, uv.x + uv.width, uv.y + uv.height, rgba(faded(c.tint)),
                                       {2, 0, 0, 0}, {}));
}

void Batcher::draw_canvas(const dl::Canvas& c) {
  ensure_batch(PipelineKind::Rect, TextureId::none(), c.clip);
  BatchState& batch = current_batch();
  const auto base = static_cast<std::uint32_t>(batch.vertices.size());
  reserve_more(batch.vertices, c.vertices.size());
  for (Vertex v : c.vertices) {
    const Point p = map({v.position[0], v.position[1]});
    v.position = {p.x, p.y};
    v.color[3] *= opacity_;
    batch.vertices.push_back(v);
  }
  reserve_more(batch.indices, c.indices.size());
  for (std::uint32_t i : c.indices) batch.indices.push_back(i + base);
}

// A whole strip goes into the bucket's chunks at once: each chunk is sized
// for the segments it takes, and a full one is closed instead of split later.
void Batcher::draw_line_strip(const dl::LineStrip& c) {
  if (c.points.size() < 2) return;
  ensure_batch(PipelineKind::Line, TextureId::none(), c.clip);
  const Vec4 color = rgba(faded(c.color));
  const Vec4 data = {c.width, 1, 0, 0};
  const float e = c.width / 2 + 1;
  const Point* points = c.points.data();
  const std::size_t segments = c.points.size() - 1;
  std::size_t i = 0;
  while (i < segments) {
    BatchState& batch = room_for(4);
    const std::size_t take = std::min(segments - i, (kMaxDrawVertices - batch.vertices.size()) / 4);
    reserve_more(batch.vertices, take * 4);
    reserve_more(batch.indices, take * 6);
    auto k = static_cast<std::uint32_t>(batch.vertices.size());
    // Quads are made in a small array that stays in the first-level cache
    // and go into the bucket a block at a time.
    constexpr std::size_t kStaged = 64;
    Vertex staged_vertices[kStaged * 4];
    std::uint32_t staged_indices[kStaged * 6];
    std::size_t staged = 0;
    const auto drain = [&] {
      batch.vertices.insert(batch.vertices.end(), staged_vertices, staged_vertices + staged * 4);
      batch.indices.insert(batch.indices.end(), staged_indices, staged_indices + staged * 6);
      staged = 0;
    };
    for (const std::size_t end = i + take; i < end; ++i) {
      const Point a = points[i], b = points[i + 1];
      const float dx = b.x - a.x, dy = b.y - a.y;
      const float length = std::sqrt(dx * dx + dy * dy);
      if (!(length >= 0.001f)) continue;
      const Point dir{dx / length, dy / length};
      const Point n{-dir.y * e, dir.x * e};
      const Point ta = map(a), tb = map(b);
      const Vec4 ends = {ta.x, ta.y, tb.x, tb.y};
      const Point p[4] = {map({a.x - dir.x + n.x, a.y - dir.y + n.y}), map({b.x + dir.x + n.x, b.y + dir.y + n.y}),
                          map({b.x + dir.x - n.x, b.y + dir.y - n.y}), map({a.x - dir.x - n.x, a.y - dir.y - n.y})};
      Vertex* v = staged_vertices + staged * 4;
      for (int corner = 0; corner < 4; ++corner) v[corner] = Vertex{{p[corner].x, p[corner].y}, {0, 0}, color, data, ends};
      std::uint32_t* q = staged_indices + staged * 6;
      q[0] = k;
      q[1] = k + 1;
      q[2] = k + 2;
      q[3] = k;
      q[4] = k + 2;
      q[5] = k + 3;
      k += 4;
      if (++staged == kStaged) drain();
    }
    drain();
  }
}

}  // namespace lumbra2::render::batcher
