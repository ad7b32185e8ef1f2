/*
 * Turns the bytes of a PNG, JPEG, GIF, BMP or ICO image into tightly packed 8-bit RGBA rows, or
 * into an error text. Both public entry points pick a reader from the leading bytes:
 * read_image_size stops at the headers, while decode_image_bytes goes on to the pixels. Each
 * decoder passes the declared size through check_image_size before it allocates the output, so a
 * tiny file that claims a huge image is refused cheaply. ICO data leads to its largest entry,
 * which goes to the PNG decoder or to the DIB painter shared with BMP. No state outlives a call.
 */
#include "lumbra2/gpu/image_decode.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

namespace lumbra2::gpu {

namespace {

using Bytes = std::span<const std::uint8_t>;

// Indexed by the ImageFormat value, so the order must follow the enum. The assertion below catches
// a missing name when Ico is the last value, but not two names that were swapped.
constexpr const char* kFormatNames[] = {"PNG", "JPEG", "GIF", "BMP", "ICO"};
static_assert(std::size(kFormatNames) == static_cast<std::size_t>(ImageFormat::Ico) + 1);

std::string corrupt(ImageFormat f) { return std::string("corrupt ") + kFormatNames[static_cast<int>(f)] + " data"; }
std::string unsupported(ImageFormat f, const char* what, std::uint32_t value) {
  return std::string("unsupported ") + kFormatNames[static_cast<int>(f)] + " " + what + " " + std::to_string(value);
}

// The length test comes first because std::equal reads as many bytes as the prefix has.
bool starts_with(Bytes bytes, std::initializer_list<std::uint8_t> prefix) {
  if (bytes.size() < prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// A match says which reader to try, not that the rest of the data is sound. It is also run on the
// data of an ICO entry, where anything other than PNG is read as a DIB.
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

// Little-endian, as BMP, ICO and GIF store numbers: bytes 34 12 give 0x1234. Neither this nor the
// two 32-bit readers check the range, so the caller must have made sure that all the bytes are
// there.
std::uint16_t u16(Bytes b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); }
std::uint32_t u32(Bytes b, std::size_t at) {
  // Each byte is widened to unsigned before the shift; as a plain int, a byte of 0x80 or more
  // would run into the sign bit when shifted by 24.
  return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) | (std::uint32_t{b[at + 2]} << 16) |
         (std::uint32_t{b[at + 3]} << 24);
}
// Big-endian, as PNG stores numbers: bytes 00 00 01 00 give 256.
std::uint32_t be32(Bytes b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
         std::uint32_t{b[at + 3]};
}

// The output buffer of a w x h image whose size has been checked.
DecodedImage blank(std::uint32_t w, std::uint32_t h) {
  DecodedImage out;
  out.width = w;
  out.height = h;
  // Widening before the multiplication matters: 40000 x 40000 x 4 is 6.4 billion, which does not
  // fit in 32 bits. The new bytes are zero, that is transparent black, and the GIF decoder counts
  // on that for pixels it never writes.
  out.pixels.resize(std::size_t{w} * h * 4);
  return out;
}

// --- PNG: libpng's simplified reader, straight into the output ---

std::expected<ImageSize, std::string> png_size(Bytes b) {
  // An 8-byte signature and a 4-byte chunk length come before the chunk type at 12; width and
  // height follow at 16 and 20, hence the minimum of 24 bytes.
  if (b.size() < 24 || !(b[12] == 'I' && b[13] == 'H' && b[14] == 'D' && b[15] == 'R')) {
    return std::unexpected(corrupt(ImageFormat::Png));
  }
  const std::uint32_t w = be32(b, 16), h = be32(b, 20);
  // PNG allows sides of 1 to 2^31 - 1. Values outside that are called corrupt here, before any
  // caller's limits come into play.
  if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) return std::unexpected(corrupt(ImageFormat::Png));
  return ImageSize{w, h, ImageFormat::Png};
}

std::expected<DecodedImage, std::string> decode_png(Bytes b, const DecodeLimits& limits) {
  // The declared size first: its refusal says the size even when the rest
  // of the header is damaged.
  const auto size = png_size(b);
  if (!size) return std::unexpected(size.error());
  if (auto refused = check_image_size(size->width, size->height, limits)) return std::unexpected(*refused);
  png_image image;
  // libpng requires the struct to be zeroed and the version set before the read begins.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, b.data(), b.size()) == 0) {
    return std::unexpected(corrupt(ImageFormat::Png));
  }
  // Frees what the reader holds on every path; harmless once it has.
  std::unique_ptr<png_image, void (*)(png_imagep)> guard(&image, png_image_free);
  // The limits were checked against our own reading of the header, so libpng has to agree on the
  // size before a buffer is made from its numbers.
  if (image.width != size->width || image.height != size->height) return std::unexpected(corrupt(ImageFormat::Png));
  // Set after the read has begun, because that call fills in the file's own format; this replaces
  // it with the layout we want and libpng converts.
  image.format = PNG_FORMAT_RGBA;
  // 16-bit samples are plain values to be scaled, not linear light, unless
  // the file says otherwise; libpng then reduces them row by row.
  image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  DecodedImage out = blank(image.width, image.height);
  if (png_image_finish_read(&image, nullptr, out.pixels.data(), static_cast<png_int_32>(image.width * 4), nullptr) ==
      0) {
    return std::unexpected(corrupt(ImageFormat::Png));
  }
  return out;
}

