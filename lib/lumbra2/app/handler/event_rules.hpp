#pragma once
// The rules of the main window's input handling that need no handler: the
// double click, the wheel's pixels, the developer panel's edge, the pointer
// shape, and the window-state flags line.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "lumbra2/input/events.hpp"
#include "lumbra2/core/cursor_kind.hpp"
#include "lumbra2/window/event_loop.hpp"

namespace lumbra2::app::handler {

// A second press is a double click when it comes at most this long after the
// first (a clock that went backwards counts as no time) and less than
// kDoubleClickDistance logical pixels away from it.
inline constexpr std::chrono::nanoseconds kDoubleClickMaxInterval{249'999'999};
inline constexpr float kDoubleClickDistance = 4.0f;

[[nodiscard]] bool is_double_click(std::optional<window::Clock::time_point> last_time,
                                   std::optional<input::Point> last_position, window::Clock::time_point now,
                                   input::Point position);

// A wheel turn in pixels: (vertical, horizontal), 40 per line.
inline constexpr float kWheelPixelsPerLine = 40.0f;
struct WheelPixels {
  float delta = 0;
  float delta_x = 0;
};
[[nodiscard]] WheelPixels wheel_pixels(const window::MouseWheel& wheel);

// The developer panel's left edge in logical pixels: it is docked at the
// right, with a 4 px splitter.
[[nodiscard]] float devtools_panel_edge(float logical_width, float panel_width);

// A key event's key by its physical position, in every window: the key at
// the US layout's Q is Q whatever the layout types; the layout's key code
// where the platform gave no position.
[[nodiscard]] input::Key key_of(const window::KeyboardInput& key);

// The window's shape for the tree's request; no request is the arrow.
[[nodiscard]] window::CursorIcon map_cursor_icon(std::optional<core::CursorKind> kind);

// The state bits of window_flags from what the window reports.
[[nodiscard]] std::uint8_t window_flags_bits(bool maximized, bool fullscreen, bool focused);
// "[lumbra2] window_flags: maximized=true fullscreen=false focused=true (bits=0b00000101)".
[[nodiscard]] std::string window_flags_line(std::uint8_t bits);
// Whether LUMBRA_WINDOW_FLAGS_LOG asks for that line: set, and valid UTF-8.
[[nodiscard]] bool window_flags_log_requested();

}  // namespace lumbra2::app::handler
