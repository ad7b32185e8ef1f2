#pragma once
// The client's one settings file, `config.json`: the record, where the file
// lives, how it is read (with the older single-server layout migrated) and
// written, and the saved accounts' tokens, which live in a TokenStore and
// never in the file.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "dravik_quorin/config/token_store.hpp"
#include "dravik_quorin/pages/devices/filters.hpp"
#include "dravik_quorin/theme_data/palette.hpp"
#include "quorin_common/models/serde_decl.hpp"

namespace dravik_quorin::config {

inline constexpr std::string_view kSettingsLogTarget = "dravik_quorin::config::settings";

[[nodiscard]] std::string default_theme();
[[nodiscard]] std::string default_language();
[[nodiscard]] std::string default_logo_variant();
[[nodiscard]] std::string default_readings_preset();

struct SavedAccount {
  std::string id;
  std::string username;
  std::optional<std::string> display_name;
  // In memory and in the token store only.
  std::optional<std::string> auth_token;

  friend bool operator==(const SavedAccount&, const SavedAccount&) = default;
};

struct SavedServer {
  std::string id;
  std::string name;
  std::string url;
  std::vector<SavedAccount> accounts;
  std::optional<std::string> active_account_id;

  friend bool operator==(const SavedServer&, const SavedServer&) = default;
};

struct UiState {
  std::string search_query;
  std::optional<pages::devices::DeviceFilters> device_filters;
  std::uint64_t devices_view_mode = 0;
  std::uint64_t facilities_view_mode = 0;
  bool poll_show_hex = false;
  std::uint64_t readings_data_type = 0;
  // Empty in a record built whole by default; "month" for a missing key of a
  // `ui_state` that is present.
  std::string readings_preset;
  bool readings_page_layout_a4 = false;

  friend bool operator==(const UiState&, const UiState&) = default;
};

struct DashboardSettings {
  std::uint64_t stale_threshold_sec = 3600;
  std::uint64_t fault_window_sec = 86400;
  std::uint64_t events_window_sec = 10;

  friend bool operator==(const DashboardSettings&, const DashboardSettings&) = default;
};

// A failed save: the platform's I/O error.
struct SaveError {
  std::error_code code;
  [[nodiscard]] std::string to_string() const { return code.message(); }
};

// Bookkeeping shared by a loaded record and its copies: the token store,
// what it holds of this file's accounts, and a file that could not be read.
struct PersistState;
// Compares equal to any other, so that records compare by content alone.
struct PersistHandle {
  std::shared_ptr<PersistState> state;
  friend bool operator==(const PersistHandle&, const PersistHandle&) { return true; }
};

struct Settings {
  std::string theme = "dark";
  std::string language = "ru";
  std::uint64_t ping_interval_secs = 60;
  std::uint64_t refresh_interval_secs = 0;
  std::optional<theme_data::CustomTheme> custom_theme;
  std::optional<theme_data::ZssOverrides> zss_overrides;
  std::vector<theme_data::NamedTheme> saved_themes;
  std::optional<std::string> active_theme_id;
  UiState ui_state;
  std::string logo_variant = "pellia";
  DashboardSettings dashboard;
  bool fullscreen = false;
  bool minimize_to_tray = true;
  std::vector<SavedServer> servers;
  std::optional<std::string> active_server_id;
  // The older single-server layout: read, consumed by migrate, never written.
  std::optional<std::string> server_url;
  std::optional<std::string> auth_token;
  std::optional<std::string> username;

  // $XDG_CONFIG_HOME, else $HOME/.config, else ".", then
  // "dravik-quorin/config.json".
  [[nodiscard]] static std::filesystem::path config_path();
  // Never fails: a missing or unreadable file gives the defaults (an
  // unreadable one is logged and kept aside at the first save).
  [[nodiscard]] static Settings load(std::shared_ptr<TokenStore> store);
  [[nodiscard]] static Settings load() { return load(default_token_store()); }
  // Writes the whole file atomically (the old one stays as config.json.bak)
  // and brings the token store up to date. Does not change the record.
  [[nodiscard]] std::expected<void, SaveError> save() const;
  // Turns the single-server layout into a saved server; true when it did.
  bool migrate();
  [[nodiscard]] static Settings default_();
  [[nodiscard]] Settings clone() const { return *this; }

  // Saved servers and accounts (servers.cpp). None locks or saves.
  [[nodiscard]] const SavedServer* active_server() const;
  [[nodiscard]] std::optional<std::pair<const SavedServer*, const SavedAccount*>> active_account() const;
  [[nodiscard]] std::pair<std::string, std::optional<std::string>> active_connection() const;
  std::string add_server(std::string name, std::string url);
  std::optional<std::string> add_account(std::string_view server_id, std::string username,
                                         std::optional<std::string> display_name, std::optional<std::string> token);
  void remove_server(std::string_view server_id);
  void remove_account(std::string_view server_id, std::string_view account_id);
  void clear_account_token(std::string_view server_id, std::string_view account_id);
  std::string find_or_create_server(std::string_view url, std::optional<std::string> name = std::nullopt);

  // Set by load; a record built otherwise keeps its tokens in memory.
  PersistHandle persist;

  friend bool operator==(const Settings&, const Settings&) = default;
};

// The built-in server used when no saved server is active.
[[nodiscard]] std::string default_server_url();

// The file's text as save writes it, without any token.
[[nodiscard]] std::string to_file_text(const Settings& settings);

}  // namespace dravik_quorin::config

QUORIN_DECLARE_SERDE(dravik_quorin::config::SavedAccount);
QUORIN_DECLARE_SERDE(dravik_quorin::config::SavedServer);
QUORIN_DECLARE_SERDE(dravik_quorin::config::UiState);
QUORIN_DECLARE_SERDE(dravik_quorin::config::DashboardSettings);
QUORIN_DECLARE_SERDE(dravik_quorin::config::Settings);
