#pragma once
// Encoded test images made on the spot (PNG, JPEG, BMP through
// stb_image_write; a 1 x 1 GIF and ICO containers by hand), so no binary
// fixture is kept.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace lumbra2_testing {

using Bytes = std::vector<std::uint8_t>;

// w x h pixels of one RGBA colour.
inline Bytes solid_rgba(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
  Bytes px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  for (std::size_t i = 0; i < px.size(); i += 4) {
    px[i] = r;
    px[i + 1] = g;
    px[i + 2] = b;
    px[i + 3] = a;
  }
  return px;
}

namespace detail {
inline void append(void* context, void* data, int size) {
  auto* out = static_cast<Bytes*>(context);
  const auto* p = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}
}  // namespace detail

inline Bytes encode_png(int w, int h, const Bytes& rgba) {
  Bytes out;
  stbi_write_png_to_func(detail::append, &out, w, h, 4, rgba.data(), w * 4);
  return out;
}
inline Bytes encode_jpeg(int w, int h, const Bytes& rgba) {
  Bytes out;
  stbi_write_jpg_to_func(detail::append, &out, w, h, 4, rgba.data(), 95);
  return out;
}
inline Bytes encode_bmp(int w, int h, const Bytes& rgba) {
  Bytes out;
  stbi_write_bmp_to_func(detail::append, &out, w, h, 4, rgba.data());
  return out;
}

// A PNG whose header declares w x h; the pixel data is a 1 x 1 image's.
inline Bytes png_declaring(std::uint32_t w, std::uint32_t h) {
  Bytes png = encode_png(1, 1, solid_rgba(1, 1, 0, 0, 0));
  for (int i = 0; i < 4; ++i) {
    png[16 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(w >> (24 - 8 * i));
    png[20 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(h >> (24 - 8 * i));
  }
  return png;
}

// 1 x 1, its one pixel transparent.
inline Bytes tiny_gif() {
  return {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00,
          0xff, 0xff, 0xff, 0x21, 0xf9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00,
          0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};
}

inline void put_u16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put_u32(Bytes& b, std::uint32_t v) {
  put_u16(b, v & 0xFFFF);
  put_u16(b, v >> 16);
}

// An icon DIB entry: BITMAPINFOHEADER with twice the height, `bgr_rows`
// bottom-up colour rows (already padded), then the AND mask rows.
inline Bytes ico_dib(std::uint32_t w, std::uint32_t h, std::uint32_t bits, const Bytes& rows, const Bytes& mask) {
  Bytes d;
  put_u32(d, 40);
  put_u32(d, w);
  put_u32(d, h * 2);
  put_u16(d, 1);
  put_u16(d, bits);
  for (int i = 0; i < 6; ++i) put_u32(d, 0);
  d.insert(d.end(), rows.begin(), rows.end());
  d.insert(d.end(), mask.begin(), mask.end());
  return d;
}

struct IcoImage {
  std::uint32_t width = 0, height = 0, bits = 32;
  Bytes data;  // a PNG or a DIB
};
inline Bytes encode_ico(const std::vector<IcoImage>& images) {
  Bytes b;
  put_u16(b, 0);
  put_u16(b, 1);
  put_u16(b, static_cast<std::uint32_t>(images.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (const auto& i : images) {
    b.push_back(static_cast<std::uint8_t>(i.width >= 256 ? 0 : i.width));
    b.push_back(static_cast<std::uint8_t>(i.height >= 256 ? 0 : i.height));
    b.push_back(0);
    b.push_back(0);
    put_u16(b, 1);
    put_u16(b, i.bits);
    put_u32(b, static_cast<std::uint32_t>(i.data.size()));
    put_u32(b, offset);
    offset += static_cast<std::uint32_t>(i.data.size());
  }
  for (const auto& i : images) b.insert(b.end(), i.data.begin(), i.data.end());
  return b;
}

}  // namespace lumbra2_testing