// --- JPEG: libjpeg-turbo ---
//
// libjpeg reports errors by calling back, and the callback leaves by
// longjmp. So everything with a destructor lives in the callers of the two
// guarded steps below, and the steps hold only plain values.

constexpr int kMaxJpegScans = 500;  // a progressive file needs about 10

// Holds all the state libjpeg works on for one image. Use it in order: jpeg_open_guarded, then any
// changes to the settings in info, then jpeg_read_pixels_guarded. It lives in the caller of these
// steps, so its destructor still runs after a step was left by longjmp.
struct JpegReader {
  jpeg_decompress_struct info{};  // all zero until created: destroying it then does nothing
  struct Error {
    jpeg_error_mgr mgr;  // first: libjpeg's pointer to it is a pointer to this
    std::jmp_buf jump;
  } error{};
  jpeg_progress_mgr progress{};

  JpegReader() = default;
  ~JpegReader() { jpeg_destroy_decompress(&info); }
  // A copy would hold err and progress pointers into the object it was copied from.
  JpegReader(const JpegReader&) = delete;
  JpegReader& operator=(const JpegReader&) = delete;
};

// Creates the decompressor over `b` and reads the header.
bool jpeg_open_guarded(JpegReader& r, Bytes b) {
  // The error handler goes in first, since creating the decompressor can already report an error
  // through it.
  r.info.err = jpeg_std_error(&r.error.mgr);
  r.error.mgr.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<JpegReader::Error*>(c->err)->jump, 1); };
  r.error.mgr.output_message = [](j_common_ptr) {};  // warnings are not printed
  // Zero on the direct call. When libjpeg hits a fatal error, control comes back here with 1, and
  // the caller's reader frees whatever had been allocated.
  if (setjmp(r.error.jump) != 0) return false;
  jpeg_create_decompress(&r.info);
  // Thousands of tiny scans cost time without adding pixels.
  r.progress.progress_monitor = [](j_common_ptr c) {
    if (reinterpret_cast<j_decompress_ptr>(c)->input_scan_number > kMaxJpegScans) c->err->error_exit(c);
  };
  // Attached only now because creating the decompressor clears the struct and keeps little more
  // than the error pointer.
  r.info.progress = &r.progress;
  // libjpeg reads from these bytes without copying them, so they must stay alive until the pixels
  // have been read.
  jpeg_mem_src(&r.info, b.data(), static_cast<unsigned long>(b.size()));
  return jpeg_read_header(&r.info, TRUE) == JPEG_HEADER_OK;
}

// CMYK comes a row at a time through `cmyk_row`; everything else as RGBA
// straight into `out`.
bool jpeg_read_pixels_guarded(JpegReader& r, std::uint8_t* out, std::uint8_t* cmyk_row) {
  // The jump target set while opening died when that function returned, so this step needs its own
  // before its first libjpeg call.
  if (setjmp(r.error.jump) != 0) return false;
  jpeg_start_decompress(&r.info);
  const std::size_t stride = std::size_t{r.info.output_width} * 4;
  while (r.info.output_scanline < r.info.output_height) {
    std::uint8_t* row = out + std::size_t{r.info.output_scanline} * stride;
    JSAMPROW target = cmyk_row != nullptr ? cmyk_row : row;
    if (jpeg_read_scanlines(&r.info, &target, 1) != 1) return false;
    if (cmyk_row != nullptr) {
      // Stored inverted (as Adobe writes it): each channel times K.
      for (std::size_t i = 0; i < stride; i += 4) {
        // The 127 rounds to nearest: a channel of 200 with K 128 gives (25600 + 127) / 255 = 100.
        // K 255 leaves the channel as it is, and K 0 makes it black.
        const unsigned k = cmyk_row[i + 3];
        row[i] = static_cast<std::uint8_t>((cmyk_row[i] * k + 127) / 255);
        row[i + 1] = static_cast<std::uint8_t>((cmyk_row[i + 1] * k + 127) / 255);
        row[i + 2] = static_cast<std::uint8_t>((cmyk_row[i + 2] * k + 127) / 255);
        row[i + 3] = 255;
      }
    }
  }
  jpeg_finish_decompress(&r.info);
  return true;
}

