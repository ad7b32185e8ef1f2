#pragma once
// A style colour: the style language's own 8-bit sRGB colour.
#include <cstdint>
#include <optional>
#include <string_view>

#include "lumbra2/core/color.hpp"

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

}  // namespace lumbra2::zss
