#include "lumbra2/gpu/image_decode.hpp"

#include <algorithm>
#include <climits>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
#include <stb/stb_image.h>

namespace lumbra2::gpu {

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr const char* kFormatNames[] = {"PNG", "JPEG", "GIF", "BMP", "ICO"};
static_assert(std::size(kFormatNames) == static_cast<std::size_t>(ImageFormat::Ico) + 1);

std::string corrupt(ImageFormat f) { return std::string("corrupt ") + kFormatNames[static_cast<int>(f)] + " data"; }

bool starts_with(Bytes bytes, std::initializer_list<std::uint8_t> prefix) {
  if (bytes.size() < prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

std::optional<ImageFormat> sniff(Bytes b) {
  if (starts_with(b, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return ImageFormat::Png;
  if (starts_with(b, {0xFF, 0xD8, 0xFF})) return ImageFormat::Jpeg;
  if (starts_with(b, {'G', 'I', 'F', '8', '7', 'a'}) || starts_with(b, {'G', 'I', 'F', '8', '9', 'a'})) {
    return ImageFormat::Gif;
  }
  if (starts_with(b, {'B', 'M'})) return ImageFormat::Bmp;
  if (starts_with(b, {0, 0, 1, 0})) return ImageFormat::Ico;
  return std::nullopt;
}

std::uint16_t u16(Bytes b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); }
std::uint32_t u32(Bytes b, std::size_t at) {
  return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) | (std::uint32_t{b[at + 2]} << 16) |
         (std::uint32_t{b[at + 3]} << 24);
}

std::optional<std::string> check_size(std::uint32_t w, std::uint32_t h, const DecodeLimits& limits) {
  if (w == 0 || h == 0) return std::string("image has no pixels (") + std::to_string(w) + "x" + std::to_string(h) + ")";
  if (w > limits.max_side || h > limits.max_side || std::uint64_t{w} * h > limits.max_pixels) {
    return "image too large (" + std::to_string(w) + "x" + std::to_string(h) + ")";
  }
  return std::nullopt;
}

// --- stb formats ---

std::expected<ImageSize, std::string> stb_info_size(Bytes b, ImageFormat f);

std::uint32_t be32(Bytes b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
         std::uint32_t{b[at + 3]};
}

// The size a header declares. PNG, GIF and BMP are read here: stb's own
// reader refuses large sizes as corrupt data, and the refusal must say the
// size.
std::expected<ImageSize, std::string> stb_size(Bytes b, ImageFormat f) {
  if (b.size() > static_cast<std::size_t>(INT_MAX)) return std::unexpected(corrupt(f));
  if (f == ImageFormat::Png) {
    if (b.size() < 24 || !(b[12] == 'I' && b[13] == 'H' && b[14] == 'D' && b[15] == 'R')) {
      return std::unexpected(corrupt(f));
    }
    const std::uint32_t w = be32(b, 16), h = be32(b, 20);
    if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) return std::unexpected(corrupt(f));
    return ImageSize{w, h, f};
  }
  if (f == ImageFormat::Gif) {
    if (b.size() < 10) return std::unexpected(corrupt(f));
    const std::uint32_t w = u16(b, 6), h = u16(b, 8);
    if (w == 0 || h == 0) return std::unexpected(corrupt(f));
    return ImageSize{w, h, f};
  }
  if (f == ImageFormat::Bmp) {
    if (b.size() < 26 || u32(b, 14) < 40) return stb_info_size(b, f);
    const auto w = static_cast<std::int32_t>(u32(b, 18)), h = static_cast<std::int32_t>(u32(b, 22));
    if (w <= 0 || h == 0 || h == INT32_MIN) return std::unexpected(corrupt(f));
    return ImageSize{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h < 0 ? -h : h), f};
  }
  return stb_info_size(b, f);
}

std::expected<ImageSize, std::string> stb_info_size(Bytes b, ImageFormat f) {
  int w = 0, h = 0, channels = 0;
  if (stbi_info_from_memory(b.data(), static_cast<int>(b.size()), &w, &h, &channels) == 0 || w <= 0 || h <= 0) {
    return std::unexpected(corrupt(f));
  }
  return ImageSize{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), f};
}

