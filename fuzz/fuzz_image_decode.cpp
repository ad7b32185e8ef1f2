// Feeds arbitrary bytes to both ways an image is decoded: the image store's
// (the size probe, then the decode under the store's limits, lowered to 4
// megapixels so that runs stay quick) and the window icon's. What decodes
// is a non-empty RGBA image within its limits, with exactly one pixel per 4
// bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "lumbra2/gpu/image_decode.hpp"
#include "lumbra2/window/icon.hpp"
#include "op_reader.hpp"

namespace {

using fuzz::expect;

void check_pixels(std::uint64_t width, std::uint64_t height, std::size_t bytes, const char* what) {
  expect(width > 0 && height > 0, what);
  expect(bytes == width * height * 4, what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);

  (void)lumbra2::gpu::read_image_size(bytes);
  const lumbra2::gpu::DecodeLimits limits{4096, std::uint64_t{1} << 22};
  if (auto image = lumbra2::gpu::decode_image_bytes(bytes, limits)) {
    check_pixels(image->width, image->height, image->pixels.size(), "store decode: pixel count");
    expect(image->width <= limits.max_side && image->height <= limits.max_side, "store decode: side over the limit");
    expect(std::uint64_t{image->width} * image->height <= limits.max_pixels, "store decode: pixels over the limit");
  }

  if (auto icon = lumbra2::window::decode_icon(bytes)) {
    check_pixels(icon->width, icon->height, icon->pixels.size(), "icon decode: pixel count");
    expect(icon->width <= lumbra2::window::kMaxIconSide && icon->height <= lumbra2::window::kMaxIconSide,
           "icon decode: side over the limit");
  }
  return 0;
}
