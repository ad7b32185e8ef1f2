/*
 * Collects a chart's fills and lines, then hands them over in one go. A fill is shifted by the
 * offset and tessellated straight into the shared vertex and index vectors, while line segments
 * wait as strips. Flushing moves both out, so the context is spent afterwards.
 */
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
  // The colour stays set after the call, so later lines and plain fills use it too.
  color = fill;
  fill_polygon(points);
}

// Both points already carry the offset; adding it here would move them twice.
void CanvasContext::start_strip(Point from, Point to) { line_strips.push_back({{from, to}, color, line_width}); }

void CanvasContext::flush(render::display_list::DisplayList& list) && {
  for (const RectCmd& r : rects) list.push_rect(r.rect, r.color, r.corner_radii);
  for (LineStripCmd& line : line_strips) list.push_line_strip(std::move(line.points), line.color, line.width);
  if (!vertices.empty()) list.push_canvas(std::move(vertices), std::move(indices));
}

}  // namespace lumbra2::render::canvas