std::expected<DecodedImage, std::string> stb_decode(Bytes b, ImageFormat f, const DecodeLimits& limits) {
  auto size = stb_size(b, f);
  if (!size) return std::unexpected(size.error());
  if (auto refused = check_size(size->width, size->height, limits)) return std::unexpected(*refused);
  int w = 0, h = 0, channels = 0;
  std::unique_ptr<stbi_uc, void (*)(void*)> data(
      stbi_load_from_memory(b.data(), static_cast<int>(b.size()), &w, &h, &channels, 4), stbi_image_free);
  if (!data || w <= 0 || h <= 0) return std::unexpected(corrupt(f));
  DecodedImage out;
  out.width = static_cast<std::uint32_t>(w);
  out.height = static_cast<std::uint32_t>(h);
  out.pixels.assign(data.get(), data.get() + std::size_t{out.width} * out.height * 4);
  return out;
}

// --- ICO: a directory of PNG or DIB entries; the largest is used ---

struct IcoEntry {
  std::uint32_t width = 0, height = 0, bit_count = 0;
  Bytes data;
};

std::expected<IcoEntry, std::string> largest_ico_entry(Bytes b) {
  if (b.size() < 6) return std::unexpected(corrupt(ImageFormat::Ico));
  const std::uint16_t count = u16(b, 4);
  if (count == 0 || b.size() < 6 + std::size_t{count} * 16) return std::unexpected(corrupt(ImageFormat::Ico));
  std::optional<IcoEntry> best;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = 6 + i * 16;
    IcoEntry e;
    e.width = b[at] == 0 ? 256 : b[at];
    e.height = b[at + 1] == 0 ? 256 : b[at + 1];
    e.bit_count = u16(b, at + 6);
    const std::uint32_t length = u32(b, at + 8), offset = u32(b, at + 12);
    if (offset > b.size() || length > b.size() - offset) return std::unexpected(corrupt(ImageFormat::Ico));
    e.data = b.subspan(offset, length);
    const auto area = [](const IcoEntry& x) { return std::uint64_t{x.width} * x.height; };
    if (!best || area(e) > area(*best) || (area(e) == area(*best) && e.bit_count > best->bit_count)) best = e;
  }
  return *best;
}

struct DibHeader {
  std::uint32_t header_size = 0, width = 0, height = 0, bit_count = 0, colours = 0;
  bool top_down = false;
};

std::expected<DibHeader, std::string> read_dib_header(Bytes d) {
  if (d.size() < 40) return std::unexpected(corrupt(ImageFormat::Ico));
  DibHeader h;
  h.header_size = u32(d, 0);
  const auto width = static_cast<std::int32_t>(u32(d, 4));
  const auto stored_height = static_cast<std::int32_t>(u32(d, 8));
  h.bit_count = u16(d, 14);
  const std::uint32_t compression = u32(d, 16);
  h.colours = u32(d, 32);
  if (h.header_size < 40 || h.header_size > d.size() || width <= 0 || stored_height == 0 ||
      stored_height == INT32_MIN) {
    return std::unexpected(corrupt(ImageFormat::Ico));
  }
  if (compression != 0 && !(compression == 3 && h.bit_count == 32)) {
    return std::unexpected("unsupported ICO compression " + std::to_string(compression));
  }
  h.top_down = stored_height < 0;
  h.width = static_cast<std::uint32_t>(width);
  // The stored height counts the colour rows and the AND mask rows.
  h.height = static_cast<std::uint32_t>(stored_height < 0 ? -stored_height : stored_height) / 2;
  if (h.height == 0) return std::unexpected(corrupt(ImageFormat::Ico));
  return h;
}

