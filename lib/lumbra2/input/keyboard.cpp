/*
 * Gives each key its text form from a table indexed directly by the enumerator's value. The order
 * of the table is therefore part of its meaning, and it is checked at compile time. Unknown keys
 * bypass the table because their text includes the platform code.
 */
#include "lumbra2/input/keyboard.hpp"

#include <fmt/format.h>

#include <array>
#include <string_view>

#include "support/fatal.hpp"

namespace lumbra2::input {

namespace {

// `name` is there for the order check; the lookup itself reads only `text`.
struct KeyInfo {
  Key::Name name;
  std::string_view text;  // the text form
};

using N = Key::Name;

// clang-format off
constexpr std::array<KeyInfo, kKeyVariantCount> kKeys = {{
    {N::A, "A"}, {N::B, "B"}, {N::C, "C"}, {N::D, "D"}, {N::E, "E"}, {N::F, "F"}, {N::G, "G"},
    {N::H, "H"}, {N::I, "I"}, {N::J, "J"}, {N::K, "K"}, {N::L, "L"}, {N::M, "M"}, {N::N, "N"},
    {N::O, "O"}, {N::P, "P"}, {N::Q, "Q"}, {N::R, "R"}, {N::S, "S"}, {N::T, "T"}, {N::U, "U"},
    {N::V, "V"}, {N::W, "W"}, {N::X, "X"}, {N::Y, "Y"}, {N::Z, "Z"},
    {N::Num0, "Num0"}, {N::Num1, "Num1"}, {N::Num2, "Num2"}, {N::Num3, "Num3"}, {N::Num4, "Num4"},
    {N::Num5, "Num5"}, {N::Num6, "Num6"}, {N::Num7, "Num7"}, {N::Num8, "Num8"}, {N::Num9, "Num9"},
    {N::F1, "F1"}, {N::F2, "F2"}, {N::F3, "F3"}, {N::F4, "F4"}, {N::F5, "F5"}, {N::F6, "F6"},
    {N::F7, "F7"}, {N::F8, "F8"}, {N::F9, "F9"}, {N::F10, "F10"}, {N::F11, "F11"}, {N::F12, "F12"},
    {N::Escape, "Escape"}, {N::Enter, "Enter"}, {N::Tab, "Tab"}, {N::Backspace, "Backspace"},
    {N::Delete, "Delete"}, {N::Insert, "Insert"}, {N::Home, "Home"}, {N::End, "End"},
    {N::PageUp, "PageUp"}, {N::PageDown, "PageDown"},
    {N::Left, "Left"}, {N::Right, "Right"}, {N::Up, "Up"}, {N::Down, "Down"},
    {N::Shift, "Shift"}, {N::Ctrl, "Ctrl"}, {N::Alt, "Alt"}, {N::Meta, "Meta"},
    {N::Space, "Space"},
    {N::Unknown, "Unknown"},
}};
// clang-format on

constexpr bool in_enumeration_order() {
  // Also catches a forgotten row: the array's size is fixed by the enumeration, so a missing last
  // entry would be zero-filled, read as A, and not match its index.
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    if (std::to_underlying(kKeys[i].name) != i) return false;
  }
  return true;
}
// Without this, a name inserted in the middle of the enumeration would silently shift the text of
// the keys after it.
static_assert(in_enumeration_order(), "kKeys lists every key name once, in enumeration order");

}  // namespace

std::string to_string(Key key) {
  if (key.name == Key::Unknown) return fmt::format("Unknown({})", key.code);
  const std::size_t index = std::to_underlying(key.name);
  // A cast can put any 8-bit value into a `Name`, so the index is checked before the array is
  // read.
  QUORIN_CHECK(index < kKeys.size(), "key name inside its table");
  return std::string(kKeys[index].text);
}

}  // namespace lumbra2::input
