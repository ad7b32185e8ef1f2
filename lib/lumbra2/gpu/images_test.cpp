// Decoding image bytes and the image store's requests, background decodes
// and their results.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <new>

#include "lumbra2/gpu/image_decode.hpp"
#include "lumbra2/gpu/image_store.hpp"
#include "lumbra2/testing/image_files.hpp"
#include "lumbra2/window/icon.hpp"
#include "support/log.hpp"

namespace lumbra2::gpu {
namespace {

using namespace lumbra2_testing;
using ::testing::Contains;
using ::testing::ElementsAre;

std::array<int, 4> pixel(const DecodedImage& image, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = (std::size_t{y} * image.width + x) * 4;
  return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2], image.pixels[i + 3]};
}

// Two columns, red and half-transparent blue, over two rows: the second row
// swaps them, so row order and channel order both show.
Bytes two_by_two() {
  return {255, 0, 0, 255, 0, 0, 255, 128,  // row 0
          0, 0, 255, 128, 255, 0, 0, 255};  // row 1
}

TEST(ImageDecode, FormatsFromTheirLeadingBytes) {
  const Bytes rgba = two_by_two();
  struct Case {
    std::string name;
    Bytes bytes;
    std::uint32_t w, h;
    std::array<int, 4> top_right;
  };
  const Case cases[] = {
      {"png", encode_png(2, 2, rgba), 2, 2, {0, 0, 255, 128}},
      {"bmp", encode_bmp(2, 2, rgba), 2, 2, {0, 0, 255, 128}},
      {"gif", tiny_gif(), 1, 1, {0, 0, 0, 0}},
      {"ico of a png", encode_ico({{2, 2, 32, encode_png(2, 2, rgba)}}), 2, 2, {0, 0, 255, 128}},
  };
  for (const auto& c : cases) {
    auto image = decode_image_bytes(c.bytes);
    ASSERT_TRUE(image) << c.name << ": " << image.error();
    EXPECT_EQ(image->width, c.w) << c.name;
    EXPECT_EQ(image->height, c.h) << c.name;
    EXPECT_EQ(image->pixels.size(), std::size_t{c.w} * c.h * 4) << c.name;
    EXPECT_EQ(pixel(*image, c.w - 1, 0), c.top_right) << c.name;
  }
  // BMP as other writers store it: 24 bits with padded bottom-up rows, a
  // top-down 8-bit palette, 16-bit 5-5-5, and 32 bits whose alpha is all 0
  // (no alpha at all).
  const Bytes bmp24 = bmp_file(3, 2, 24, 0,
                               {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0,              // bottom: blue, green, red
                                255, 255, 255, 0, 0, 0, 128, 128, 128, 0, 0, 0});  // top: white, black, grey
  const Bytes bmp8 = bmp_file(2, -2, 8, 0, {0, 1, 0, 0, 1, 1, 0, 0}, {0, 0, 255, 0, 0, 255, 0, 0});
  const Bytes bmp16 = bmp_file(2, 1, 16, 0, {0x00, 0x7C, 0xE0, 0x03});
  const Bytes bmp32 = bmp_file(1, 1, 32, 0, {10, 20, 30, 0});
  struct Pixel {
    std::string name;
    Bytes bytes;
    std::uint32_t x, y;
    std::array<int, 4> rgba;
  };
  const Pixel pixels[] = {
      {"bmp 24 top left", bmp24, 0, 0, {255, 255, 255, 255}}, {"bmp 24 top right", bmp24, 2, 0, {128, 128, 128, 255}},
      {"bmp 24 bottom left", bmp24, 0, 1, {0, 0, 255, 255}},  {"bmp 24 bottom right", bmp24, 2, 1, {255, 0, 0, 255}},
      {"bmp 8 top right", bmp8, 1, 0, {0, 255, 0, 255}},       {"bmp 8 bottom left", bmp8, 0, 1, {0, 255, 0, 255}},
      {"bmp 8 top left", bmp8, 0, 0, {255, 0, 0, 255}},        {"bmp 16 red", bmp16, 0, 0, {255, 0, 0, 255}},
      {"bmp 16 green", bmp16, 1, 0, {0, 255, 0, 255}},         {"bmp 32 no alpha", bmp32, 0, 0, {30, 20, 10, 255}},
  };
  for (const auto& c : pixels) {
    auto image = decode_image_bytes(c.bytes);
    ASSERT_TRUE(image) << c.name << ": " << image.error();
    EXPECT_EQ(pixel(*image, c.x, c.y), c.rgba) << c.name;
  }
  // JPEG is lossy and has no alpha: a solid colour comes back close, opaque,
  // from a baseline file as from a progressive one.
  for (const bool progressive : {false, true}) {
    auto jpeg = decode_image_bytes(encode_jpeg(16, 8, solid_rgba(16, 8, 200, 40, 40), progressive));
    ASSERT_TRUE(jpeg) << progressive << ": " << jpeg.error();
    EXPECT_EQ(jpeg->width, 16u);
    EXPECT_EQ(jpeg->height, 8u);
    const auto p = pixel(*jpeg, 8, 4);
    EXPECT_NEAR(p[0], 200, 6) << progressive;
    EXPECT_NEAR(p[1], 40, 6) << progressive;
    EXPECT_EQ(p[3], 255) << progressive;
  }
  // CMYK: each colour is the stored (inverted) channel times K.
  auto cmyk = decode_image_bytes(encode_jpeg(16, 8, solid_rgba(16, 8, 255, 40, 255, 128), false, JCS_CMYK));
  ASSERT_TRUE(cmyk) << cmyk.error();
  const auto c = pixel(*cmyk, 8, 4);
  EXPECT_NEAR(c[0], 128, 6);
  EXPECT_NEAR(c[1], 20, 6);
  EXPECT_NEAR(c[2], 128, 6);
  EXPECT_EQ(c[3], 255);
}

