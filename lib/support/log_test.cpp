/*
 * Checks the filter rules on standalone Filter objects, then the installed logger through its
 * public functions. Tests that change the environment or the process-wide logger in this process
 * share a fixture that saves both before the body and restores them after it. What only shows at
 * process start or stop, such as the defaults read on first use, runs in death-test children.
 */
#include "support/log.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/fatal.hpp"

namespace {

using support::log::Filter;
using support::log::Level;

TEST(LogFilter, MostSpecificPrefixWins) {
  Filter f(Level::Error);
  f.add_directives("dravik_quorin=info, dravik_quorin::api=trace,lumbra2::zss=off");
  EXPECT_TRUE(f.enabled("dravik_quorin::pages::devices", Level::Info));
  EXPECT_FALSE(f.enabled("dravik_quorin::pages::devices", Level::Debug));
  // Both dravik_quorin and dravik_quorin::api match here, and the longer one gives trace.
  EXPECT_TRUE(f.enabled("dravik_quorin::api::client", Level::Trace));
  EXPECT_FALSE(f.enabled("lumbra2::zss::parser", Level::Error));
  EXPECT_TRUE(f.enabled("lumbra2::app", Level::Error));
  EXPECT_FALSE(f.enabled("lumbra2::app", Level::Warn));
  // A prefix matches only at a module boundary.
  EXPECT_FALSE(f.enabled("dravik_quorinx", Level::Info));
}

TEST(LogFilter, BareLevelSetsDefaultAndJunkIsIgnored) {
  Filter f(Level::Error);
  // "debug" replaces the constructor's error default, "loud" is no level, and the empty item and
  // the lone "=" add nothing, so foo falls back to debug.
  f.add_directives("debug,foo=loud,,=");
  EXPECT_TRUE(f.enabled("anything", Level::Debug));
  EXPECT_FALSE(f.enabled("anything", Level::Trace));
  EXPECT_TRUE(f.enabled("foo", Level::Debug));
}

TEST(LogLevel, WordsReadInAnyCaseAndPrintInOne) {
  const std::pair<std::string_view, std::optional<Level>> cases[] = {
      {"trace", Level::Trace}, {"DEBUG", Level::Debug}, {" Info ", Level::Info},
      {"warn", Level::Warn},   {"warning", Level::Warn}, {"error", Level::Error},
      {"err", Level::Error},   {"off", Level::Off},     {"none", Level::Off},
      {"loud", std::nullopt},  {"", std::nullopt},
  };
  for (const auto& [text, level] : cases) EXPECT_EQ(support::log::parse_level(text), level) << text;
  EXPECT_EQ(support::log::to_string(Level::Warn), "warn");
  EXPECT_EQ(support::log::to_string(Level::Error), "error");
}

// Sets the two variables as a test needs them and puts them, and the
// installed logger, back as they were afterwards.
class LogEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reading the settings installs the defaults if nothing has yet, so this happens while the
    // variables still hold their outside values.
    saved_ = support::log::installed();
    for (auto& [name, value] : vars_) {
      // Copied into a string, since a later setenv may invalidate the pointer from getenv. An
      // unset variable stays nullopt, which TearDown tells apart from one set to empty.
      if (const char* v = std::getenv(name)) value = v;
    }
  }
  void TearDown() override {
    // A list captured into is local to the test body and gone by now, so a pointer left behind
    // would dangle.
    support::log::set_capture(nullptr);
    for (const auto& [name, value] : vars_) {
      if (value) {
        setenv(name, value->c_str(), 1);
      } else {
        unsetenv(name);
      }
    }
    // The saved filter goes in as it was; the restored variables are not read again.
    support::log::install(saved_.filter, saved_.colour);
  }
  static void set(const char* name, const char* value) {
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }

 private:
  support::log::Installed saved_;
  std::pair<const char*, std::optional<std::string>> vars_[2] = {{"SPDLOG_LEVEL", {}},
                                                                  {"NO_COLOR", {}}};
};

TEST_F(LogEnv, CaptureSeesFilteredLines) {
  Filter f(Level::Warn);
  f.add("quorin_test", Level::Info);
  support::log::install(f, false);
  std::vector<std::string> lines;
  support::log::set_capture(&lines);
  // Passes as quorin_test is a prefix set to Info. The next two are dropped: Debug lies below that
  // Info, and "other" falls to the Warn default.
  support::log::info("quorin_test::a", "hello {}", 42);
  support::log::debug("quorin_test::a", "hidden");
  support::log::info("other", "hidden too");
  support::log::set_capture(nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "info quorin_test::a: hello 42");
}

