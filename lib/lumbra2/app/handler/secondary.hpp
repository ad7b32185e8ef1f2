#pragma once
// An extra top-level window opened at start: its own tree, renderer and
// surface on the main GPU device, and a copy of the main style engine taken
// when it opened. It has no focus order, accessibility tree, developer
// panel, drag and drop or window requests.
#include <chrono>
#include <memory>
#include <optional>

#include "lumbra2/gpu/context.hpp"
#include "lumbra2/input/events.hpp"
#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widget/tree.hpp"
#include "lumbra2/window/event_loop.hpp"
#include "lumbra2/zss/style_engine.hpp"

namespace lumbra2::gpu {
class Renderer;
}  // namespace lumbra2::gpu

namespace lumbra2::app::handler {

// A secondary window's second press is a double click within this many
// whole milliseconds of the first and less than kSecondaryDoubleClickAxis
// logical pixels from it on each axis.
inline constexpr std::chrono::milliseconds kSecondaryDoubleClickMaxInterval{499};
inline constexpr float kSecondaryDoubleClickAxis = 5.0f;

[[nodiscard]] bool is_secondary_double_click(std::optional<window::Clock::time_point> last_time,
                                             std::optional<input::Point> last_position,
                                             window::Clock::time_point now, input::Point position);

class SecondaryWindow {
 public:
  SecondaryWindow();
  ~SecondaryWindow();
  SecondaryWindow(const SecondaryWindow&) = delete;
  SecondaryWindow& operator=(const SecondaryWindow&) = delete;

  std::shared_ptr<window::Window> window;
  gpu::WindowSurface surface;
  std::unique_ptr<gpu::Renderer> renderer;
  widget::ElementTree tree;
  std::optional<core::ElementId> root;
  zss::StyleEngine style_engine;
  render::DisplayList display_list;
  window::PhysicalSize size;  // client size, physical pixels
  double scale_factor = 1.0;
  input::Point pointer;  // logical pixels
  std::optional<window::Clock::time_point> last_click_time;
  std::optional<input::Point> last_click_position;
  window::CursorIcon cursor_icon = window::CursorIcon::Default;

  // The logical size: physical / scale, a non-finite side as 0.
  [[nodiscard]] widget::Size logical_size() const;
};

}  // namespace lumbra2::app::handler
