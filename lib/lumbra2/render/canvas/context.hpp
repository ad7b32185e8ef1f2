#pragma once
// A small immediate-mode drawing context for charts: filled polygons become
// one canvas command of ready triangles, lines become line strips.
#include <array>
#include <span>
#include <vector>

#include "lumbra2/core/color.hpp"
#include "lumbra2/core/types.hpp"
#include "lumbra2/render/vertex.hpp"

namespace lumbra2::render::display_list {
class DisplayList;
}

namespace lumbra2::render::canvas {

using core::Color;
using core::Point;
using core::Rect;

struct RectCmd {
  Rect rect;
  Color color;
  std::array<float, 4> corner_radii{};
};

struct LineStripCmd {
  std::vector<Point> points;
  Color color;
  float width = 1;
};

class CanvasContext {
 public:
  // Every point given to the context is moved by `offset`.
  explicit CanvasContext(Point offset = {}) : offset(offset) {}

  // Fewer than three points draw nothing. With `aa_width` > 0 the polygon
  // gets a fading fringe that far outside its outline.
  void fill_polygon(std::span<const Point> points);
  // Sets `color`, then fills.
  void fill_polygon(std::span<const Point> points, const Color& fill);
  void draw_line(float x1, float y1, float x2, float y2);

  // Appends the queued rectangles, the line strips and then, when there is
  // any, one canvas command holding every fill in order.
  void flush(render::display_list::DisplayList& list) &&;

  std::vector<render::Vertex> vertices;
  std::vector<std::uint32_t> indices;
  std::vector<RectCmd> rects;
  std::vector<LineStripCmd> line_strips;
  Point offset;
  Color color{0, 0, 0, 1};
  float line_width = 1.0f;
  float aa_width = 1.0f;
};

}  // namespace lumbra2::render::canvas
