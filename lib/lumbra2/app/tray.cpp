/*
 * Builds a TrayConfig through chained calls on a temporary: each call changes the object and moves
 * it into the result, so menu items keep the call order, while a second tooltip or icon replaces
 * the first.
 */
#include "lumbra2/app/tray.hpp"

#include <utility>

namespace lumbra2::app {

TrayConfig TrayConfig::menu_show(std::string label) && {
  menu_items.emplace_back(TrayShowItem{std::move(label)});
  return std::move(*this);
}

TrayConfig TrayConfig::menu_exit(std::string label) && {
  menu_items.emplace_back(TrayExitItem{std::move(label)});
  return std::move(*this);
}

TrayConfig TrayConfig::menu_separator() && {
  menu_items.emplace_back(TraySeparatorItem{});
  return std::move(*this);
}

TrayConfig TrayConfig::with_tooltip(std::string text) && {
  tooltip = std::move(text);
  return std::move(*this);
}

TrayConfig TrayConfig::with_icon_png(std::vector<std::uint8_t> bytes) && {
  icon_png = std::move(bytes);
  return std::move(*this);
}

}  // namespace lumbra2::app