TEST(ImageDecode, RefusesWithItsOwnWords) {
  Bytes truncated = encode_png(8, 8, solid_rgba(8, 8, 1, 2, 3));
  truncated.resize(truncated.size() / 2);
  Bytes cut_ico = encode_ico({{16, 16, 32, Bytes(10, 0)}});
  cut_ico.resize(cut_ico.size() - 4);
  Bytes cut_palette = bmp_file(2, 2, 8, 0, {}, Bytes(16, 0));  // four colours, no rows
  cut_palette.resize(60);
  struct Case {
    std::string name;
    Bytes bytes;
    std::string error;
  };
  const Case cases[] = {
      {"empty", {}, "empty image data"},
      {"text", {'h', 'e', 'l', 'l', 'o'}, "unknown image format"},
      {"truncated png", truncated, "corrupt PNG data"},
      {"60000 square", png_declaring(60000, 60000), "image too large (60000x60000)"},
      {"one past the side", png_declaring(8193, 1), "image too large (8193x1)"},
      {"ico without entries", {0, 0, 1, 0, 0, 0}, "corrupt ICO data"},
      {"ico entry past the end", cut_ico, "corrupt ICO data"},
      {"bmp rows cut short", bmp_file(3, 2, 24, 0, Bytes(23, 0)), "corrupt BMP data"},
      {"bmp palette past the end", cut_palette, "corrupt BMP data"},
      {"bmp run-length", bmp_file(2, 2, 8, 1, Bytes(8, 0)), "unsupported BMP compression 1"},
      {"gif without a frame", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B}, "corrupt GIF data"},
  };
  for (const auto& c : cases) {
    auto image = decode_image_bytes(c.bytes);
    ASSERT_FALSE(image) << c.name;
    EXPECT_EQ(image.error(), c.error) << c.name;
  }
  // The device's side limit counts, not only the default one.
  EXPECT_EQ(decode_image_bytes(png_declaring(5000, 5000), {4096, 1u << 26}).error(), "image too large (5000x5000)");
  EXPECT_EQ(read_image_size(png_declaring(60000, 60000))->width, 60000u);
}

