/*
 * Checks hex parsing, sRGB decoding and blending against known linear values. Comparisons are
 * exact where the arithmetic must land on the expected float, and use a tolerance where the
 * expected numbers are rounded.
 */
#include "lumbra2/core/color.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "lumbra2/core/gradient.hpp"

namespace {

using lumbra2::core::Color;

void expect_near(const Color& got, const Color& want, float tol = 1e-4f) {
  EXPECT_NEAR(got.r, want.r, tol);
  EXPECT_NEAR(got.g, want.g, tol);
  EXPECT_NEAR(got.b, want.b, tol);
  EXPECT_NEAR(got.a, want.a, tol);
}

TEST(ColorFromHex, ReadsPairsAndDecodesSrgb) {
  struct Case {
    const char* text;
    Color want;
  };
  // The colour 3b82f6 shows the full path: 3b is 59, 59/255 is about 0.2314, and the power curve
  // turns that into 0.0437.
  const Case cases[] = {
      {"#3b82f6", {0.0437f, 0.2232f, 0.9216f, 1.0f}},
      {"##3b82f6", {0.0437f, 0.2232f, 0.9216f, 1.0f}},
      {"3b82f6", {0.0437f, 0.2232f, 0.9216f, 1.0f}},
      {"#00000080", {0, 0, 0, 128.0f / 255.0f}},
      {"#0000008", {0, 0, 0, 1.0f}},     // seven characters: no alpha
      {"#gg0000", {0, 0, 0, 1.0f}},      // unreadable red reads 0
      {"#ff0000zz", {1, 0, 0, 1.0f}},    // unreadable alpha reads 255
      {"#+f+f+f", {0, 0, 0, 1.0f}},      // a sign is no hex digit
      {"#fff", {1, 0, 0, 1.0f}},         // incomplete pairs read 0
      {"", {0, 0, 0, 1.0f}},
      {"#ff\xc3\xa9" "ff", {1, 0, 1, 1.0f}},  // a non-ASCII pair is unreadable
      {"#0a0a0a", {0.0030353f, 0.0030353f, 0.0030353f, 1.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    expect_near(Color::from_hex(c.text), c.want);
  }
}

TEST(ColorFromSrgb, DarkChannelsAreLinearSegment) {
  // 10/255 lies below 0.04045: c / 12.92, not c.
  EXPECT_NEAR(Color::from_srgb(10, 0, 0, 1).r, 0.0030353f, 1e-6f);
  // Byte 255 must decode to exactly 1, and alpha 0.25 must come through without decoding.
  EXPECT_EQ(Color::from_srgb(255, 0, 0, 0.25f), (Color{1, 0, 0, 0.25f}));
  EXPECT_NEAR(Color::from_srgb(128, 0, 0, 1).r, 0.2158605f, 1e-6f);
}

TEST(SrgbToLinear, TableFollowsTheF32Curve) {
  // Exact equality over all 256 bytes ties the table to this formula, so a change to the curve's
  // arithmetic has to be made in both places.
  for (int v = 0; v < 256; ++v) {
    float c = static_cast<float>(v) / 255.0f;
    float want = c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
    EXPECT_EQ(lumbra2::core::srgb_to_linear(static_cast<std::uint8_t>(v)), want) << v;
  }
}

TEST(ColorLerp, TransparentEndTakesOtherHue) {
  const Color clear_red{1, 0, 0, 0};
  const Color blue{0, 0, 1, 1};
  // The clear red end becomes clear blue before blending, so halfway only alpha has moved, to 0.5.
  expect_near(Color::lerp(clear_red, blue, 0.5f), {0, 0, 1, 0.5f});
  expect_near(Color::lerp(blue, clear_red, 0.5f), {0, 0, 1, 0.5f});
  EXPECT_EQ(Color::lerp(clear_red, blue, 2.0f), blue);  // t clamps
  // Both ends are opaque, so each keeps its own hue: red is 1 + (0 - 1) * 0.25 = 0.75.
  expect_near(Color::lerp({1, 0, 0, 1}, blue, 0.25f), {0.75f, 0, 0.25f, 1});
  // Values outside 0..1 pass through.
  expect_near(Color::lerp({2, 0, 0, 1}, {2, 0, 0, 1}, 0.5f), {2, 0, 0, 1});
}

}  // namespace
