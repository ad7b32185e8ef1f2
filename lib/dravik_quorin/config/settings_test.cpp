/*
 * Runs the settings record through a real config folder and compares what comes out: the record,
 * the captured log lines, the file's bytes and the token store's entries. Tests put a text in
 * place, load it, change or save the record and then read the folder again, so loading, migration
 * and saving are checked together. The fixture's store is shared by its loads, which is how a
 * token written by one save can come back in a later load. Log lines gather until cleared, so
 * loops clear them before each case. The last test stands apart and sets the environment by hand.
 */
#include "dravik_quorin/config/settings.hpp"

#include <sys/resource.h>

#include <csignal>
#include <memory>

#include <gtest/gtest.h>

#include "dravik_quorin/config/mutate.hpp"
#include "dravik_quorin/testing/config_home.hpp"
#include "dravik_quorin/testing/log_capture.hpp"

namespace dravik_quorin::config {
namespace {

using testing::ConfigHome;

// Compared byte for byte, so key order, two-space indentation and the missing final line feed all
// count. A new saved field in Settings has to be added here at its place. The three older
// single-server keys do not appear, not even as null.
constexpr std::string_view kDefaultText = R"({
  "theme": "dark",
  "language": "ru",
  "ping_interval_secs": 60,
  "refresh_interval_secs": 0,
  "custom_theme": null,
  "zss_overrides": null,
  "saved_themes": [],
  "active_theme_id": null,
  "ui_state": {
    "search_query": "",
    "device_filters": null,
    "devices_view_mode": 0,
    "facilities_view_mode": 0,
    "poll_show_hex": false,
    "readings_data_type": 0,
    "readings_preset": "",
    "readings_page_layout_a4": false
  },
  "logo_variant": "pellia",
  "dashboard": {
    "stale_threshold_sec": 3600,
    "fault_window_sec": 86400,
    "events_window_sec": 10
  },
  "fullscreen": false,
  "minimize_to_tray": true,
  "servers": [],
  "active_server_id": null
})";

// Settings::load takes no path, so the temporary config folder must be in effect before the first
// load. As a member it is built before the test body starts.
class SettingsFile : public ::testing::Test {
 protected:

  Settings load() { return Settings::load(store); }

  ConfigHome home;
  // Held by its concrete type because tests also need entries, calls and set_unavailable.
  std::shared_ptr<MemoryTokenStore> store = std::make_shared<MemoryTokenStore>();
  testing::LogCapture log;
  std::vector<std::string> lines() const { return log.lines(); }
};

// Loading alone must leave no trace: no log line and not even the folder. That is checked before
// mutate_settings, which saves by itself and so creates both folder and file.
TEST_F(SettingsFile, NoFileGivesDefaultsAndTheFirstChangeCreatesIt) {
  Settings s = load();
  EXPECT_EQ(s, Settings::default_());
  EXPECT_TRUE(lines().empty());
  EXPECT_FALSE(std::filesystem::exists(home.folder()));

  auto shared = SharedSettings::make(std::move(s));
  mutate_settings(*shared, [](Settings& v) { v.language = "en"; });
  auto text = home.read();
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("\"language\": \"en\""), std::string::npos);
}

TEST_F(SettingsFile, DefaultsAreWrittenInTableOrderWithoutAFinalLineFeed) {
  // Keys in another order, an unknown key at two levels: the file is
  // rewritten in the fixed layout and the unknown keys are gone.
  home.write(R"({"active_server_id":null,"extra":1,"ui_state":{"readings_preset":"","x":[1]},"theme":"dark"})");
  // The input gives readings_preset as an empty string on purpose. With ui_state present, a
  // missing key would read as "month" and the saved text would differ from kDefaultText.
  Settings s = load();
  ASSERT_TRUE(s.save());
  EXPECT_EQ(home.read(), std::string(kDefaultText));
  EXPECT_EQ(to_file_text(Settings::default_()), kDefaultText);
}

TEST_F(SettingsFile, ReadingsPresetDependsOnWhetherUiStateIsPresent) {
  struct Case {
    std::string_view file;
    std::string_view preset;
  };
  // "{}" has no ui_state, so the whole default record is used and the preset is empty. An empty
  // ui_state object is present but lacks the key, which gives "month". A written value wins over
  // both.
  for (const Case& c : {Case{"{}", ""}, Case{R"({"ui_state":{}})", "month"},
                        Case{R"({"ui_state":{"readings_preset":"week"}})", "week"}}) {
    home.write(c.file);
    EXPECT_EQ(load().ui_state.readings_preset, c.preset) << c.file;
  }
}

