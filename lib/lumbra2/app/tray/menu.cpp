/*
 * Turns a TrayConfig into the numbered entries of a menu and the events that clicks post. The
 * event is chosen by id and not by item type, so a custom item that carries a built-in id acts
 * like the built-in one. Separators take a number like the rest but get neither label nor event.
 */
#include "lumbra2/app/tray/menu.hpp"

#include <type_traits>
#include <variant>

namespace lumbra2::app::tray {

namespace {

std::string menu_label(std::string_view label) {
  std::string out;
  out.reserve(label.size());
  for (char c : label) {
    out += c;
    if (c == '_') out += '_';
  }
  return out;
}

}  // namespace

// A custom item's id is a view into the item itself, so the result must not outlive it.
std::string_view menu_id(const TrayMenuItem& item) {
  return std::visit(
      [](const auto& entry) -> std::string_view {
        using T = std::decay_t<decltype(entry)>;
        if constexpr (std::is_same_v<T, TrayShowItem>) return kShowId;
        if constexpr (std::is_same_v<T, TrayHideItem>) return kHideId;
        if constexpr (std::is_same_v<T, TrayExitItem>) return kExitId;
        if constexpr (std::is_same_v<T, TrayCustomItem>) return entry.id;
        // Only a separator gets this far.
        return {};
      },
      item.variant());
}

window::LumbraUserEvent event_for_menu_id(std::string_view id) {
  if (id == kShowId) return window::LumbraUserEvent::show();
  if (id == kHideId) return window::LumbraUserEvent::hide();
  if (id == kExitId) return window::LumbraUserEvent::exit();
  return window::LumbraUserEvent::menu_item(std::string(id));
}

std::vector<MenuEntry> menu_entries(const TrayConfig& config) {
  std::vector<MenuEntry> entries;
  entries.reserve(config.menu_items.size());
  for (const TrayMenuItem& item : config.menu_items) {
    MenuEntry entry;
    // The size is read before the push, so the entry at index 0 gets id 1. Looking an entry up by
    // id relies on this.
    entry.id = static_cast<std::int32_t>(entries.size() + 1);
    if (std::holds_alternative<TraySeparatorItem>(item.variant())) {
      entry.separator = true;
    } else {
      std::visit(
          [&](const auto& e) {
            if constexpr (requires { e.label; }) entry.label = menu_label(e.label);
          },
          item.variant());
      entry.on_click = event_for_menu_id(menu_id(item));
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::optional<window::LumbraUserEvent> activate_event(const TrayConfig& config) {
  if (config.left_click_toggles) return window::LumbraUserEvent::toggle_visibility();
  return std::nullopt;
}

}  // namespace lumbra2::app::tray
