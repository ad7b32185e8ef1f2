#include "lumbra2/render/canvas/context.hpp"

#include <utility>

#include "lumbra2/render/canvas/tessellator.hpp"
#include "lumbra2/render/display_list/display_list.hpp"

namespace lumbra2::render::canvas {

void CanvasContext::fill_polygon(std::span<const Point> points) {
  if (points.size() < 3) return;
  std::vector<Point> moved(points.begin(), points.end());
  for (Point& p : moved) {
    p.x += offset.x;
    p.y += offset.y;
  }
  if (aa_width > 0) {
    tessellate_fill_polygon_aa(moved, color, aa_width, *this);
  } else {
    tessellate_fill_polygon(moved, color, *this);
  }
}

void CanvasContext::fill_polygon(std::span<const Point> points, const Color& fill) {
  color = fill;
  fill_polygon(points);
}

void CanvasContext::draw_line(float x1, float y1, float x2, float y2) {
  const Point from{x1 + offset.x, y1 + offset.y};
  const Point to{x2 + offset.x, y2 + offset.y};
  // A segment that starts where the last one ended, in the same colour and
  // width, extends its strip: the batcher draws a strip segment by segment,
  // so it looks the same, and a long polyline stays one command.
  if (!line_strips.empty()) {
    LineStripCmd& last = line_strips.back();
    if (last.points.back() == from && last.color == color && last.width == line_width) {
      last.points.push_back(to);
      return;
    }
  }
  line_strips.push_back({{from, to}, color, line_width});
}

void CanvasContext::flush(render::display_list::DisplayList& list) && {
  for (const RectCmd& r : rects) list.push_rect(r.rect, r.color, r.corner_radii);
  for (LineStripCmd& line : line_strips) list.push_line_strip(std::move(line.points), line.color, line.width);
  if (!vertices.empty()) list.push_canvas(std::move(vertices), std::move(indices));
}

}  // namespace lumbra2::render::canvas
