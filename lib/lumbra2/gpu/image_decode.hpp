#pragma once
// Encoded image bytes to 8-bit RGBA, the format taken from the leading
// bytes: PNG, JPEG, GIF (first frame), BMP and ICO (largest entry). The
// declared size is read and checked before any pixel is decoded, so a small
// file that claims a huge image costs nothing; the pixels are decoded
// straight into the returned buffer.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lumbra2::gpu {

struct DecodedImage {
  std::vector<std::uint8_t> pixels;  // rows top to bottom, no padding
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct DecodeLimits {
  // Longest side; the renderer sets its device's largest 2-D texture.
  std::uint32_t max_side = 8192;
  // 16 megapixels: 64 MiB of RGBA.
  std::uint64_t max_pixels = std::uint64_t{1} << 24;
};

enum class ImageFormat : std::uint8_t { Png, Jpeg, Gif, Bmp, Ico };

struct ImageSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  ImageFormat format = ImageFormat::Png;
};

// The format and the size the header declares (for ICO the largest entry's,
// for GIF the screen's), which is the size `decode_image_bytes` gives; or why
// the bytes are not an image we read.
[[nodiscard]] std::expected<ImageSize, std::string> read_image_size(std::span<const std::uint8_t> bytes);

// "image too large (60000x60000)" when w x h passes `limits`, or nothing.
[[nodiscard]] std::optional<std::string> check_image_size(std::uint32_t width, std::uint32_t height,
                                                          const DecodeLimits& limits);

// Errors: "unknown image format", "corrupt PNG data" (and the other
// formats' names), "image too large (60000x60000)", "empty image data".
[[nodiscard]] std::expected<DecodedImage, std::string> decode_image_bytes(std::span<const std::uint8_t> bytes,
                                                                          const DecodeLimits& limits = {});

}  // namespace lumbra2::gpu
