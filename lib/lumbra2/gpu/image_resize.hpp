#pragma once
// Resampling of 8-bit RGBA pixels with a three-lobe Lanczos filter, two
// separable passes; the filter widens when shrinking so every source pixel
// counts.
#include <cstdint>
#include <span>
#include <vector>

namespace lumbra2::gpu {

// `pixels` holds width x height RGBA pixels, rows top to bottom.
[[nodiscard]] std::vector<std::uint8_t> resize_lanczos3(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                                        std::uint32_t height, std::uint32_t to_width,
                                                        std::uint32_t to_height);

}  // namespace lumbra2::gpu
