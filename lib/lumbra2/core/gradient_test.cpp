#include "lumbra2/core/gradient.hpp"

#include <gtest/gtest.h>

namespace {

using namespace lumbra2::core;

const Color kA{1, 0, 0, 1};
const Color kB{0, 1, 0, 1};
const Color kC{0, 0, 1, 1};

std::vector<float> positions(const std::vector<ResolvedStop>& stops) {
  std::vector<float> p;
  for (const auto& s : stops) p.push_back(s.position);
  return p;
}

TEST(ResolveStops, FillsMissingPositions) {
  std::vector<ColorStop> stops = {{kA, {}}, {kA, {}}, {kA, 0.5f}, {kA, {}}, {kA, {}}, {kA, {}}};
  auto got = positions(resolve_stops(stops));
  ASSERT_EQ(got.size(), 6u);
  const float want[] = {0, 0.25f, 0.5f, 0.6666667f, 0.8333333f, 1.0f};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(got[i], want[i], 1e-6f) << i;

  EXPECT_TRUE(resolve_stops({}).empty());
  std::vector<ColorStop> one = {{kB, 0.7f}};
  EXPECT_EQ(resolve_stops(one), (std::vector<ResolvedStop>{{kB, 0.0f}}));
  // Positions are neither sorted nor clamped.
  std::vector<ColorStop> odd = {{kA, 0.8f}, {kB, {}}, {kC, -0.2f}};
  auto o = positions(resolve_stops(odd));
  EXPECT_FLOAT_EQ(o[1], 0.3f);
  EXPECT_FLOAT_EQ(o[2], -0.2f);
}

TEST(GradientSample, PicksFirstPairContainingT) {
  Gradient single = LinearGradient{90, {{kB, 0.7f}}};
  for (float t : {-1.0f, 0.0f, 0.5f, 2.0f}) EXPECT_EQ(sample(single, t), kB);
  EXPECT_EQ(sample(Gradient{LinearGradient{}}, 0.5f), (Color{0, 0, 0, 0}));

  Gradient hard = LinearGradient{180, {{kA, 0.5f}, {kB, 0.5f}}};
  EXPECT_EQ(sample(hard, 0.2f), kA);
  EXPECT_EQ(sample(hard, 0.5f), kA);
  EXPECT_EQ(sample(hard, 0.51f), kB);

  Gradient three = RadialGradient{24, RadialShape::Circle, 0.5f, 0.5f, {{kA, 0.0f}, {kB, 0.5f}, {kC, 1.0f}}};
  EXPECT_EQ(sample(three, 0.5f), kB);
  EXPECT_EQ(sample(three, -1.0f), kA);
  Color quarter = sample(three, 0.25f);
  EXPECT_FLOAT_EQ(quarter.r, 0.5f);
  EXPECT_FLOAT_EQ(quarter.g, 0.5f);
}

TEST(GradientEquality, ComparesKindFieldsAndStops) {
  Gradient a = ConicGradient{24, 90, 0.25f, 0.75f, {{kA, {}}, {kB, 1.0f}}};
  Gradient b = a;
  EXPECT_EQ(a, b);
  std::get<ConicGradient>(b).segments = 12;
  EXPECT_NE(a, b);
  Gradient c = a;
  std::get<ConicGradient>(c).stops[0].position = 0.0f;  // absent != 0
  EXPECT_NE(a, c);
  EXPECT_NE(Gradient{LinearGradient{}}, Gradient{RadialGradient{}});
}

}  // namespace
