/*
 * Runs mutate_settings with the edits of changes.hpp against a real file in a test folder and a
 * token store in memory. Each test looks at up to four results: the log lines, the file, the
 * shared record and the store. The first tests cover the routine itself, namely saving, a throwing
 * change, poisoning and a failing save; the last two follow accounts and themes through several
 * changes in a row.
 */
#include "dravik_quorin/config/mutate.hpp"

#include <stdexcept>

#include <gtest/gtest.h>

#include "dravik_quorin/config/changes.hpp"
#include "dravik_quorin/testing/config_home.hpp"
#include "dravik_quorin/testing/log_capture.hpp"

namespace dravik_quorin::config {
namespace {

constexpr std::string_view kSaved = "info dravik_quorin::config: Настройки сохранены";

// Members are built in the order written: home has to exist before Settings::load looks for the
// file, and store before it is handed to load.
class Mutate : public ::testing::Test {
 protected:

  testing::ConfigHome home;
  std::shared_ptr<MemoryTokenStore> store = std::make_shared<MemoryTokenStore>();
  std::shared_ptr<SharedSettings> shared = SharedSettings::make(Settings::load(store));
  testing::LogCapture log;
  std::vector<std::string> lines() const { return log.lines(); }
};

TEST_F(Mutate, AnUnchangedValueStillSaves) {
  // "ru" is already the default language; the routine does not compare old and new, so the file is
  // written all the same.
  mutate_settings(shared, [](Settings& s) { set_language(s, "ru"); });
  EXPECT_EQ(lines(), std::vector<std::string>{std::string(kSaved)});
  EXPECT_TRUE(home.read());
}

TEST_F(Mutate, AThrowingChangeLeavesRecordAndFileAndTheNextChangeWorks) {
  mutate_settings(shared, [](Settings& s) { set_language(s, "en"); });
  const auto file = home.read();
  log.clear();
  mutate_settings(shared, [](Settings& s) {
    // This reaches only the copy, which the throw discards; the record still says "en" below.
    set_language(s, "kz");
    throw std::runtime_error("boom");
  });
  EXPECT_EQ(lines(), std::vector<std::string>{"error dravik_quorin::config: Изменение настроек не применено: boom"});
  EXPECT_EQ(shared->lock()->language, "en");
  EXPECT_EQ(home.read(), file);

  log.clear();
  mutate_settings(shared, [](Settings& s) { set_fullscreen(s, true); });
  EXPECT_EQ(lines(), std::vector<std::string>{std::string(kSaved)});
  EXPECT_TRUE(shared->lock()->fullscreen);
  EXPECT_NE(home.read()->find("\"fullscreen\": true"), std::string::npos);
}

TEST_F(Mutate, ALockLeftPoisonedIsRecoveredOnce) {
  try {
    // The guard is destroyed while the exception unwinds the block, which sets the poisoned flag.
    // The direct write to language has no copy behind it and stays.
    auto guard = shared->lock();
    guard->language = "en";
    throw std::runtime_error("holder failed");
  } catch (const std::runtime_error&) {
  }
  // The temporary guard lives to the end of this statement, so the next call can take the lock.
  // Looking at the flag does not clear it.
  EXPECT_TRUE(shared->lock().poisoned());
  mutate_settings(shared, [](Settings& s) { set_search_query(s, "насос"); });
  mutate_settings(shared, [](Settings& s) { set_search_query(s, "насос 2"); });
  EXPECT_EQ(lines(), (std::vector<std::string>{"warn dravik_quorin::config: Блокировка настроек восстановлена после сбоя",
                                             std::string(kSaved), std::string(kSaved)}));
  EXPECT_EQ(shared->lock()->ui_state.search_query, "насос 2");
}

TEST_F(Mutate, AnUnwritableFolderIsLoggedOncePerChange) {
  // A file where the folder should be: no folder can be made there, whoever runs the test.
  std::ofstream(home.root() / "dravik-quorin") << "";
  // save() stops at creating the folder, so each change gives one warning and no line about a
  // saved file.
  mutate_settings(shared, [](Settings& s) { set_language(s, "en"); });
  mutate_settings(shared, [](Settings& s) { set_language(s, "kz"); });
  ASSERT_EQ(lines().size(), 2u);
  for (const std::string& line : lines()) {
    EXPECT_TRUE(line.starts_with("warn dravik_quorin::config: Ошибка сохранения настроек: ")) << line;
  }
  EXPECT_EQ(shared->lock()->language, "kz") << "the change stays in memory";
}

TEST_F(Mutate, AccountChanges) {
  LoginIds ids;
  mutate_settings(shared, [&](Settings& s) { ids = record_login(s, "http://h", "ivan", "T", "Иван"); });
  {
    // The block ends the guard before the next mutate_settings, which would otherwise wait forever
    // on the mutex this thread holds.
    auto s = shared->lock();
    EXPECT_EQ(s->active_server_id, ids.server_id);
    EXPECT_EQ(s->active_connection(), std::pair(std::string("http://h"), std::optional<std::string>("T")));
  }
  EXPECT_EQ(store->entries().size(), 1u);

  // The account stays in the record; the save that follows finds its token gone and removes it
  // from the store.
  mutate_settings(shared, [](Settings& s) { log_out(s); });
  EXPECT_EQ(shared->lock()->active_connection().second, std::nullopt);
  EXPECT_TRUE(store->entries().empty());

  // An unknown server: only the active id changes.
  mutate_settings(shared, [](Settings& s) { switch_account(s, "elsewhere", "a"); });
  {
    auto s = shared->lock();
    EXPECT_EQ(s->active_server_id, "elsewhere");
    EXPECT_EQ(s->servers[0].active_account_id, ids.account_id);
  }
  // "elsewhere" names no server, so there is no active account and nothing to clear, yet the save
  // still happens and counts below.
  mutate_settings(shared, [](Settings& s) { log_out(s); });
  mutate_settings(shared, [](Settings& s) { add_named_server(s, "", "http://other"); });
  EXPECT_EQ(shared->lock()->servers.back().name, "http://other");
  const std::vector<std::string> seen = lines();
  // One line for each of the five changes: log-in, log-out, switch, second log-out and added
  // server.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), std::string(kSaved)), 5);
}

TEST_F(Mutate, ThemeChanges) {
  theme_data::NamedTheme theme;
  theme.id = "mine";
  theme.theme.base = "light";
  theme.theme.set("bg", "#010203");
  theme.overrides.rules["Button"];  // a selector without properties counts as empty
  mutate_settings(shared, [&](Settings& s) {
    // The list comes first, then the theme with the same id, so later edits find the entry "mine"
    // through active_theme_id.
    set_saved_themes(s, {theme}, "mine");
    apply_theme(s, theme);
  });
  {
    auto s = shared->lock();
    EXPECT_EQ(s->theme, "custom");
    EXPECT_EQ(s->custom_theme, theme.theme);
    EXPECT_EQ(s->zss_overrides, std::nullopt);
  }
  theme_data::ZssOverrides rules;
  rules.set("Button", "color", "#fff");
  // The active id is still "mine", so the rules go into the saved entry as well as into the
  // record.
  mutate_settings(shared, [&](Settings& s) { set_overrides(s, rules); });
  EXPECT_EQ(shared->lock()->saved_themes[0].overrides, rules);

  mutate_settings(shared, [&](Settings& s) { delete_active_theme(s, {}); });
  // This guard is held to the end of the test, so no further mutate_settings may follow.
  // Settings::load below reads the file and does not need the lock.
  auto s = shared->lock();
  EXPECT_EQ(s->active_theme_id, "dravik-dark");
  EXPECT_TRUE(s->saved_themes.empty());
  ASSERT_TRUE(s->custom_theme);
  Settings reread = Settings::load(store);
  EXPECT_EQ(reread.custom_theme, s->custom_theme);
}

}  // namespace
}  // namespace dravik_quorin::config
