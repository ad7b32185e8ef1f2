/*
 * Mounts the menu in a reactive child and checks it through a short summary of its outline:
 * headings, dividers and entry names. The tests cover how themes are sorted into sections, the
 * active mark, what a click changes in the signals and in the stored settings, and which colours a
 * swatch accepts. Saved themes and the active id are set on the context before the menu is
 * mounted, except where a test chooses a theme itself.
 */
#include "dravik_quorin/components/theme_menu.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "dravik_quorin/testing/shell_rig.hpp"
#include "dravik_quorin/theme_data/builtin.hpp"
#include "lumbra2/widgets/containers/reactive.hpp"
#include "lumbra2/widgets/visual/icon.hpp"

namespace dravik_quorin::components {
namespace {

using lumbra2::core::ElementId;
using lumbra2::core::Rect;
using theme_data::NamedTheme;
using ::testing::HasSubstr;
using ::testing::Not;

// Makes a theme with both swatch colours valid, so a test needs to spoil only the one it is about.
NamedTheme saved(const char* id, const char* name, const char* base, bool builtin = false) {
  NamedTheme t;
  t.id = id;
  t.name = name;
  t.builtin = builtin;
  t.theme.base = base;
  t.theme.set("bg", "#102030");
  t.theme.set("primary", "#405060");
  return t;
}

class ThemeMenuTest : public testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    open();
  }
  // Wraps the build in a reactive child, as the menu expects, so that later signal changes show in
  // the next frame. It may be called again within a test to mount a fresh menu.
  void show() {
    mount(lumbra2::widgets::containers::Reactive(
        [app = *app_, open = open_, anchor = anchor_] { return build_theme_menu(app, open, anchor); }));
    frame(1280, 800);
  }
  // Headings as "# title", entries by name (with "*" when marked active),
  // dividers as "---".
  std::vector<std::string> summary() {
    std::vector<std::string> out;
    std::istringstream in(frame(1280, 800));
    for (std::string line; std::getline(in, line);) {
      // Takes what lies between the first and the last quote of the line, so a quote inside a name
      // would survive.
      const auto quoted = [&] { return line.substr(line.find('"') + 1, line.rfind('"') - line.find('"') - 1); };
      // Entries are told apart by text class alone: a line with Text .t-primary "Nord" becomes
      // "*Nord", and one with .t-text stays "Nord". Lines that match nothing are skipped.
      if (line.find("Divider .theme-menu-divider") != std::string::npos) out.push_back("---");
      else if (line.find("Text .t-muted \"") != std::string::npos) out.push_back("# " + quoted());
      else if (line.find("Text .t-text \"") != std::string::npos) out.push_back(quoted());
      else if (line.find("Text .t-primary \"") != std::string::npos) out.push_back("*" + quoted());
    }
    return out;
  }
  // The entry's detector by the theme's name.
  ElementId entry(std::string_view name) {
    // The first text equal to the name wins, so names used in a test should be unique within the
    // menu.
    for (ElementId id : all("Text")) {
      if (element<lumbra2::widget::TextElement>(id).text != name) continue;
      // Climbs from the text to the nearest enclosing detector. The loop has no check for the root
      // and relies on the text lying inside an entry.
      ElementId at = id;
      while (rig_->tree.get(at)->element_type_name() != "GestureDetector") at = *rig_->tree.storage.get(at)->parent;
      return at;
    }
    ADD_FAILURE() << "no entry " << name;
    return 0;
  }

  lumbra2::signal::RwSignal<bool> open_ = lumbra2::signal::use_signal(false);
  lumbra2::signal::RwSignal<Rect> anchor_ = lumbra2::signal::use_signal(Rect{1000, 10, 40, 30});
};

