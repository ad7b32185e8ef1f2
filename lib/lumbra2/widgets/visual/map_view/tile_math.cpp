/*
 * Converts between latitude/longitude and view pixels by way of one plane of world pixels, and
 * lays out the tile squares that surround a view. Both point conversions work from the offset to
 * the centre's world pixel, which sits at half the view's width and height, so one undoes the
 * other up to rounding. The tile layout finds the tile under the centre and steps outwards from it
 * in whole tiles. No state is kept between calls.
 */
#include "lumbra2/widgets/visual/map_view/tile_math.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace lumbra2::widgets::visual::map_view {

namespace {

double tiles_at(std::uint8_t z) { return std::ldexp(1.0, z); }

}  // namespace

double signed_asinh(double t) {
  // Taken directly at t = -1e8, t + sqrt(t * t + 1) rounds to 0 and its log is -inf; with the
  // magnitude the sum only grows.
  const double m = std::fabs(t);
  const double r = std::log(m + std::sqrt(m * m + 1.0));
  return t < 0 ? -r : r;
}

double world_x(double lon, std::uint8_t z) { return (lon + 180.0) / 360.0 * tiles_at(z) * kTilePixels; }

double world_y(double lat, std::uint8_t z) { return lat_to_tile_y(lat, z) * kTilePixels; }

std::pair<float, float> geo_to_pixel(double lat, double lon, double centre_lat, double centre_lon, std::uint8_t z,
                                     float width, float height) {
  // Subtracted as doubles and narrowed afterwards: at zoom 19 world pixels reach 2^27, beyond the
  // 24 bits a float holds exactly.
  const double dx = world_x(lon, z) - world_x(centre_lon, z);
  const double dy = world_y(lat, z) - world_y(centre_lat, z);
  return {width / 2 + static_cast<float>(dx), height / 2 + static_cast<float>(dy)};
}

std::pair<double, double> pixel_to_geo(float x, float y, double centre_lat, double centre_lon, std::uint8_t z,
                                       float width, float height) {
  const float dx = x - width / 2;
  const float dy = y - height / 2;
  const double n = tiles_at(z);
  const double wy = static_cast<double>(dy) + world_y(centre_lat, z);
  const double lat = std::atan(std::sinh((1.0 - 2.0 * wy / kTilePixels / n) * std::numbers::pi)) * 180.0 /
                     std::numbers::pi;
  const double wx = static_cast<double>(dx) + world_x(centre_lon, z);
  const double lon = wx / kTilePixels / n * 360.0 - 180.0;
  return {lat, lon};
}

double lat_to_tile_y(double lat, std::uint8_t z) {
  return (1.0 - signed_asinh(std::tan(lat * std::numbers::pi / 180.0)) / std::numbers::pi) / 2.0 * tiles_at(z);
}

double tile_y_to_lat(double y, std::uint8_t z) {
  return std::atan(std::sinh((1.0 - 2.0 * y / tiles_at(z)) * std::numbers::pi)) * 180.0 / std::numbers::pi;
}

namespace {

std::int32_t saturate_i32(double v) {
  // Written as a negated comparison so that NaN also ends here; casting NaN or an out-of-range
  // double to an integer is undefined.
  if (!(v > std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (v >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);
}

}  // namespace

std::vector<TileCell> tile_grid(double lat, double lon, std::uint8_t z, float left, float top, float width,
                                float height) {
  const double n = tiles_at(z);
  const double cx = (lon + 180.0) / 360.0 * n;
  const double cy = lat_to_tile_y(lat, z);
  const std::int32_t ix = saturate_i32(std::floor(cx));
  const std::int32_t iy = saturate_i32(std::floor(cy));
  // How far the centre lies inside its own tile, 0 to 256 pixels; the cell at dx = 0 starts that
  // far left of the view's middle.
  const auto fx = static_cast<float>((cx - std::floor(cx)) * kTilePixels);
  const auto fy = static_cast<float>((cy - std::floor(cy)) * kTilePixels);
  // The extra 1 is the margin: with width 512 and fx 0, span(256) is 2, so columns run from -2 to
  // 2.
  const auto span = [](float v) { return static_cast<std::int64_t>(std::ceil(v / 256.0f)) + 1; };
  const std::int64_t dx0 = -span(width / 2 + fx), dx1 = span(width / 2 - fx);
  const std::int64_t dy0 = -span(height / 2 + fy), dy1 = span(height / 2 - fy);
  const auto count = static_cast<std::int64_t>(n);
  std::vector<TileCell> cells;
  cells.reserve(static_cast<std::size_t>(std::max<std::int64_t>(0, (dx1 - dx0 + 1) * (dy1 - dy0 + 1))));
  for (std::int64_t dy = dy0; dy <= dy1; ++dy) {
    const std::int64_t y = std::int64_t{iy} + dy;
    if (y < 0 || y > count - 1) continue;
    for (std::int64_t dx = dx0; dx <= dx1; ++dx) {
      // % keeps the sign of its left side, hence the second step: column -1 of 4 gives (-1 + 4) %
      // 4 = 3.
      const std::int64_t x = ((std::int64_t{ix} + dx) % count + count) % count;
      cells.push_back(TileCell{static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), z,
                               left + width / 2 - fx + static_cast<float>(dx) * 256.0f,
                               top + height / 2 - fy + static_cast<float>(dy) * 256.0f});
    }
  }
  return cells;
}

}  // namespace lumbra2::widgets::visual::map_view
