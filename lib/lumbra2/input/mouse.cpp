/*
 * Turns a mouse button into text through a table indexed by its kind, with the row order verified
 * at compile time. `Other` is formatted apart because its number is part of the text.
 */
#include "lumbra2/input/mouse.hpp"

#include <fmt/format.h>

#include <array>
#include <string_view>

#include "support/fatal.hpp"

namespace lumbra2::input {

namespace {

struct ButtonInfo {
  MouseButton::Kind kind;
  std::string_view text;  // the text form; Other adds its number
};

using K = MouseButton::Kind;

constexpr std::array<ButtonInfo, kMouseButtonKindCount> kButtons = {{
    {K::Left, "Left"},
    {K::Right, "Right"},
    {K::Middle, "Middle"},
    {K::Back, "Back"},
    {K::Forward, "Forward"},
    {K::Other, "Other"},
}};

constexpr bool in_enumeration_order() {
  // Row i must hold the kind with value i, since the lookup never compares kinds: Middle has value
  // 2 and reads the third row.
  for (std::size_t i = 0; i < kButtons.size(); ++i) {
    if (std::to_underlying(kButtons[i].kind) != i) return false;
  }
  return true;
}
static_assert(in_enumeration_order(), "kButtons lists every kind once, in enumeration order");

}  // namespace

std::string to_string(MouseButton button) {
  if (button.kind == MouseButton::Other) return fmt::format("Other({})", button.number);
  const std::size_t index = std::to_underlying(button.kind);
  // Guards the read against a kind cast from a number outside the enumeration.
  QUORIN_CHECK(index < kButtons.size(), "mouse button kind inside its table");
  return std::string(kButtons[index].text);
}

}  // namespace lumbra2::input
