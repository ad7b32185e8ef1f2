/*
 * Pins the identity thresholds, the post-process type numbers with their slot mapping, and the
 * deep copy of chains, using effects built by the factories and compared by value.
 */
#include "lumbra2/render/display_list/effect.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace lumbra2::render::display_list;

TEST(EffectIdentity, ThresholdsPerKind) {
  // NaN makes ordered comparisons false, so the Blur row below expects a non-identity.
  const float nan = std::nanf("");
  struct Case {
    Effect effect;
    bool identity;
  };
  // The rows sit close to the limits: Brightness differs from 1 by 0.0005 and then by 0.002, on
  // both sides of the 0.001 tolerance.
  const Case cases[] = {
      {Effect{}, true},
      {Effect::make(EffectKind::Brightness, {1.0005f}), true},
      {Effect::make(EffectKind::Brightness, {1.002f}), false},
      {Effect::make(EffectKind::Pixelate, {1}), true},
      {Effect::make(EffectKind::Blur, {0}), true},
      {Effect::make(EffectKind::Blur, {nan}), false},
      {Effect::make(EffectKind::Swirl, {-0.0005f, 0.5f}), true},
      {Effect::make(EffectKind::DirectionalBlur, {1.2f, 0}), true},
      {Effect::make(EffectKind::ColorGrade, {0, 1, 1}), true},
      {Effect::make(EffectKind::ColorGrade, {0, 1, 1.1f}), false},
      {Effect::make(EffectKind::HsbAdjust, {0, 1, 1}), false},  // never identity
      {Effect::make(EffectKind::Vignette, {0, 0}), false},
      {Effect::make_chain({}), true},
      {Effect::make_chain({Effect::make(EffectKind::Blur, {0}), Effect::make(EffectKind::Sepia, {0.1f})}), false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.effect.is_identity(), c.identity) << to_string(c.effect.kind);
}

TEST(EffectPostprocess, TypeNumbersAndFields) {
  auto crt = Effect::make(EffectKind::Crt, {2, 0.7f}).postprocess_type();
  ASSERT_TRUE(crt);
  EXPECT_EQ(*crt, (PostProcessParams{{2, 0, 0, 0}, 9, 0.7f, {}}));
  auto wave = Effect::make(EffectKind::Wave, {3, 2}).postprocess_type();
  EXPECT_EQ(*wave, (PostProcessParams{{3, 2, 0, 0}, 10, 1, {}}));
  // The fourth and eighth inputs are 1 but the expected blocks end in 0, which shows that those
  // slots are dropped.
  auto duo = Effect::make(EffectKind::Duotone, {0.1f, 0.2f, 0.3f, 1, 0.4f, 0.5f, 0.6f, 1}).postprocess_type();
  EXPECT_EQ(*duo, (PostProcessParams{{0.1f, 0.2f, 0.3f, 0}, 18, 1, {0.4f, 0.5f, 0.6f, 0}}));
  // The first slot becomes the intensity and the next three move down by one: 0, 1, 0.5.
  auto holo = Effect::make(EffectKind::Hologram, {0.4f, 0, 1, 0.5f, 1}).postprocess_type();
  EXPECT_EQ(*holo, (PostProcessParams{{0, 1, 0.5f, 0}, 23, 0.4f, {}}));
  auto mask = Effect::make(EffectKind::MaskReveal, {0.5f, 1.5f}).postprocess_type();
  EXPECT_EQ(*mask, (PostProcessParams{{1.5f, 0, 0, 0}, 26, 0.5f, {}}));
  // The parameter 1 makes Blur a visible effect, so nullopt here depends on the kind and not on an
  // identity.
  for (auto k : {EffectKind::None, EffectKind::Blur, EffectKind::BackdropBlur, EffectKind::DirectionalBlur,
                 EffectKind::Reserved3, EffectKind::Chain}) {
    EXPECT_EQ(Effect::make(k, {1}).postprocess_type(), std::nullopt) << to_string(k);
  }
}

TEST(EffectCopy, ChainIsDeep) {
  Effect a = Effect::make_chain({Effect::make(EffectKind::Blur, {4})});
  Effect b = a;
  // Writing through the copy must leave the source at 4; shared members would turn both into 8 and
  // keep them equal.
  b.chain[0].p[0] = 8;
  EXPECT_EQ(a.chain[0].p[0], 4);
  EXPECT_NE(a, b);
}

}  // namespace
