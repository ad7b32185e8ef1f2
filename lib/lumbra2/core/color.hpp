#pragma once
// The renderer's colour: linear light with straight alpha. Texts and bytes
// written in sRGB are decoded once, when the colour is made.
#include <cstdint>
#include <string_view>

namespace lumbra2::core {

struct Color {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 0;

  // Leading "#"s (any number), then RRGGBB with optional AA. Never fails:
  // a pair that is not exactly two ASCII hex digits reads 0 for a colour
  // channel and 255 for alpha; a missing alpha is opaque.
  static Color from_hex(std::string_view text);
  // sRGB bytes decoded to linear; `alpha` is stored unchanged.
  static Color from_srgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue, float alpha);
  // Straight interpolation with t clamped to 0..1; a (nearly) transparent
  // end takes the other end's hue so a fade does not pass through black.
  static Color lerp(const Color& from, const Color& to, float t);

  friend bool operator==(const Color&, const Color&) = default;
};

// The sRGB transfer curve for one channel byte, computed in f32.
float srgb_to_linear(std::uint8_t value);

}  // namespace lumbra2::core
