/*
 * Builds the web address of a single map tile by filling in a provider's template, and supplies a
 * ready-made provider for the public OpenStreetMap tiles.
 */
#include "lumbra2/widgets/visual/map_view/provider.hpp"

#include <string_view>

#ifndef LUMBRA2_OSM_TILE_DOMAIN
#define LUMBRA2_OSM_TILE_DOMAIN "tile.openstreetmap.org"
#endif

namespace lumbra2::widgets::visual::map_view {

namespace {

// The search resumes after the inserted text, so a replacement that itself contains `from` is not
// expanded again. `from` must not be empty, or the loop would never end.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  std::size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

}  // namespace

TileProvider TileProvider::openstreetmap() {
  return TileProvider{
      .name = "OpenStreetMap",
      .url_template = std::string("https://{s}.") + LUMBRA2_OSM_TILE_DOMAIN + "/{z}/{x}/{y}.png",
      .subdomains = {"a", "b", "c"},
      .attribution = "© OpenStreetMap contributors",
      .id = 0,
      .max_zoom = 19,
  };
}

std::string TileProvider::tile_url(std::uint32_t x, std::uint32_t y, std::uint8_t z) const {
  // With three subdomains, x 2771 and y 1323 give 4094, and 4094 % 3 = 2 picks "c". The empty
  // check keeps the modulo from dividing by zero.
  const std::uint32_t sum = x + y;
  const std::string s = subdomains.empty() ? std::string() : subdomains[sum % subdomains.size()];
  std::string url = replace_all(url_template, "{s}", s);
  url = replace_all(std::move(url), "{z}", std::to_string(z));
  url = replace_all(std::move(url), "{x}", std::to_string(x));
  return replace_all(std::move(url), "{y}", std::to_string(y));
}

}  // namespace lumbra2::widgets::visual::map_view