TEST_F(LogEnv, SpdlogLevelAddsToTheDefaultAndFixedDirectivesWin) {
  set("SPDLOG_LEVEL", "info,lumbra2::zss=trace,dravik_quorin::api=off");
  // The variable's bare "info" replaces Warn as the default, while its "off" for
  // dravik_quorin::api gives way to the fixed Error.
  support::log::install_from_env(Level::Warn, {{"dravik_quorin::api", Level::Error}});
  EXPECT_TRUE(support::log::enabled("dravik_quorin::pages", Level::Info));  // bare level
  EXPECT_FALSE(support::log::enabled("dravik_quorin::pages", Level::Debug));
  EXPECT_TRUE(support::log::enabled("lumbra2::zss::parser", Level::Trace));
  EXPECT_TRUE(support::log::enabled("dravik_quorin::api::client", Level::Error));
  EXPECT_FALSE(support::log::enabled("dravik_quorin::api::client", Level::Warn));

  set("SPDLOG_LEVEL", nullptr);
  support::log::install_from_env(Level::Warn);
  EXPECT_FALSE(support::log::enabled("dravik_quorin::pages", Level::Info));
  EXPECT_TRUE(support::log::enabled("dravik_quorin::pages", Level::Warn));

  set("SPDLOG_LEVEL", "");  // empty: the default alone
  support::log::install_from_env(Level::Error);
  EXPECT_FALSE(support::log::enabled("lumbra2", Level::Warn));
}

// The line as written to standard output by an installed logger.
std::string written_line(Level level, std::string_view message) {
  ::testing::internal::CaptureStdout();
  // Given as an argument, so that braces in the message would not be read as format fields.
  support::log::emit(level, "quorin_test", "{}", message);
  return ::testing::internal::GetCapturedStdout();
}

TEST_F(LogEnv, NoColorSwitchesColourOffOnlyWhenNotEmpty) {
  struct Case {
    const char* no_color;
    bool colour;
  };
  for (const Case c : {Case{nullptr, true}, Case{"", true}, Case{"1", false}}) {
    set("NO_COLOR", c.no_color);
    EXPECT_EQ(support::log::colour_from_env(), c.colour) << (c.no_color ? c.no_color : "(unset)");
    // Installed anew for each case because the colour is settled when the sink is made; changing
    // NO_COLOR alone would not alter a logger already in use.
    support::log::install_from_env(Level::Info);
    const std::string line = written_line(Level::Warn, "meter 7 silent");
    // The pattern colours only the level, so this text stays in one piece in either case.
    EXPECT_NE(line.find("quorin_test: meter 7 silent\n"), std::string::npos) << line;
    // Escape codes appear even though the output is captured and no terminal, because the coloured
    // sink is made with color_mode::always.
    const bool coloured = line.find("\x1b[") != std::string::npos;
    EXPECT_EQ(coloured, c.colour) << line;
  }
}

// Fresh processes: the logger is process-wide and installs itself on first use.
TEST(LogStartDeathTest, FirstUseReadsSpdlogLevel) {
  // This style runs the test binary again for the child, so nothing is installed there yet. A
  // plain fork would inherit the logger that earlier tests had installed.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("SPDLOG_LEVEL", "lumbra2=debug", 1);
        const bool ok = support::log::enabled("lumbra2::signal", Level::Debug) &&
                        !support::log::enabled("dravik_quorin", Level::Info) &&
                        support::log::enabled("dravik_quorin", Level::Warn);
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Both patterns are anchored at the end, so output after the fatal message would fail them. The
// first also needs the logged line directly before it, which shows that the line was written out
// before the process stopped.
TEST(LogStartDeathTest, FatalStopsWithItsMessageAfterWhatWasLogged) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Standard output joins standard error so that the death test sees both.
  EXPECT_DEATH(
      {
        dup2(2, 1);
        support::log::install(Filter(Level::Info), false);
        support::log::error("quorin_test", "before the stop");
        support::fatal("stopped");
      },
      "quorin_test: before the stop\nstopped\n$");
  // Logging switched off does not silence the stop.
  EXPECT_DEATH(
      {
        support::log::install(Filter(Level::Off), false);
        support::fatal("stopped anyway");
      },
      "^stopped anyway\n$");
}

}  // namespace
