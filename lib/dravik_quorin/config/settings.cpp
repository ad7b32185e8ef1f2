/*
 * Reads and writes the settings file as JSON and keeps the account tokens apart from it, in the
 * token store. load() parses the file, fetches the tokens and turns the older single-server form
 * into a server list; a file it cannot read gives default settings. save() brings the store up to
 * date first, then writes the text without tokens to a temporary file and renames it into place.
 * PersistState links the two: it remembers what the store holds and what the next save must do
 * with the file on disk. The tables of fields decide which keys are read and which are written.
 */
#include "dravik_quorin/config/settings.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <tuple>
#include <unordered_set>

#include "dravik_quorin/platform/fd_io.hpp"
#include "quorin_common/models/wire_tables.hpp"
#include "quorin_common/wire/decode.hpp"
#include "support/log.hpp"

namespace dravik_quorin::config {

namespace fs = std::filesystem;
namespace wire = quorin_common::wire;

// Made by load() and reached through a pointer in Settings, which is how the const save() can
// update it. A record that was not loaded has none, and its save() writes only the file.
struct PersistState {
  // None: tokens stay in memory (no store given, or it could not be reached).
  std::shared_ptr<TokenStore> store;
  // What the store holds for this file's accounts, as of the last load or save.
  std::map<std::pair<std::string, std::string>, std::string> stored;
  // A file that could not be read; kept aside at the first save.
  std::optional<fs::path> unreadable;
  // The file on disk holds tokens in plain text, so it is not kept as the
  // backup when it is replaced.
  bool plain_tokens_on_disk = false;
};

// These functions are handed by address to the field tables below, for keys the file lacks.
std::string default_theme() { return "dark"; }
std::string default_language() { return "ru"; }
std::string default_logo_variant() { return "pellia"; }
std::string default_readings_preset() { return "month"; }

namespace {

using wire::defaulted;
using wire::optional;
using wire::required;

constexpr std::string_view kFileName = "config.json";
// Shared by replace_file(), which creates such files, and remove_stale_temp_files(), which deletes
// them; both must use the same prefix.
constexpr std::string_view kTempPrefix = "config.json.tmp-";

// Without auth_token, so a saved file does not contain the account's token.
constexpr auto kAccountWrite = std::make_tuple(required("id", &SavedAccount::id),
                                               required("username", &SavedAccount::username),
                                               optional("display_name", &SavedAccount::display_name));
// The older form also had the token in the file.
constexpr auto kAccountRead = std::tuple_cat(kAccountWrite, std::make_tuple(optional("auth_token", &SavedAccount::auth_token)));

constexpr auto kSettingsWrite = std::make_tuple(
    defaulted("theme", &Settings::theme).default_with(&default_theme),
    defaulted("language", &Settings::language).default_with(&default_language),
    defaulted("ping_interval_secs", &Settings::ping_interval_secs),
    defaulted("refresh_interval_secs", &Settings::refresh_interval_secs),
    optional("custom_theme", &Settings::custom_theme), optional("zss_overrides", &Settings::zss_overrides),
    defaulted("saved_themes", &Settings::saved_themes), optional("active_theme_id", &Settings::active_theme_id),
    defaulted("ui_state", &Settings::ui_state),
    defaulted("logo_variant", &Settings::logo_variant).default_with(&default_logo_variant),
    defaulted("dashboard", &Settings::dashboard), defaulted("fullscreen", &Settings::fullscreen),
    defaulted("minimize_to_tray", &Settings::minimize_to_tray), defaulted("servers", &Settings::servers),
    optional("active_server_id", &Settings::active_server_id));
// Adds the three keys of the single-server form, which migrate() turns into a server; they are
// read but not written.
constexpr auto kSettingsRead = std::tuple_cat(
    kSettingsWrite, std::make_tuple(optional("server_url", &Settings::server_url),
                                    optional("auth_token", &Settings::auth_token),
                                    optional("username", &Settings::username)));

const std::string kAccountExpecting = "struct SavedAccount";
const std::string kSettingsExpecting = "struct Settings";

// The first key that occurs twice in one object, anywhere in `text`, which
// has already been read as valid JSON; the record reader skips unknown keys
// and keeps the last of a map's, so it cannot see every such key.
std::optional<std::string> find_duplicate_key(std::string_view text) {
  // Keys of the open objects, innermost last, as views into `text` (or into
  // `decoded` for the few with escapes); an object past kLinear keys also
  // gets a set, so no object costs more than a hash per key.
  constexpr std::size_t kLinear = 32;
  // start is the index in keys of the object's first key. An array gets a frame too, so that
  // commas inside it are not taken for the start of a key.
  struct Frame {
    bool object;
    bool expect_key;
    std::size_t start;
    std::unique_ptr<std::unordered_set<std::string_view>> many;
  };
  std::vector<Frame> frames;
  std::vector<std::string_view> keys;
  // A deque does not move its elements when it grows at the end, so the views into these strings
  // stay valid; in a vector, short strings would move with their text.
  std::deque<std::string> decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '{' || c == '[') {
      frames.push_back({c == '{', c == '{', keys.size(), nullptr});
    } else if (c == '}' || c == ']') {
      if (frames.empty()) continue;
      // Drops the keys of the object that ends here, so {"a":{"x":1},"b":{"x":2}} has no
      // duplicate.
      keys.resize(frames.back().start);
      frames.pop_back();
    } else if (c == ',') {
      // After a comma the next string in an object is a key; in an array it is a value.
      if (!frames.empty() && frames.back().object) frames.back().expect_key = true;
    } else if (c == '"') {
      const std::size_t start = i;
      // Runs to the closing quote and leaves i on it. A backslash also skips the character after
      // it, so an escaped quote does not end the string.
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\') ++i;
      }
      // Strings that are values or array items stop here. Braces and commas inside them have been
      // skipped as well.
      if (frames.empty() || !frames.back().object || !frames.back().expect_key) continue;
      Frame& frame = frames.back();
      frame.expect_key = false;
      const std::string_view quoted = text.substr(start, i + 1 - start);
      std::string_view key = quoted.substr(1, quoted.size() - 2);
      if (key.find('\\') != std::string_view::npos) {
        auto text_of = wire::from_json<std::string>(quoted);
        key = decoded.emplace_back(text_of ? std::move(*text_of) : std::string(key));
      }
      bool seen = false;
      if (frame.many) {
        // insert() reports false for a key that is already in the set.
        seen = !frame.many->insert(key).second;
      } else {
        for (std::size_t k = frame.start; k < keys.size() && !seen; ++k) seen = keys[k] == key;
        keys.push_back(key);
        // The 33rd key builds the set from all keys so far; later ones go only into the set. Inner
        // objects have been closed and their keys dropped by now, so everything from start to the
        // end belongs to this object.
        if (keys.size() - frame.start > kLinear) {
          frame.many = std::make_unique<std::unordered_set<std::string_view>>(keys.begin() + static_cast<std::ptrdiff_t>(frame.start), keys.end());
        }
      }
      if (seen) {
        std::size_t line = 1, column = 0;
        for (std::size_t k = 0; k <= i; ++k) {
          if (text[k] == '\n') {
            ++line;
            column = 0;
          } else {
            ++column;
          }
        }
        return fmt::format("duplicate field `{}` at line {} column {}", key, line, column);
      }
    }
  }
  return std::nullopt;
}

