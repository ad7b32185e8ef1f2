#pragma once
// A resolved length handed to widgets.
#include <cstdint>

namespace lumbra2::zss {

// A resolved length handed to widgets: pixels, or a percentage (50 is half)
// of a reference size.
struct Dimension {
  enum class Unit : std::uint8_t { Px, Percent };
  Unit unit = Unit::Px;
  float value = 0;

  static constexpr Dimension px(float v) { return {Unit::Px, v}; }
  static constexpr Dimension percent(float v) { return {Unit::Percent, v}; }
  constexpr float resolve(float reference) const { return unit == Unit::Px ? value : value * reference / 100.0f; }

  friend bool operator==(const Dimension&, const Dimension&) = default;
};

}  // namespace lumbra2::zss
