/*
 * Computes the small input decisions of the main window from arguments alone; only the log switch
 * reads outside state, the environment. The flag functions form a pair: window_flags_line unpacks
 * the bits that window_flags_bits packs, so a change to one needs the other.
 */
#include "lumbra2/app/handler/event_rules.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>

#include "lumbra2/input/key_mapping.hpp"
#include "support/utf8.hpp"

namespace lumbra2::app::handler {

bool is_double_click(std::optional<window::Clock::time_point> last_time, std::optional<input::Point> last_position,
                     window::Clock::time_point now, input::Point position) {
  if (!last_time || !last_position) return false;
  const auto since = now < *last_time ? window::Clock::duration::zero() : now - *last_time;
  if (since > kDoubleClickMaxInterval) return false;
  // Strictly less: an offset of (3, 2) is about 3.6 and counts, one of exactly 4 does not.
  return std::hypot(position.x - last_position->x, position.y - last_position->y) < kDoubleClickDistance;
}

WheelPixels wheel_pixels(const window::MouseWheel& wheel) {
  const double per = wheel.unit == window::MouseWheel::Unit::Lines ? kWheelPixelsPerLine : 1.0;
  // The vertical part comes first: 1.5 lines give 60 pixels, while pixel input passes unchanged.
  return {static_cast<float>(wheel.y * per), static_cast<float>(wheel.x * per)};
}

float devtools_panel_edge(float logical_width, float panel_width) { return logical_width - panel_width - 4.0f; }

input::Key key_of(const window::KeyboardInput& key) {
  // Scancode 0 stands for no position given.
  return key.scancode != 0 ? input::map_scancode(key.scancode) : input::map_key_code(key.keycode);
}

window::CursorIcon map_cursor_icon(std::optional<core::CursorKind> kind) {
  return kind.value_or(core::CursorKind::Default);
}

std::uint8_t window_flags_bits(bool maximized, bool fullscreen, bool focused) {
  // Maximized and focused give 1 + 4 = 5.
  return static_cast<std::uint8_t>((maximized ? 1 : 0) | (fullscreen ? 2 : 0) | (focused ? 4 : 0));
}

std::string window_flags_line(std::uint8_t bits) {
  return fmt::format("[lumbra2] window_flags: maximized={} fullscreen={} focused={} (bits=0b{:08b})", (bits & 1) != 0,
                     (bits & 2) != 0, (bits & 4) != 0, bits);
}

bool window_flags_log_requested() {
  const char* value = std::getenv("LUMBRA_WINDOW_FLAGS_LOG");
  return value != nullptr && support::utf8::is_valid(value);
}

}  // namespace lumbra2::app::handler
