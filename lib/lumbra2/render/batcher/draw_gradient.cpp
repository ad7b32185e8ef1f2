/*
 * Turns gradient rectangles into coloured vertices in the Rect batch. A linear gradient along an
 * axis becomes one quad for each pair of neighbouring stops, and one at another angle becomes a
 * single quad coloured at its corners. Other gradients go to a grid mesh that samples the stops at
 * each vertex. Positions pass through the current transform and colours through the current
 * opacity before they reach the batch, which must already be open when the helpers run.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "lumbra2/render/batcher/batcher.hpp"
#include "lumbra2/render/batcher/quad.hpp"

namespace lumbra2::render::batcher {

namespace dl = display_list;
using core::Color;
using core::Point;
using core::Rect;

namespace {
constexpr float kDegToRad = 0.017453292f;
}  // namespace

// Projects a point of the unit square onto the gradient's direction. At 0 degrees this gives 1 -
// v, so the gradient runs upwards; at 90 degrees it gives u. Diagonal angles pass the ends: at 45
// degrees the corner (1, 0) gives about 1.21. The corner lambda in draw_gradient_rect uses the
// same formula, so the two must change together.
float linear_gradient_corner_t(float angle_degrees, float u, float v) {
  const float theta = angle_degrees * kDegToRad;
  return (u - 0.5f) * std::sin(theta) - (v - 0.5f) * std::cos(theta) + 0.5f;
}

// Adds one band between two stops. The uv range and the size describe the band's place in the
// whole rectangle, so the radii round the whole shape and not each band.
void Batcher::add_gradient_strip_quad(const Rect& band, const Color& first, const Color& second, const Radii& radii,
                                      Point uv0, Point uv1, bool horizontal, float whole_width,
                                      float whole_height) {
  const float s = scale_factor;
  const Vec4 a = rgba(faded(first)), b = rgba(faded(second));
  const Vec4 data = scaled(radii, s);
  const Vec4 data2 = {0, 0, whole_width * s, pack_height(whole_height, s, 255)};
  Point p[4];
  map_corners(band, p);
  // Corners run top left, top right, bottom right, bottom left. A horizontal band has its first
  // colour on corners 0 and 3, a vertical one on 0 and 1.
  const Quad quad = {Vertex{{p[0].x, p[0].y}, {uv0.x, uv0.y}, a, data, data2},
                     Vertex{{p[1].x, p[1].y}, {uv1.x, uv0.y}, horizontal ? b : a, data, data2},
                     Vertex{{p[2].x, p[2].y}, {uv1.x, uv1.y}, b, data, data2},
                     Vertex{{p[3].x, p[3].y}, {uv0.x, uv1.y}, horizontal ? a : b, data, data2}};
  push_quad(current_batch(), quad);
}

void Batcher::draw_gradient_rect(const dl::GradientRect& c) {
  ensure_batch(PipelineKind::Rect, TextureId::none(), c.clip);
  const std::vector<core::ResolvedStop> stops = core::resolved_stops(c.gradient);
  // One stop gives a plain fill in its colour, and no stops a fill in the default colour.
  if (stops.size() < 2) {
    add_rect_with_border(c.rect, stops.empty() ? Color{} : stops[0].color, c.corner_radii, 0, Color{});
    return;
  }
  const auto* linear = std::get_if<core::LinearGradient>(&c.gradient);
  if (!linear) {
    draw_gradient_mesh(c, stops);
    return;
  }
  const float x0 = c.rect.x, y0 = c.rect.y, w = c.rect.width, h = c.rect.height;
  const float theta = linear->angle * kDegToRad;
  const float sn = std::sin(theta), cs = std::cos(theta);
  // Float sine and cosine seldom hit 0 exactly at right angles, hence the tolerance.
  const bool horizontal = std::fabs(cs) < 0.001f && std::fabs(sn) > 0.999f;
  const bool vertical = std::fabs(sn) < 0.001f && std::fabs(cs) > 0.999f;
  if (horizontal || vertical) {
    // Bands cover only the span from the first stop to the last. Two stops at one position give a
    // band of no width, which leaves a hard colour edge.
    for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
      const float p0 = stops[i].position, p1 = stops[i + 1].position;
      const Color &c0 = stops[i].color, &c1 = stops[i + 1].color;
      if (horizontal && sn > 0) {
        add_gradient_strip_quad({x0 + w * p0, y0, w * p1 - w * p0, h}, c0, c1, c.corner_radii, {p0, 0}, {p1, 1},
                                true, w, h);
      } else if (horizontal) {
        // Running right to left mirrors the positions and swaps the colours: stops at 0.25 and 0.5
        // fill the band from 0.5 to 0.75 of the width, with the later colour on the left.
        const float left = x0 + w * (1 - p1), right = x0 + w * (1 - p0);
        add_gradient_strip_quad({left, y0, right - left, h}, c1, c0, c.corner_radii, {1 - p1, 0}, {1 - p0, 1}, true,
                                w, h);
      } else if (cs < 0) {
        add_gradient_strip_quad({x0, y0 + h * p0, w, h * p1 - h * p0}, c0, c1, c.corner_radii, {0, p0}, {1, p1},
                                false, w, h);
      } else {
        // Here the gradient runs upwards, so positions are mirrored from the bottom edge and the
        // colours swap as above.
        const float top = y0 + h * (1 - p1), bottom = y0 + h * (1 - p0);
        add_gradient_strip_quad({x0, top, w, bottom - top}, c1, c0, c.corner_radii, {0, 1 - p1}, {1, 1 - p0}, false,
                                w, h);
      }
    }
    return;
  }
  // One diagonal quad; the corners' colours interpolate across it.
  const float s = scale_factor;
  // The position is not clamped here, so sample_resolved can be asked for values below 0 or above
  // 1.
  const auto corner = [&](float u, float v) {
    return rgba(faded(core::sample_resolved(stops, (u - 0.5f) * sn - (v - 0.5f) * cs + 0.5f)));
  };
  const Vec4 data = scaled(c.corner_radii, s);
  const Vec4 data2 = {0, 0, w * s, pack_height(h, s, 255)};
  Point p[4];
  map_corners(c.rect, p);
  const Quad quad = {Vertex{{p[0].x, p[0].y}, {0, 0}, corner(0, 0), data, data2},
                     Vertex{{p[1].x, p[1].y}, {1, 0}, corner(1, 0), data, data2},
                     Vertex{{p[2].x, p[2].y}, {1, 1}, corner(1, 1), data, data2},
                     Vertex{{p[3].x, p[3].y}, {0, 1}, corner(0, 1), data, data2}};
  push_quad(current_batch(), quad);
}

// Radial and conic gradients: an (N + 1)² grid of coloured vertices, N the
// gradient's segment count raised to 4, so a mesh never passes 65,536.
void Batcher::draw_gradient_mesh(const dl::GradientRect& c, const std::vector<core::ResolvedStop>& stops) {
  const auto* radial = std::get_if<core::RadialGradient>(&c.gradient);
  const auto* conic = std::get_if<core::ConicGradient>(&c.gradient);
  // Conic is read whenever radial is null, so a linear gradient must never get here.
  const std::uint32_t n = std::max<std::uint32_t>(radial ? radial->segments : conic->segments, 4);
  const float cx = radial ? radial->center_x : conic->center_x;
  const float cy = radial ? radial->center_y : conic->center_y;
  const float x0 = c.rect.x, y0 = c.rect.y, w = c.rect.width, h = c.rect.height;
  constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;

  std::vector<Vertex> mesh;
  mesh.reserve((n + 1) * (n + 1));
  for (std::uint32_t i = 0; i <= n; ++i) {
    for (std::uint32_t j = 0; j <= n; ++j) {
      const float u = static_cast<float>(j) / static_cast<float>(n);
      const float v = static_cast<float>(i) / static_cast<float>(n);
      const float du = u - cx, dv = v - cy;
      float t;
      if (conic) {
        // The angle becomes a fraction of a turn that starts at the left of the centre and passes
        // through the top. With from_angle 0, a point straight right gives 0.5; with 90 it gives
        // 0.25.
        t = std::fmod((std::atan2(dv, du) + std::numbers::pi_v<float> - conic->from_angle * kDegToRad) / kTwoPi, 1.0f);
        // fmod keeps the sign of its input, so -0.25 has to wrap to 0.75.
        if (t < 0) t += 1;
      } else if (radial->shape == core::RadialShape::Circle) {
        // The radius is half the shorter side, measured in the rectangle's own units so that the
        // circle stays round. In a 200 by 100 rectangle centred at 0.5, the right edge gives 100 /
        // 50 = 2, which is clamped to 1.
        t = std::sqrt((du * w) * (du * w) + (dv * h) * (dv * h)) / (std::min(w, h) / 2);
      } else {
        // Working in uv units stretches the circle with the rectangle: a centred gradient reaches
        // 1 at the middle of each side.
        t = std::sqrt((2 * du) * (2 * du) + (2 * dv) * (2 * dv));
      }
      t = std::clamp(t, 0.0f, 1.0f);
      const Point p = map({x0 + w * u, y0 + h * v});
      mesh.push_back(Vertex{{p.x, p.y}, {u, v}, rgba(faded(core::sample_resolved(stops, t))), {}, {}});
    }
  }
  BatchState& batch = current_batch();
  // The batch may already hold vertices, so their count is taken before the insert and added to
  // each index.
  const auto k = static_cast<std::uint32_t>(batch.vertices.size());
  batch.vertices.insert(batch.vertices.end(), mesh.begin(), mesh.end());
  // Widening n first keeps the product from wrapping at 32 bits.
  reserve_more(batch.indices, std::size_t{n} * n * 6);
  for (std::uint32_t i = 0; i < n; ++i) {
    for (std::uint32_t j = 0; j < n; ++j) {
      // A row holds n + 1 vertices. With n = 4, the cell at i = 1, j = 2 has a = k + 7 and the
      // opposite corner cc = k + 13.
      const std::uint32_t a = k + i * (n + 1) + j;
      const std::uint32_t cc = k + (i + 1) * (n + 1) + j + 1;
      const std::uint32_t cell[6] = {a, a + 1, cc, a, cc, cc - 1};
      batch.indices.insert(batch.indices.end(), std::begin(cell), std::end(cell));
    }
  }
}

}  // namespace lumbra2::render::batcher