// Reads the header only and applies no limits; the decompressor is freed on return.
std::expected<ImageSize, std::string> jpeg_size(Bytes b) {
  JpegReader r;
  if (!jpeg_open_guarded(r, b)) return std::unexpected(corrupt(ImageFormat::Jpeg));
  return ImageSize{r.info.image_width, r.info.image_height, ImageFormat::Jpeg};
}

std::expected<DecodedImage, std::string> decode_jpeg(Bytes b, const DecodeLimits& limits) {
  JpegReader r;
  if (!jpeg_open_guarded(r, b)) return std::unexpected(corrupt(ImageFormat::Jpeg));
  if (auto refused = check_image_size(r.info.image_width, r.info.image_height, limits)) {
    return std::unexpected(*refused);
  }
  // libjpeg can turn YCCK into CMYK but neither of the two into RGB, so those files take the
  // detour through cmyk_row. The output colour space has to be chosen after the header is read and
  // before decompression starts.
  const bool cmyk = r.info.jpeg_color_space == JCS_CMYK || r.info.jpeg_color_space == JCS_YCCK;
  r.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  // Allocated here and not in the guarded step, where a longjmp would skip the destructor.
  DecodedImage out = blank(r.info.image_width, r.info.image_height);
  // A progressive file keeps every coefficient until its last scan: up to 2
  // bytes a sample, 4 samples a pixel. More than that is refused, not paged.
  r.info.mem->max_memory_to_use = static_cast<long>(std::min<std::size_t>(
      out.pixels.size() * 2 + (std::size_t{16} << 20), static_cast<std::size_t>(LONG_MAX)));
  std::vector<std::uint8_t> cmyk_row(cmyk ? std::size_t{out.width} * 4 : 0);
  if (!jpeg_read_pixels_guarded(r, out.pixels.data(), cmyk ? cmyk_row.data() : nullptr) ||
      r.info.output_width != out.width || r.info.output_height != out.height) {
    return std::unexpected(corrupt(ImageFormat::Jpeg));
  }
  return out;
}

// --- GIF: giflib's record reader, the first frame over a transparent screen ---

std::expected<ImageSize, std::string> gif_size(Bytes b) {
  // The signature takes 6 bytes, then come the screen's width at 6 and its height at 8.
  if (b.size() < 10) return std::unexpected(corrupt(ImageFormat::Gif));
  const std::uint32_t w = u16(b, 6), h = u16(b, 8);
  if (w == 0 || h == 0) return std::unexpected(corrupt(ImageFormat::Gif));
  return ImageSize{w, h, ImageFormat::Gif};
}

// What gif_read keeps between calls. `at` never passes the end of the bytes, because each read
// advances it by no more than what is left; the subtraction there depends on this.
struct GifInput {
  Bytes bytes;
  std::size_t at = 0;
};

// Hands out fewer bytes than wanted near the end: with 30 left, a request for 100 copies 30 and
// the next one gets 0. giflib takes a short read as an error, which is how truncated files are
// noticed.
int gif_read(GifFileType* gif, GifByteType* to, int wanted) {
  auto* in = static_cast<GifInput*>(gif->UserData);
  const std::size_t n = std::min(static_cast<std::size_t>(std::max(wanted, 0)), in->bytes.size() - in->at);
  std::memcpy(to, in->bytes.data() + in->at, n);
  in->at += n;
  return static_cast<int>(n);
}

