#pragma once
// A small immediate-mode drawing context for charts: filled polygons become
// one canvas command of ready triangles, lines become line strips.
#include <array>
#include <cstring>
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
  // A segment that starts where the last one ended, in the same colour and
  // width, extends its strip: the batcher draws a strip segment by segment,
  // so it looks the same, and a long polyline stays one command. Inline, as
  // a chart calls it once a point; the three are compared bit for bit, a
  // few instructions instead of seven float compares (values equal in
  // another form only start a strip of their own, which draws the same).
  void draw_line(float x1, float y1, float x2, float y2) {
    const Point from{x1 + offset.x, y1 + offset.y};
    const Point to{x2 + offset.x, y2 + offset.y};
    if (!line_strips.empty()) {
      LineStripCmd& last = line_strips.back();
      if (same_bits(last.points.back(), from) && same_bits(last.color, color) && same_bits(last.width, line_width)) {
        last.points.push_back(to);
        return;
      }
    }
    start_strip(from, to);
  }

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

 private:
  template <class T>
  static bool same_bits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
  }
  void start_strip(Point from, Point to);
};

}  // namespace lumbra2::render::canvas
