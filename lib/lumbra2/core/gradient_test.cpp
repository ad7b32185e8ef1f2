/*
 * Checks how gradients fill in missing positions, pick colours and compare, and how their stop
 * list manages its storage. The first two tests follow the same path as drawing code would, from
 * raw stops to resolved positions to a colour. The last one holds the list against a plain vector.
 */
#include "lumbra2/core/gradient.hpp"

#include <gtest/gtest.h>

#include <algorithm>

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
  // Covers both kinds of gap: the missing first stop becomes 0 and the missing last one 1, then
  // stop 1 lands midway between 0 and 0.5, and stops 3 and 4 split 0.5 to 1 in thirds.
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
  // Halfway down a falling run: 0.8 + (-0.2 - 0.8) * 1 / 2 = 0.3.
  EXPECT_FLOAT_EQ(o[1], 0.3f);
  EXPECT_FLOAT_EQ(o[2], -0.2f);
}

TEST(GradientSample, PicksFirstPairContainingT) {
  Gradient single = LinearGradient{90, {{kB, 0.7f}}};
  for (float t : {-1.0f, 0.0f, 0.5f, 2.0f}) EXPECT_EQ(sample(single, t), kB);
  EXPECT_EQ(sample(Gradient{LinearGradient{}}, 0.5f), (Color{0, 0, 0, 0}));

  // Two stops at one place make a hard edge. At 0.5 the test against the first stop comes first
  // and gives kA; just past it the last stop answers.
  Gradient hard = LinearGradient{180, {{kA, 0.5f}, {kB, 0.5f}}};
  EXPECT_EQ(sample(hard, 0.2f), kA);
  EXPECT_EQ(sample(hard, 0.5f), kA);
  EXPECT_EQ(sample(hard, 0.51f), kB);

  Gradient three = RadialGradient{24, RadialShape::Circle, 0.5f, 0.5f, {{kA, 0.0f}, {kB, 0.5f}, {kC, 1.0f}}};
  // 0.5 belongs to both pairs; the first one blends fully to its end, which is kB.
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

// The stop list holds what it was given through growth, copies, moves and
// assignment, for lengths on both sides of each growth step.
TEST(StopList, KeepsItsStopsLikeAVector) {
  // Capacity goes 2, 4, 8, 16, so pushing the 3rd, 5th and 9th stop each forces a move to a bigger
  // block.
  for (std::size_t n : {0u, 1u, 2u, 3u, 5u, 9u}) {
    std::vector<ColorStop> want;
    StopList pushed;
    for (std::size_t i = 0; i < n; ++i) {
      // Every third stop, from the first on, has no position, so absent ones must survive the byte
      // copies too.
      want.push_back({i % 2 ? kA : kB, i % 3 ? std::optional<float>(static_cast<float>(i) / 10) : std::nullopt});
      pushed.push_back(want.back());
    }
    const StopList built(want);
    ASSERT_EQ(pushed.size(), n);
    EXPECT_EQ(pushed.empty(), n == 0);
    EXPECT_TRUE(std::equal(pushed.begin(), pushed.end(), want.begin(), want.end())) << n;
    EXPECT_EQ(pushed, built) << n;
    StopList copy = built;
    EXPECT_EQ(copy, built);
    if (n > 0) {
      copy.back().position = 7.0f;
      EXPECT_NE(copy, built) << "a copy owns its stops";
      EXPECT_EQ(built[n - 1], want[n - 1]);
    }
    StopList moved = std::move(copy);
    // Moving hands over the block and leaves null behind, which reads as an empty list.
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(moved.size(), n);
    copy = built;
    const StopList& same = copy;
    // Self-assignment must leave the stops as they were.
    copy = same;
    EXPECT_EQ(copy, built);
    // Move assignment swaps the blocks, so the temporary frees the old stops.
    copy = StopList{{kC, 0.5f}};
    ASSERT_EQ(copy.size(), 1u);
    EXPECT_EQ(copy.front(), (ColorStop{kC, 0.5f}));
  }
  EXPECT_NE(StopList({{kA, {}}}), StopList({{kA, {}}, {kA, {}}}));
}

}  // namespace