// Walks the records up to the first image, remembering the transparent index from a graphics
// control extension on the way, paints that frame and returns. Later frames are never read.
std::expected<DecodedImage, std::string> decode_gif(Bytes b, const DecodeLimits& limits) {
  const auto size = gif_size(b);
  if (!size) return std::unexpected(size.error());
  if (auto refused = check_image_size(size->width, size->height, limits)) return std::unexpected(*refused);
  const auto bad = [] { return std::unexpected(corrupt(ImageFormat::Gif)); };
  GifInput in{b};
  int error = 0;
  // The handle keeps a pointer to `in`, which is declared earlier and so outlives it.
  std::unique_ptr<GifFileType, void (*)(GifFileType*)> gif(DGifOpen(&in, gif_read, &error),
                                                           [](GifFileType* g) { DGifCloseFile(g, nullptr); });
  if (!gif) return bad();
  int transparent = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) return bad();
    if (type == TERMINATE_RECORD_TYPE) return bad();  // no frame at all
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) return bad();
      GraphicsControlBlock control;
      // The first byte of a block is its length and the data starts after it; giflib turns down a
      // control block of the wrong length, and the transparent index then stays as it was.
      if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr &&
          DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
        transparent = control.TransparentColor;
      }
      // An extension is a chain of blocks that ends with a null one. It has to be read to its end
      // before the next record can be found.
      while (block != nullptr) {
        if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) return bad();
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) return bad();
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return bad();
    const GifImageDesc& frame = gif->Image;
    if (frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0) return bad();
    // The frame may be larger than the screen; it is decoded whole, so it
    // has to pass the limits too.
    const auto fw = static_cast<std::uint32_t>(frame.Width), fh = static_cast<std::uint32_t>(frame.Height);
    if (auto refused = check_image_size(fw, fh, limits)) return std::unexpected(*refused);
    // The frame's own colour map wins over the one shared by the whole file.
    const ColorMapObject* colours = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
    if (colours == nullptr) return bad();
    // The output has the size of the screen, while `line` has the width of the frame: parts of the
    // frame that hang over the screen are decoded and then dropped.
    DecodedImage out = blank(size->width, size->height);
    std::vector<GifPixelType> line(fw);
    // Interlaced rows come in four passes: every 8th from 0, every 8th from
    // 4, every 4th from 2, every 2nd from 1.
    constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 4> kPasses = {{{0, 8}, {4, 8}, {2, 4}, {1, 2}}};
    const std::size_t passes = frame.Interlace ? kPasses.size() : 1;
    for (std::size_t p = 0; p < passes; ++p) {
      // For 10 interlaced rows the passes visit 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7 and
      // 9, so each row is filled exactly once.
      const auto [first, step] = frame.Interlace ? kPasses[p] : std::pair<std::uint32_t, std::uint32_t>{0, 1};
      for (std::uint32_t y = first; y < fh; y += step) {
        // Rows come out of one compressed stream, so a row below the screen must still be read to
        // reach the ones after it.
        if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) return bad();
        const std::uint64_t ty = std::uint64_t{y} + static_cast<std::uint32_t>(frame.Top);
        if (ty >= out.height) continue;
        std::uint8_t* row = out.pixels.data() + ty * out.width * 4;
        for (std::uint32_t x = 0; x < fw; ++x) {
          const std::uint64_t tx = std::uint64_t{x} + static_cast<std::uint32_t>(frame.Left);
          if (tx >= out.width) break;
          const int index = line[x];
          // A skipped pixel stays at the zeros blank() left, fully transparent. An index beyond
          // the colour map is treated the same way.
          if (index == transparent || index >= colours->ColorCount) continue;
          const GifColorType& c = colours->Colors[index];
          std::uint8_t* px = row + tx * 4;
          px[0] = c.Red;
          px[1] = c.Green;
          px[2] = c.Blue;
          px[3] = 255;
        }
      }
    }
    return out;
  }
}

// --- BMP and the DIBs of ICO entries: our own reader ---

// Where a DIB's pixels are and how to read them; every span is checked to
// lie inside the bytes before painting.
struct Dib {
  std::uint32_t width = 0, height = 0, bpp = 0;
  bool top_down = false;
  Bytes palette;                         // palette_size entries of palette_entry bytes, B G R
  std::size_t palette_entry = 4;         // 3 in the old core header
  std::size_t palette_size = 0;
  std::array<std::uint32_t, 4> masks{};  // R G B A for 16 and 32 bits
  Bytes rows;                            // stride x height
  Bytes and_mask;                        // icons below 32 bits: 1 bit a pixel, 0 keeps the pixel
  bool zero_alpha_is_opaque = false;     // BMP: a file whose alpha is all 0 has no alpha
};