TEST_F(ThemeMenuTest, BuiltInThemesInTwoSections) {
  show();
  const std::vector<std::string> s = summary();
  // Two headings, 9 dark themes, a divider and 16 light ones make 28 lines: the dark ones at 1 to
  // 9, the divider at 10, the light ones from 12 to 27.
  ASSERT_EQ(s.size(), 2u + 9 + 1 + 16);
  EXPECT_EQ(s[0], "# Тёмные");
  EXPECT_EQ(s[1], "Dravik Dark");
  EXPECT_EQ(s[9], "Material Ocean") << "last of the dark ones, wherever the list has it";
  EXPECT_EQ(s[10], "---");
  EXPECT_EQ(s[11], "# Светлые");
  EXPECT_EQ(s[12], "Dravik Light");
  EXPECT_EQ(s.back(), "Sand Dune");
  EXPECT_THAT(frame(), Not(HasSubstr("Пользовательские")));
  EXPECT_THAT(frame(), Not(HasSubstr("theme-item-active"))) << "no active id, no mark";
  EXPECT_THAT(frame(), HasSubstr("PopupPanel .theme-menu-panel"));
}

TEST_F(ThemeMenuTest, SavedThemesFollowInTheirOwnSection) {
  // One theme for each path: not built-in, built-in with an unknown base, and built-in with a
  // known one.
  app_->saved_themes.set({saved("mine", "Моя", "dark"), saved("odd", "Odd", "sepia", true),
                          saved("lit", "Lit", "light", true)});
  show();
  const std::vector<std::string> s = summary();
  // "Lit" makes the light themes 17, at 12 to 28, and the last three lines are the custom
  // section's divider, heading and single entry. "Odd" adds nothing to the 32.
  ASSERT_EQ(s.size(), 2u + 9 + 1 + 17 + 3);
  EXPECT_EQ(s[28], "Lit") << "a saved theme marked built-in goes by its base";
  EXPECT_EQ((std::vector<std::string>(s.end() - 3, s.end())),
            (std::vector<std::string>{"---", "# Пользовательские", "Моя"}))
      << "a built-in of another base is in no section";
}

TEST_F(ThemeMenuTest, TheActiveEntryIsMarked) {
  app_->active_theme_id.set("nord");
  show();
  const std::vector<std::string> s = summary();
  EXPECT_EQ(s[2], "*Nord");
  // The count guards against a second mark that the check of one line would miss.
  EXPECT_EQ(std::count_if(s.begin(), s.end(), [](const std::string& e) { return e[0] == '*'; }), 1);
  std::vector<ElementId> icons;
  testing::find_all(rig_->tree, entry("Nord"), "Icon", icons);
  // The swatches are plain boxes, so the only icon in an entry is its mark.
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(element<lumbra2::widgets::visual::IconElement>(icons[0]).glyph, "\ue5ca");
  EXPECT_EQ(with_class("DecoratedBox", "theme-item-active").size(), 1u);
}

TEST_F(ThemeMenuTest, ChoosingALightThemeAppliesAndStoresIt) {
  show();
  // Opened first, so that the closed flag checked after the click is the click's own doing.
  open_.set(true);
  frame();
  click(entry("Dravik Light"));
  NamedTheme light;
  // The expected values come from the built-in list itself; the name check after the loop fails if
  // the id was not found.
  for (const NamedTheme& t : theme_data::builtin_themes())
    if (t.id == "dravik-light") light = t;
  ASSERT_EQ(light.name, "Dravik Light");
  EXPECT_FALSE(open_.get_untracked());
  EXPECT_FALSE(app_->is_dark.get_untracked());
  EXPECT_EQ(app_->active_theme_id.get_untracked(), "dravik-light");
  EXPECT_EQ(app_->custom_theme.get_untracked(), light.theme);
  EXPECT_EQ(app_->theme_css.get_untracked(), theme_data::build_full_zss(light.theme, light.overrides));
  const config::Settings stored = config::Settings::load(store_);
  EXPECT_EQ(stored.theme, "custom");
  EXPECT_EQ(stored.custom_theme, light.theme);
  // This theme has no overrides, and the settings then hold no value, not an empty set.
  EXPECT_EQ(stored.zss_overrides, std::nullopt);
  EXPECT_EQ(stored.active_theme_id, "dravik-light");
  // Choosing a built-in theme must not add it to the user's saved ones.
  EXPECT_TRUE(stored.saved_themes.empty());
  // Reopened, the choice carries the mark.
  open_.set(true);
  EXPECT_EQ(summary()[12], "*Dravik Light");
}