// The record in `text`, or the reader's error with its position.
std::expected<Settings, std::string> parse_settings(std::string_view text) {
  // The record reader also takes a positional array; the file is an object.
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  // Checked before the reader runs, because the reader would accept the array.
  if (first != std::string_view::npos && text[first] == '[') {
    return std::unexpected(fmt::format("invalid type: sequence, expected struct Settings at line 1 column {}", first + 1));
  }
  auto read = wire::from_json<Settings>(text);
  if (!read) return std::unexpected(read.error().to_string());
  // Comes after the read, since the scan relies on valid JSON. A duplicate key rejects the whole
  // file.
  if (auto duplicate = find_duplicate_key(text)) return std::unexpected(std::move(*duplicate));
  return std::move(*read);
}

std::expected<std::string, std::error_code> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The stream does not promise to set errno, and an error code of 0 would mean success, so EACCES
  // stands in for it.
  if (!in) return std::unexpected(std::error_code(errno ? errno : EACCES, std::generic_category()));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::unexpected(std::error_code(EIO, std::generic_category()));
  return text;
}

std::unexpected<SaveError> fail(int error) { return std::unexpected(SaveError{std::error_code(error, std::generic_category())}); }

// A store call failed: tokens stay in memory for the rest of the run.
void lose_store(PersistState& state) {
  // With the store already gone there is no second warning.
  if (!state.store) return;
  state.store.reset();
  support::log::warn(kSettingsLogTarget, "Хранилище учётных данных недоступно: токены хранятся только в памяти");
}

