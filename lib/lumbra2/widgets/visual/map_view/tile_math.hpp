#pragma once
// Web Mercator with 256-pixel tiles: at zoom z the world is 2^z x 2^z
// tiles, column 0 at longitude -180, row 0 at the northern edge. Geographic
// and world values are doubles, screen offsets floats. Pure functions, any
// thread. Latitudes are not clamped here.
#include <cstdint>
#include <utility>
#include <vector>

namespace lumbra2::widgets::visual::map_view {

inline constexpr double kTilePixels = 256.0;

// asinh with the sign of t applied to its magnitude's value, so large
// negative arguments do not cancel.
[[nodiscard]] double signed_asinh(double t);
// World pixels of a longitude / latitude at zoom z.
[[nodiscard]] double world_x(double lon, std::uint8_t z);
[[nodiscard]] double world_y(double lat, std::uint8_t z);

// (x, y) of a point relative to the top-left of a w x h view whose centre
// shows (centre_lat, centre_lon) at zoom z.
[[nodiscard]] std::pair<float, float> geo_to_pixel(double lat, double lon, double centre_lat, double centre_lon,
                                                   std::uint8_t z, float width, float height);
// (lat, lon) under a point of such a view.
[[nodiscard]] std::pair<double, double> pixel_to_geo(float x, float y, double centre_lat, double centre_lon,
                                                     std::uint8_t z, float width, float height);
// The fractional tile row of a latitude, and back.
[[nodiscard]] double lat_to_tile_y(double lat, std::uint8_t z);
[[nodiscard]] double tile_y_to_lat(double y, std::uint8_t z);

// One tile cell of a view: the tile's column (wrapped), row and zoom, and
// its 256 x 256 square's top-left on screen.
struct TileCell {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint8_t z = 0;
  float left = 0;
  float top = 0;
  friend bool operator==(const TileCell&, const TileCell&) = default;
};

// The cells around a view of (left, top, width, height) centred on
// (lat, lon) at zoom z, rows top to bottom, columns left to right; one
// column and row of margin each side; rows off the world are skipped and
// columns wrap at the antimeridian.
[[nodiscard]] std::vector<TileCell> tile_grid(double lat, double lon, std::uint8_t z, float left, float top,
                                              float width, float height);

}  // namespace lumbra2::widgets::visual::map_view