TEST_F(ThemeMenuTest, SavedOverridesAreStoredOnlyWhenTheyHoldSomething) {
  NamedTheme with = saved("with", "With", "dark");
  with.overrides.set("Button", "color", "#fff");
  NamedTheme empty = saved("empty", "Empty", "light");
  // Indexing creates an entry for "Button" with no properties in it. Such overrides must count as
  // empty although the rules are not.
  empty.overrides.rules["Button"];
  // Positional again, in the field order of ThemeTargets; apply_theme is called directly, without
  // a menu.
  const ThemeTargets targets{open_,           app_->active_theme_id, app_->custom_theme, app_->zss_overrides,
                             app_->is_dark, app_->theme_css,       app_->settings};
  apply_theme(with, targets);
  EXPECT_EQ(config::Settings::load(store_).zss_overrides, with.overrides);
  EXPECT_EQ(app_->zss_overrides.get_untracked(), with.overrides);
  EXPECT_TRUE(app_->is_dark.get_untracked());
  // Applied after a theme with overrides, so this also shows that the stored ones are cleared and
  // the dark flag turns back.
  apply_theme(empty, targets);
  EXPECT_EQ(config::Settings::load(store_).zss_overrides, std::nullopt);
  EXPECT_FALSE(app_->is_dark.get_untracked());
  apply_theme(empty, targets);  // again: written again
  EXPECT_EQ(config::Settings::load(store_).active_theme_id, "empty");
}

// A swatch shows the theme's colour byte for byte; one a hand-edited file
// got wrong draws an empty swatch.
TEST_F(ThemeMenuTest, SwatchesShowTheThemesBytesAndBadColoursStayEmpty) {
  struct Case {
    std::optional<std::string> bg;
    std::optional<lumbra2::zss::Color> fill;
  };
  // Six digits give full alpha, 0xFF; with eight, the last pair is the alpha, 0x40 here. "#1020"
  // and "##102030" fail on length, "#10203g" on its last digit.
  const Case cases[] = {{"#102030", lumbra2::zss::Color{0x10, 0x20, 0x30, 0xFF}},
                        {"#10203040", lumbra2::zss::Color{0x10, 0x20, 0x30, 0x40}},
                        {"#1020", std::nullopt},
                        {"red", std::nullopt},
                        {"##102030", std::nullopt},
                        {"#10203g", std::nullopt},
                        {std::nullopt, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bg.value_or("(missing)"));
    NamedTheme t = saved("x", "X", "dark");
    // The helper has already set "bg", so it is erased first; the last case then leaves the key
    // missing.
    t.theme.colors.erase("bg");
    if (c.bg) t.theme.set("bg", *c.bg);
    app_->saved_themes.set({t});
    show();
    ElementId swatch = 0;
    std::vector<ElementId> boxes;
    testing::find_all(rig_->tree, entry("X"), "DecoratedBox", boxes);
    // Index 1 is the "bg" swatch and index 2 the "primary" one, which stays valid in all the
    // cases.
    swatch = boxes.at(1);  // the item's own box, then the two swatches
    // Stays empty when the element has no inline background, which is what a rejected colour must
    // lead to.
    std::optional<lumbra2::zss::StyleValue> fill;
    for (const auto& [name, value] : rig_->tree.storage.get(swatch)->inline_styles) {
      if (name == "background") fill = value;
    }
    if (c.fill) {
      EXPECT_EQ(fill, lumbra2::zss::StyleValue{*c.fill});
    } else {
      EXPECT_EQ(fill, std::nullopt);
    }
  }
}

}  // namespace
}  // namespace dravik_quorin::components
