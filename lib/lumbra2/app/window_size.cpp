/*
 * Settles the main window's size from the configuration and the monitor, then copies it with the
 * other settings into a window builder.
 */
#include "lumbra2/app/window_size.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumbra2::app {

namespace {

std::uint32_t fraction_of(double logical_extent, float fraction) {
  const double value = std::round(logical_extent * static_cast<double>(fraction));
  // Written as a negation because comparisons with NaN are false; zero and negative results also
  // end up as 1.
  if (!(value >= 1.0)) return 1;  // NaN included
  // Clamped before the cast, since converting an out-of-range double is undefined.
  return static_cast<std::uint32_t>(std::min<double>(value, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

LogicalSize main_window_size(const AppBuilder& config, const std::optional<window::Monitor>& monitor) {
  LogicalSize size{config.width, config.height};
  if (!monitor) return size;
  const double scale = monitor->scale_factor;
  // A 3840 pixel wide monitor at scale 2 is 1920 logical, so 0.5 gives 960. Each axis is decided
  // separately.
  if (config.width_fraction) size.width = fraction_of(monitor->size.width / scale, *config.width_fraction);
  if (config.height_fraction) size.height = fraction_of(monitor->size.height / scale, *config.height_fraction);
  return size;
}

window::WindowBuilder main_window_builder(const AppBuilder& config, LogicalSize size) {
  window::WindowBuilder b = window::WindowBuilder::new_();
  b.title = config.title;
  b.width = size.width;
  b.height = size.height;
  b.min_width = config.min_width;
  b.min_height = config.min_height;
  b.resizable = true;
  b.maximized = config.maximized;
  b.decorations = config.decorations;
  b.transparent = config.transparent;
  b.fullscreen = config.fullscreen;
  return b;
}

}  // namespace lumbra2::app