TEST(ImageDecode, GifFirstFrameOverATransparentScreen) {
  const Bytes palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};  // red, green, blue, white
  // A 3 x 2 frame at (1, 1) on a 4 x 3 screen, white transparent; its last
  // column falls off the screen.
  GifFrame frame{1, 1, 3, 2, false, {0, 1, 3, 2, 3, 0}, 3};
  auto image = decode_image_bytes(encode_gif(3, 3, palette, frame));
  ASSERT_TRUE(image) << image.error();
  EXPECT_EQ(image->width, 3u);
  EXPECT_EQ(image->height, 3u);
  EXPECT_EQ(pixel(*image, 0, 0), (std::array<int, 4>{0, 0, 0, 0}));
  EXPECT_EQ(pixel(*image, 1, 1), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(pixel(*image, 2, 1), (std::array<int, 4>{0, 255, 0, 255}));
  EXPECT_EQ(pixel(*image, 1, 2), (std::array<int, 4>{0, 0, 255, 255}));
  EXPECT_EQ(pixel(*image, 2, 2), (std::array<int, 4>{0, 0, 0, 0}));

  // Interlaced rows arrive in four passes and land where they belong.
  GifFrame column{0, 0, 1, 9, true, {0, 1, 2, 0, 1, 2, 0, 1, 2}};
  auto interlaced = decode_image_bytes(encode_gif(1, 9, palette, column));
  ASSERT_TRUE(interlaced) << interlaced.error();
  for (std::uint32_t y = 0; y < 9; ++y) {
    const std::size_t c = column.indices[y] * 3;
    EXPECT_EQ(pixel(*interlaced, 0, y), (std::array<int, 4>{palette[c], palette[c + 1], palette[c + 2], 255})) << y;
  }
}

TEST(ImageDecode, IconTakesItsLargestEntry) {
  // 2 x 2 at 24 bits, bottom-up rows padded to 8 bytes: the stored first row
  // is the image's bottom row. The AND mask clears the top-left pixel.
  const Bytes rows24 = {0, 255, 0, 255, 255, 255, 0, 0,  // bottom: green, white
                        255, 0, 0, 0, 0, 255, 0, 0};    // top: blue, red
  const Bytes mask = {0, 0, 0, 0, 0x80, 0, 0, 0};       // top row: first pixel masked
  const Bytes dib24 = ico_dib(2, 2, 24, rows24, mask);
  auto small = decode_image_bytes(encode_ico({{2, 2, 24, dib24}}));
  ASSERT_TRUE(small) << small.error();
  EXPECT_EQ(pixel(*small, 0, 0), (std::array<int, 4>{0, 0, 255, 0}));
  EXPECT_EQ(pixel(*small, 1, 0), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(pixel(*small, 0, 1), (std::array<int, 4>{0, 255, 0, 255}));
  EXPECT_EQ(pixel(*small, 1, 1), (std::array<int, 4>{255, 255, 255, 255}));

  // 32 bits carry their own alpha; the mask does not apply.
  const Bytes rows32 = {0, 0, 255, 10, 0, 0, 255, 20, 0, 0, 255, 30, 0, 0, 255, 40};
  auto own_alpha = decode_image_bytes(encode_ico({{2, 2, 32, ico_dib(2, 2, 32, rows32, Bytes(8, 0xFF))}}));
  ASSERT_TRUE(own_alpha) << own_alpha.error();
  EXPECT_EQ(pixel(*own_alpha, 0, 0), (std::array<int, 4>{255, 0, 0, 30}));

  // A palette entry: 1 bit per pixel, colours white and black.
  Bytes palette_rows = {0x40, 0, 0, 0, 0x80, 0, 0, 0};  // bottom: _X, top: X_
  Bytes dib1 = ico_dib(2, 2, 1, {}, {});
  dib1.resize(40);
  const Bytes table = {255, 255, 255, 0, 0, 0, 0, 0};
  dib1.insert(dib1.end(), table.begin(), table.end());
  dib1.insert(dib1.end(), palette_rows.begin(), palette_rows.end());
  dib1.insert(dib1.end(), 8, 0);
  auto mono = decode_image_bytes(encode_ico({{2, 2, 1, dib1}}));
  ASSERT_TRUE(mono) << mono.error();
  EXPECT_EQ(pixel(*mono, 0, 0), (std::array<int, 4>{0, 0, 0, 255}));
  EXPECT_EQ(pixel(*mono, 1, 0), (std::array<int, 4>{255, 255, 255, 255}));

  // The 4 x 4 PNG entry wins over the 2 x 2 one, wherever it stands.
  auto largest = decode_image_bytes(
      encode_ico({{2, 2, 24, dib24}, {4, 4, 32, encode_png(4, 4, solid_rgba(4, 4, 9, 8, 7))}}));
  ASSERT_TRUE(largest) << largest.error();
  EXPECT_EQ(largest->width, 4u);
  EXPECT_EQ(pixel(*largest, 3, 3), (std::array<int, 4>{9, 8, 7, 255}));
}

// Captured log lines for one test.
struct Captured {
  Captured() { support::log::set_capture(&lines); }
  ~Captured() { support::log::set_capture(nullptr); }
  std::vector<std::string> lines;
};

// Polls until nothing loads, each wait bounded.
void settle(ImageStore& store) {
  while (store.has_loading()) {
    ASSERT_TRUE(store.wait_for_results(std::chrono::seconds(10))) << "a decode never finished";
    store.poll_bg();
  }
}

class TempDir {
 public:
  TempDir() {
    char name[] = "/tmp/images_test_XXXXXX";
    path_ = mkdtemp(name);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string write(const std::string& name, const Bytes& bytes) const {
    const std::string file = path_ + "/" + name;
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    return file;
  }

 private:
  std::string path_;
};

std::shared_ptr<const Bytes> shared(Bytes b) { return std::make_shared<const Bytes>(std::move(b)); }

TEST(ImageStore, OnePathTwiceIsOneHandleAndOneDecode) {
  TempDir dir;
  // A JPEG under a .png name: the content decides.
  const std::string file = dir.write("photo.png", encode_jpeg(12, 6, solid_rgba(12, 6, 10, 200, 10)));
  ImageStore store;
  std::atomic<int> decodes{0};
  store.set_decode_hook([&](std::size_t) { ++decodes; });
  EXPECT_EQ(store.request(image_source::Path{file}), std::pair(1u, ImageLoadState::Loading));
  EXPECT_EQ(store.request(image_source::Path{file}).first, 1u);
  EXPECT_EQ(store.dimensions(1), std::nullopt);
  settle(store);
  EXPECT_EQ(decodes.load(), 1);
  EXPECT_EQ(store.state_of(1), ImageLoadState::Ready);
  EXPECT_EQ(store.request(image_source::Path{file}), std::pair(1u, ImageLoadState::Ready));
  EXPECT_EQ(store.dimensions(1), std::pair(12u, 6u));
  auto uploads = store.take_pending_uploads();
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].handle, 1u);
  EXPECT_EQ(uploads[0].pixels.size(), 12u * 6 * 4);
  EXPECT_TRUE(store.take_pending_uploads().empty());
  EXPECT_EQ(store.state_of(0), std::nullopt);
}