// Fills in the tokens the file does not have. One found in the file wins over the store and is not
// noted in stored, so the next sync_tokens() writes it to the store.
void load_tokens(Settings& settings, PersistState& state) {
  for (SavedServer& server : settings.servers) {
    for (SavedAccount& account : server.accounts) {
      if (account.auth_token) {
        state.plain_tokens_on_disk = true;
        continue;
      }
      if (!state.store) continue;
      auto token = state.store->get(server.id, account.id);
      if (!token) {
        // The store is now null, so the remaining accounts are passed over by the check above and
        // stay without a token.
        lose_store(state);
        continue;
      }
      // Noted before the token is moved out in the next step. An account the store does not know
      // gets none.
      if (*token) state.stored.insert_or_assign({server.id, account.id}, **token);
      account.auth_token = std::move(*token);
    }
  }
  // The single token of the older form is in plain text too; this has to be seen before migrate()
  // moves it away.
  if (settings.auth_token) state.plain_tokens_on_disk = true;
}

// Writes to the store only what changed since the last load or save.
void sync_tokens(const Settings& settings, PersistState& state) {
  if (!state.store) return;
  // The values point into settings, so tokens are not copied for the comparison.
  std::map<std::pair<std::string, std::string>, const std::optional<std::string>*> now;
  for (const SavedServer& server : settings.servers) {
    // The first of two entries under the same ids decides, as lookups do.
    for (const SavedAccount& account : server.accounts) now.emplace(std::pair(server.id, account.id), &account.auth_token);
  }
  for (const auto& [key, token] : now) {
    auto it = state.stored.find(key);
    if (*token) {
      // With "T" stored and "T" in the record there is no store call; with "N" in the record the
      // entry is set again.
      if (it != state.stored.end() && it->second == **token) continue;
      if (!state.store->set(key.first, key.second, **token)) return lose_store(state);
      // Updated after each successful call, so stored matches the store even if a later call
      // fails.
      state.stored.insert_or_assign(key, **token);
    } else if (it != state.stored.end()) {
      if (!state.store->remove(key.first, key.second)) return lose_store(state);
      state.stored.erase(it);
    }
  }
  // What is left are accounts or servers that are no longer in the record; their tokens are
  // removed from the store.
  for (auto it = state.stored.begin(); it != state.stored.end();) {
    if (now.contains(it->first)) {
      ++it;
      continue;
    }
    if (!state.store->remove(it->first.first, it->first.second)) return lose_store(state);
    it = state.stored.erase(it);
  }
}

std::string utc_stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[32];
  // Gives the form YYYYMMDDTHHMMSSZ, 16 characters, without colons so that it suits a file name.
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
  return text;
}

// The unreadable file goes aside under a name of its own before the first
// save replaces it.
void keep_unreadable(PersistState& state, const fs::path& path) {
  // Acts only on the very path that failed to load; config_path() reads the environment at each
  // call and could give another one.
  if (!state.unreadable || *state.unreadable != path) return;
  // Cleared before the rename, so the move is tried once and later saves do not repeat it.
  state.unreadable.reset();
  fs::path kept = path;
  kept += ".unreadable-" + utc_stamp();
  if (::rename(path.c_str(), kept.c_str()) == 0) {
    support::log::warn(kSettingsLogTarget, "Нечитаемый файл настроек сохранён как {}", kept.string());
  }
}

// Clears what a process killed between creating and renaming its temporary file left behind. A
// folder error ends the loop quietly and the save goes on.
void remove_stale_temp_files(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(kTempPrefix)) ::unlink(it->path().c_str());
  }
}

