/*
 * Turns sRGB bytes and hex texts into linear colours and blends them. Hex parsing ends in
 * from_srgb, which decodes each colour byte through one table built on first use; alpha bypasses
 * the table and is only scaled.
 */
#include "lumbra2/core/color.hpp"

#include <array>
#include <cmath>

#include "lumbra2/core/text.hpp"

namespace lumbra2::core {

namespace {

std::array<float, 256> make_srgb_table() {
  std::array<float, 256> table{};
  for (int v = 0; v < 256; ++v) {
    float c = static_cast<float>(v) / 255.0f;
    // Byte 10 is about 0.0392 and takes the linear branch, giving 0.00304; byte 11, about 0.0431,
    // is the first on the power curve.
    table[static_cast<std::size_t>(v)] = c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
  }
  return table;
}

}  // namespace

float srgb_to_linear(std::uint8_t value) {
  // Function-local so colours made during static initialisation elsewhere
  // find the table ready.
  static const std::array<float, 256> table = make_srgb_table();
  return table[value];
}

Color Color::from_srgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue, float alpha) {
  return Color{srgb_to_linear(red), srgb_to_linear(green), srgb_to_linear(blue), alpha};
}

Color Color::from_hex(std::string_view text) {
  std::size_t skip = 0;
  while (skip < text.size() && text[skip] == '#') ++skip;
  text.remove_prefix(skip);
  auto channel = [&](std::size_t i) {
    int v = hex_pair(text, i);
    // The sign is tested before the cast, because a negative result such as -1 would wrap to 255.
    return static_cast<std::uint8_t>(v < 0 ? 0 : v);
  };
  float alpha = 1.0f;
  if (text.size() >= 8) {
    int v = hex_pair(text, 6);
    alpha = static_cast<float>(v < 0 ? 255 : v) / 255.0f;
  }
  return from_srgb(channel(0), channel(2), channel(4), alpha);
}

Color Color::lerp(const Color& from, const Color& to, float t) {
  // A NaN t becomes 0 here, since fmax returns its other operand.
  t = std::fmin(1.0f, std::fmax(0.0f, t));
  constexpr float kClear = 0.001f;
  Color start = from;
  Color end = to;
  // Both tests are strict, so two nearly clear ends are blended as they are.
  if (from.a < kClear && to.a > kClear) {
    start = Color{to.r, to.g, to.b, 0.0f};
  } else if (from.a > kClear && to.a < kClear) {
    end = Color{from.r, from.g, from.b, 0.0f};
  }
  return Color{start.r + (end.r - start.r) * t, start.g + (end.g - start.g) * t,
               start.b + (end.b - start.b) * t, start.a + (end.a - start.a) * t};
}

}  // namespace lumbra2::core
