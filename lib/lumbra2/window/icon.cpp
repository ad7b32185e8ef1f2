#include "lumbra2/window/icon.hpp"

#include <climits>
#include <cstring>
#include <memory>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace lumbra2::window {

std::expected<RgbaImage, IconError> decode_icon(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return std::unexpected(IconError{IconError::Kind::Decode, "empty image data"});
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    return std::unexpected(IconError{IconError::Kind::Decode, "image data too large"});
  }
  const int length = static_cast<int>(bytes.size());
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &channels)) {
    return std::unexpected(IconError{IconError::Kind::Decode, stbi_failure_reason()});
  }
  if (width <= 0 || height <= 0 || width > static_cast<int>(kMaxIconSide) ||
      height > static_cast<int>(kMaxIconSide)) {
    return std::unexpected(IconError{IconError::Kind::BadIcon, "image too large for an icon"});
  }
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 4), stbi_image_free);
  if (!pixels) return std::unexpected(IconError{IconError::Kind::Decode, stbi_failure_reason()});
  RgbaImage image;
  image.width = static_cast<std::uint32_t>(width);
  image.height = static_cast<std::uint32_t>(height);
  image.pixels.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(width) * height * 4);
  return image;
}

}  // namespace lumbra2::window
