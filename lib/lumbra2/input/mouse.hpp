#pragma once
#include <cstdint>
#include <string>
#include <utility>

namespace lumbra2::input {

// A mouse button. `Other` carries the platform's button number; for the named
// buttons `number` stays 0, so plain equality compares buttons.
struct MouseButton {
  enum class Kind : std::uint8_t {
    Left,
    Right,
    Middle,
    Back,
    Forward,
    Other,  // stays last: the kind count follows from it
  };
  using enum Kind;

  Kind kind = Left;
  std::uint16_t number = 0;

  constexpr MouseButton() = default;
  constexpr MouseButton(Kind k) : kind(k) {}  // NOLINT: implicit on purpose
  static constexpr MouseButton other(std::uint16_t n) {
    MouseButton b(Other);
    b.number = n;
    return b;
  }

  friend constexpr bool operator==(const MouseButton&, const MouseButton&) = default;
};

inline constexpr std::size_t kMouseButtonKindCount = std::to_underlying(MouseButton::Other) + 1;

// "Left", …, "Other(9)".
[[nodiscard]] std::string to_string(MouseButton button);

}  // namespace lumbra2::input
