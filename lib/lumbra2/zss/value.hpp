#pragma once
// Style values: what every property of a rule, an inline style and a
// computed style holds, with the style language's own 8-bit colour.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "lumbra2/core/gradient.hpp"

namespace lumbra2::zss {

// A style colour: sRGB bytes as written in the sheet (a = 255 is opaque).
struct Color {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;

  // "#rgb", "#rrggbb", "#rrggbbaa", "rgb(r, g, b)", "rgba(r, g, b, alpha)"
  // or one of six names (case-insensitive).
  static std::optional<Color> parse(std::string_view text);
  // "darken(colour[, amount])" and "lighten(colour[, amount])", amount
  // 0..1 (default 0.1); they do not nest.
  static std::optional<Color> parse_color_function(std::string_view text);

  // The renderer's linear colour (sRGB-decoded channels, alpha / 255).
  core::Color to_linear() const;

  friend bool operator==(const Color&, const Color&) = default;
};

enum class LengthUnit : std::uint8_t { Px, Percent, Em, Rem, Vw, Vh };
inline constexpr std::size_t kLengthUnitCount = 6;
// "px", "%", "em", "rem", "vw", "vh".
std::string_view to_string(LengthUnit unit);
// The unit a text selects exactly (case-sensitive).
std::optional<LengthUnit> parse_length_unit(std::string_view text);

// The value of one style property. Copies are deep; equality is by variant
// and payload (floats as floats, so NaN is never equal).
struct StyleValue {
  struct Length {
    float value = 0;
    LengthUnit unit = LengthUnit::Px;
    friend bool operator==(const Length&, const Length&) = default;
  };
  // A "var(" reference; the name keeps its leading "--".
  struct Var {
    std::string name;
    friend bool operator==(const Var&, const Var&) = default;
  };
  struct Inherit {
    friend bool operator==(const Inherit&, const Inherit&) = default;
  };
  struct Initial {
    friend bool operator==(const Initial&, const Initial&) = default;
  };
  struct Unset {
    friend bool operator==(const Unset&, const Unset&) = default;
  };
  // No value: the property takes its default.
  struct Empty {
    friend bool operator==(const Empty&, const Empty&) = default;
  };
  using List = std::vector<StyleValue>;
  // Variants in declaration order: colour, length, text, number, var, list,
  // gradient, inherit, initial, unset, empty.
  using Kind = std::variant<Color, Length, std::string, float, Var, List, core::Gradient, Inherit,
                            Initial, Unset, Empty>;

  Kind value;

  friend bool operator==(const StyleValue& a, const StyleValue& b) { return a.value == b.value; }
};

// Property name to value: a rule's declarations, an inline style, a
// keyframe step.
using Declarations = std::unordered_map<std::string, StyleValue>;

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
