/*
 * Decodes icon bytes to RGBA, reading the size first so that an oversized image costs no pixel
 * decoding.
 */
#include "lumbra2/window/icon.hpp"

#include "lumbra2/gpu/image_decode.hpp"

namespace lumbra2::window {

std::expected<RgbaImage, IconError> decode_icon(std::span<const std::uint8_t> bytes) {
  auto size = gpu::read_image_size(bytes);
  if (!size) return std::unexpected(IconError{IconError::Kind::Decode, std::move(size.error())});
  // A side of exactly 4096 passes and 4097 is refused.
  if (size->width > kMaxIconSide || size->height > kMaxIconSide) {
    return std::unexpected(IconError{IconError::Kind::BadIcon, "image too large for an icon"});
  }
  // The decoder gets the limits too; the product, 16777216, is computed in 64 bits.
  auto image = gpu::decode_image_bytes(bytes, {kMaxIconSide, std::uint64_t{kMaxIconSide} * kMaxIconSide});
  if (!image) return std::unexpected(IconError{IconError::Kind::Decode, std::move(image.error())});
  return RgbaImage{image->width, image->height, std::move(image->pixels)};
}

}  // namespace lumbra2::window
