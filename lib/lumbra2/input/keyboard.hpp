#pragma once
#include <cstdint>
#include <string>
#include <utility>

namespace lumbra2::input {

// A key by its physical position (US layout names), not by what it types;
// typed text arrives separately as CharInput. `Unknown` carries the platform
// key code of a key without a name of its own; for named keys `code` stays 0.
struct Key {
  // clang-format off
  enum class Name : std::uint8_t {
    A, B, C, D, E, F, G, H, I, J, K, L, M,
    N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Escape, Enter, Tab, Backspace, Delete, Insert, Home, End, PageUp, PageDown,
    Left, Right, Up, Down,
    Shift, Ctrl, Alt, Meta,
    Space,
    Unknown,  // stays last: the name count follows from it
  };
  // clang-format on
  using enum Name;

  Name name = Unknown;
  std::uint32_t code = 0;

  constexpr Key() = default;
  constexpr Key(Name n) : name(n) {}  // NOLINT: implicit on purpose
  static constexpr Key unknown(std::uint32_t platform_code) {
    Key k(Unknown);
    k.code = platform_code;
    return k;
  }

  friend constexpr bool operator==(const Key&, const Key&) = default;
};

inline constexpr std::size_t kKeyVariantCount = std::to_underlying(Key::Unknown) + 1;

// The modifier keys held, as the window last reported them.
struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool super_key = false;

  friend constexpr bool operator==(const Modifiers&, const Modifiers&) = default;
};

// "A", "Num5", "PageUp", …, "Unknown(1073741912)".
[[nodiscard]] std::string to_string(Key key);

}  // namespace lumbra2::input
