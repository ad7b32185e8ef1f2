#pragma once
// The text-shadow value: kept by the typed style record and carried by
// the display list's text commands.
#include "lumbra2/core/color.hpp"

namespace lumbra2::core {

// A text shadow. Its colour is the style colour's channels divided by 255,
// not sRGB-decoded like the other colour fields.
struct TextShadow {
  Color color{0, 0, 0, 0.5f};
  float offset_x = 0;
  float offset_y = 0;
  float blur = 0;

  friend bool operator==(const TextShadow&, const TextShadow&) = default;
};

}  // namespace lumbra2::core
