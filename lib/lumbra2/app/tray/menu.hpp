#pragma once
// The tray menu as the notification area's host sees it: numbered entries
// and the user event each click posts. Shared by the bus objects and the
// inspection command, so both say the same.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumbra2/app/tray.hpp"
#include "lumbra2/window/user_event.hpp"

namespace lumbra2::app::tray {

inline constexpr std::string_view kShowId = "__lumbra2_tray_show";
inline constexpr std::string_view kHideId = "__lumbra2_tray_hide";
inline constexpr std::string_view kExitId = "__lumbra2_tray_exit";

// The item's menu id: the built-in ids, a custom item's own; empty for a
// separator.
[[nodiscard]] std::string_view menu_id(const TrayMenuItem& item);

// Show, Hide and Exit for the built-in ids, MenuItem carrying any other.
[[nodiscard]] window::LumbraUserEvent event_for_menu_id(std::string_view id);

// The menu's root has id 0; entries count from 1 in display order.
struct MenuEntry {
  std::int32_t id = 0;
  bool separator = false;
  std::string label;  // as the menu serves it: every "_" doubled, so none becomes an access key
  std::optional<window::LumbraUserEvent> on_click;
};

[[nodiscard]] std::vector<MenuEntry> menu_entries(const TrayConfig& config);

// What the host's activation of the icon (a left click) posts.
[[nodiscard]] std::optional<window::LumbraUserEvent> activate_event(const TrayConfig& config);

}  // namespace lumbra2::app::tray
