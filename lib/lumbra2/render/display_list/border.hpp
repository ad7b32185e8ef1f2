#pragma once
// The edges of a drawn box: corner radii and borders.
#include <array>

#include "lumbra2/core/color.hpp"

namespace lumbra2::render::display_list {

// Corner radii: top-left, top-right, bottom-right, bottom-left.
using Radii = std::array<float, 4>;

// One width and colour on all four sides, drawn inside the rectangle.
struct Border {
  core::Color color;
  float width = 0;
  friend bool operator==(const Border&, const Border&) = default;
};
// Widths left, top, right, bottom; one colour for all sides.
struct SideBorders {
  std::array<float, 4> widths{};
  core::Color color;
  friend bool operator==(const SideBorders&, const SideBorders&) = default;
};

}  // namespace lumbra2::render::display_list