TEST_F(SettingsFile, ValuesReadBackAsWritten) {
  home.write(R"({"theme":"custom","ping_interval_secs":5,"ui_state":{"device_filters":{"resource_type":"heating",
    "device_type":{"custom":"x"},"port":502,"sort_order":"errors_desc"}},"dashboard":{"fault_window_sec":7},
    "servers":[{"id":"s","name":"Сервер","url":"http://h","accounts":[{"id":"a","username":"u"}],"active_account_id":"a"}],
    "active_server_id":"s"})");
  Settings s = load();
  EXPECT_EQ(s.ping_interval_secs, 5u);
  EXPECT_EQ(s.dashboard.fault_window_sec, 7u);
  // The file's dashboard holds only fault_window_sec, so its sibling must keep 3600: defaults fill
  // in key by key, not object by object.
  EXPECT_EQ(s.dashboard.stale_threshold_sec, 3600u);
  ASSERT_TRUE(s.ui_state.device_filters);
  EXPECT_EQ(s.ui_state.device_filters->port, 502);
  EXPECT_EQ(s.ui_state.device_filters->sort_order, pages::devices::DeviceSortOrder::ErrorsDesc);
  ASSERT_TRUE(s.save());
  Settings again = load();
  // Covers the fields not checked one by one. The persist handle compares equal to any other, so
  // two separate loads can match.
  EXPECT_EQ(again, s);
  EXPECT_NE(home.read()->find("\"name\": \"Сервер\""), std::string::npos);
}

TEST_F(SettingsFile, AnUnreadableFileGivesTheDefaultsAndOneWarning) {
  // One fault anywhere rejects the whole file. The cases cover a byte order mark, trailing text,
  // negative or fractional numbers, null for a plain string, repeated keys even when unknown or
  // nested, missing required keys, a trailing comma, a comment, a root that is not an object, and
  // invalid UTF-8.
  const std::string_view cases[] = {
      "\xEF\xBB\xBF{}",
      "{} x",
      R"({"ping_interval_secs":-1})",
      R"({"ping_interval_secs":60.5})",
      R"({"theme":null})",
      R"({"theme":"dark","theme":"light"})",
      R"({"ui_state":{"extra":1,"extra":2}})",
      R"({"custom_theme":{"base":"dark","colors":{"bg":"#000","bg":"#111"}}})",
      R"({"servers":[{"id":"s","name":"n"}]})",
      R"({"servers":[{"id":"s","name":"n","url":"u","accounts":[{"id":"a"}]}]})",
      R"({"theme":"dark",})",
      "{/* c */}",
      "[]",
      "{\"theme\":\"\xFF\"}",
  };
  for (std::string_view text : cases) {
    home.write(text);
    log.clear();
    EXPECT_EQ(load(), Settings::default_()) << text;
    ASSERT_EQ(lines().size(), 1u) << text;
    // Only the start of the line is fixed; the reason after the colon differs from case to case.
    EXPECT_TRUE(lines()[0].starts_with("warn dravik_quorin::config::settings: Файл настроек " + home.file().string() +
                                     " не прочитан: "))
        << lines()[0];
    EXPECT_EQ(home.read(), std::string(text)) << "the file stays as it was until a save";
  }
}

TEST_F(SettingsFile, DeviceFiltersReadOneByOne) {
  using pages::devices::DeviceFilters;
  using pages::devices::DeviceSortOrder;
  // One field changed from the defaults, so the comparison also proves that keys missing from
  // device_filters keep their default values.
  DeviceFilters by_errors;
  by_errors.sort_order = DeviceSortOrder::ErrorsDesc;
  struct Case {
    std::string_view ui_state;
    std::optional<DeviceFilters> filters;
  };
  const Case cases[] = {
      {R"({})", std::nullopt},
      {R"({"device_filters":null})", std::nullopt},
      {R"({"device_filters":{"sort_order":"errors_desc"}})", by_errors},
  };
  for (const Case& c : cases) {
    home.write(R"({"ui_state":)" + std::string(c.ui_state) + "}");
    log.clear();
    EXPECT_EQ(load().ui_state.device_filters, c.filters) << c.ui_state;
    EXPECT_TRUE(lines().empty()) << c.ui_state;
  }

  // A newer client's sort order and a port out of range leave the rest of
  // the file standing.
  home.write(R"({"servers":[{"id":"s1","name":"Один","url":"http://a"},{"id":"s2","name":"Два","url":"http://b"}],
    "ui_state":{"device_filters":{"sort_order":"name_desc","port":70000,"host":"h"}},"language":"en"})");
  log.clear();
  Settings s = load();
  ASSERT_EQ(s.servers.size(), 2u);
  EXPECT_EQ(s.servers[1].name, "Два");
  EXPECT_EQ(s.language, "en");
  DeviceFilters host_only;
  host_only.host = "h";
  // The two unreadable values fall back to their defaults while host, in the same object, is kept.
  EXPECT_EQ(s.ui_state.device_filters, host_only);
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "warn dravik_quorin::pages::devices::filters: Фильтры приборов: значение sort_order не распознано",
                         "warn dravik_quorin::pages::devices::filters: Фильтры приборов: значение port не распознано"}));
}

