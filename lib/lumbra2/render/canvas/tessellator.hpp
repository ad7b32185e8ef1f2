#pragma once
// Filled polygons into triangles: a fan around the first point, optionally
// with an anti-aliasing fringe pushed away from the mean point. Correct for
// convex polygons and for shapes every point of which the first point sees
// (a pie slice listed from its centre).
#include <span>

#include "lumbra2/core/color.hpp"
#include "lumbra2/core/types.hpp"

namespace lumbra2::render::canvas {

using core::Color;
using core::Point;
using core::Rect;

class CanvasContext;

// n vertices, n − 2 triangles; nothing below three points.
void tessellate_fill_polygon(std::span<const Point> points, const Color& color, CanvasContext& context);
// 2n vertices (the outer ring transparent) and 9n − 6 indices.
void tessellate_fill_polygon_aa(std::span<const Point> points, const Color& color, float fringe_width,
                                CanvasContext& context);

}  // namespace lumbra2::render::canvas