// Writes a temporary file beside `path`, syncs it and renames it over
// `path`, so a crash leaves either the old file or the new one; the old one
// stays as config.json.bak unless `keep_backup` is false.
std::expected<void, SaveError> replace_file(const fs::path& path, std::string_view text, bool keep_backup) {
  const fs::path folder = path.parent_path();
  remove_stale_temp_files(folder);
  // mkstemps() needs the six X at the end and overwrites them in place, so temp then holds the
  // real name. Being in the same folder keeps the rename within one file system.
  std::string temp = (folder / kTempPrefix).string() + "XXXXXX";
  const int fd = ::mkstemps(temp.data(), 0);
  if (fd < 0) return fail(errno);
  // The data is synced before the rename; otherwise a power cut could leave the new name on a file
  // whose content never reached the disk.
  if (!platform::write_all(fd, text) || ::fsync(fd) != 0) {
    // Kept at once, because close() and unlink() may change errno.
    const int error = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return fail(error);
  }
  // close() can still report a write error, so it is checked before the old file is given up.
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return fail(error);
  }
  // link() fails if the target exists, so the previous backup is removed first. The link is a
  // second name for the old file, which keeps its content when the rename gives path to the new
  // one; path itself is not missing at any moment. Without keep_backup no .bak remains.
  fs::path backup = path;
  backup += ".bak";
  ::unlink(backup.c_str());
  // Without hard links there is simply no backup.
  if (keep_backup) (void)::link(path.c_str(), backup.c_str());
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return fail(error);
  }
  // Syncing the folder makes the rename itself last. A folder that cannot be opened is tolerated;
  // a failed sync is reported although the new file is already in place.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    const bool synced = ::fsync(dir) == 0;
    const int error = errno;
    ::close(dir);
    if (!synced) return fail(error);
  }
  return {};
}

}  // namespace

// An empty variable counts as unset. With no XDG_CONFIG_HOME and HOME=/home/u the result is
// /home/u/.config/dravik-quorin/config.json; with neither, the path is relative to the working
// directory.
fs::path Settings::config_path() {
  fs::path base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = fs::path(home) / ".config";
  } else {
    base = ".";
  }
  return base / "dravik-quorin" / kFileName;
}

Settings Settings::default_() { return Settings{}; }

// Always gives a usable record. A missing file means defaults without a warning; one that cannot
// be read or parsed means defaults, a warning and a note to keep that file aside.
Settings Settings::load(std::shared_ptr<TokenStore> store) {
  auto state = std::make_shared<PersistState>();
  state->store = std::move(store);
  const fs::path path = config_path();
  Settings settings;
  std::error_code ec;
  if (fs::exists(path, ec) && !ec) {
    std::string problem;
    if (auto text = read_file(path); !text) {
      problem = text.error().message();
    } else if (auto read = parse_settings(*text); !read) {
      problem = std::move(read.error());
    } else {
      settings = std::move(*read);
    }
    if (!problem.empty()) {
      support::log::warn(kSettingsLogTarget, "Файл настроек {} не прочитан: {}", path.string(), problem);
      state->unreadable = path;
    }
  }
  // Set after the parsed record was assigned, which would have overwritten it, and before save()
  // below, which needs it.
  settings.persist.state = state;
  load_tokens(settings, *state);
  // Follows load_tokens(), which must still see the older token. If this save fails, the migrated
  // record is used from memory and a later save writes it.
  if (settings.migrate()) (void)settings.save();
  return settings;
}

bool Settings::migrate() {
  // A record that already has servers is left alone, even if the older keys are present.
  if (!servers.empty() || !server_url) return false;
  SavedServer server;
  server.id = wire::Uuid::new_v4().to_string();
  // A copy, since the next step moves the URL out.
  server.name = *server_url;
  server.url = std::move(*server_url);
  server_url.reset();
  if (auth_token) {
    SavedAccount account;
    account.id = wire::Uuid::new_v4().to_string();
    account.username = username.value_or("");
    account.auth_token = std::move(auth_token);
    server.active_account_id = account.id;
    server.accounts.push_back(std::move(account));
  }
  // A moved-from optional still counts as holding a value, so it has to be reset explicitly.
  auth_token.reset();
  username.reset();
  // Taken before the server is moved into the list.
  active_server_id = server.id;
  servers.push_back(std::move(server));
  support::log::info(kSettingsLogTarget, "Миграция конфига: legacy → мультисервер");
  return true;
}

// Changes the shared PersistState although it is const, so calls on records with the same state
// must not overlap; mutate_settings holds its lock for this. A store failure does not show in the
// result, which is about the file alone.
std::expected<void, SaveError> Settings::save() const {
  const fs::path path = config_path();
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) return std::unexpected(SaveError{ec});
  PersistState* state = persist.state.get();
  // The tokens go to the store before the file is replaced, as the new text has none. If the store
  // fails they stay in memory and the file is still written.
  if (state) sync_tokens(*this, *state);
  const std::string text = to_file_text(*this);
  // Has to run before replace_file(), which puts the new file over this path.
  if (state) keep_unreadable(*state, path);
  auto written = replace_file(path, text, !(state && state->plain_tokens_on_disk));
  // Only a successful save clears the flag; after a failed one the next save again makes no
  // backup.
  if (written && state) state->plain_tokens_on_disk = false;
  return written;
}

