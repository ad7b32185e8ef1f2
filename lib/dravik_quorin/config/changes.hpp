#pragma once
// The record changes the pages and the shell hand to mutate_settings, one
// function per kind of change; the callers update their own signals.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dravik_quorin/config/settings.hpp"

namespace dravik_quorin::config {

// The login page's theme switch: "light" when the dark look was on before.
void switch_login_theme(Settings& s, bool was_dark);
void set_language(Settings& s, std::string code);
void set_fullscreen(Settings& s, bool on);
void set_search_query(Settings& s, std::string text);
void set_logo_variant(Settings& s, std::string variant);
void set_refresh_interval(Settings& s, std::uint64_t seconds);
void set_minimize_to_tray(Settings& s, bool on);
void set_poll_show_hex(Settings& s, bool on);
void set_facilities_view_mode(Settings& s, std::uint64_t mode);
void set_device_view(Settings& s, pages::devices::DeviceFilters filters, std::uint64_t view_mode);

// Clears the active account's token, when there is an active account.
void log_out(Settings& s);
// Makes the server active and, when it is saved, the account its active one.
void switch_account(Settings& s, const std::string& server_id, const std::string& account_id);

struct LoginIds {
  std::string server_id;
  std::string account_id;
};
// A successful log-in or registration: the server found or made for the URL,
// the account added or updated on it, and that server made active.
LoginIds record_login(Settings& s, std::string_view url, std::string username, std::string token,
                      std::optional<std::string> display_name);
// Adds a server; an empty name becomes the URL. It does not become active.
std::string add_named_server(Settings& s, std::string name, std::string url);

// The overrides when they hold at least one property, else none.
[[nodiscard]] std::optional<theme_data::ZssOverrides> overrides_or_none(const theme_data::ZssOverrides& o);

void set_saved_themes(Settings& s, std::vector<theme_data::NamedTheme> themes, std::optional<std::string> active_id);
void apply_theme(Settings& s, const theme_data::NamedTheme& theme);
// The active saved theme was deleted: the list without it, and the first
// built-in theme applied.
void delete_active_theme(Settings& s, std::vector<theme_data::NamedTheme> themes);
void reset_basic_theme(Settings& s, bool is_dark);
void save_basic_theme(Settings& s, const std::optional<theme_data::CustomTheme>& edited,
                      const theme_data::ZssOverrides& overrides);
void set_overrides(Settings& s, const theme_data::ZssOverrides& overrides);

}  // namespace dravik_quorin::config
