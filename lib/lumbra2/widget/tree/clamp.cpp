/*
 * Replaces a non-finite width or height first and clamps it second, one axis at a time; both entry
 * points go through finite_axis.
 */
#include "lumbra2/widget/tree/clamp.hpp"

#include <cmath>
#include <limits>

namespace lumbra2::widget::tree {
namespace {

struct Axis {
  float value;
  float min;
  float max;
  float fallback;
  bool clamped;
};

float finite_axis(const Axis& a) {
  // A NaN maximum is treated as unbounded; the pass warns about it.
  const float max = std::isnan(a.max) ? std::numeric_limits<float>::infinity() : a.max;
  const float replaced = std::isfinite(a.value) ? a.value : (std::isfinite(max) ? max : a.fallback);
  if (!a.clamped) return replaced;
  // A minimum above the maximum gives way: with min 50 and max 30, lo is 30 and the result is 30.
  const float lo = std::fmin(a.min, max);
  float v = replaced < lo ? lo : replaced;
  v = max < v ? max : v;
  // An infinite minimum under an unbounded maximum makes v infinite, so the finite replacement is
  // returned instead.
  return std::isfinite(v) ? v : replaced;
}

}  // namespace

widget::Size clamp_finite(widget::Size size, const Constraints& c) {
  return clamp_finite_explicit(size, c, std::nullopt, std::nullopt);
}

widget::Size clamp_finite_explicit(widget::Size size, const Constraints& c,
                                   std::optional<float> explicit_width,
                                   std::optional<float> explicit_height) {
  return {finite_axis({size.width, c.min_width, c.max_width, 100.0f, !explicit_width}),
          finite_axis({size.height, c.min_height, c.max_height, 40.0f, !explicit_height})};
}

}  // namespace lumbra2::widget::tree
