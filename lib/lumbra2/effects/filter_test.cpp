/*
 * Checks the filter code through its public functions: text to filter lists, hex colours, blending
 * of lists and conversion to effects. Parsing and conversion use tables of input and expected
 * result, compared by shared helpers, so a new case is usually one more row. The lists are
 * compared with a small tolerance, the effects exactly.
 */
#include "lumbra2/effects/filter.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace lumbra2::effects;
using lumbra2::render::display_list::Effect;
using lumbra2::render::display_list::EffectKind;

// Parameters not given are zero, which matches what the parser leaves in unused slots.
FilterEffect fx(FilterKind k, std::array<float, 6> p = {}) { return FilterEffect{k, p}; }

void expect_chain(const std::vector<FilterEffect>& got, const std::vector<FilterEffect>& want) {
  // A fatal assertion leaves this helper at once, so the loop below does not index past the
  // shorter list.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].kind, want[i].kind) << i;
    // Compares all six parameters, used or not. The tolerance absorbs rounding, such as that of
    // degrees turned into radians.
    for (std::size_t j = 0; j < 6; ++j) EXPECT_NEAR(got[i].p[j], want[i].p[j], 1e-4f) << i << "/" << j;
  }
}

TEST(ParseFilterChain, FunctionsWordsAndGaps) {
  struct Case {
    const char* text;
    std::vector<FilterEffect> want;
  };
  using K = FilterKind;
  // An empty expected list means that the text is accepted but contributes nothing, as with a
  // wrong-case name, a missing argument or a missing closing parenthesis.
  const Case cases[] = {
      {"blur(4px) grayscale(50%)", {fx(K::Blur, {4}), fx(K::Grayscale, {0.5f})}},
      {"blur( 4 px )", {fx(K::Blur, {4})}},
      {"blur(4px) none sepia(1)", {fx(K::Blur, {4}), fx(K::Sepia, {1})}},
      {"blur(4px)sepia(1)", {fx(K::Blur, {4}), fx(K::Sepia, {1})}},
      {"blur(4px", {}},
      {"Blur(4px)", {}},
      {"drop-shadow(0 0 4px) invert(1)", {fx(K::Invert, {1})}},
      {"hue-rotate(90deg)", {fx(K::HueRotate, {90})}},
      {"pinch(0.3)", {fx(K::Bulge, {-0.3f})}},
      {"swirl(2)", {fx(K::Swirl, {2, 0.5f})}},
      {"swirl(2, 0.3)", {fx(K::Swirl, {2, 0.3f})}},
      {"wave(3)", {}},
      {"wave(3, 2, 9)", {fx(K::Wave, {3, 2})}},
      {"blur(4, 2)", {}},
      {"blur(nan)", {}},
      {"hologram(#00ff00)", {fx(K::Hologram, {0, 1, 0, 1})}},
      {"hologram(0.4)", {fx(K::Hologram, {0, 1, 0.5f, 0.4f})}},
      {"x-ray(#00ff00, 0.4)", {fx(K::Hologram, {0, 1, 0, 0.4f})}},
      {"mask-reveal(0.5, 90)", {fx(K::MaskReveal, {0.5f, 1.5707964f})}},
      {"motion-blur(180deg, 4)", {fx(K::MotionBlur, {3.1415927f, 4})}},
      {"color-grade(0.1, 1, 1.2)", {fx(K::ColorGrade, {0.1f, 1, 1.2f})}},
      {"color-grade(0.1, 1)", {}},
      {"duotone(#000000, #ffffff)", {fx(K::Duotone, {0, 0, 0, 1, 1, 1})}},
      {"silhouette(#ff0000)", {fx(K::Silhouette, {1, 0, 0, 1})}},
      {"radial-blur(0.2) refraction(0.1)", {fx(K::ZoomBlur, {0.2f}), fx(K::Refraction, {0.1f, 1.33f})}},
      {"none", {}},
  };
  for (const auto& c : cases) {
    // Adds the input text to failure messages, since the helper reports only indexes.
    SCOPED_TRACE(c.text);
    expect_chain(parse_filter_chain(c.text), c.want);
  }
}

