#pragma once
// The pop-up behind the header's theme button: the built-in dark and light
// themes and the user's saved ones; a click applies one and stores it.
#include <memory>
#include <optional>
#include <string>

#include "dravik_quorin/config/mutate.hpp"
#include "dravik_quorin/context/app_ctx.hpp"
#include "dravik_quorin/theme_data/palette.hpp"
#include "lumbra2/core/types.hpp"
#include "lumbra2/signal/signal.hpp"
#include "lumbra2/widget/widget.hpp"
#include "lumbra2/widgets/containers/reactive.hpp"
#include "lumbra2/widgets/overlay/popup_panel.hpp"

namespace dravik_quorin::components {

// What applying a theme changes.
struct ThemeTargets {
  lumbra2::signal::RwSignal<bool> menu_open;
  lumbra2::signal::RwSignal<std::optional<std::string>> active_theme_id;
  lumbra2::signal::RwSignal<std::optional<theme_data::CustomTheme>> custom_theme;
  lumbra2::signal::RwSignal<theme_data::ZssOverrides> zss_overrides;
  lumbra2::signal::RwSignal<bool> is_dark;
  lumbra2::signal::RwSignal<std::string> theme_css;
  std::shared_ptr<config::SharedSettings> settings;
};

// The panel, for a reactive child: reads the open flag, the dark flag, the
// saved themes and the active id subscribing.
[[nodiscard]] lumbra2::widgets::overlay::PopupPanel build_theme_menu(
    const context::AppCtx& app, lumbra2::signal::RwSignal<bool> open,
    lumbra2::signal::RwSignal<lumbra2::core::Rect> anchor);

// A section's heading: its glyph and title.
[[nodiscard]] lumbra2::widgets::containers::BoxedWidget build_theme_section_header(std::string glyph,
                                                                                   std::string title);

// One entry: swatches of "bg" and "primary", the name, the check mark of
// the active one; a click applies it.
[[nodiscard]] lumbra2::widgets::containers::BoxedWidget build_theme_item(
    const theme_data::NamedTheme& theme, const std::optional<std::string>& active_id, const ThemeTargets& targets);

// Applies a theme at once and stores it as the active custom theme.
void apply_theme(const theme_data::NamedTheme& theme, const ThemeTargets& targets);

}  // namespace dravik_quorin::components