TEST_F(SettingsFile, ADuplicateKeyIsFoundInALargeObjectAndThroughEscapes) {
  std::string many = R"({"ui_state":{)";
  // Adds k0 to k39 and leaves a trailing comma, so each text below only has to append a last key
  // and the closing braces.
  for (int i = 0; i < 40; ++i) many += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  for (std::string_view text : {many + R"("k7":1}})", std::string(R"({"extra":1,"\u0065xtra":2})")}) {
    home.write(text);
    log.clear();
    EXPECT_EQ(load(), Settings::default_()) << text;
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_NE(lines()[0].find("duplicate field"), std::string::npos) << lines()[0];
  }
  // k40 is new, making 41 distinct keys, which shows that the refusal above came from the repeat
  // and not from the size.
  many += R"("k40":1}})";
  home.write(many);
  log.clear();
  EXPECT_EQ(load().ui_state.readings_preset, "month") << "read, as a present ui_state";
  EXPECT_TRUE(lines().empty()) << "distinct keys are fine";
}

TEST_F(SettingsFile, TheUnreadableFileIsKeptUnderANewNameAtTheFirstChange) {
  const std::string bad = R"({"ping_interval_secs": 60.5, "servers": []})";
  home.write(bad);
  // The loaded record remembers that its file could not be read, and this knowledge has to survive
  // the move into the shared settings for the next save to act on it.
  auto shared = SharedSettings::make(load());
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_NE(lines()[0].find("line 1 column"), std::string::npos) << lines()[0];
  mutate_settings(*shared, [](Settings& s) { s.language = "kz"; });

  std::vector<std::filesystem::path> kept;
  for (const auto& entry : std::filesystem::directory_iterator(home.folder())) {
    if (entry.path().filename().string().starts_with("config.json.unreadable-")) kept.push_back(entry.path());
  }
  ASSERT_EQ(kept.size(), 1u);
  const std::string name = kept[0].filename().string();
  // The name carries the time of the save, so the file is found by its prefix and only the length
  // and the final Z are compared.
  EXPECT_EQ(name.size(), std::string("config.json.unreadable-20261216T163000Z").size()) << name;
  EXPECT_EQ(name.back(), 'Z');
  EXPECT_EQ(ConfigHome::read(kept[0]), bad);
  EXPECT_NE(home.read()->find("\"language\": \"kz\""), std::string::npos);
}