TEST(ImageStore, FailuresAreFinalAndLogged) {
  Captured log;
  ImageStore store;
  // A URL answers Loading but reads Failed from then on.
  EXPECT_EQ(store.request(image_source::Url{"https://example.org/a.png"}), std::pair(1u, ImageLoadState::Loading));
  EXPECT_EQ(store.state_of(1), ImageLoadState::Failed);
  // A missing file fails once its read has been polled.
  EXPECT_EQ(store.request(image_source::Path{"/nonexistent/dir/a.png"}), std::pair(2u, ImageLoadState::Loading));
  // A header that declares 60000 x 60000 is refused before any pixel.
  EXPECT_EQ(store.request(image_source::Bytes{"big", shared(png_declaring(60000, 60000))}).first, 3u);
  EXPECT_TRUE(store.has_loading());
  settle(store);
  EXPECT_EQ(store.state_of(2), ImageLoadState::Failed);
  EXPECT_EQ(store.state_of(3), ImageLoadState::Failed);
  EXPECT_EQ(store.dimensions(3), std::nullopt);
  EXPECT_FALSE(store.has_loading());
  EXPECT_THAT(log.lines, Contains("warn lumbra2::gpu::image_store: Image URL loading requires 'image-network' "
                                  "feature. Image 'https://example.org/a.png' will not load."));
  EXPECT_THAT(log.lines, Contains("error lumbra2::gpu::image_store: Failed to read image file "
                                  "'/nonexistent/dir/a.png': No such file or directory"));
  EXPECT_THAT(log.lines, Contains("error lumbra2::gpu::image_store: Failed to decode image 'big': image too large "
                                  "(60000x60000)"));
  // Failed stays failed: asking again starts nothing.
  EXPECT_EQ(store.request(image_source::Path{"/nonexistent/dir/a.png"}), std::pair(2u, ImageLoadState::Failed));
}

