#include "lumbra2/widgets/visual/map_view/tile_math.hpp"

#include <cmath>
#include <numbers>

namespace lumbra2::widgets::visual::map_view {

namespace {

double tiles_at(std::uint8_t z) { return std::ldexp(1.0, z); }

}  // namespace

double signed_asinh(double t) {
  const double m = std::fabs(t);
  const double r = std::log(m + std::sqrt(m * m + 1.0));
  return t < 0 ? -r : r;
}

double world_x(double lon, std::uint8_t z) { return (lon + 180.0) / 360.0 * tiles_at(z) * kTilePixels; }

double world_y(double lat, std::uint8_t z) { return lat_to_tile_y(lat, z) * kTilePixels; }

std::pair<float, float> geo_to_pixel(double lat, double lon, double centre_lat, double centre_lon, std::uint8_t z,
                                     float width, float height) {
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

}  // namespace lumbra2::widgets::visual::map_view
