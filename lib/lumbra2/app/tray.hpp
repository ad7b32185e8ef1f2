#pragma once
// The tray icon and its menu as the application describes them.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace lumbra2::app {

struct TrayShowItem {
  std::string label;
  friend bool operator==(const TrayShowItem&, const TrayShowItem&) = default;
};
struct TrayHideItem {
  std::string label;
  friend bool operator==(const TrayHideItem&, const TrayHideItem&) = default;
};
struct TrayExitItem {
  std::string label;
  friend bool operator==(const TrayExitItem&, const TrayExitItem&) = default;
};
struct TraySeparatorItem {
  friend bool operator==(const TraySeparatorItem&, const TraySeparatorItem&) = default;
};
struct TrayCustomItem {
  std::string id;
  std::string label;
  friend bool operator==(const TrayCustomItem&, const TrayCustomItem&) = default;
};

using TrayMenuItemVariant = std::variant<TrayShowItem, TrayHideItem, TrayExitItem, TraySeparatorItem, TrayCustomItem>;

// One menu entry: Show, Hide, Exit, Separator, Custom, in that order.
class TrayMenuItem : public TrayMenuItemVariant {
 public:
  using TrayMenuItemVariant::TrayMenuItemVariant;
  using TrayMenuItemVariant::operator=;

  const TrayMenuItemVariant& variant() const { return *this; }
  friend bool operator==(const TrayMenuItem& a, const TrayMenuItem& b) { return a.variant() == b.variant(); }
};

struct TrayConfig {
  std::vector<TrayMenuItem> menu_items;  // in display order
  std::optional<std::vector<std::uint8_t>> icon_png;
  std::optional<std::string> tooltip;
  bool exit_on_close = false;      // closing the main window ends the application
  bool left_click_toggles = true;  // a left click on the icon shows or hides the main window

  // Builders: each takes the configuration and returns it. The tooltip and
  // icon ones carry with_ because their fields hold the plain names.
  TrayConfig menu_show(std::string label) &&;
  TrayConfig menu_exit(std::string label) &&;
  TrayConfig menu_separator() &&;
  TrayConfig with_tooltip(std::string text) &&;
  TrayConfig with_icon_png(std::vector<std::uint8_t> bytes) &&;

  friend bool operator==(const TrayConfig&, const TrayConfig&) = default;
};

}  // namespace lumbra2::app