TEST_F(SettingsFile, OlderLayoutIsMigratedAndRewrittenAtOnce) {
  struct Case {
    std::string_view file;
    bool account;
    std::string_view username;
  };
  // The token decides whether an account is made. A username alone gives a server without
  // accounts, and a token alone gives an account with an empty username.
  const Case cases[] = {
      {R"({"server_url":"http://old:1","auth_token":"T0k","username":"ivan"})", true, "ivan"},
      {R"({"server_url":"http://old:1","username":"ivan"})", false, ""},
      {R"({"server_url":"http://old:1","auth_token":"T0k"})", true, ""},
  };
  for (const Case& c : cases) {
    // A new folder and a new store for each case, so that no backup or token left by the previous
    // case can affect the checks.
    ConfigHome fresh;
    fresh.write(c.file);
    store = std::make_shared<MemoryTokenStore>();
    log.clear();
    Settings s = load();
    ASSERT_EQ(s.servers.size(), 1u) << c.file;
    const SavedServer& server = s.servers[0];
    EXPECT_EQ(server.name, "http://old:1");
    EXPECT_EQ(server.url, "http://old:1");
    // The id is generated, so only its length can be checked.
    EXPECT_EQ(server.id.size(), 36u);
    EXPECT_EQ(s.active_server_id, server.id);
    EXPECT_FALSE(s.server_url || s.auth_token || s.username);
    ASSERT_EQ(server.accounts.size(), c.account ? 1u : 0u) << c.file;
    if (c.account) {
      EXPECT_EQ(server.accounts[0].username, c.username);
      EXPECT_EQ(server.accounts[0].auth_token, "T0k");
      EXPECT_EQ(server.active_account_id, server.accounts[0].id);
      EXPECT_EQ(s.active_connection().second, "T0k");
    } else {
      EXPECT_FALSE(server.active_account_id);
    }
    EXPECT_EQ(lines(), std::vector<std::string>{"info dravik_quorin::config::settings: Миграция конфига: legacy → мультисервер"});
    // The test has not called save: load itself rewrote the file after migrating.
    const std::string text = *fresh.read();
    for (std::string_view gone : {"server_url", "auth_token", "\"username\": \"ivan\"", "T0k"}) {
      // With an account, the username rightly stays in the file inside the accounts list, so its
      // absence is expected only when no account was made.
      if (gone == "\"username\": \"ivan\"" && c.account) continue;
      EXPECT_EQ(text.find(gone), std::string::npos) << gone << " in " << text;
    }
    if (c.account) {
      EXPECT_EQ(fresh.read(fresh.folder() / "config.json.bak"), std::nullopt) << "no copy keeps the token";
    }
    EXPECT_EQ(store->entries().size(), c.account ? 1u : 0u);
  }
}

TEST_F(SettingsFile, OlderKeysBesideSavedServersAreOnlyDropped) {
  const std::string file =
      R"({"server_url":"http://old","auth_token":"T","servers":[{"id":"s","name":"n","url":"http://n"}]})";
  home.write(file);
  Settings s = load();
  EXPECT_TRUE(lines().empty());
  // Saved servers are present, so nothing is migrated and load has no reason to write. The older
  // keys leave the file at the next save.
  EXPECT_EQ(home.read(), file) << "no save at load";
  ASSERT_EQ(s.servers.size(), 1u);
  ASSERT_TRUE(s.save());
  EXPECT_EQ(home.read()->find("server_url"), std::string::npos);
  EXPECT_EQ(home.read()->find("auth_token"), std::string::npos);
}

TEST_F(SettingsFile, AnAccountTokenInTheFileMovesIntoTheStore) {
  home.write(R"({"servers":[{"id":"s","name":"n","url":"u","accounts":[{"id":"a","username":"u","auth_token":"secret1"},
    {"id":"b","username":"v","auth_token":null}]}]})");
  // Set before the load, which fills in tokens from the store. Account b has null in the file and
  // gets "fromstore"; account a brings its own token.
  ASSERT_TRUE(store->set("s", "b", "fromstore"));
  Settings s = load();
  EXPECT_EQ(s.servers[0].accounts[0].auth_token, "secret1");
  EXPECT_EQ(s.servers[0].accounts[1].auth_token, "fromstore");
  ASSERT_TRUE(s.save());
  EXPECT_EQ(home.read()->find("auth_token"), std::string::npos);
  EXPECT_EQ(home.read()->find("secret1"), std::string::npos);
  // The replaced file still held secret1, so keeping it as a backup would leave the token on disk.
  EXPECT_EQ(home.read(home.folder() / "config.json.bak"), std::nullopt);
  const std::map<MemoryTokenStore::Key, std::string> expected = {{{"s", "a"}, "secret1"}, {{"s", "b"}, "fromstore"}};
  EXPECT_EQ(store->entries(), expected);
}

TEST_F(SettingsFile, SavingTouchesOnlyChangedTokens) {
  home.write(R"({"servers":[{"id":"s","name":"n","url":"u","accounts":[{"id":"a","username":"u"},{"id":"b","username":"v"}]}]})");
  ASSERT_TRUE(store->set("s", "a", "A"));
  ASSERT_TRUE(store->set("s", "b", "B"));
  Settings s = load();
  // Counted after the load, so that the store calls made by loading are left out of the
  // comparison.
  const std::size_t after_load = store->calls();

  s.language = "en";
  ASSERT_TRUE(s.save());
  EXPECT_EQ(store->calls(), after_load) << "nothing changed in the tokens";

  s.clear_account_token("s", "a");
  s.remove_account("s", "b");
  s.add_account("s", "w", std::nullopt, "W");
  ASSERT_TRUE(s.save());
  // Removing b leaves a at index 0, so the added account is at index 1.
  const std::string new_id = s.servers[0].accounts[1].id;
  const std::map<MemoryTokenStore::Key, std::string> expected = {{{"s", new_id}, "W"}};
  EXPECT_EQ(store->entries(), expected);
  EXPECT_EQ(Settings::load(store), s) << "the tokens come back from the store";
}

