#pragma once
// Style values: what every property of a rule, an inline style and a
// computed style holds.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lumbra2/core/gradient.hpp"
#include "lumbra2/zss/color.hpp"

namespace lumbra2::zss {

enum class LengthUnit : std::uint8_t { Px, Percent, Em, Rem, Vw, Vh };
inline constexpr std::size_t kLengthUnitCount = 6;
// "px", "%", "em", "rem", "vw", "vh".
std::string_view to_string(LengthUnit unit);
// The unit a text selects exactly (case-sensitive).
std::optional<LengthUnit> parse_length_unit(std::string_view text);

// support::parse_f32_text, with short plain decimals read without the
// general reader (the same float: both are correctly rounded).
std::optional<float> parse_number(std::string_view text);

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

}  // namespace lumbra2::zss
