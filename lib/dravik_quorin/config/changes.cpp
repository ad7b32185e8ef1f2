/*
 * Plain edits to a Settings record in memory; locking, saving and logging are left to
 * mutate_settings, which runs them on a copy of the shared record. Several edits can therefore be
 * combined in one change. Log-in, log-out and account switching go through the id lookups of
 * Settings. The theme edits work on two places, the look in use (theme, custom_theme,
 * zss_overrides) and the entry of saved_themes that active_theme_id names.
 */
#include "dravik_quorin/config/changes.hpp"

#include <algorithm>

#include "dravik_quorin/theme_data/builtin.hpp"

namespace dravik_quorin::config {

namespace {

// Null when no theme is active or the active id is not in the saved list, as when a built-in theme
// is applied while the list is empty. The pointer goes into saved_themes, so it must not outlive a
// change to that vector.
theme_data::NamedTheme* active_saved_theme(Settings& s) {
  if (!s.active_theme_id) return nullptr;
  auto it = std::find_if(s.saved_themes.begin(), s.saved_themes.end(),
                         [&](const theme_data::NamedTheme& t) { return t.id == *s.active_theme_id; });
  return it == s.saved_themes.end() ? nullptr : &*it;
}

}  // namespace

void switch_login_theme(Settings& s, bool was_dark) { s.theme = was_dark ? "light" : "dark"; }
void set_language(Settings& s, std::string code) { s.language = std::move(code); }
void set_fullscreen(Settings& s, bool on) { s.fullscreen = on; }
void set_search_query(Settings& s, std::string text) { s.ui_state.search_query = std::move(text); }
void set_logo_variant(Settings& s, std::string variant) { s.logo_variant = std::move(variant); }
void set_refresh_interval(Settings& s, std::uint64_t seconds) { s.refresh_interval_secs = seconds; }
void set_minimize_to_tray(Settings& s, bool on) { s.minimize_to_tray = on; }
void set_poll_show_hex(Settings& s, bool on) { s.ui_state.poll_show_hex = on; }
void set_facilities_view_mode(Settings& s, std::uint64_t mode) { s.ui_state.facilities_view_mode = mode; }
void set_device_view(Settings& s, pages::devices::DeviceFilters filters, std::uint64_t view_mode) {
  s.ui_state.device_filters = std::move(filters);
  s.ui_state.devices_view_mode = view_mode;
}

void log_out(Settings& s) {
  // The account stays listed and active without its token, so a later log-in under the same
  // username reuses the entry and its id.
  if (auto active = s.active_account()) s.clear_account_token(active->first->id, active->second->id);
}

void switch_account(Settings& s, const std::string& server_id, const std::string& account_id) {
  // Set even when no saved server has this id; active_connection() then falls back to the default
  // URL.
  s.active_server_id = server_id;
  auto it = std::find_if(s.servers.begin(), s.servers.end(), [&](const SavedServer& v) { return v.id == server_id; });
  if (it != s.servers.end()) it->active_account_id = account_id;
}

LoginIds record_login(Settings& s, std::string_view url, std::string username, std::string token,
                      std::optional<std::string> display_name) {
  std::string server_id = s.find_or_create_server(url);
  // The server was just found or made, so the account is always added.
  std::string account_id =
      s.add_account(server_id, std::move(username), std::move(display_name), std::move(token)).value_or("");
  s.active_server_id = server_id;
  return {std::move(server_id), std::move(account_id)};
}

std::string add_named_server(Settings& s, std::string name, std::string url) {
  // Has to come before the return, which moves url away.
  if (name.empty()) name = url;
  return s.add_server(std::move(name), std::move(url));
}

std::optional<theme_data::ZssOverrides> overrides_or_none(const theme_data::ZssOverrides& o) {
  if (o.is_empty()) return std::nullopt;
  return o;
}

void set_saved_themes(Settings& s, std::vector<theme_data::NamedTheme> themes, std::optional<std::string> active_id) {
  s.saved_themes = std::move(themes);
  s.active_theme_id = std::move(active_id);
}

void apply_theme(Settings& s, const theme_data::NamedTheme& theme) {
  s.theme = "custom";
  s.custom_theme = theme.theme;
  s.zss_overrides = overrides_or_none(theme.overrides);
  s.active_theme_id = theme.id;
}

void delete_active_theme(Settings& s, std::vector<theme_data::NamedTheme> themes) {
  s.saved_themes = std::move(themes);
  // apply_theme() takes a reference, so the list is held here during the call. It must have at
  // least one entry for front() to be valid.
  const std::vector<theme_data::NamedTheme> builtin = theme_data::builtin_themes();
  apply_theme(s, builtin.front());
}

void reset_basic_theme(Settings& s, bool is_dark) {
  s.theme = is_dark ? "dark" : "light";
  // zss_overrides and active_theme_id keep their values.
  s.custom_theme.reset();
}

void save_basic_theme(Settings& s, const std::optional<theme_data::CustomTheme>& edited,
                      const theme_data::ZssOverrides& overrides) {
  s.theme = "custom";
  s.custom_theme = edited;
  s.zss_overrides = overrides_or_none(overrides);
  if (theme_data::NamedTheme* entry = active_saved_theme(s)) {
    // An empty edited leaves the colours of the saved entry alone, but its overrides are replaced
    // even by an empty set; only the record turns an empty set into none.
    if (edited) entry->theme = *edited;
    entry->overrides = overrides;
  }
}

void set_overrides(Settings& s, const theme_data::ZssOverrides& overrides) {
  s.zss_overrides = overrides_or_none(overrides);
  if (theme_data::NamedTheme* entry = active_saved_theme(s)) entry->overrides = overrides;
}

}  // namespace dravik_quorin::config
