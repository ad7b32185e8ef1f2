// Constraints: the cache key and the finite-size clamps.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "lumbra2/widget/tree/clamp.hpp"
#include "lumbra2/layout/constraints.hpp"
#include "support/siphash.hpp"

namespace lumbra2::layout {
namespace {

using widget::Size;
using widget::tree::clamp_finite;
using widget::tree::clamp_finite_explicit;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(ConstraintsKey, HashesTheBitPatternsOfTheLimitsOnly) {
  const Constraints a{0, 0, 0.0f, 100, 0, 50};
  // Negative zero equals 0.0f under operator== but has its sign bit set, so two Constraints that
  // compare equal can still have different keys.
  const Constraints negative_zero{0, 0, -0.0f, 100, 0, 50};
  const Constraints other_parent{999, 7, 0.0f, 100, 0, 50};
  EXPECT_NE(a.hash_key(), negative_zero.hash_key());
  EXPECT_EQ(a.hash_key(), other_parent.hash_key());
  EXPECT_NE(a.hash_key(), (Constraints{0, 0, 0, 100, 0, 51}).hash_key());
  EXPECT_NE(a.hash_key(), ~std::uint64_t{0});  // never the empty-entry mark in practice
}

TEST(ConstraintsKey, IsSipHash13OfTheLittleEndianLimits) {
  // Negative zero, infinity and NaN are included because their bits must reach the hash unchanged.
  // The nonzero parent size in the third case must leave no trace in the key.
  const Constraints cases[] = {
      {0, 0, 0, 0, 0, 0},       {0, 0, -0.0f, kInf, 0, kInf}, {5, 6, 1.5f, 800, 2, 600},
      {0, 0, kNaN, kNaN, 3, 4}, {0, 0, -1e30f, 1e-30f, 7, 7},
  };
  for (const Constraints& c : cases) {
    std::string bytes;
    for (float v : {c.min_width, c.max_width, c.min_height, c.max_height}) {
      const auto bits = std::bit_cast<std::uint32_t>(v);
      // Shifting takes the least significant byte first whatever the host's byte order, so four
      // floats give the same 16 input bytes on each platform.
      for (int i = 0; i < 4; ++i) bytes += static_cast<char>((bits >> (8 * i)) & 0xff);
    }
    EXPECT_EQ(c.hash_key(), support::siphash13(bytes)) << c.min_width << " " << c.max_width;
  }
}

TEST(ConstraintsClamp, MaximumWinsOverALargerMinimum) {
  // The minimum of 200 lies above the maximum of 100, so both 50 and 500 come out as 100. The
  // infinite maximum height lets 1e9 through.
  const Constraints c{0, 0, 200, 100, 0, kInf};
  EXPECT_EQ(c.constrain_width(50), 100);
  EXPECT_EQ(c.constrain_width(500), 100);
  EXPECT_EQ(c.constrain_height(1e9f), 1e9f);
}

struct ClampCase {
  Size in;
  Constraints c;
  Size want;
};

TEST(ClampFinite, ReplacesNonFiniteSizesAndClamps) {
  // A non-finite width becomes 100 and a non-finite height 40, and the clamp then applies: with a
  // maximum of 300 an infinite width gives 300, not 100. In the fourth case a minimum of 30 lifts
  // the height from 10, while the width falls to its maximum of 100.
  const ClampCase cases[] = {
      {{kInf, kInf}, {0, 0, 0, kInf, 0, kInf}, {100, 40}},
      {{kInf, kInf}, {0, 0, 0, 300, 0, kInf}, {300, 40}},
      {{kNaN, 10}, {0, 0, 0, kInf, 0, 20}, {100, 10}},
      {{50, 10}, {0, 0, 200, 100, 30, 60}, {100, 30}},
      {{-5, 5}, {0, 0, 0, 10, 0, 10}, {0, 5}},
      // A NaN maximum counts as unbounded rather than stopping the program.
      {{kInf, 25}, {0, 0, 0, kNaN, 0, kNaN}, {100, 25}},
  };
  for (const ClampCase& k : cases) {
    EXPECT_EQ(clamp_finite(k.in, k.c), k.want) << k.in.width << "x" << k.in.height;
  }
}

TEST(ClampFinite, ExplicitAxisIsOnlyReplaced) {
  const Constraints c{0, 0, 0, 100, 0, 100};
  // The explicit width stays 300 although the maximum is 100, while the height, which has no
  // explicit value, is clamped to 100. The next check swaps the axes and starts from an infinite
  // width.
  EXPECT_EQ(clamp_finite_explicit({300, 300}, c, 300.0f, std::nullopt), (Size{300, 100}));
  EXPECT_EQ(clamp_finite_explicit({kInf, 300}, c, std::nullopt, 300.0f), (Size{100, 300}));
}

}  // namespace
}  // namespace lumbra2::layout
