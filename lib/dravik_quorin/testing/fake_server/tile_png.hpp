#pragma once
// The map tiles of the fake server: a plain 256 x 256 PNG per tile, its
// colour taken from the tile's address so that neighbours differ.
#include <cstdint>
#include <string>

namespace dravik_quorin::testing::fake_server {

inline constexpr unsigned kTileSize = 256;
inline constexpr unsigned kMaxZoom = 19;

// The PNG bytes of tile (z, x, y).
std::string tile_png(unsigned z, std::uint32_t x, std::uint32_t y);

}  // namespace dravik_quorin::testing::fake_server
