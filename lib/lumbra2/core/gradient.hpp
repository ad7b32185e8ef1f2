#pragma once
// Gradients as the renderer draws them: a kind with its geometry and an
// owned list of colour stops whose missing positions are filled in when
// the stops are resolved.
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "lumbra2/core/color.hpp"

namespace lumbra2::core {

struct ColorStop {
  Color color;
  // Fraction of the gradient line; neither clamped nor required to grow.
  std::optional<float> position;
  friend bool operator==(const ColorStop&, const ColorStop&) = default;
};

enum class RadialShape : std::uint8_t { Circle = 0, Ellipse = 1 };

// Angles in degrees, clockwise from straight up; centres as fractions of
// the painted box.
struct LinearGradient {
  float angle = 180;
  std::vector<ColorStop> stops;
  friend bool operator==(const LinearGradient&, const LinearGradient&) = default;
};
struct RadialGradient {
  std::uint8_t segments = 24;
  RadialShape shape = RadialShape::Circle;
  float center_x = 0.5f;
  float center_y = 0.5f;
  std::vector<ColorStop> stops;
  friend bool operator==(const RadialGradient&, const RadialGradient&) = default;
};
struct ConicGradient {
  std::uint8_t segments = 24;
  float from_angle = 0;
  float center_x = 0.5f;
  float center_y = 0.5f;
  std::vector<ColorStop> stops;
  friend bool operator==(const ConicGradient&, const ConicGradient&) = default;
};

// Kinds in the order of their number (0 linear, 1 radial, 2 conic).
using Gradient = std::variant<LinearGradient, RadialGradient, ConicGradient>;

struct ResolvedStop {
  Color color;
  float position = 0;
  friend bool operator==(const ResolvedStop&, const ResolvedStop&) = default;
};

const std::vector<ColorStop>& gradient_stops(const Gradient& gradient);

// Every stop with a position: a missing first one is 0, a missing last one
// 1, runs of missing ones spaced evenly between their known neighbours; a
// single stop sits at 0.
std::vector<ResolvedStop> resolve_stops(std::span<const ColorStop> stops);
std::vector<ResolvedStop> resolved_stops(const Gradient& gradient);

// The colour at t (clamped to 0..1) along resolved stops; transparent black
// without stops.
Color sample_resolved(std::span<const ResolvedStop> stops, float t);
Color sample(const Gradient& gradient, float t);

}  // namespace lumbra2::core
