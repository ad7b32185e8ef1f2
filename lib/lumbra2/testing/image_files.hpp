#pragma once
// Encoded test images made on the spot (PNG through libpng, JPEG through
// libjpeg, GIF through giflib, BMP, a 1 x 1 GIF and ICO containers by
// hand), so no binary fixture is kept.
#include <cstdint>
#include <cstdio>
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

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

inline Bytes encode_png(int w, int h, const Bytes& rgba) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), w * 4, nullptr);
  Bytes out(size);
  png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), w * 4, nullptr);
  out.resize(size);
  return out;
}

// A 16-bit RGBA PNG written a row at a time, so no 16-bit image is held:
// `pixel(x, y)` gives the four 16-bit samples.
inline Bytes encode_png16(std::uint32_t w, std::uint32_t h,
                          const std::function<std::array<std::uint16_t, 4>(std::uint32_t, std::uint32_t)>& pixel) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* to = static_cast<Bytes*>(png_get_io_ptr(p));
        to->insert(to->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, w, h, 16, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  Bytes row(std::size_t{w} * 8);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const auto samples = pixel(x, y);
      for (std::size_t c = 0; c < 4; ++c) {
        row[x * 8 + c * 2] = static_cast<std::uint8_t>(samples[c] >> 8);
        row[x * 8 + c * 2 + 1] = static_cast<std::uint8_t>(samples[c]);
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// `samples` are 4 a pixel: RGBA, or CMYK as Adobe stores it (inverted).
inline Bytes encode_jpeg(int w, int h, const Bytes& samples, bool progressive = false,
                         J_COLOR_SPACE space = JCS_EXT_RGBA) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(w);
  info.image_height = static_cast<JDIMENSION>(h);
  info.input_components = 4;
  info.in_color_space = space;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    auto* row =
        const_cast<JSAMPLE*>(samples.data() + std::size_t{info.next_scanline} * static_cast<std::size_t>(w) * 4);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// One GIF frame of palette indices, rows top to bottom.
struct GifFrame {
  int left = 0, top = 0, width = 0, height = 0;
  bool interlace = false;
  Bytes indices;
  int transparent = NO_TRANSPARENT_COLOR;
};

// A screen of w x h with a global palette (a power of two of RGB triples)
// and one frame; an interlaced frame's rows are written in pass order.
inline Bytes encode_gif(int w, int h, const Bytes& palette_rgb, const GifFrame& f) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out,
                              [](GifFileType* g, const GifByteType* data, int n) {
                                auto* to = static_cast<Bytes*>(g->UserData);
                                to->insert(to->end(), data, data + n);
                                return n;
                              },
                              &error);
  EGifSetGifVersion(gif, true);
  const int colours = static_cast<int>(palette_rgb.size() / 3);
  ColorMapObject* map = GifMakeMapObject(colours, reinterpret_cast<const GifColorType*>(palette_rgb.data()));
  EGifPutScreenDesc(gif, w, h, 8, 0, map);
  GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, f.transparent};
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);
  EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
  EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlace, nullptr);
  std::vector<int> order;
  if (f.interlace) {
    for (auto [first, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}}) {
      for (int y = first; y < f.height; y += step) order.push_back(y);
    }
  } else {
    for (int y = 0; y < f.height; ++y) order.push_back(y);
  }
  for (int y : order) {
    Bytes line(f.indices.begin() + y * f.width, f.indices.begin() + (y + 1) * f.width);
    EGifPutLine(gif, line.data(), f.width);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

inline void put_u16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put_u32(Bytes& b, std::uint32_t v) {
  put_u16(b, v & 0xFFFF);
  put_u16(b, v >> 16);
}

// A BMP file with an info header: `rows` as stored (padded, bottom-up for a
// positive height). Four masks go inside a 108-byte header, three right
// after the 40-byte one; the palette (B G R 0 entries) follows.
inline Bytes bmp_file(std::uint32_t w, std::int32_t h, std::uint32_t bits, std::uint32_t compression,
                      const Bytes& rows, const Bytes& palette = {}, const std::vector<std::uint32_t>& masks = {}) {
  const std::uint32_t header = masks.size() == 4 ? 108 : 40;
  const std::uint32_t offset =
      14 + header + (masks.size() == 3 ? 12 : 0) + static_cast<std::uint32_t>(palette.size());
  Bytes b = {'B', 'M'};
  put_u32(b, offset + static_cast<std::uint32_t>(rows.size()));
  put_u32(b, 0);
  put_u32(b, offset);
  put_u32(b, header);
  put_u32(b, w);
  put_u32(b, static_cast<std::uint32_t>(h));
  put_u16(b, 1);
  put_u16(b, bits);
  put_u32(b, compression);
  for (int i = 0; i < 3; ++i) put_u32(b, 0);
  put_u32(b, static_cast<std::uint32_t>(palette.size() / 4));  // colours used
  put_u32(b, 0);
  for (std::uint32_t m : masks) put_u32(b, m);
  b.resize(14 + header + (masks.size() == 3 ? 12 : 0), 0);
  b.insert(b.end(), palette.begin(), palette.end());
  b.insert(b.end(), rows.begin(), rows.end());
  return b;
}

// 32 bits a pixel with an alpha mask, bottom-up, as most writers do it.
inline Bytes encode_bmp(int w, int h, const Bytes& rgba) {
  Bytes rows;
  for (int y = h - 1; y >= 0; --y) {
    const std::uint8_t* p = rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 4;
    for (int x = 0; x < w; ++x, p += 4) rows.insert(rows.end(), {p[2], p[1], p[0], p[3]});
  }
  return bmp_file(static_cast<std::uint32_t>(w), h, 32, 3, rows, {},
                  {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000});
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