// Rows are padded to whole 4-byte units: 10 pixels at 24 bits are 240 bits, which round up to 8
// units or 32 bytes, 2 of them padding.
std::size_t dib_stride(std::uint32_t width, std::uint32_t bpp) { return (std::size_t{width} * bpp + 31) / 32 * 4; }

// rows x stride bytes from `at`, or none when they are not all there.
std::optional<Bytes> dib_span(Bytes d, std::size_t at, std::size_t stride, std::uint32_t rows) {
  std::size_t length = 0;
  if (__builtin_mul_overflow(stride, std::size_t{rows}, &length)) return std::nullopt;
  // The first test keeps the subtraction from wrapping, and comparing with what is left avoids a
  // sum that could overflow.
  if (at > d.size() || d.size() - at < length) return std::nullopt;
  return d.subspan(at, length);
}

// Cuts out the bits under the mask and scales them to 0..255 with rounding. Mask 0x03E0 has shift
// 5 and top 31, so a field of 16 gives (16 * 255 + 15) / 31 = 132. A zero mask has no lowest bit
// to shift by and returns 0 at once.
std::uint8_t mask_channel(std::uint32_t value, std::uint32_t mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const std::uint64_t top = mask >> shift;
  return static_cast<std::uint8_t>((((value & mask) >> shift) * 255 + top / 2) / top);
}

// Writes width x height RGBA pixels, top row first. It checks no bounds itself: rows and and_mask
// must already have been cut to full size by dib_span, and `out` must hold the whole image.
void paint_dib(const Dib& d, std::uint8_t* out) {
  const std::size_t stride = dib_stride(d.width, d.bpp);
  const std::size_t mask_stride = dib_stride(d.width, 1);
  const bool has_alpha = d.bpp >= 16 && d.masks[3] != 0;
  bool any_alpha = false;
  for (std::uint32_t y = 0; y < d.height; ++y) {
    // Bottom-up images store the last row first: with height 4, output row 0 comes from stored row
    // 3. The AND mask follows the same order.
    const std::size_t stored_row = d.top_down ? y : d.height - 1 - y;
    const std::uint8_t* row = d.rows.data() + stored_row * stride;
    const std::uint8_t* mask = d.and_mask.empty() ? nullptr : d.and_mask.data() + stored_row * mask_stride;
    std::uint8_t* px = out + std::size_t{y} * d.width * 4;
    for (std::uint32_t x = 0; x < d.width; ++x, px += 4) {
      if (d.bpp <= 8) {
        const std::size_t bit = std::size_t{x} * d.bpp;
        // Pixels are packed from the high bits down. At 4 bits, pixel 2 starts at bit 8 and takes
        // the upper half of byte 1 (shift 4), and pixel 3 the lower half (shift 0).
        const std::uint32_t index = (row[bit / 8] >> (8 - d.bpp - bit % 8)) & ((1u << d.bpp) - 1);
        // An index past a shortened palette paints opaque black instead of reading beyond the
        // table.
        const std::uint8_t* entry = index < d.palette_size ? d.palette.data() + index * d.palette_entry : nullptr;
        px[0] = entry != nullptr ? entry[2] : 0;
        px[1] = entry != nullptr ? entry[1] : 0;
        px[2] = entry != nullptr ? entry[0] : 0;
        px[3] = 255;
      } else if (d.bpp == 24) {
        const std::uint8_t* p = row + std::size_t{x} * 3;
        px[0] = p[2];
        px[1] = p[1];
        px[2] = p[0];
        px[3] = 255;
      } else {
        const std::uint8_t* p = row + std::size_t{x} * (d.bpp / 8);
        const std::uint32_t v = d.bpp == 16 ? std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8)
                                            : u32(Bytes(p, 4), 0);
        px[0] = mask_channel(v, d.masks[0]);
        px[1] = mask_channel(v, d.masks[1]);
        px[2] = mask_channel(v, d.masks[2]);
        px[3] = has_alpha ? mask_channel(v, d.masks[3]) : 255;
        any_alpha = any_alpha || px[3] != 0;
      }
      // One bit a pixel, highest bit first: pixel 10 is in byte 1 at shift 5. A set bit clears the
      // alpha and leaves the colour.
      if (mask != nullptr && ((mask[x / 8] >> (7 - x % 8)) & 1) != 0) px[3] = 0;
    }
  }
  // This can be decided only after the whole image has been seen, so it takes a second pass over
  // the alpha bytes.
  if (has_alpha && !any_alpha && d.zero_alpha_is_opaque) {
    for (std::size_t i = 3; i < std::size_t{d.width} * d.height * 4; i += 4) out[i] = 255;
  }
}

