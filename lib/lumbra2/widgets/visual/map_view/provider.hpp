#pragma once
// Where map tiles come from: a URL template with "{s}", "{z}", "{x}" and
// "{y}", the subdomains "{s}" takes, the attribution the view shows, the
// provider's number (part of every tile key and of the cache's folders) and
// the highest zoom the user reaches.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace lumbra2::widgets::visual::map_view {

struct TileProvider {
  std::string name;
  std::string url_template;
  std::vector<std::string> subdomains;
  std::string attribution;
  std::uint8_t id = 0;
  std::uint8_t max_zoom = 19;

  // The public OpenStreetMap tiles (id 0, zoom up to 19); the domain is
  // the build's LUMBRA2_OSM_TILE_DOMAIN.
  [[nodiscard]] static TileProvider openstreetmap();

  // The template with "{s}" (chosen by the u32 sum x + y, so neighbours
  // alternate; empty without subdomains), then "{z}", "{x}" and "{y}"
  // replaced, each step over the previous one's text.
  [[nodiscard]] std::string tile_url(std::uint32_t x, std::uint32_t y, std::uint8_t z) const;

  friend bool operator==(const TileProvider&, const TileProvider&) = default;
};

// A provider a page may switch while its map views run; they read it once a
// frame.
struct SharedTileProvider {
  std::mutex mutex;
  TileProvider provider;
};

}  // namespace lumbra2::widgets::visual::map_view
