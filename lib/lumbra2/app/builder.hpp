#pragma once
// The whole configuration of an application: window, background, style
// sheets and theme signals, icons and fonts, tray, single-instance identity,
// secondary windows and developer aids. Every field has a `with_` builder
// that takes the builder by value and returns it.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumbra2/app/tray.hpp"
#include "lumbra2/core/color.hpp"
#include "lumbra2/signal/signal.hpp"
#include "lumbra2/widget/context.hpp"
#include "lumbra2/widget/widget.hpp"
#include "lumbra2/zss/parser.hpp"
#include "lumbra2/zss/stylesheet.hpp"

namespace lumbra2::window {
class Platform;
}  // namespace lumbra2::window

namespace lumbra2::app {

// The graphics backends the GPU instance may use.
enum class GpuBackend : std::uint8_t { Auto, Vulkan, Gl, Dx12, Metal };

// "Auto", "Vulkan", "Gl", "Dx12", "Metal".
std::string_view to_string(GpuBackend backend);

// Builds a window's root widget.
using WidgetFactory = std::function<std::unique_ptr<widget::Widget>(widget::BuildContext&)>;
// The main window's root factory: shared, called each time the main window
// is created.
using RootFactory = std::shared_ptr<const WidgetFactory>;

// One secondary window opened at start.
struct WindowConfig {
  std::string id;     // also the title when `title` is empty
  std::string title;
  std::optional<std::pair<std::int32_t, std::int32_t>> position;  // outer, physical pixels
  bool relative_to_main = false;  // without `position`: the main window's position plus `offset`
  std::pair<std::int32_t, std::int32_t> offset{0, 0};
  std::uint32_t width = 0;  // logical pixels
  std::uint32_t height = 0;
  std::uint32_t min_width = 0;
  std::uint32_t min_height = 0;
  bool decorations = true;

  // The title the window opens with.
  const std::string& effective_title() const { return title.empty() ? id : title; }

  friend bool operator==(const WindowConfig&, const WindowConfig&) = default;
};

struct AppBuilder {
  std::string title = "LUMBRA2 Application";
  core::Color background = core::Color::from_hex("#F9FAFB");
  std::uint32_t width = 1280;  // logical pixels
  std::uint32_t height = 720;
  std::uint32_t min_width = 400;
  std::uint32_t min_height = 300;
  // Fractions of the primary monitor's logical size, instead of width/height.
  std::optional<float> width_fraction;
  std::optional<float> height_fraction;
  bool maximized = false;
  bool fullscreen = false;
  bool decorations = true;
  bool transparent = false;
  bool vsync = true;
  bool low_power_gpu = false;
  GpuBackend gpu_backend = GpuBackend::Auto;
  bool debug_overlay = false;
  bool staging_belt = false;
  bool devtools_open = false;
  // The dark or light sheet replaces the base sheet while `dark_mode` is
  // present.
  std::optional<zss::StyleSheet> base_stylesheet;
  std::optional<zss::StyleSheet> light_stylesheet;
  std::optional<zss::StyleSheet> dark_stylesheet;
  std::vector<zss::StyleSheet> extra_stylesheets;  // merged in order on top
  std::optional<signal::RwSignal<bool>> dark_mode;
  std::optional<signal::RwSignal<std::string>> theme_styles;
  std::optional<std::vector<std::uint8_t>> window_icon_png;
  // Not copied: the bytes must stay valid for the whole run.
  std::optional<std::span<const std::uint8_t>> icon_font;
  std::optional<std::string> font_family;
  std::optional<TrayConfig> tray;
  std::optional<std::string> single_instance_id;
  std::optional<float> snap_distance;  // physical pixels
  std::vector<std::pair<WindowConfig, WidgetFactory>> secondary_windows;

  static AppBuilder new_() { return {}; }

  // Runs the application on the SDL platform until it exits (run_entry.cpp).
  void run(RootFactory root) &&;
  // The same on the given platform (the headless one in tests).
  void run_with_platform(std::shared_ptr<window::Platform> platform, RootFactory root) &&;

  // The parsed text becomes the base sheet, replacing the earlier one.
  // Text that does not parse is logged as a warning and changes nothing.
  AppBuilder with_styles_str(std::string_view text) &&;
  // A copy of the bytes, decoded only when the window is created.
  AppBuilder with_window_icon_png(std::span<const std::uint8_t> bytes) &&;
  AppBuilder with_tray(TrayConfig config) &&;

  AppBuilder with_title(std::string value) &&;
  AppBuilder with_background(core::Color value) &&;
  AppBuilder with_width(std::uint32_t value) &&;
  AppBuilder with_height(std::uint32_t value) &&;
  AppBuilder with_min_width(std::uint32_t value) &&;
  AppBuilder with_min_height(std::uint32_t value) &&;
  AppBuilder with_width_fraction(float value) &&;
  AppBuilder with_height_fraction(float value) &&;
  AppBuilder with_maximized(bool value) &&;
  AppBuilder with_fullscreen(bool value) &&;
  AppBuilder with_decorations(bool value) &&;
  AppBuilder with_transparent(bool value) &&;
  AppBuilder with_vsync(bool value) &&;
  AppBuilder with_low_power_gpu(bool value) &&;
  AppBuilder with_gpu_backend(GpuBackend value) &&;
  AppBuilder with_debug_overlay(bool value) &&;
  AppBuilder with_staging_belt(bool value) &&;
  AppBuilder with_devtools_open(bool value) &&;
  AppBuilder with_base_stylesheet(zss::StyleSheet sheet) &&;
  // Sheets given as text are parsed as with_styles_str does; one that does
  // not parse is logged and left out.
  AppBuilder with_light_stylesheet(std::string_view text) &&;
  AppBuilder with_dark_stylesheet(std::string_view text) &&;
  AppBuilder with_extra_stylesheets(const std::vector<std::string>& texts) &&;
  AppBuilder with_dark_mode(signal::RwSignal<bool> value) &&;
  AppBuilder with_theme_styles(signal::RwSignal<std::string> value) &&;
  AppBuilder with_icon_font(std::span<const std::uint8_t> bytes) &&;
  AppBuilder with_font_family(std::string value) &&;
  AppBuilder with_single_instance_id(std::string value) &&;
  AppBuilder with_snap_distance(float value) &&;
  AppBuilder with_secondary_windows(std::vector<std::pair<WindowConfig, WidgetFactory>> value) &&;
};

// The sheet, or absent after the warning "Failed to parse stylesheet: "
// and the error (target lumbra2::app::builder).
[[nodiscard]] std::optional<zss::StyleSheet> parse_stylesheet_or_warn(std::string_view text);
[[nodiscard]] std::optional<zss::StyleSheet> take_stylesheet_or_warn(
    std::expected<zss::StyleSheet, zss::ParseError> parsed);

// The application's entry object.
struct App {
  static AppBuilder new_() { return AppBuilder::new_(); }
};

}  // namespace lumbra2::app
