#include "lumbra2/widgets/visual/map_view/tile_math.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "lumbra2/widgets/visual/map_view/provider.hpp"

namespace {

using namespace lumbra2::widgets::visual::map_view;

TEST(TileMath, RowsAndLatitudes) {
  EXPECT_DOUBLE_EQ(lat_to_tile_y(0, 1), 1.0);
  EXPECT_NEAR(tile_y_to_lat(1, 1), 0.0, 1e-12);
  for (std::uint8_t z : {0, 5, 19}) EXPECT_NEAR(tile_y_to_lat(0, z), 85.0511, 1e-4) << int(z);
  // The sign rule: south mirrors north exactly.
  EXPECT_DOUBLE_EQ(signed_asinh(-1e8), -signed_asinh(1e8));
  EXPECT_NEAR(lat_to_tile_y(-60, 3) + lat_to_tile_y(60, 3), 8.0, 1e-12);
  EXPECT_NEAR(tile_y_to_lat(lat_to_tile_y(55.75, 12), 12), 55.75, 1e-9);
}

TEST(TileMath, PixelsAroundTheCentre) {
  const auto [x, y] = geo_to_pixel(55.75, 37.62, 55.75, 37.62, 12, 800, 600);
  EXPECT_EQ(x, 400.0f);
  EXPECT_EQ(y, 300.0f);
  const auto [lat, lon] = pixel_to_geo(400, 300, 55.75, 37.62, 12, 800, 600);
  EXPECT_NEAR(lat, 55.75, 1e-9);
  EXPECT_NEAR(lon, 37.62, 1e-9);
  // 256 pixels at zoom z are 360 / 2^z degrees of longitude.
  for (std::uint8_t z : {1, 4, 12}) {
    const auto [lat2, lon2] = pixel_to_geo(400 + 256, 300, 10, 20, z, 800, 600);
    EXPECT_NEAR(lon2 - 20, 360.0 / std::ldexp(1.0, z), 1e-9) << int(z);
    EXPECT_NEAR(lat2, 10, 1e-9);
  }
  // And back: a point east and south lands where it came from.
  const auto [px, py] = geo_to_pixel(55.70, 37.70, 55.75, 37.62, 12, 800, 600);
  const auto [blat, blon] = pixel_to_geo(px, py, 55.75, 37.62, 12, 800, 600);
  EXPECT_NEAR(blat, 55.70, 1e-5);
  EXPECT_NEAR(blon, 37.70, 1e-5);
  EXPECT_GT(px, 400);
  EXPECT_GT(py, 300);
}

TEST(TileProvider, BuiltInUrls) {
  const TileProvider osm = TileProvider::openstreetmap();
  EXPECT_EQ(osm.name, "OpenStreetMap");
  EXPECT_EQ(osm.attribution, "© OpenStreetMap contributors");
  EXPECT_EQ(osm.id, 0);
  EXPECT_EQ(osm.max_zoom, 19);
  const std::string c = osm.tile_url(3, 5, 4);
  EXPECT_TRUE(c.starts_with("https://c.")) << c;
  EXPECT_TRUE(c.ends_with("/4/3/5.png")) << c;
  EXPECT_TRUE(osm.tile_url(0, 0, 1).starts_with("https://a.")) << osm.tile_url(0, 0, 1);
}

TEST(TileProvider, Replacements) {
  struct Case {
    std::string tmpl;
    std::vector<std::string> subdomains;
    std::uint32_t x, y;
    std::uint8_t z;
    std::string url;
  };
  const Case cases[] = {
      {"http://{s}/{z}/{x}/{y}", {"a", "b"}, 1, 2, 3, "http://b/3/1/2"},
      {"{x}{x}-{y}", {"q"}, 10, 0, 0, "1010-0"},
      // The sum wraps as u32: 0xFFFFFFFF + 2 = 1.
      {"{s}", {"a", "b", "c"}, 0xFFFFFFFFu, 2, 0, "b"},
      // A subdomain that holds a placeholder is replaced by the later steps.
      {"{s}", {"{z}{x}"}, 7, 1, 9, "97"},
      {"http://h{s}/{z}", {}, 0, 0, 2, "http://h/2"},
  };
  for (const Case& c : cases) {
    TileProvider p{"t", c.tmpl, c.subdomains, "", 1, 19};
    EXPECT_EQ(p.tile_url(c.x, c.y, c.z), c.url) << c.tmpl;
  }
}

}  // namespace

namespace {

using lumbra2::widgets::visual::map_view::tile_grid;
using lumbra2::widgets::visual::map_view::TileCell;

TEST(TileGrid, CellsAroundTheCentre) {
  // Zoom 2, the centre on the corner of tiles (1,1)/(2,2): a 512 x 512 view
  // spans columns -2..+2 around it, i.e. every column once and one more.
  const auto cells = tile_grid(0, 0, 2, 10, 20, 512, 512);
  ASSERT_FALSE(cells.empty());
  EXPECT_EQ(cells.front(), (TileCell{0, 0, 2, 10 + 256 - 0 - 2 * 256, 20 + 256 - 0 - 2 * 256}));
  // Five columns (0 twice); rows 0..3 of the five, as row 4 is off the world.
  EXPECT_EQ(cells.size(), 20u);
  EXPECT_EQ(cells[4].x, 0u);
  EXPECT_EQ(cells.back().y, 3u);
  for (std::size_t i = 1; i < cells.size(); ++i) {
    const bool next_in_row = cells[i].top == cells[i - 1].top && cells[i].left == cells[i - 1].left + 256;
    const bool next_row = cells[i].top == cells[i - 1].top + 256;
    EXPECT_TRUE(next_in_row || next_row) << i;
  }
  // Columns wrap: a centre a world further east shows the same columns.
  const auto east = tile_grid(0, 360, 2, 10, 20, 512, 512);
  ASSERT_EQ(east.size(), cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) EXPECT_EQ(east[i].x, cells[i].x) << i;
  for (const TileCell& c : tile_grid(0, -900, 2, 0, 0, 512, 512)) EXPECT_LT(c.x, 4u);
}

}  // namespace
