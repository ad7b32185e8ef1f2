#pragma once
// How the visual widgets read a style length: pixels, or a percentage of
// the constraints' maximum on its axis, which counts as 0 when that
// maximum is not finite.
#include <algorithm>
#include <cmath>
#include <optional>

#include "lumbra2/zss/dimension.hpp"

namespace lumbra2::widgets::visual {

[[nodiscard]] inline float resolve_length(const zss::Dimension& d, float maximum) {
  if (d.unit == zss::Dimension::Unit::Px) return d.value;
  return std::isfinite(maximum) ? d.value * maximum / 100.0f : 0.0f;
}

[[nodiscard]] inline std::optional<float> style_length(const std::optional<zss::Dimension>& d, float maximum) {
  if (!d) return std::nullopt;
  return resolve_length(*d, maximum);
}

// min(bound, value), a value that is not a number giving the bound.
[[nodiscard]] inline float at_most(float bound, float value) { return std::isnan(value) ? bound : std::min(bound, value); }

}  // namespace lumbra2::widgets::visual
