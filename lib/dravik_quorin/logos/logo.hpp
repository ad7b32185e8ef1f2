#pragma once
// The client's two built-in logos, rasterised once at a fixed height and
// shared read-only for the rest of the run.
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace dravik_quorin::logos {

// Rows top to bottom, 4 bytes a pixel: red, green, blue and straight alpha.
struct RasterizedLogo {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The document rendered `height` pixels high, its width scaled alike and
// raised to a whole pixel. A document that does not parse, or a bitmap of
// no width or height, stops the program.
[[nodiscard]] RasterizedLogo rasterize_svg(std::string_view svg, std::uint32_t height);

// Cairo's native-endian premultiplied ARGB words as straight-alpha RGBA
// bytes: each channel divided by A/255, capped at 255 and truncated;
// pixels of alpha 0 stay as they are. `rgba` holds 4 bytes per word.
void to_straight_rgba(std::span<const std::uint32_t> argb, std::span<std::uint8_t> rgba);

// "dravik" (exact) is the wide logo, every other text the square one; the
// first call for a logo renders it, later calls return the same bitmap.
[[nodiscard]] std::shared_ptr<const RasterizedLogo> get_logo(std::string_view variant);

}  // namespace dravik_quorin::logos
