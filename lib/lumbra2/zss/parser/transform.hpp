#pragma once
// The transform shorthand and the transform-origin value.
#include <optional>
#include <string_view>

#include "lumbra2/zss/parser/value.hpp"
#include "lumbra2/zss/style_value.hpp"

namespace lumbra2::zss::parser {

// translate-x / translate-y (px), rotate (degrees) and scale or
// scale-x / scale-y from a list of transform functions; longhands at their
// neutral value are left out, "none" gives an empty list. nullopt for a
// text that does not read (it is then stored as one declaration).
std::optional<Expansion> expand_transform_shorthand(const StyleValue& value);

struct OriginAxis {
  enum class Unit : std::uint8_t { Fraction, Px };
  Unit unit = Unit::Fraction;
  float value = 0;

  static constexpr OriginAxis fraction(float v) { return {Unit::Fraction, v}; }
  static constexpr OriginAxis px(float v) { return {Unit::Px, v}; }
  friend bool operator==(const OriginAxis&, const OriginAxis&) = default;
};

// "50%" a fraction, "10px" or "10" pixels.
std::optional<OriginAxis> parse_origin_axis(std::string_view text);

enum class OriginSide : std::uint8_t { Horizontal, Vertical, Either };
struct OriginWord {
  OriginSide side;
  OriginAxis axis;
};
// One word of a two-word origin: left/right horizontal, top/bottom
// vertical, center and lengths either way.
std::optional<OriginWord> classify_origin_word(std::string_view word);

struct TransformOrigin {
  OriginAxis x = OriginAxis::fraction(0.5f);
  OriginAxis y = OriginAxis::fraction(0.5f);

  // One or two words; a horizontal word gives x and a vertical word y in
  // either order.
  static std::optional<TransformOrigin> parse(std::string_view text);
  friend bool operator==(const TransformOrigin&, const TransformOrigin&) = default;
};

}  // namespace lumbra2::zss::parser
