/*
 * Maps a progress to an eased one through a single switch over the curve kind. Progress is clamped
 * before the switch, so each formula may count on 0..1, though its result can leave that range for
 * the back and elastic curves. Bounce curves share one helper that the in and in-out forms mirror,
 * and Bézier curves are solved numerically.
 */
#include "lumbra2/zss/animation/easing.hpp"

#include <cmath>
#include <iterator>

#include "support/fatal.hpp"

namespace lumbra2::zss::animation {

namespace {

using K = EasingKind;

// Indexed by the enum's numeric value, so the order must match EasingKind; the assertion below
// catches a wrong count but not two swapped names.
constexpr std::string_view kNames[] = {
    "Linear",          "EaseInSine",     "EaseOutSine",      "EaseInOutSine",  "EaseInQuad",
    "EaseOutQuad",     "EaseInOutQuad",  "EaseInCubic",      "EaseOutCubic",   "EaseInOutCubic",
    "EaseInQuart",     "EaseOutQuart",   "EaseInOutQuart",   "EaseInQuint",    "EaseOutQuint",
    "EaseInOutQuint",  "EaseInExpo",     "EaseOutExpo",      "EaseInOutExpo",  "EaseInCirc",
    "EaseOutCirc",     "EaseInOutCirc",  "EaseInBack",       "EaseOutBack",    "EaseInOutBack",
    "EaseInElastic",   "EaseOutElastic", "EaseInOutElastic", "EaseInBounce",   "EaseOutBounce",
    "EaseInOutBounce", "CubicBezier",    "Steps",
};
static_assert(std::size(kNames) == kEasingKindCount);

constexpr float kC1 = 1.70158f;
constexpr float kC2 = 2.5949094f;
// Equals kC1 + 1, which makes EaseInBack end on kC3 - kC1 = 1.
constexpr float kC3 = 2.70158f;
constexpr float kC4 = 2.0943952f;
constexpr float kC5 = 1.3962634f;
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;

// Four parabolas that meet at height 1, each shifted to its own low point. For u = 0.5 the second
// applies: u becomes about -0.04545, and 7.5625 * u * u + 0.75 = 0.765625.
float bounce(float u) {
  constexpr float k = 7.5625f;
  if (u < 0.36363637f) return k * u * u;
  if (u < 0.72727275f) {
    u -= 0.54545456f;
    return k * u * u + 0.75f;
  }
  if (u < 0.90909094f) {
    u -= 0.8181818f;
    return k * u * u + 0.9375f;
  }
  u -= 0.95454544f;
  return k * u * u + 0.984375f;
}

// The curve gives x and y by a parameter s, so this first finds the s whose x equals t and then
// evaluates y there. Its end points are fixed at (0, 0) and (1, 1).
float solve_bezier(float t, float x1, float y1, float x2, float y2) {
  auto x_at = [&](float s) {
    float m = 1 - s;
    return 3 * m * m * s * x1 + 3 * m * s * s * x2 + s * s * s;
  };
  float s = t;
  for (int i = 0; i < 8; ++i) {
    float m = 1 - s;
    float slope = 3 * m * m * x1 + 6 * m * s * (x2 - x1) + 3 * s * s * (1 - x2);
    // A nearly flat x would make the division below blow up, so the current s is kept.
    if (std::fabs(slope) < 1e-7f) break;
    // A Newton step can jump out of the curve; the clamp brings s back to 0..1 for the next round.
    s = std::fmin(1.0f, std::fmax(0.0f, s - (x_at(s) - t) / slope));
  }
  float m = 1 - s;
  return 3 * m * m * s * y1 + 3 * m * s * s * y2 + s * s * s;
}

}  // namespace

std::string_view to_string(EasingKind kind) {
  auto i = static_cast<std::size_t>(kind);
  // Has to precede the indexing, since an enum can hold a cast number beyond its named values.
  QUORIN_CHECK(i < std::size(kNames), "easing kind inside its table");
  return kNames[i];
}

float Easing::apply(float progress) const {
  // fmax and fmin prefer a number over NaN, so a NaN progress becomes 0.
  const float t = std::fmin(1.0f, std::fmax(0.0f, progress));
  const float u = 1 - t;
  switch (kind) {
    case K::Linear: return t;
    case K::EaseInSine: return 1 - std::cos(t * kHalfPi);
    case K::EaseOutSine: return std::sin(t * kHalfPi);
    case K::EaseInOutSine: return -(std::cos(kPi * t) - 1) / 2;
    case K::EaseInQuad: return t * t;
    case K::EaseOutQuad: return 1 - u * u;
    // The in-out powers use one formula per half, meeting at 0.5. At t = 0.75 this gives 1 - 0.5 *
    // 0.5 / 2 = 0.875.
    case K::EaseInOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(2 - 2 * t, 2.0f) / 2;
    case K::EaseInCubic: return t * t * t;
    case K::EaseOutCubic: return 1 - u * u * u;
    case K::EaseInOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(2 - 2 * t, 3.0f) / 2;
    case K::EaseInQuart: return t * t * t * t;
    case K::EaseOutQuart: return 1 - u * u * u * u;
    case K::EaseInOutQuart: return t < 0.5f ? 8 * t * t * t * t : 1 - std::pow(2 - 2 * t, 4.0f) / 2;
    case K::EaseInQuint: return t * t * t * t * t;
    case K::EaseOutQuint: return 1 - u * u * u * u * u;
    case K::EaseInOutQuint: return t < 0.5f ? 16 * t * t * t * t * t : 1 - std::pow(2 - 2 * t, 5.0f) / 2;
    // The power alone would start at 2^-10, about 0.001, so the end point is set exactly; the
    // other exponential curves do likewise.
    case K::EaseInExpo: return t == 0 ? 0 : std::exp2(10 * t - 10);
    case K::EaseOutExpo: return t == 1 ? 1 : 1 - std::exp2(-10 * t);
    case K::EaseInOutExpo:
      if (t == 0) return 0;
      if (t == 1) return 1;
      return t < 0.5f ? std::exp2(20 * t - 10) / 2 : (2 - std::exp2(10 - 20 * t)) / 2;
    case K::EaseInCirc: return 1 - std::sqrt(1 - t * t);
    case K::EaseOutCirc: return std::sqrt(1 - (t - 1) * (t - 1));
    case K::EaseInOutCirc:
      return t < 0.5f ? (1 - std::sqrt(1 - (2 * t) * (2 * t))) / 2
                      : (std::sqrt(1 - (2 - 2 * t) * (2 - 2 * t)) + 1) / 2;
    case K::EaseInBack: return kC3 * t * t * t - kC1 * t * t;
    case K::EaseOutBack: return 1 + kC3 * (t - 1) * (t - 1) * (t - 1) + kC1 * (t - 1) * (t - 1);
    case K::EaseInOutBack:
      return t < 0.5f ? (2 * t) * (2 * t) * ((kC2 + 1) * 2 * t - kC2) / 2
                      : ((2 * t - 2) * (2 * t - 2) * ((kC2 + 1) * (2 * t - 2) + kC2) + 2) / 2;
    case K::EaseInElastic:
      if (t == 0) return 0;
      if (t == 1) return 1;
      return -std::exp2(10 * t - 10) * std::sin((10 * t - 10.75f) * kC4);
    case K::EaseOutElastic:
      if (t == 0) return 0;
      if (t == 1) return 1;
      return std::exp2(-10 * t) * std::sin((10 * t - 0.75f) * kC4) + 1;
    case K::EaseInOutElastic:
      if (t == 0) return 0;
      if (t == 1) return 1;
      return t < 0.5f ? -(std::exp2(20 * t - 10) * std::sin((20 * t - 11.125f) * kC5)) / 2
                      : std::exp2(10 - 20 * t) * std::sin((20 * t - 11.125f) * kC5) / 2 + 1;
    case K::EaseInBounce: return 1 - bounce(1 - t);
    case K::EaseOutBounce: return bounce(t);
    case K::EaseInOutBounce: return t < 0.5f ? (1 - bounce(1 - 2 * t)) / 2 : (1 + bounce(2 * t - 1)) / 2;
    case K::CubicBezier: return solve_bezier(t, x1, y1, x2, y2);
    case K::Steps: {
      // Zero steps fall back to linear; the formula below would give 0 throughout.
      if (steps == 0) return t;
      // The last step is the end value: t = 1 must not land one step past it.
      float last = static_cast<float>(steps > 1 ? steps - 1 : 1);
      // Four steps at t = 0.6: floor(2.4) = 2, and 2 / 3 is returned. At t = 1 the floor is 4,
      // capped to 3, which gives 1.
      float step = std::fmin(std::floor(t * static_cast<float>(steps)), last);
      return step / last;
    }
  }
  // Reached by a kind outside the enumerators, which then acts as linear.
  return t;
}

}  // namespace lumbra2::zss::animation