// Masks apply to the pixel read as a little-endian number: bytes 10 20 30 FF become 0xFF302010,
// and the red mask picks 0x30.
constexpr std::array<std::uint32_t, 4> kBgra32 = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
// The zero alpha mask makes paint_dib treat each pixel as opaque.
constexpr std::array<std::uint32_t, 4> kRgb555 = {0x7C00, 0x03E0, 0x001F, 0};

// A count of 0, or one larger than the depth can index, means the full table: at 4 bits, 0 gives
// 16 entries and 10 gives 10. Deeper images get none.
std::size_t palette_size(std::uint32_t bpp, std::uint32_t colours) {
  if (bpp > 8) return 0;
  return colours != 0 && colours <= (1u << bpp) ? colours : (1u << bpp);
}

// A BMP file: the file header, a core (12 bytes) or info (40 and more)
// header, masks, palette, and the pixel rows at the file header's offset.
// `rows` is left empty; `pixel_offset` says where they start.
struct BmpLayout {
  Dib dib;
  std::size_t pixel_offset = 0;
};

// Reads everything up to the palette and does not look for the pixel rows, so read_image_size can
// answer from a file whose rows are cut short. The caller applies the limits and fills in the
// rows.
std::expected<BmpLayout, std::string> read_bmp_layout(Bytes b) {
  const auto bad = [] { return std::unexpected(corrupt(ImageFormat::Bmp)); };
  if (b.size() < 18) return bad();
  BmpLayout l;
  Dib& d = l.dib;
  l.pixel_offset = u32(b, 10);
  const std::uint32_t header = u32(b, 14);
  if (header != 12 && header < 40) return bad();
  // Once the whole header is known to be there, the fixed offsets below need no checks of their
  // own: the last read ends at byte 26 for the core header and at 50 for the others.
  if (b.size() - 14 < header) return bad();
  std::size_t at = 14 + std::size_t{header};
  std::uint32_t colours = 0;
  if (header == 12) {
    d.width = u16(b, 18);
    d.height = u16(b, 20);
    d.bpp = u16(b, 24);
    d.palette_entry = 3;
  } else {
    const auto width = static_cast<std::int32_t>(u32(b, 18));
    const auto height = static_cast<std::int32_t>(u32(b, 22));
    // A negative height means rows stored top down, so -480 is 480 rows from the top. INT32_MIN is
    // refused because it has no positive counterpart.
    if (width <= 0 || height == 0 || height == INT32_MIN) return bad();
    d.width = static_cast<std::uint32_t>(width);
    d.top_down = height < 0;
    d.height = static_cast<std::uint32_t>(height < 0 ? -height : height);
    d.bpp = u16(b, 28);
    const std::uint32_t compression = u32(b, 30);
    colours = u32(b, 46);
    if (d.bpp != 1 && d.bpp != 4 && d.bpp != 8 && d.bpp != 16 && d.bpp != 24 && d.bpp != 32) {
      return std::unexpected(unsupported(ImageFormat::Bmp, "bit depth", d.bpp));
    }
    const bool bitfields = compression == 3 || compression == 6;
    if (compression != 0 && !(bitfields && (d.bpp == 16 || d.bpp == 32))) {
      return std::unexpected(unsupported(ImageFormat::Bmp, "compression", compression));
    }
    if (d.bpp == 16) d.masks = kRgb555;
    if (d.bpp == 32) d.masks = kBgra32;
    if (bitfields) {
      // Masks sit in the later headers, or right after the 40-byte one.
      const std::size_t count = compression == 6 || header >= 56 ? 4 : 3;
      const std::size_t masks_at = 14 + 40;
      // After a 40-byte header the masks come before the palette, so three of them move `at` from
      // 54 to 66. Otherwise the palette is taken to start where the header ends.
      if (header == 40) at += count * 4;
      if (at > b.size() || masks_at + count * 4 > b.size()) return bad();
      // Clears the default masks, so that a file with only three leaves alpha at zero and is
      // painted opaque.
      d.masks = {};
      for (std::size_t i = 0; i < count; ++i) d.masks[i] = u32(b, masks_at + i * 4);
    }
    d.zero_alpha_is_opaque = true;
  }
  if (d.width == 0 || d.height == 0) return bad();
  if (header == 12 && d.bpp != 1 && d.bpp != 4 && d.bpp != 8 && d.bpp != 24) {
    return std::unexpected(unsupported(ImageFormat::Bmp, "bit depth", d.bpp));
  }
  d.palette_size = palette_size(d.bpp, colours);
  // Above 8 bits this asks for zero entries and gets an empty span.
  const auto palette = dib_span(b, at, d.palette_entry, static_cast<std::uint32_t>(d.palette_size));
  if (!palette) return bad();
  d.palette = *palette;
  return l;
}

