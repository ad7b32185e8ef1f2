/*
 * Decodes a tile's bytes under the size limits into one immutable shared pixel buffer, resizing
 * only when the image is not already the atlas's size.
 */
#include "lumbra2/widgets/visual/map_view/tile_image.hpp"

#include "lumbra2/gpu/image_resize.hpp"
#include "lumbra2/gpu/tile_atlas.hpp"

namespace lumbra2::widgets::visual::map_view {

std::expected<TilePixels, std::string> decode_tile(std::span<const std::uint8_t> bytes) {
  auto image = gpu::decode_image_bytes(bytes, kTileDecodeLimits);
  if (!image) return std::unexpected(std::move(image.error()));
  if (image->width == gpu::kTileSize && image->height == gpu::kTileSize) {
    // A fitting image is moved, not copied: 256 x 256 x 4 is 262144 bytes.
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(image->pixels));
  }
  return std::make_shared<const std::vector<std::uint8_t>>(
      gpu::resize_lanczos3(image->pixels, image->width, image->height, gpu::kTileSize, gpu::kTileSize));
}

}  // namespace lumbra2::widgets::visual::map_view
