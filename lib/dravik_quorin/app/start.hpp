#pragma once
// The client's start-up: logging, settings, the theme sheet and the
// application builder with its window, icons, tray and single instance.
#include <string>
#include <utility>

#include "dravik_quorin/app/background.hpp"
#include "dravik_quorin/config/settings.hpp"
#include "lumbra2/app/builder.hpp"

namespace dravik_quorin::app {

inline constexpr std::string_view kAppTarget = "dravik_quorin";
inline constexpr std::string_view kTitle = "Dravik Quorin";
inline constexpr std::string_view kSingleInstanceId = "com.dravik.quorin";

struct PreparedApp {
  lumbra2::app::AppBuilder builder;
  lumbra2::app::RootFactory root;
};

// Errors of every target plus the environment's filter directives, and the
// client's own lines from info up whatever those say; colour unless NO_COLOR.
void install_logging();

// The start-up sheet: "custom" builds on its stored theme (or the dark
// one), "light" is the light palette, anything else the dark one.
[[nodiscard]] std::string theme_sheet(const config::Settings& settings);

// The builder of the loaded settings, before it runs.
[[nodiscard]] lumbra2::app::AppBuilder configure_builder(const config::Settings& settings,
                                                         lumbra2::signal::RwSignal<std::string> theme_css);

// Everything up to the run step. `load` gives the settings (the file by
// default); the root builder's tasks take `options`.
[[nodiscard]] PreparedApp prepare_app(std::function<config::Settings()> load = {}, BackgroundOptions options = {});
void run_app();

// The embedded assets.
[[nodiscard]] std::span<const std::uint8_t> window_icon_png();
[[nodiscard]] std::span<const std::uint8_t> tray_icon_png();
[[nodiscard]] std::span<const std::uint8_t> icon_font_ttf();

}  // namespace dravik_quorin::app
