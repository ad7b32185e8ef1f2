/*
 * Turns the settings into an application that is ready to run. prepare_app installs logging, loads
 * the settings and puts the theme sheet in a signal, which goes both to the builder and, through
 * the root closure, to the app context. run_app then hands the builder its root; keeping that step
 * apart lets a test inspect the builder without running it.
 */
#include "dravik_quorin/app/start.hpp"

#include <memory>
#include <optional>
#include <vector>

#include "dravik_quorin/app/build_app.hpp"
#include "dravik_quorin/theme_data/base_sheet.hpp"
#include "dravik_quorin/theme_data/builtin.hpp"
#include "dravik_quorin/theme_data/palette.hpp"
#include "lumbra2/app/tray.hpp"
#include "support/log.hpp"

namespace dravik_quorin::app {

// Each length is a symbol of its own because sizeof does not work on an array declared without
// bounds. The extern gives these const names external linkage, which const alone would not.
extern const std::uint8_t kWindowIcon[];
extern const std::size_t kWindowIconSize;
extern const std::uint8_t kTrayIcon[];
extern const std::size_t kTrayIconSize;
extern const std::uint8_t kIconFont[];
extern const std::size_t kIconFontSize;

// The spans view static arrays, so they stay valid for the whole run and own nothing.
std::span<const std::uint8_t> window_icon_png() { return {kWindowIcon, kWindowIconSize}; }
std::span<const std::uint8_t> tray_icon_png() { return {kTrayIcon, kTrayIconSize}; }
std::span<const std::uint8_t> icon_font_ttf() { return {kIconFont, kIconFontSize}; }

// Names match exactly, case included: "Light" falls through to the dark sheet.
std::string theme_sheet(const config::Settings& settings) {
  if (settings.theme == "custom") {
    // The saved parts in place: start-up copies neither.
    std::optional<theme_data::CustomTheme> dark_based;
    // Filled just when no theme is stored, and declared outside the condition so that it still
    // lives when build_full_zss reads it.
    if (!settings.custom_theme) dark_based = theme_data::CustomTheme::from_app_theme("dark", theme_data::kDarkTheme);
    // A const lvalue like the stored overrides, so the conditional below refers to one of the two
    // and copies nothing.
    const theme_data::ZssOverrides none;
    return theme_data::build_full_zss(settings.custom_theme ? *settings.custom_theme : *dark_based,
                                      settings.zss_overrides ? *settings.zss_overrides : none);
  }
  if (settings.theme == "light") return theme_data::kLightTheme.to_zss();
  return theme_data::kDarkTheme.to_zss();
}

lumbra2::app::AppBuilder configure_builder(const config::Settings& settings,
                                           lumbra2::signal::RwSignal<std::string> theme_css) {
  const auto tray_png = tray_icon_png();
  auto tray = lumbra2::app::TrayConfig{}
                  .menu_show("Показать окно")
                  .menu_separator()
                  .menu_exit("Выход")
                  .with_tooltip(std::string(kTitle))
                  .with_icon_png(std::vector<std::uint8_t>(tray_png.begin(), tray_png.end()));
  // The setting and the field are opposites: with minimize_to_tray true, closing does not exit.
  tray.exit_on_close = !settings.minimize_to_tray;
  tray.left_click_toggles = true;
  return lumbra2::app::AppBuilder::new_()
      .with_title(std::string(kTitle))
      .with_width(1280)
      .with_height(800)
      .with_min_width(1024)
      .with_min_height(600)
      .with_maximized(true)
      .with_fullscreen(settings.fullscreen)
      .with_styles_str(theme_data::base_sheet())
      .with_theme_styles(theme_css)
      .with_icon_font(icon_font_ttf())
      .with_window_icon_png(window_icon_png())
      .with_single_instance_id(std::string(kSingleInstanceId))
      .with_tray(std::move(tray));
}

void install_logging() {
  support::log::install_from_env(support::log::Level::Error, {{std::string(kAppTarget), support::log::Level::Info}});
}

PreparedApp prepare_app(std::function<config::Settings()> load, BackgroundOptions options) {
  // Logging comes first, so that it is in place while the settings load.
  install_logging();
  support::log::info(kAppTarget, "Dravik Quorin запуск");
  config::Settings settings = load ? load() : config::Settings::load();
  const auto server = settings.active_connection().first;
  support::log::info(kAppTarget, "Настройки: theme={}, lang={}, server={}", settings.theme, settings.language, server);
  auto theme_css = lumbra2::signal::use_signal(theme_sheet(settings));
  auto builder = configure_builder(settings, theme_css);
  // The settings are moved last, after the sheet, the log line and the builder have read them. The
  // closure is not mutable, so build_app gets a copy of the options and the captured ones stay
  // intact.
  auto root = std::make_shared<const lumbra2::app::WidgetFactory>(
      [settings = std::move(settings), theme_css, options = std::move(options)](lumbra2::widget::BuildContext&) {
        return build_app(settings, theme_css, options);
      });
  return PreparedApp{std::move(builder), std::move(root)};
}

void run_app() {
  auto prepared = prepare_app();
  std::move(prepared.builder).run(std::move(prepared.root));
}

}  // namespace dravik_quorin::app
