#pragma once
// Gradient value texts: linear-gradient(), radial-gradient() and
// conic-gradient() into the renderer's gradients.
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "lumbra2/core/gradient.hpp"
#include "lumbra2/zss/style_value.hpp"

namespace lumbra2::zss::parser {

// A Gradient style value, or nullopt (the text then stays what it is).
std::optional<StyleValue> parse_gradient(std::string_view text);

// Degrees from "deg", "turn", "grad", "rad" or a bare number.
std::optional<float> parse_angle_value(std::string_view text);

// Arguments at top-level commas, trimmed; empty ones in the middle stay,
// an empty last one is dropped.
std::vector<std::string_view> split_gradient_args(std::string_view text);

// "colour [position]" per argument (empty ones skipped), colours decoded to
// linear light; nullopt when a colour does not read or nothing is left.
std::optional<std::vector<core::ColorStop>> parse_color_stops(std::span<const std::string_view> args);

// A centre as fractions of the box (x, y) from one or two words.
std::pair<float, float> parse_gradient_position(std::string_view text);
// One coordinate: a keyword, a percentage, pixels or a number; 0.5 when
// unreadable.
float parse_position_component(std::string_view word);

}  // namespace lumbra2::zss::parser
