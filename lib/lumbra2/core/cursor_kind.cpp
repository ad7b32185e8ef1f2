/*
 * Maps a cursor shape to its name, using the enumerator's value as the table index.
 */
#include "lumbra2/core/cursor_kind.hpp"

#include <array>

namespace lumbra2::core {

namespace {

// Names must follow the enum's order; too few would still compile and leave empty ones at the end.
constexpr std::array<std::string_view, kCursorKindCount> kCursorNames = {
    "Default",    "Pointer",   "Text",      "Grab",      "Grabbing", "Move",
    "NotAllowed", "Crosshair", "ColResize", "RowResize", "NwResize", "NeResize",
    "SeResize",   "SwResize",  "NResize",   "EResize",   "SResize",  "WResize",
};
static_assert(static_cast<std::size_t>(CursorKind::WResize) + 1 == kCursorKindCount);

}  // namespace

std::string_view to_string(CursorKind kind) { return kCursorNames[static_cast<std::size_t>(kind)]; }

}  // namespace lumbra2::core
