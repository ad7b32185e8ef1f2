/*
 * Checks the entries and the activation event derived from a TrayConfig. Entries are first
 * rendered as text, so that one comparison covers number, label and event, and a failure prints
 * them readably.
 */
#include "lumbra2/app/tray/menu.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumbra2::app::tray {
namespace {

using window::LumbraUserEvent;

std::string describe(const MenuEntry& entry) {
  std::string text = std::to_string(entry.id) + (entry.separator ? " separator" : " \"" + entry.label + "\"");
  return text + " -> " + (entry.on_click ? window::to_string(*entry.on_click) : "nothing");
}

TEST(TrayMenu, EntriesCountFromOneAndClicksPostByMenuId) {
  TrayConfig config;
  // Ids are compared whole: the custom item with exactly the built-in exit id posts Exit, while
  // the one that merely begins like the show id stays a MenuItem.
  config.menu_items = {TrayShowItem{"Показать окно"},
                       TrayHideItem{"Hide"},
                       TraySeparatorItem{},
                       TrayCustomItem{"__lumbra2_tray_exit", "Quit too"},
                       TrayCustomItem{"__lumbra2_tray_show_more", "Do_it"},
                       TrayExitItem{"Выход"}};
  std::vector<std::string> described;
  for (const MenuEntry& entry : menu_entries(config)) described.push_back(describe(entry));
  const std::vector<std::string> expected = {
      "1 \"Показать окно\" -> Show",
      "2 \"Hide\" -> Hide",
      "3 separator -> nothing",
      "4 \"Quit too\" -> Exit",
      "5 \"Do__it\" -> MenuItem(\"__lumbra2_tray_show_more\")",
      "6 \"Выход\" -> Exit",
  };
  EXPECT_EQ(described, expected);
}

TEST(TrayMenu, OnlyATogglingIconPostsOnActivation) {
  TrayConfig config;
  // A default TrayConfig toggles, so only the opposite case needs setting up.
  EXPECT_EQ(activate_event(config), LumbraUserEvent::toggle_visibility());
  config.left_click_toggles = false;
  EXPECT_EQ(activate_event(config), std::nullopt);
}

}  // namespace
}  // namespace lumbra2::app::tray
