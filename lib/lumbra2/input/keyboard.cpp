#include "lumbra2/input/keyboard.hpp"

#include <fmt/format.h>

#include <array>
#include <string_view>

namespace lumbra2::input {

namespace {

// clang-format off
constexpr std::array<std::string_view, kKeyVariantCount> kKeyNames = {
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "Num0", "Num1", "Num2", "Num3", "Num4", "Num5", "Num6", "Num7", "Num8", "Num9",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "Escape", "Enter", "Tab", "Backspace", "Delete", "Insert", "Home", "End", "PageUp", "PageDown",
    "Left", "Right", "Up", "Down",
    "Shift", "Ctrl", "Alt", "Meta",
    "Space",
    "Unknown",
};
// clang-format on

}  // namespace

std::string to_string(Key key) {
  if (key.name == Key::Unknown) return fmt::format("Unknown({})", key.code);
  return std::string(kKeyNames[key.name]);
}

}  // namespace lumbra2::input