std::expected<DecodedImage, std::string> decode_bmp(Bytes b, const DecodeLimits& limits) {
  auto layout = read_bmp_layout(b);
  if (!layout) return std::unexpected(layout.error());
  Dib& d = layout->dib;
  if (auto refused = check_image_size(d.width, d.height, limits)) return std::unexpected(*refused);
  // The rows are located only once the size has passed the limits. The pixel offset comes from the
  // file, and dib_span rejects one that points outside it.
  const auto rows = dib_span(b, layout->pixel_offset, dib_stride(d.width, d.bpp), d.height);
  if (!rows) return std::unexpected(corrupt(ImageFormat::Bmp));  // fewer rows than the header claims
  d.rows = *rows;
  DecodedImage out = blank(d.width, d.height);
  paint_dib(d, out.pixels.data());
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
    // One byte cannot hold 256, so the directory writes it as 0.
    e.width = b[at] == 0 ? 256 : b[at];
    e.height = b[at + 1] == 0 ? 256 : b[at + 1];
    e.bit_count = u16(b, at + 6);
    const std::uint32_t length = u32(b, at + 8), offset = u32(b, at + 12);
    // An entry that points outside the file fails the whole file, even if another entry would have
    // been chosen.
    if (offset > b.size() || length > b.size() - offset) return std::unexpected(corrupt(ImageFormat::Ico));
    e.data = b.subspan(offset, length);
    const auto area = [](const IcoEntry& x) { return std::uint64_t{x.width} * x.height; };
    // Larger area wins, then more bits a pixel: of two 32 x 32 entries, the 32-bit one beats the
    // 8-bit one. On a full tie the earlier entry stays.
    if (!best || area(e) > area(*best) || (area(e) == area(*best) && e.bit_count > best->bit_count)) best = e;
  }
  return *best;
}

// An entry's DIB: the info header with twice the height (colour rows, then
// the AND mask rows), no file header.
std::expected<Dib, std::string> read_ico_dib(Bytes d) {
  if (d.size() < 40) return std::unexpected(corrupt(ImageFormat::Ico));
  Dib h;
  const std::uint32_t header_size = u32(d, 0);
  const auto width = static_cast<std::int32_t>(u32(d, 4));
  const auto stored_height = static_cast<std::int32_t>(u32(d, 8));
  h.bpp = u16(d, 14);
  const std::uint32_t compression = u32(d, 16);
  const std::uint32_t colours = u32(d, 32);
  if (header_size < 40 || header_size > d.size() || width <= 0 || stored_height == 0 ||
      stored_height == INT32_MIN) {
    return std::unexpected(corrupt(ImageFormat::Ico));
  }
  if (compression != 0 && !(compression == 3 && h.bpp == 32)) {
    return std::unexpected(unsupported(ImageFormat::Ico, "compression", compression));
  }
  h.top_down = stored_height < 0;
  h.width = static_cast<std::uint32_t>(width);
  // A stored height of 64 means 32 colour rows and 32 mask rows. A stored height of 1 halves to 0
  // and is refused below.
  h.height = static_cast<std::uint32_t>(stored_height < 0 ? -stored_height : stored_height) / 2;
  if (h.height == 0) return std::unexpected(corrupt(ImageFormat::Ico));
  if (h.bpp != 1 && h.bpp != 4 && h.bpp != 8 && h.bpp != 24 && h.bpp != 32) {
    return std::unexpected(unsupported(ImageFormat::Ico, "bit depth", h.bpp));
  }
  h.masks = kBgra32;
  h.palette_size = palette_size(h.bpp, colours);
  const auto palette = dib_span(d, header_size, 4, static_cast<std::uint32_t>(h.palette_size));
  if (!palette) return std::unexpected(corrupt(ImageFormat::Ico));
  h.palette = *palette;
  return h;
}

