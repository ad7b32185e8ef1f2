/*
 * Checks that TrayConfig's builder calls chain, add menu entries in call order and let a later
 * tooltip or icon win.
 */
#include "lumbra2/app/tray.hpp"

#include <gtest/gtest.h>

namespace lumbra2::app {
namespace {

TEST(TrayConfigBuilders, AppendEntriesInOrderAndReplaceTheTooltipAndIcon) {
  TrayConfig config = TrayConfig{}
                          .menu_show("Показать окно")
                          .menu_separator()
                          .menu_exit("Выход")
                          .with_tooltip("first")
                          .with_tooltip("Dravik")
                          .with_icon_png({1, 2})
                          .with_icon_png({3});
  const std::vector<TrayMenuItem> items = {TrayShowItem{"Показать окно"}, TraySeparatorItem{},
                                           TrayExitItem{"Выход"}};
  EXPECT_EQ(config.menu_items, items);
  EXPECT_EQ(config.tooltip, "Dravik");
  // The second icon replaces the first whole, leaving {3} and not {1, 2, 3}.
  EXPECT_EQ(config.icon_png, std::vector<std::uint8_t>{3});
  // No builder call above touches these two, so they show the defaults.
  EXPECT_FALSE(config.exit_on_close);
  EXPECT_TRUE(config.left_click_toggles);
}

}  // namespace
}  // namespace lumbra2::app
