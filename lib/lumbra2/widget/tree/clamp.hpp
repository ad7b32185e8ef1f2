#pragma once
// Finite-size clamps of the measure pass: no infinite or NaN size leaves a
// leaf, and a NaN maximum counts as unbounded.
#include <optional>

#include "lumbra2/layout/constraints.hpp"
#include "lumbra2/widget/element.hpp"

namespace lumbra2::widget::tree {

using layout::Constraints;

// A non-finite width becomes max_width when that is finite, else 100; a
// non-finite height max_height or 40. Then each axis is clamped to
// [min(minimum, maximum), maximum]; a clamp that is not finite keeps the
// replaced value.
[[nodiscard]] widget::Size clamp_finite(widget::Size size, const Constraints& c);
// The same, but an axis with an explicit dimension is only replaced, never
// clamped.
[[nodiscard]] widget::Size clamp_finite_explicit(widget::Size size, const Constraints& c,
                                                 std::optional<float> explicit_width,
                                                 std::optional<float> explicit_height);

}  // namespace lumbra2::widget::tree