std::expected<DecodedImage, std::string> decode_ico_dib(Bytes d, const DecodeLimits& limits) {
  auto header = read_ico_dib(d);
  if (!header) return std::unexpected(header.error());
  Dib& h = *header;
  if (auto refused = check_image_size(h.width, h.height, limits)) return std::unexpected(*refused);
  // An entry has no pixel offset, so the rows start where the palette ends. A 32 x 32 entry at 4
  // bits has 40 bytes of header and 64 of palette, rows from 104 to 616, and the mask from 616 to
  // 744. Without a palette the empty span still points at the end of the header.
  const std::size_t rows_at = static_cast<std::size_t>(h.palette.data() - d.data()) + h.palette.size();
  const auto rows = dib_span(d, rows_at, dib_stride(h.width, h.bpp), h.height);
  if (!rows) return std::unexpected(corrupt(ImageFormat::Ico));
  h.rows = *rows;
  // Entries with 32 bits take their transparency from the alpha channel, so their mask is neither
  // required nor read.
  if (h.bpp < 32) {
    const auto mask = dib_span(d, rows_at + rows->size(), dib_stride(h.width, 1), h.height);
    if (!mask) return std::unexpected(corrupt(ImageFormat::Ico));
    h.and_mask = *mask;
  }
  DecodedImage out = blank(h.width, h.height);
  paint_dib(h, out.pixels.data());
  return out;
}

std::expected<ImageSize, std::string> ico_size(Bytes b) {
  auto entry = largest_ico_entry(b);
  if (!entry) return std::unexpected(entry.error());
  // The size comes from the embedded PNG, but format and errors are reported as ICO, since that is
  // what the caller passed in.
  if (sniff(entry->data) == ImageFormat::Png) {
    auto png = png_size(entry->data);
    if (!png) return std::unexpected(corrupt(ImageFormat::Ico));
    return ImageSize{png->width, png->height, ImageFormat::Ico};
  }
  auto header = read_ico_dib(entry->data);
  if (!header) return std::unexpected(header.error());
  return ImageSize{header->width, header->height, ImageFormat::Ico};
}

}  // namespace

// Returns the reason for a refusal, or nothing when the size is fine. The product is taken in 64
// bits because 65536 x 65536 would wrap to 0 in 32.
std::optional<std::string> check_image_size(std::uint32_t w, std::uint32_t h, const DecodeLimits& limits) {
  if (w == 0 || h == 0) return std::string("image has no pixels (") + std::to_string(w) + "x" + std::to_string(h) + ")";
  if (w > limits.max_side || h > limits.max_side || std::uint64_t{w} * h > limits.max_pixels) {
    return "image too large (" + std::to_string(w) + "x" + std::to_string(h) + ")";
  }
  return std::nullopt;
}

// Answers from the headers without decoding pixels and applies no limits, so the size returned may
// still be refused by decode_image_bytes.
std::expected<ImageSize, std::string> read_image_size(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return std::unexpected("empty image data");
  const auto format = sniff(bytes);
  if (!format) return std::unexpected("unknown image format");
  switch (*format) {
    case ImageFormat::Png: return png_size(bytes);
    case ImageFormat::Jpeg: return jpeg_size(bytes);
    case ImageFormat::Gif: return gif_size(bytes);
    case ImageFormat::Bmp: {
      auto layout = read_bmp_layout(bytes);
      if (!layout) return std::unexpected(layout.error());
      return ImageSize{layout->dib.width, layout->dib.height, ImageFormat::Bmp};
    }
    case ImageFormat::Ico: return ico_size(bytes);
  }
  return std::unexpected("unknown image format");
}

std::expected<DecodedImage, std::string> decode_image_bytes(std::span<const std::uint8_t> bytes,
                                                            const DecodeLimits& limits) {
  if (bytes.empty()) return std::unexpected("empty image data");
  const auto format = sniff(bytes);
  if (!format) return std::unexpected("unknown image format");
  switch (*format) {
    case ImageFormat::Png: return decode_png(bytes, limits);
    case ImageFormat::Jpeg: return decode_jpeg(bytes, limits);
    case ImageFormat::Gif: return decode_gif(bytes, limits);
    case ImageFormat::Bmp: return decode_bmp(bytes, limits);
    // ICO leaves the switch because its entry has to be chosen and sniffed before a decoder can be
    // picked.
    case ImageFormat::Ico: break;
  }
  auto entry = largest_ico_entry(bytes);
  if (!entry) return std::unexpected(entry.error());
  if (sniff(entry->data) == ImageFormat::Png) return decode_png(entry->data, limits);
  return decode_ico_dib(entry->data, limits);
}

}  // namespace lumbra2::gpu
