#pragma once
// How drawn text is decorated and aligned in its bounds.
#include <cstdint>

namespace lumbra2::render::display_list {

enum class TextDecoration : std::uint8_t { None = 0, Underline = 1, LineThrough = 2 };

// Bits 0-1: horizontal (0 left, 1 centre, 2 right); bits 2-3: vertical
// (0 top, 1 centre, 2 bottom).
struct TextAlign {
  std::uint8_t bits = 4;

  static constexpr std::uint8_t kLeft = 0, kCenter = 1, kRight = 2;
  static constexpr std::uint8_t kTop = 0, kMiddle = 1, kBottom = 2;
  static constexpr TextAlign make(std::uint8_t horizontal, std::uint8_t vertical) {
    return {static_cast<std::uint8_t>((horizontal & 3) | ((vertical & 3) << 2))};
  }
  constexpr std::uint8_t horizontal() const { return bits & 3; }
  constexpr std::uint8_t vertical() const { return (bits >> 2) & 3; }
  friend bool operator==(const TextAlign&, const TextAlign&) = default;
};

}  // namespace lumbra2::render::display_list