TEST(ParseHexRgb, SixDigitsNoDecoding) {
  auto orange = parse_hex_rgb("##ff8000");
  ASSERT_TRUE(orange);
  // Hex 80 is 128, so the green part is 128 / 255, a plain fraction with no gamma curve applied.
  EXPECT_FLOAT_EQ((*orange)[1], 128.0f / 255.0f);
  // The last two digits are ignored, so both texts give the same colour.
  EXPECT_EQ(parse_hex_rgb("#ff800080"), orange);
  EXPECT_EQ(parse_hex_rgb("#ff80"), std::nullopt);
  EXPECT_EQ(parse_hex_rgb("#+f+f+f"), std::nullopt);  // a pair is two hex digits
  // The two trailing bytes bring the text to six, so it passes the length test and must be
  // rejected as non-hex digits.
  EXPECT_EQ(parse_hex_rgb("#ff80\xc3\xa9"), std::nullopt);
}

TEST(LerpFilterChains, NeutralEndsAndKindSwitch) {
  using K = FilterKind;
  // Blur has a partner and goes from 4 to 6; sepia has none and rises from its neutral 0 to 0.5.
  expect_chain(lerp_filter_chains({fx(K::Blur, {4})}, {fx(K::Blur, {8}), fx(K::Sepia, {1})}, 0.5f),
               {fx(K::Blur, {6}), fx(K::Sepia, {0.5f})});
  // With this and the next case the switch is pinned to t = 0.5 itself, which already selects the
  // new filter.
  expect_chain(lerp_filter_chains({fx(K::Blur, {4})}, {fx(K::Sepia, {1})}, 0.4f), {fx(K::Blur, {4})});
  expect_chain(lerp_filter_chains({fx(K::Blur, {4})}, {fx(K::Sepia, {1})}, 0.5f), {fx(K::Sepia, {1})});
  expect_chain(lerp_filter_chains({}, {fx(K::Brightness, {2})}, 0.5f), {fx(K::Brightness, {1.5f})});
  // t is not clamped: 1 + (2 - 1) * 1.5 = 2.5.
  expect_chain(lerp_filter_chains({}, {fx(K::Brightness, {2})}, 1.5f), {fx(K::Brightness, {2.5f})});
  // The neutral lens flare is 0.8 and 0, not all zeros, so halfway from 0.2 and 2 lies 0.5 and 1.
  expect_chain(lerp_filter_chains({fx(K::LensFlare, {0.2f, 2})}, {}, 0.5f), {fx(K::LensFlare, {0.5f, 1})});
  EXPECT_EQ(FilterEffect::lerp(fx(K::Blur), fx(K::Sepia), 0.5f), std::nullopt);
}

TEST(FilterToEffect, ConversionTable) {
  using K = FilterKind;
  struct Case {
    FilterEffect filter;
    Effect want;
  };
  // Favours kinds whose values are scaled, reordered or joined by constants, where a wrong
  // position would be easy to miss.
  const Case cases[] = {
      {fx(K::HueRotate, {90}), Effect::make(EffectKind::HsbAdjust, {0.25f, 1, 1})},
      {fx(K::Saturate, {2}), Effect::make(EffectKind::HsbAdjust, {0, 2, 1})},
      {fx(K::Crt, {0.7f}), Effect::make(EffectKind::Crt, {2, 0.7f})},
      {fx(K::Glitch, {0.3f}), Effect::make(EffectKind::Glitch, {0.3f, 8})},
      {fx(K::Bulge, {-0.3f}), Effect::make(EffectKind::Bulge, {-0.3f, 0.5f})},
      {fx(K::MotionBlur, {1, 4}), Effect::make(EffectKind::DirectionalBlur, {1, 4})},
      {fx(K::GradientMap, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}),
       Effect::make(EffectKind::GradientMap, {0.1f, 0.2f, 0.3f, 1, 0.4f, 0.5f, 0.6f, 1})},
      {fx(K::Hologram, {0, 1, 0.5f, 0.4f}), Effect::make(EffectKind::Hologram, {0.4f, 0, 1, 0.5f, 1})},
  };
  for (const auto& c : cases) EXPECT_EQ(c.filter.to_effect(), c.want) << to_string(c.filter.kind);
  EXPECT_FALSE(fx(K::HueRotate, {90}).to_effect().is_identity());
}

}  // namespace