TEST(ImageStore, DecodedPixelsAreReadyAtOnceWhenWhole) {
  Captured log;
  ImageStore store;
  EXPECT_FALSE(store.has_loading());
  EXPECT_EQ(store.request(image_source::Rgba{"ok", 2, 1, shared(Bytes(8, 7))}), std::pair(1u, ImageLoadState::Ready));
  EXPECT_FALSE(store.has_loading());
  EXPECT_EQ(store.dimensions(1), std::pair(2u, 1u));
  struct Case {
    std::string key;
    std::uint32_t w, h;
    std::size_t bytes;
  };
  const Case bad[] = {{"zero", 0, 4, 0}, {"short", 2, 2, 15}, {"long", 1, 1, 5}, {"huge", 9000, 1, 36000}};
  for (const auto& c : bad) {
    const auto [handle, state] = store.request(image_source::Rgba{c.key, c.w, c.h, shared(Bytes(c.bytes, 0))});
    EXPECT_EQ(state, ImageLoadState::Failed) << c.key;
    EXPECT_EQ(store.dimensions(handle), std::nullopt) << c.key;
  }
  EXPECT_FALSE(store.has_loading());
  EXPECT_THAT(log.lines, Contains("error lumbra2::gpu::image_store: Invalid RGBA image 'short': 2x2 needs 16 bytes, "
                                  "got 15"));
  const auto uploads = store.take_pending_uploads();
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].pixels, Bytes(8, 7));
}

TEST(ImageStore, NoMoreThanFourDecodesRunAtOnce) {
  const auto png = shared(encode_png(64, 64, solid_rgba(64, 64, 1, 2, 3)));
  ImageStore store;
  std::mutex m;
  std::condition_variable cv;
  std::size_t most = 0, started = 0;
  // Each decode holds on until four run (or a bound passes), so the pool's
  // limit is what stops a fifth.
  store.set_decode_hook([&](std::size_t running) {
    std::unique_lock lock(m);
    most = std::max(most, running);
    ++started;
    cv.notify_all();
    cv.wait_for(lock, std::chrono::seconds(2), [&] { return most >= ImageStore::kDecodeThreads; });
  });
  for (int i = 0; i < 32; ++i) (void)store.request(image_source::Bytes{"tile" + std::to_string(i), png});
  settle(store);
  EXPECT_EQ(started, 32u);
  EXPECT_EQ(most, ImageStore::kDecodeThreads);
  for (ImageHandle h = 1; h <= 32; ++h) EXPECT_EQ(store.state_of(h), ImageLoadState::Ready) << h;
}

// How far this process's peak resident memory rises while `f` runs: the
// kernel's high-water mark is reset to the current size first.
std::int64_t peak_growth(const std::function<void()>& f) {
  const auto status_kb = [](const std::string& field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1));
    }
    ADD_FAILURE() << field << " not in /proc/self/status";
    return 0LL;
  };
  {
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";
  }
  const std::int64_t before = status_kb("VmRSS");
  EXPECT_LE(status_kb("VmHWM"), before + 1024) << "the peak was not reset";
  f();
  return (status_kb("VmHWM") - before) * 1024;
}

// A 57-byte JPEG whose Huffman table counts 272 codes (at most 256 fit).
Bytes jpeg_with_272_huffman_codes() {
  Bytes b = {0xFF, 0xD8, 0xFF, 0xC4, 0x01, 0x23, 0x00};
  b.insert(b.end(), 16, 17);  // 17 codes of each length
  b.insert(b.end(), 32, 0);
  b.insert(b.end(), {0xFF, 0xD9});
  return b;
}

// A progressive 8 x 8 grey JPEG: a DC scan, then an AC scan naming Huffman
// table 3, which was never defined.
Bytes progressive_jpeg_with_undefined_ac_table() {
  Bytes b = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
  b.insert(b.end(), 64, 1);                                                                 // quantisation
  b.insert(b.end(), {0xFF, 0xC2, 0x00, 0x0B, 0x08, 0x00, 0x08, 0x00, 0x08, 0x01, 0x01, 0x11, 0x00});  // SOF2
  b.insert(b.end(), {0xFF, 0xC4, 0x00, 0x14, 0x00, 0x01});                                 // DC table 0
  b.insert(b.end(), 15, 0);
  b.insert(b.end(), {0x00});
  b.insert(b.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x7F});  // DC scan
  b.insert(b.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x03, 0x01, 0x3F, 0x00, 0x00});  // AC scan, table 3
  b.insert(b.end(), {0xFF, 0xD9});
  return b;
}

