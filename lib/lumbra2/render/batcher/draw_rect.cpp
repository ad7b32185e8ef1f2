/*
 * Builds the geometry for filled and bordered rectangles, outlines, images, canvases and line
 * strips. Each draw method first makes sure that a batch with the right pipeline, texture and clip
 * is open, then maps its points through the transform and appends to the current batch. Rectangle
 * variants share the Rect pipeline and are told apart by the numbers packed into the vertex data,
 * so those layouts must stay in step with the shader that reads them.
 */
#include <algorithm>
#include <cmath>

#include "lumbra2/render/batcher/batcher.hpp"
#include "lumbra2/render/batcher/quad.hpp"

namespace lumbra2::render::batcher {

namespace dl = display_list;
using core::Color;
using core::Point;
using core::Rect;

// Appends one quad to the current batch, so the caller must call ensure_batch first. Any rounded
// corner widens the quad by one unit on each side.
void Batcher::add_rect_with_border(const Rect& rect, const Color& fill, const Radii& radii, float border_width,
                                   const Color& border_color) {
  const float s = scale_factor;
  const float m = any_rounded(radii) ? 1.0f : 0.0f;
  const float w = rect.width, h = rect.height;
  // The margin's uv would divide by zero; such a quad draws nothing anyway.
  if (m > 0 && (w == 0 || h == 0)) return;
  // The uv range grows with the margin, so 0 to 1 still spans the rectangle itself: a width of 100
  // gives -0.01 to 1.01.
  const float du = m > 0 ? m / w : 0.0f, dv = m > 0 ? m / h : 0.0f;
  // The border's alpha is packed with the height, and opacity is applied here because the border
  // colour does not pass through faded. Alpha 1 at opacity 0.5 gives 127.5, rounded to 128.
  const float border_alpha = std::round(border_color.a * opacity_ * 255.0f);
  const Vec4 data2 = {border_width * s, border_width > 0 ? pack_color(border_color) : 0.0f, w * s,
                      pack_height(h, s, border_alpha)};
  Point p[4];
  map_corners(rect.x - m, rect.y - m, rect.x + w + m, rect.y + h + m, p);
  push_quad(current_batch(), make_quad(p, 0 - du, 0 - dv, 1 + du, 1 + dv, rgba(faded(fill)), scaled(radii, s), data2));
}

void Batcher::draw_rounded_rect(const dl::RoundedRect& c) {
  ensure_batch(PipelineKind::Rect, TextureId::none(), c.clip);
  // Side borders win when a command has both kinds.
  if (c.side_borders) {
    draw_side_borders(c);
  } else if (c.border) {
    add_rect_with_border(c.rect, c.color, c.corner_radii, c.border->width, c.border->color);
  } else {
    add_rect_with_border(c.rect, c.color, c.corner_radii, 0, Color{});
  }
}

// Draws the fill and four separate border widths as one quad. Rounded shapes pass their radii in
// data; square ones pass their size in whole device pixels instead.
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
  // The first value is negative, where add_rect_with_border puts a border width, and joins mode
  // and alpha: alpha 0.5 gives -1.5 when rounded and -50.5 when square. Widths are packed two to a
  // float, so 2 and 4 device pixels become 2 * 256 + 4 = 516; the second of each pair must stay
  // below 256 to be recoverable.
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
  // With alpha within 0 to 1, -3 cannot collide with the side border values, which lie in -2 to -1
  // or -51 to -50.
  push_quad(current_batch(), make_quad(p, 0, 0, 1, 1, rgba(faded(c.color)), scaled(c.corner_radii, scale_factor),
                                       {-3, 0, c.width * scale_factor, 0}));
}

void Batcher::draw_image(const dl::Image& c) {
  ensure_batch(PipelineKind::Image, TextureId::image_id(c.texture_id), c.clip);
  const Rect& uv = c.uv_rect;
  Point p[4];
  map_corners(c.rect, p);
  // uv_rect holds an origin and a size, while make_quad takes two opposite corners.
  push_quad(current_batch(), make_quad(p, uv.x, uv.y, uv.x + uv.width, uv.y + uv.height, rgba(faded(c.tint)),
                                       {2, 0, 0, 0}, {}));
}

void Batcher::draw_canvas(const dl::Canvas& c) {
  ensure_batch(PipelineKind::Rect, TextureId::none(), c.clip);
  BatchState& batch = current_batch();
  // Canvas indices count from 0, so they are shifted by the number of vertices already in the
  // batch. It must be read before the loop appends.
  const auto base = static_cast<std::uint32_t>(batch.vertices.size());
  reserve_more(batch.vertices, c.vertices.size());
  // Each vertex is taken by value, because its position and alpha are changed while the command
  // stays const.
  for (Vertex v : c.vertices) {
    const Point p = map({v.position[0], v.position[1]});
    v.position = {p.x, p.y};
    v.color[3] *= opacity_;
    batch.vertices.push_back(v);
  }
  reserve_more(batch.indices, c.indices.size());
  for (std::uint32_t i : c.indices) batch.indices.push_back(i + base);
}

// One instance a segment: its ends after the transform, the colour and the
// width. The line program builds the quad that reaches a pixel past both
// ends and half the width plus a pixel to either side.
void Batcher::draw_line_strip(const dl::LineStrip& c) {
  // Returning early also keeps the segment count below from wrapping when there are no points.
  if (c.points.size() < 2) return;
  ensure_batch(PipelineKind::Line, TextureId::none(), c.clip);
  std::vector<LineInstance>& lines = current_batch().lines;
  const Vec4 color = rgba(faded(c.color));
  const Point* points = c.points.data();
  const std::size_t segments = c.points.size() - 1;
  reserve_more(lines, segments);
  // Each mapped end is reused as the next start, so every point is transformed once.
  Point a = map(points[0]);
  for (std::size_t i = 0; i < segments; ++i) {
    const Point from = points[i], to = points[i + 1];
    const float dx = to.x - from.x, dy = to.y - from.y;
    const Point b = map(to);
    // Shorter than 0.001 is skipped (squared, to spare a root a point).
    if (dx * dx + dy * dy >= 1e-6f) lines.push_back(LineInstance{{a.x, a.y, b.x, b.y}, color, c.width});
    // Moves on even after a skipped segment, so the next one starts at its own first point.
    a = b;
  }
}

}  // namespace lumbra2::render::batcher