std::expected<DecodedImage, std::string> decode_dib(Bytes d, const DecodeLimits& limits) {
  auto header = read_dib_header(d);
  if (!header) return std::unexpected(header.error());
  const DibHeader& h = *header;
  if (auto refused = check_size(h.width, h.height, limits)) return std::unexpected(*refused);
  const std::uint32_t bpp = h.bit_count;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) {
    return std::unexpected("unsupported ICO bit depth " + std::to_string(bpp));
  }
  std::size_t at = h.header_size;
  std::size_t palette_size = 0;
  if (bpp <= 8) palette_size = h.colours != 0 && h.colours <= (1u << bpp) ? h.colours : (1u << bpp);
  const std::size_t palette_at = at;
  at += palette_size * 4;
  const std::size_t stride = (std::size_t{h.width} * bpp + 31) / 32 * 4;
  const std::size_t mask_stride = (std::size_t{h.width} + 31) / 32 * 4;
  const std::size_t colour_bytes = stride * h.height;
  const bool has_mask = bpp < 32;
  const std::size_t mask_bytes = has_mask ? mask_stride * h.height : 0;
  if (at > d.size() || d.size() - at < colour_bytes + mask_bytes) return std::unexpected(corrupt(ImageFormat::Ico));

  DecodedImage out;
  out.width = h.width;
  out.height = h.height;
  out.pixels.resize(std::size_t{h.width} * h.height * 4);
  for (std::uint32_t y = 0; y < h.height; ++y) {
    const std::size_t stored_row = h.top_down ? y : h.height - 1 - y;
    const std::uint8_t* row = d.data() + at + stored_row * stride;
    const std::uint8_t* mask = d.data() + at + colour_bytes + stored_row * mask_stride;
    std::uint8_t* px = out.pixels.data() + std::size_t{y} * h.width * 4;
    for (std::uint32_t x = 0; x < h.width; ++x, px += 4) {
      std::uint8_t bgra[4] = {0, 0, 0, 255};
      if (bpp <= 8) {
        const std::size_t bit = std::size_t{x} * bpp;
        const std::uint32_t index = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        if (index < palette_size) std::memcpy(bgra, d.data() + palette_at + index * 4, 3);
      } else {
        std::memcpy(bgra, row + std::size_t{x} * (bpp / 8), bpp / 8);
      }
      if (has_mask && ((mask[x / 8] >> (7 - x % 8)) & 1) != 0) bgra[3] = 0;
      px[0] = bgra[2];
      px[1] = bgra[1];
      px[2] = bgra[0];
      px[3] = bgra[3];
    }
  }
  return out;
}

std::expected<ImageSize, std::string> ico_size(Bytes b) {
  auto entry = largest_ico_entry(b);
  if (!entry) return std::unexpected(entry.error());
  if (sniff(entry->data) == ImageFormat::Png) {
    auto png = stb_size(entry->data, ImageFormat::Png);
    if (!png) return std::unexpected(corrupt(ImageFormat::Ico));
    return ImageSize{png->width, png->height, ImageFormat::Ico};
  }
  auto header = read_dib_header(entry->data);
  if (!header) return std::unexpected(header.error());
  return ImageSize{header->width, header->height, ImageFormat::Ico};
}

}  // namespace

std::expected<ImageSize, std::string> read_image_size(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return std::unexpected("empty image data");
  const auto format = sniff(bytes);
  if (!format) return std::unexpected("unknown image format");
  if (*format == ImageFormat::Ico) return ico_size(bytes);
  return stb_size(bytes, *format);
}

std::expected<DecodedImage, std::string> decode_image_bytes(std::span<const std::uint8_t> bytes,
                                                            const DecodeLimits& limits) {
  if (bytes.empty()) return std::unexpected("empty image data");
  const auto format = sniff(bytes);
  if (!format) return std::unexpected("unknown image format");
  if (*format != ImageFormat::Ico) return stb_decode(bytes, *format, limits);
  auto entry = largest_ico_entry(bytes);
  if (!entry) return std::unexpected(entry.error());
  if (sniff(entry->data) == ImageFormat::Png) return stb_decode(entry->data, ImageFormat::Png, limits);
  return decode_dib(entry->data, limits);
}

}  // namespace lumbra2::gpu