// 35 bytes: a GIF screen and frame of 8192 x 8192 and a few bytes of data.
Bytes gif_declaring_8192_square() {
  return {'G', 'I', 'F', '8', '9', 'a', 0x00, 0x20, 0x00, 0x20, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00,
          0x00, 0x20, 0x00, 0x20, 0x00, 0x02, 0x08, 0x84, 0x8F, 0xA9, 0xCB, 0xED, 0x0F, 0xA3, 0x9C, 0x00, 0x3B};
}

// 16-bit samples that vary in every channel, so each shows its scaling.
std::array<std::uint16_t, 4> rgba16(std::uint32_t x, std::uint32_t y) {
  return {static_cast<std::uint16_t>(x * 21), static_cast<std::uint16_t>(y * 25), 0x8080,
          static_cast<std::uint16_t>(0xFFFF - x * 7)};
}

TEST(ImageStore, HostileFilesFailWithinBoundedMemory) {
  constexpr std::int64_t kPeakBound = std::int64_t{64} << 20;
  constexpr std::uint32_t kW16 = 3072, kH16 = 2560;  // 30 MiB of 8-bit output; 60 MiB at 16 bits
  struct Case {
    std::string key;
    Bytes bytes;
    std::uint64_t max_pixels;
    std::string error;  // empty: decodes
  };
  const Case cases[] = {
      {"huffman", jpeg_with_272_huffman_codes(), DecodeLimits{}.max_pixels, "corrupt JPEG data"},
      {"ac-table", progressive_jpeg_with_undefined_ac_table(), DecodeLimits{}.max_pixels, "corrupt JPEG data"},
      {"gif", gif_declaring_8192_square(), DecodeLimits{}.max_pixels, "image too large (8192x8192)"},
      {"bmp", bmp_file(8192, 8192, 24, 0, {}), DecodeLimits{}.max_pixels, "image too large (8192x8192)"},
      // Allowed that size, the header alone is still no image.
      {"bmp-allowed", bmp_file(8192, 8192, 24, 0, {}), std::uint64_t{8192} * 8192, "corrupt BMP data"},
      {"png16", encode_png16(kW16, kH16, rgba16), DecodeLimits{}.max_pixels, ""},
  };
  EXPECT_EQ(cases[0].bytes.size(), 57u);
  EXPECT_EQ(cases[2].bytes.size(), 35u);
  EXPECT_EQ(cases[3].bytes.size(), 54u);
  Captured log;
  ImageStore store;
  for (const auto& c : cases) {
    store.set_max_image_pixels(c.max_pixels);
    std::vector<ImageData> uploads;
    const std::int64_t peak = peak_growth([&] {
      (void)store.request(image_source::Bytes{c.key, shared(c.bytes)});
      settle(store);
      uploads = store.take_pending_uploads();
    });
    EXPECT_LT(peak, kPeakBound) << c.key;
    if (c.error.empty()) {
      ASSERT_EQ(uploads.size(), 1u) << c.key;
      const ImageData& image = uploads[0];
      ASSERT_EQ(image.width, kW16);
      ASSERT_EQ(image.height, kH16);
      for (const auto& [x, y] : {std::pair{0u, 0u}, {1000u, 7u}, {3071u, 2559u}, {1500u, 1300u}}) {
        const auto want = rgba16(x, y);
        const std::uint8_t* px = image.pixels.data() + (std::size_t{y} * image.width + x) * 4;
        for (std::size_t ch = 0; ch < 4; ++ch) EXPECT_NEAR(px[ch], want[ch] / 257.0, 1.0) << x << "," << y << " " << ch;
      }
    } else {
      EXPECT_TRUE(uploads.empty()) << c.key;
      EXPECT_THAT(log.lines, Contains("error lumbra2::gpu::image_store: Failed to decode image '" + c.key + "': " +
                                      c.error));
    }
  }
  // The size probe reads up to the first scan; the window icon decodes as
  // the store does.
  EXPECT_EQ(read_image_size(cases[0].bytes), std::unexpected("corrupt JPEG data"));
  const auto probed = read_image_size(cases[1].bytes);
  ASSERT_TRUE(probed) << probed.error();
  EXPECT_EQ(probed->width, 8u);
  for (const auto& jpeg : {cases[0].bytes, cases[1].bytes}) {
    auto icon = window::decode_icon(jpeg);
    ASSERT_FALSE(icon);
    EXPECT_EQ(icon.error().kind, window::IconError::Kind::Decode);
    EXPECT_EQ(icon.error().to_string(), "corrupt JPEG data");
  }
}