// Has no tokens in it, as the write tables leave them out.
std::string to_file_text(const Settings& settings) { return wire::to_pretty_json(settings); }

}  // namespace dravik_quorin::config

namespace cfg = dravik_quorin::config;

// One table of fields serves reading and writing here, unlike SavedAccount and Settings, which
// have separate ones and their own Serde functions below.
template <>
struct quorin_common::wire::RecordTraits<cfg::SavedServer> {
  static constexpr std::string_view name = "SavedServer";
  static constexpr auto fields = std::make_tuple(
      required("id", &cfg::SavedServer::id), required("name", &cfg::SavedServer::name),
      required("url", &cfg::SavedServer::url), defaulted("accounts", &cfg::SavedServer::accounts),
      optional("active_account_id", &cfg::SavedServer::active_account_id));
};
QUORIN_DEFINE_RECORD_SERDE(cfg::SavedServer)

template <>
struct quorin_common::wire::RecordTraits<cfg::UiState> {
  static constexpr std::string_view name = "UiState";
  static constexpr auto fields = std::make_tuple(
      defaulted("search_query", &cfg::UiState::search_query),
      optional("device_filters", &cfg::UiState::device_filters),
      defaulted("devices_view_mode", &cfg::UiState::devices_view_mode),
      defaulted("facilities_view_mode", &cfg::UiState::facilities_view_mode),
      defaulted("poll_show_hex", &cfg::UiState::poll_show_hex),
      defaulted("readings_data_type", &cfg::UiState::readings_data_type),
      defaulted("readings_preset", &cfg::UiState::readings_preset).default_with(&cfg::default_readings_preset),
      defaulted("readings_page_layout_a4", &cfg::UiState::readings_page_layout_a4));
};
QUORIN_DEFINE_RECORD_SERDE(cfg::UiState)

template <>
struct quorin_common::wire::RecordTraits<cfg::DashboardSettings> {
  static constexpr std::string_view name = "DashboardSettings";
  static constexpr auto fields = std::make_tuple(
      defaulted("stale_threshold_sec", &cfg::DashboardSettings::stale_threshold_sec),
      defaulted("fault_window_sec", &cfg::DashboardSettings::fault_window_sec),
      defaulted("events_window_sec", &cfg::DashboardSettings::events_window_sec));
};
QUORIN_DEFINE_RECORD_SERDE(cfg::DashboardSettings)

// Read with the older keys, written without them.
quorin_common::wire::Status quorin_common::wire::Serde<cfg::SavedAccount>::read(Deserializer& d, cfg::SavedAccount& out) {
  return read_struct(d, out, cfg::kAccountRead, cfg::kAccountExpecting);
}
// Takes the same table as the overload above, so both kinds of input accept the same keys.
quorin_common::wire::Status quorin_common::wire::Serde<cfg::SavedAccount>::read(JsonReader& r, cfg::SavedAccount& out) {
  return read_struct(r, out, cfg::kAccountRead, cfg::kAccountExpecting);
}
// A token read from an older file is therefore gone from the text at the next save.
void quorin_common::wire::Serde<cfg::SavedAccount>::write(JsonWriter& w, const cfg::SavedAccount& v) {
  write_struct(w, v, cfg::kAccountWrite);
}

quorin_common::wire::Status quorin_common::wire::Serde<cfg::Settings>::read(Deserializer& d, cfg::Settings& out) {
  return read_struct(d, out, cfg::kSettingsRead, cfg::kSettingsExpecting);
}
quorin_common::wire::Status quorin_common::wire::Serde<cfg::Settings>::read(JsonReader& r, cfg::Settings& out) {
  return read_struct(r, out, cfg::kSettingsRead, cfg::kSettingsExpecting);
}
void quorin_common::wire::Serde<cfg::Settings>::write(JsonWriter& w, const cfg::Settings& v) {
  // The single-server keys are left out, so a migrated file no longer has them.
  write_struct(w, v, cfg::kSettingsWrite);
}
