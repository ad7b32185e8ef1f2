#pragma once
// Window and tray icons: encoded image bytes to 8-bit RGBA.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace lumbra2::window {

struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // width × height × 4, rows top to bottom
};

struct IconError {
  enum class Kind : std::uint8_t { Decode, BadIcon };
  Kind kind = Kind::Decode;
  std::string message;

  std::string to_string() const { return message; }
};

// Larger images are refused before decoding.
inline constexpr std::uint32_t kMaxIconSide = 4096;

// Guesses the format from the data, as the image store does (PNG, JPEG,
// GIF, BMP, ICO); the errors are the image decoder's.
[[nodiscard]] std::expected<RgbaImage, IconError> decode_icon(std::span<const std::uint8_t> bytes);

}  // namespace lumbra2::window