TEST(ImageStore, AThrowingDecodeFailsOnlyItsImage) {
  Captured log;
  ImageStore store;
  std::atomic<int> calls{0};
  store.set_decode_hook([&](std::size_t) {
    if (calls++ == 0) throw std::bad_alloc();
  });
  const auto png = shared(encode_png(4, 4, solid_rgba(4, 4, 1, 2, 3)));
  EXPECT_EQ(store.request(image_source::Bytes{"first", png}).first, 1u);
  settle(store);
  EXPECT_EQ(store.state_of(1), ImageLoadState::Failed);
  EXPECT_THAT(log.lines, Contains("error lumbra2::gpu::image_store: Failed to decode image 'first': std::bad_alloc"));
  EXPECT_EQ(store.request(image_source::Bytes{"second", png}).first, 2u);
  settle(store);
  EXPECT_EQ(store.state_of(2), ImageLoadState::Ready);
  EXPECT_EQ(store.dimensions(2), std::pair(4u, 4u));
}

TEST(ImageStore, DecodesWaitForTheMemoryBudget) {
  const auto png = shared(encode_png(64, 64, solid_rgba(64, 64, 1, 2, 3)));
  ImageStore store;
  store.set_decode_budget(64 * 64 * 4 + 100);  // one image at a time
  std::mutex m;
  std::condition_variable cv;
  std::size_t waits = 0, most = 0;
  store.set_budget_wait_hook([&] {
    std::lock_guard lock(m);
    ++waits;
    cv.notify_all();
  });
  // The first decode holds its share until the other three wait for it.
  store.set_decode_hook([&](std::size_t running) {
    std::unique_lock lock(m);
    most = std::max(most, running);
    EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return waits >= 3; }));
  });
  for (int i = 0; i < 4; ++i) (void)store.request(image_source::Bytes{"tile" + std::to_string(i), png});
  settle(store);
  EXPECT_EQ(waits, 3u);
  EXPECT_EQ(most, 1u);
  for (ImageHandle h = 1; h <= 4; ++h) EXPECT_EQ(store.state_of(h), ImageLoadState::Ready) << h;

  // One image larger than the whole budget fails at once.
  Captured log;
  ImageStore large;
  large.set_max_texture_side(16384);
  large.set_max_image_pixels(std::uint64_t{1} << 30);
  large.set_budget_wait_hook([] { ADD_FAILURE() << "waited for the budget"; });
  (void)large.request(image_source::Bytes{"huge", shared(png_declaring(10000, 10000))});
  settle(large);
  EXPECT_EQ(large.state_of(1), ImageLoadState::Failed);
  EXPECT_THAT(log.lines,
              Contains("error lumbra2::gpu::image_store: Failed to decode image 'huge': image too large "
                       "(10000x10000)"));
}

TEST(ImageStore, ReadsOnlyRegularFilesUpTo64MiB) {
  TempDir dir;
  const std::string fifo = dir.write("pipe", {});
  std::filesystem::remove(fifo);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string too_large = dir.write("large.png", {});
  std::filesystem::resize_file(too_large, ImageStore::kMaxFileBytes + 1);
  const std::string at_limit = dir.write("limit.png", {});
  std::filesystem::resize_file(at_limit, ImageStore::kMaxFileBytes);
  const std::string folder = dir.write("folder", {});
  std::filesystem::remove(folder);
  std::filesystem::create_directory(folder);
  struct Case {
    std::string path;
    std::string line;
  };
  const Case cases[] = {
      {fifo, "Failed to read image file '" + fifo + "': not a regular file"},
      {"/dev/zero", "Failed to read image file '/dev/zero': not a regular file"},
      {folder, "Failed to read image file '" + folder + "': not a regular file"},
      {too_large, "Failed to read image file '" + too_large + "': file too large"},
      // Read whole: it is its content that is refused.
      {at_limit, "Failed to decode image '" + at_limit + "': unknown image format"},
  };
  Captured log;
  ImageStore store;
  for (const auto& c : cases) (void)store.request(image_source::Path{c.path});
  settle(store);
  for (ImageHandle h = 1; h <= std::size(cases); ++h) EXPECT_EQ(store.state_of(h), ImageLoadState::Failed) << h;
  for (const auto& c : cases) EXPECT_THAT(log.lines, Contains("error lumbra2::gpu::image_store: " + c.line));
}

}  // namespace
}  // namespace lumbra2::gpu
