/*
 * Paints a bordered square in memory, then has libpng encode it in two passes, the first for the
 * size and the second for the bytes.
 */
#include "dravik_quorin/testing/fake_server/tile_png.hpp"

#include <png.h>

#include <cstring>
#include <vector>

#include "support/fatal.hpp"

namespace dravik_quorin::testing::fake_server {

std::string tile_png(unsigned z, std::uint32_t x, std::uint32_t y) {
  // A light ground with a darker border, tinted by the address.
  const std::uint8_t r = static_cast<std::uint8_t>(200 + (x * 37 + z) % 56);
  const std::uint8_t g = static_cast<std::uint8_t>(200 + (y * 53 + z) % 56);
  // Blue follows the zoom alone: 190 at z = 0 and 247 at kMaxZoom. From z = 22 the sum passes 255
  // and the cast wraps it.
  const std::uint8_t b = static_cast<std::uint8_t>(190 + z * 3);
  std::vector<std::uint8_t> pixels(kTileSize * kTileSize * 3);
  for (unsigned row = 0; row < kTileSize; ++row) {
    for (unsigned col = 0; col < kTileSize; ++col) {
      const bool border = row == 0 || col == 0 || row == kTileSize - 1 || col == kTileSize - 1;
      std::uint8_t* p = &pixels[(row * kTileSize + col) * 3];
      p[0] = border ? r / 2 : r;
      p[1] = border ? g / 2 : g;
      p[2] = border ? b / 2 : b;
    }
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = kTileSize;
  image.height = kTileSize;
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // Without a buffer libpng just reports the size needed. The row stride of 0 stands for tightly
  // packed rows, which is how `pixels` is filled.
  QUORIN_CHECK(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr) != 0,
               "libpng sizes a tile");
  std::string out(size, '\0');
  QUORIN_CHECK(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr) != 0,
               "libpng writes a tile");
  // The second call has put the number of bytes written into `size`.
  out.resize(size);
  return out;
}

}  // namespace dravik_quorin::testing::fake_server
