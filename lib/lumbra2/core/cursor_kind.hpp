#pragma once
// Pointer shapes: what elements ask for and what the window layer sets.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lumbra2::core {

// In their fixed order; the style property "cursor" names the first ten,
// elements set the resize shapes themselves.
enum class CursorKind : std::uint8_t {
  Default,
  Pointer,
  Text,
  Grab,
  Grabbing,
  Move,
  NotAllowed,
  Crosshair,
  ColResize,
  RowResize,
  NwResize,
  NeResize,
  SeResize,
  SwResize,
  NResize,
  EResize,
  SResize,
  WResize,
};
inline constexpr std::size_t kCursorKindCount = 18;

// "Default", "Pointer", …, "WResize".
[[nodiscard]] std::string_view to_string(CursorKind kind);

}  // namespace lumbra2::core
