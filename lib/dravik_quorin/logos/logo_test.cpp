/*
 * Checks the pixel conversion on hand-made words, the renderer on small inline documents and the
 * cache on the embedded logos. Rendered bitmaps are checked by their size and by single pixels
 * read back by coordinates. Documents that stop the program run as death tests, in a child
 * process. The cache tests compare shared pointers, so equality there means the same bitmap and
 * not just equal pixels.
 */
#include "dravik_quorin/logos/logo.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace dravik_quorin::logos;

struct Rgba {
  int r, g, b, a;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};
// Lets a failed comparison print the four channels instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Rgba& p) {
  return os << p.r << "," << p.g << "," << p.b << "," << p.a;
}

Rgba pixel(const RasterizedLogo& logo, std::uint32_t x, std::uint32_t y) {
  // Rows are packed without padding: in a bitmap 40 wide, pixel (30, 5) starts at byte (5 * 40 +
  // 30) * 4 = 920. Coordinates are not checked.
  const std::uint8_t* p = logo.pixels.data() + (static_cast<std::size_t>(y) * logo.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST(StraightAlpha, DividesByAlphaCappedAndTruncated) {
  struct Case {
    std::uint32_t argb;  // premultiplied, as cairo stores it
    Rgba rgba;
  };
  // The 0x01010000 case hangs on float rounding: 1 / (1/255) lands just below 255 and is cut to
  // 254, so a different order of operations could change it.
  const Case cases[] = {
      {0xFF102030, {0x10, 0x20, 0x30, 255}},  // opaque: unchanged
      {0x80402010, {127, 63, 31, 128}},       // 64 / (128/255) = 127.5, truncated
      {0x80FF8000, {255, 254, 0, 128}},       // 508 capped; 128 / (128/255) is just under 255 in float
      {0x01010000, {254, 0, 0, 1}},
      {0x00000000, {0, 0, 0, 0}},             // transparent stays zero
      {0x00050607, {5, 6, 7, 0}},             // alpha 0 is left as it is
  };
  for (const Case& c : cases) {
    std::uint8_t out[4];
    to_straight_rgba(std::span(&c.argb, 1), out);
    EXPECT_EQ((Rgba{out[0], out[1], out[2], out[3]}), c.rgba) << std::hex << c.argb;
  }
}

TEST(RasterizeSvg, ScalesToTheHeight) {
  // Left half opaque red, right half blue at half alpha, bottom row empty.
  const std::string svg =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10" viewBox="0 0 20 10">)"
      R"(<rect x="0" y="0" width="10" height="9" fill="#FF0000"/>)"
      R"(<rect x="10" y="0" width="10" height="9" fill="#0000FF" fill-opacity="0.5"/></svg>)";
  // Twice the document's height, so every document unit covers two pixels and the empty bottom
  // unit becomes rows 18 and 19.
  const RasterizedLogo logo = rasterize_svg(svg, 20);
  EXPECT_EQ(logo.width, 40u);
  EXPECT_EQ(logo.height, 20u);
  ASSERT_EQ(logo.pixels.size(), 40u * 20u * 4u);
  EXPECT_EQ(pixel(logo, 5, 5), (Rgba{255, 0, 0, 255}));
  const Rgba half = pixel(logo, 30, 5);
  // Half opacity falls between two byte values, and dividing back with truncation can lose a
  // little more, hence the tolerances here and on blue.
  EXPECT_NEAR(half.a, 128, 1);
  EXPECT_GE(half.b, 253);  // straight again after the division
  EXPECT_EQ(half.r, 0);
  EXPECT_EQ(pixel(logo, 5, 19), (Rgba{0, 0, 0, 0}));
}

TEST(RasterizeSvg, WidthRaisedToTheNextPixel) {
  const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="121" height="59"></svg>)";
  EXPECT_EQ(rasterize_svg(svg, 72).width, 148u);  // 147.66
  // At scale 1 the rounding up must add nothing.
  EXPECT_EQ(rasterize_svg(svg, 59).width, 121u);
}

TEST(RasterizeSvgDeathTest, BrokenDocumentsStopTheProgram) {
  EXPECT_DEATH((void)rasterize_svg("<svg", 72), "Ошибка парсинга SVG");
  // This document parses but has width 0, so it fails at the bitmap; the next one fails there
  // because the requested height is 0.
  EXPECT_DEATH((void)rasterize_svg(R"(<svg xmlns="http://www.w3.org/2000/svg" width="0" height="10"/>)", 72),
               "Ошибка создания Pixmap");
  EXPECT_DEATH((void)rasterize_svg(R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"/>)", 0),
               "Ошибка создания Pixmap");
}

TEST(GetLogo, TwoVariantsRenderedOnce) {
  const auto wide = get_logo("dravik");
  EXPECT_EQ(wide->width, 148u);
  EXPECT_EQ(wide->height, 72u);
  EXPECT_EQ(get_logo("dravik"), wide);
  // A capital letter or a trailing space is enough to miss the exact match and get the square
  // logo.
  for (const char* other : {"pellia", "", "Dravik", "dravik "}) {
    const auto square = get_logo(other);
    EXPECT_EQ(square->width, 72u) << other;
    EXPECT_EQ(square->height, 72u) << other;
    EXPECT_EQ(square, get_logo("pellia")) << other;
  }
  // Both are drawn: some pixels opaque, some clear.
  for (const auto& logo : {wide, get_logo("pellia")}) {
    std::size_t opaque = 0, clear = 0;
    // Starting at 3 in steps of 4 visits the alpha bytes only. The size is four bytes a pixel, so
    // a fortieth of it is a tenth of the pixels.
    for (std::size_t i = 3; i < logo->pixels.size(); i += 4) {
      opaque += logo->pixels[i] == 255;
      clear += logo->pixels[i] == 0;
    }
    EXPECT_GT(opaque, logo->pixels.size() / 40);
    EXPECT_GT(clear, logo->pixels.size() / 40);
  }
}

TEST(GetLogo, ConcurrentFirstCallsShareOneBitmap) {
  std::shared_ptr<const RasterizedLogo> a, b;
  std::thread t1([&] { a = get_logo("x"); });
  std::thread t2([&] { b = get_logo("y"); });
  t1.join();
  t2.join();
  // Compared only after both joins, since the threads write a and b without a lock.
  EXPECT_EQ(a, b);
}

}  // namespace
