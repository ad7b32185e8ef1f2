/*
 * Checks the start-up as far as the run step. Theme sheets are compared with ones built directly
 * from theme_data, and the embedded icons are read through their PNG headers. PrepareTest gives
 * prepare_app its own loader, then reads the builder's fields and the captured log lines.
 */
#include "dravik_quorin/app/start.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dravik_quorin/testing/log_capture.hpp"
#include "dravik_quorin/theme_data/builtin.hpp"
#include "dravik_quorin/theme_data/palette.hpp"
#include "lumbra2/testing/reactive.hpp"

namespace dravik_quorin::app {
namespace {

using config::Settings;
using ::testing::Contains;
using ::testing::HasSubstr;

// A PNG starts with 8 signature bytes, then 4 of chunk length and 4 of chunk type, which puts the
// width at 16 and the height at 20, both big-endian: bytes 0, 0, 1, 0 make 256. The data must hold
// at least 24 bytes.
std::pair<std::uint32_t, std::uint32_t> png_size(std::span<const std::uint8_t> png) {
  auto be = [&](std::size_t at) {
    return (std::uint32_t{png[at]} << 24) | (std::uint32_t{png[at + 1]} << 16) | (std::uint32_t{png[at + 2]} << 8) |
           png[at + 3];
  };
  return {be(16), be(20)};
}

TEST(ThemeSheet, ExactNamesPickThePalette) {
  const auto dark = theme_data::kDarkTheme.to_zss();
  // What "custom" must give with no theme stored: the dark one, with empty overrides.
  const auto custom_dark =
      theme_data::build_full_zss(theme_data::CustomTheme::from_app_theme("dark", theme_data::kDarkTheme), {});
  const std::pair<const char*, std::string> cases[] = {
      {"dark", dark},   {"Light", dark}, {"CUSTOM", dark}, {"whatever", dark}, {"light", theme_data::kLightTheme.to_zss()},
      {"custom", custom_dark},
  };
  for (const auto& [theme, want] : cases) {
    Settings s;
    s.theme = theme;
    EXPECT_EQ(theme_sheet(s), want) << theme;
  }
}

TEST(ThemeSheet, ACustomThemeTakesItsOverrides) {
  Settings s;
  s.theme = "custom";
  // A light base tells the stored theme apart from the dark fallback.
  s.custom_theme = theme_data::CustomTheme::from_app_theme("light", theme_data::kLightTheme);
  theme_data::ZssOverrides overrides;
  overrides.rules["Button"]["color"] = "#123456";
  s.zss_overrides = overrides;
  EXPECT_EQ(theme_sheet(s), theme_data::build_full_zss(*s.custom_theme, overrides));
  // Equality alone would still hold if build_full_zss dropped the override on both sides.
  EXPECT_THAT(theme_sheet(s), HasSubstr("#123456"));
}

TEST(EmbeddedAssets, IconsAndFont) {
  EXPECT_EQ(png_size(window_icon_png()), std::make_pair(256u, 256u));
  EXPECT_EQ(png_size(tray_icon_png()), std::make_pair(32u, 32u));
  // The colour type follows the 4 bytes of height and 1 of bit depth: 20 + 4 + 1 = 25.
  EXPECT_EQ(window_icon_png()[25], 6);  // RGBA
  EXPECT_EQ(tray_icon_png()[25], 6);
  EXPECT_EQ(icon_font_ttf().size(), std::filesystem::file_size(QUORIN_ICON_FONT_PATH));
}

// prepare_app creates the theme signal, hence the reactive fixture.
class PrepareTest : public lumbra2::testing::ReactiveTest {};

TEST_F(PrepareTest, TheBuilderAndTheStartUpLines) {
  testing::LogCapture log;
  Settings s;
  s.fullscreen = true;
  // Must come out inverted, as exit_on_close true.
  s.minimize_to_tray = false;
  auto prepared = prepare_app([&] { return s; });
  EXPECT_THAT(log.lines(), Contains(HasSubstr("Dravik Quorin запуск")));
  EXPECT_THAT(log.lines(), Contains(HasSubstr("Настройки: theme=dark, lang=ru, server=" + config::default_server_url())));
  const auto& b = prepared.builder;
  EXPECT_EQ(b.title, "Dravik Quorin");
  EXPECT_EQ(std::make_pair(b.width, b.height), std::make_pair(1280u, 800u));
  EXPECT_EQ(std::make_pair(b.min_width, b.min_height), std::make_pair(1024u, 600u));
  EXPECT_TRUE(b.maximized);
  EXPECT_TRUE(b.fullscreen);
  EXPECT_EQ(b.single_instance_id, "com.dravik.quorin");
  ASSERT_TRUE(b.theme_styles.has_value());
  EXPECT_EQ(b.theme_styles->get_untracked(), theme_data::kDarkTheme.to_zss());
  EXPECT_TRUE(b.base_stylesheet.has_value());
  ASSERT_TRUE(b.tray.has_value());
  EXPECT_EQ(b.tray->tooltip, "Dravik Quorin");
  EXPECT_TRUE(b.tray->exit_on_close);
  EXPECT_TRUE(b.tray->left_click_toggles);
  // The separator counts as an item between show and exit.
  EXPECT_EQ(b.tray->menu_items.size(), 3u);
  // The factory is not called, so no context is made and no background task starts.
  EXPECT_TRUE(prepared.root != nullptr);
}

}  // namespace
}  // namespace dravik_quorin::app