TEST_F(SettingsFile, WithoutAStoreTokensLiveInMemoryOnly) {
  store->set_unavailable(true);
  home.write(R"({"server_url":"http://old","auth_token":"plainT0ken","username":"u"})");
  Settings s = load();
  EXPECT_EQ(s.active_connection(), std::pair(std::string("http://old"), std::optional<std::string>("plainT0ken")));
  const std::vector<std::string> seen = lines();
  // Counted rather than compared as a whole list, because the migration of this older file logs as
  // well.
  EXPECT_EQ(std::count(seen.begin(), seen.end(),
                       "warn dravik_quorin::config::settings: Хранилище учётных данных недоступно: токены хранятся "
                       "только в памяти"),
            1);
  ASSERT_TRUE(s.save());
  // Looks into each file in the folder, so a backup or leftover temporary file holding the token
  // would fail too.
  for (const auto& entry : std::filesystem::directory_iterator(home.folder())) {
    EXPECT_EQ(ConfigHome::read(entry.path())->find("plainT0ken"), std::string::npos) << entry.path();
  }
  EXPECT_EQ(s.servers[0].accounts[0].auth_token, "plainT0ken");
}

TEST_F(SettingsFile, ASaveKeepsTheReplacedFileAsBackupAndClearsStaleTempFiles) {
  Settings s = load();
  ASSERT_TRUE(s.save());
  const std::string first = *home.read();
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the save runs.
  std::ofstream(home.folder() / "config.json.tmp-abc123") << "half";
  s.language = "en";
  ASSERT_TRUE(s.save());
  EXPECT_EQ(home.read(home.folder() / "config.json.bak"), first);
  EXPECT_FALSE(std::filesystem::exists(home.folder() / "config.json.tmp-abc123"));
  // The file must be readable and writable by its owner alone.
  EXPECT_EQ((std::filesystem::status(home.file()).permissions() & std::filesystem::perms::all),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(SettingsFile, AFullDiskLeavesTheOldFileWhole) {
  Settings s = load();
  ASSERT_TRUE(s.save());
  const std::string before = *home.read();
  s.ui_state.search_query.assign(8192, 'x');

  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // Going over the file size limit raises SIGXFSZ, which ends the process by default. With it
  // ignored, the write fails with an error that save can return.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // The 8192-character query cannot fit in 4096 bytes, so the new file fails partway. Only the
  // soft limit is lowered, which lets it be raised again afterwards.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto saved = s.save();
  // Restored before the result is checked: the limit holds for the whole process, and a failed
  // ASSERT would leave the test with it still in place.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
  std::signal(SIGXFSZ, old_handler);

  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().code, std::errc::file_too_large);
  EXPECT_EQ(home.read(), before);
  for (const auto& entry : std::filesystem::directory_iterator(home.folder())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("config.json.tmp-")) << entry.path();
  }
}

TEST(SettingsPath, FollowsTheEnvironment) {
  struct Case {
    const char* xdg;
    const char* home;
    std::string_view path;
  };
  // An empty XDG_CONFIG_HOME counts as unset and falls through to HOME. With neither set, the path
  // is relative to the current folder.
  const Case cases[] = {
      {"/x", "/h", "/x/dravik-quorin/config.json"},
      {nullptr, "/h", "/h/.config/dravik-quorin/config.json"},
      {"", "/h", "/h/.config/dravik-quorin/config.json"},
      {nullptr, nullptr, "./dravik-quorin/config.json"},
  };
  // Copied into strings, since the pointer from getenv may not stay valid once setenv or unsetenv
  // changes the variable.
  const std::optional<std::string> xdg = std::getenv("XDG_CONFIG_HOME") ? std::optional<std::string>(std::getenv("XDG_CONFIG_HOME")) : std::nullopt;
  const std::optional<std::string> home = std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
  for (const Case& c : cases) {
    c.xdg ? ::setenv("XDG_CONFIG_HOME", c.xdg, 1) : ::unsetenv("XDG_CONFIG_HOME");
    c.home ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
    // EXPECT rather than ASSERT, so that a mismatch still reaches the lines that restore the
    // environment for later tests.
    EXPECT_EQ(Settings::config_path().string(), c.path);
  }
  xdg ? ::setenv("XDG_CONFIG_HOME", xdg->c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
  home ? ::setenv("HOME", home->c_str(), 1) : ::unsetenv("HOME");
}

}  // namespace
}  // namespace dravik_quorin::config
