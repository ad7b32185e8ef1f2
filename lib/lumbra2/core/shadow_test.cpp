/*
 * Pins down which shadow texts read, what they read as, and how two lists blend. Parsing goes from
 * single shadows through bare colours to comma lists, with refused input expected as nullopt. The
 * blending test runs t at 0, past 1 and halfway.
 */
#include "lumbra2/core/shadow.hpp"

#include <gtest/gtest.h>

namespace {

using namespace lumbra2::core;

TEST(ShadowParse, TokensInAnyOrder) {
  // Style text and the shadow it must give, or nullopt where it must be refused.
  struct Case {
    const char* text;
    std::optional<Shadow> want;
  };
  const Color black{0, 0, 0, 1};
  // Missing blur and spread are expected as 0, and a "px" suffix changes nothing.
  const Case cases[] = {
      {"2px 4px #000000", Shadow{black, 2, 4, 0, 0, false}},
      {"#000000 1 2 3 4 5", Shadow{black, 1, 2, 3, 4, false}},
      {"0 2px 8px rgba(0, 0, 0, 0.15)", Shadow{{0, 0, 0, 0.15f}, 0, 2, 8, 0, false}},
      {"inset 0 1px 2px rgb(255,0,0)", Shadow{{1, 0, 0, 1}, 0, 1, 2, 0, true}},
      {" 1px\t2px  #00000080 ", Shadow{{0, 0, 0, 128.0f / 255}, 1, 2, 0, 0, false}},
      {"-1e1 .5 #ff0000", Shadow{{1, 0, 0, 1}, -10, 0.5f, 0, 0, false}},
      {"1px 2px bad #000000", Shadow{black, 1, 2, 0, 0, false}},  // unreadable tokens skipped
      {"inset 2px #000000", std::nullopt},   // one number
      {"0 0 #fff", std::nullopt},            // three-digit hex does not read
      {"1 2 #ff00zz", std::nullopt},
      {"1 2 rgba(0,0,0)", std::nullopt},     // rgba needs four parts
      {"1 2 rgb(256,0,0)", std::nullopt},
      {"1 2 rgb(1.5,0,0)", std::nullopt},
      {"1 2 rgba(0,0,0,nan)", std::nullopt},
      {"2px #000", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Shadow::parse(c.text), c.want);
  }
}

TEST(ShadowParseColor, Forms) {
  EXPECT_EQ(Shadow::parse_color("rgba(+255, 0, 0, 2)"), (Color{1, 0, 0, 2}));  // alpha not clamped
  EXPECT_EQ(Shadow::parse_color("rgb(0,0,255,0.5)"), (Color{0, 0, 1, 1}));    // rgb ignores a fourth part
  EXPECT_EQ(Shadow::parse_color("rgba(rgba(0,0,0,1)))"), (Color{0, 0, 0, 1}));
  EXPECT_EQ(Shadow::parse_color("red"), std::nullopt);
}

TEST(ShadowsParse, CommaListSkipsBadEntries) {
  // The commas inside rgba() must not split the second entry.
  auto two = Shadows::parse("0 1px 2px #000000, 0 0 4px rgba(0, 0, 0, 0.5)");
  ASSERT_TRUE(two);
  ASSERT_EQ(two->size(), 2u);
  EXPECT_EQ((*two)[1].blur, 4);
  EXPECT_FLOAT_EQ((*two)[1].color.a, 0.5f);
  auto one = Shadows::parse("bad, 1 2 #000000");
  ASSERT_TRUE(one);
  EXPECT_EQ(one->size(), 1u);
  EXPECT_EQ(Shadows::parse("none"), std::nullopt);
  // Empty text still splits into one blank entry, which is skipped, leaving no shadow.
  EXPECT_EQ(Shadows::parse(""), std::nullopt);
}

TEST(ShadowsLerp, MissingEntriesAreZeroAndGeometryOvershoots) {
  Shadows to{{Shadow{{0, 0, 1, 1}, 10, 20, 30, 5, true}}};
  auto start = Shadows::lerp({}, to, 0.0f);
  ASSERT_EQ(start.size(), 1u);
  // At t = 0 the colour is already blue with alpha 0, so a shadow fades in with its own hue
  // instead of coming out of black.
  EXPECT_EQ(start[0], (Shadow{{0, 0, 1, 0}, 0, 0, 0, 0, true}));
  auto over = Shadows::lerp({}, to, 1.2f);
  // The colour stops at the target while the geometry runs on: 1.2 times 10, 30 and 5 gives 12, 36
  // and 6.
  EXPECT_EQ(over[0].color, (Color{0, 0, 1, 1}));
  EXPECT_FLOAT_EQ(over[0].offset_x, 12);
  EXPECT_FLOAT_EQ(over[0].blur, 36);
  EXPECT_FLOAT_EQ(over[0].spread, 6);
  // inset follows the target; an entry missing from `to` is not inset.
  auto back = Shadows::lerp(to, {}, 0.5f);
  EXPECT_FALSE(back[0].inset);
  // Fading out halves the alpha, yet blue stays at full strength.
  EXPECT_FLOAT_EQ(back[0].color.a, 0.5f);
  EXPECT_EQ(back[0].color.b, 1);
}

}  // namespace
