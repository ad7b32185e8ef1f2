#pragma once
// The main window as the configuration asks for it.
#include <cstdint>
#include <optional>

#include "lumbra2/app/builder.hpp"
#include "lumbra2/window/window.hpp"

namespace lumbra2::app {

struct LogicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const LogicalSize&, const LogicalSize&) = default;
};

// `width` × `height`, or the fractions of the primary monitor's logical
// size (rounded, at least 1) where they are given and a monitor is known.
LogicalSize main_window_size(const AppBuilder& config, const std::optional<window::Monitor>& monitor);

// Title, that size, the minimum size, resizable, and the configuration's
// maximised, decorations, transparency and full screen.
window::WindowBuilder main_window_builder(const AppBuilder& config, LogicalSize size);

}  // namespace lumbra2::app
