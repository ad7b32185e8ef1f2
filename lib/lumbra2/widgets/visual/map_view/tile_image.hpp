#pragma once
// A downloaded or cached tile's bytes to the 256 x 256 RGBA pixels the
// atlas takes. Tiles are small: a header claiming more than 2048 a side or
// 2048 x 2048 pixels is refused before any pixel is decoded.
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "lumbra2/gpu/image_decode.hpp"

namespace lumbra2::widgets::visual::map_view {

inline constexpr gpu::DecodeLimits kTileDecodeLimits{2048, std::uint64_t{2048} * 2048};

using TilePixels = std::shared_ptr<const std::vector<std::uint8_t>>;

// 256 x 256 x 4 bytes, resized by a three-lobe Lanczos when the image has
// another size; the decoder's text on failure ("image too large (WxH)",
// "unknown image format", ...).
[[nodiscard]] std::expected<TilePixels, std::string> decode_tile(std::span<const std::uint8_t> bytes);

}  // namespace lumbra2::widgets::visual::map_view
