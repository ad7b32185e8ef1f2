/*
 * Runs the background tasks against a fake server while the test thread turns the UI loop that
 * carries out their posted closures. Most tests follow one path: make() builds settings and
 * contexts, faults shape the server's answers, start() spawns the tasks, and a bounded wait ends
 * when a signal or a recorded request shows the result. A test clock lets each loop go round
 * without real waiting and then holds it. Absence is checked by turning the loop a while longer
 * and counting requests or sockets.
 */
#include "dravik_quorin/app/background.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "dravik_quorin/config/token_store.hpp"
#include "dravik_quorin/auth/session_ops.hpp"
#include "dravik_quorin/live_updates.hpp"
#include "dravik_quorin/pages/login/auth_flow.hpp"
#include "dravik_quorin/platform/tasks.hpp"
#include "dravik_quorin/testing/config_home.hpp"
#include "dravik_quorin/testing/fake_server/fake_server.hpp"
#include "dravik_quorin/testing/log_capture.hpp"
#include "dravik_quorin/testing/ui_loop.hpp"
#include "lumbra2/context_provider/context_provider.hpp"
#include "lumbra2/testing/reactive.hpp"

namespace dravik_quorin::app {
namespace {

using config::SavedAccount;
using config::SavedServer;
using config::Settings;
using dravik_quorin::testing::fake_server::FakeServer;
using lumbra2::signal::use_signal;
using ::testing::Contains;
using ::testing::HasSubstr;
using std::chrono::milliseconds;

// An upper limit and not a delay: the waits return as soon as their condition holds.
constexpr milliseconds kBound{5000};

// Each distinct wait passes at once the first time and then holds for an
// hour; every asked wait is recorded.
struct TestClock {
  // Guards the list, which the sleeping tasks write from the runtime's threads while the test
  // reads it.
  std::mutex mutex;
  std::vector<std::chrono::nanoseconds> asked;

  // The function shares ownership of the clock, because the loops that call it have no end and may
  // still hold it when the fixture is gone.
  BackgroundOptions options(const std::shared_ptr<TestClock>& self) {
    return {.sleep = [self](std::chrono::nanoseconds d) -> boost::asio::awaitable<void> {
      bool first = false;
      {
        std::lock_guard lock(self->mutex);
        // Counted before the new entry is added, so the first request for a length finds none and
        // passes. Lengths are told apart by value alone: two loops with the same wait would share
        // one pass, which is why the refresh test uses 60 s and 30 s.
        first = std::count(self->asked.begin(), self->asked.end(), d) == 0;
        self->asked.push_back(d);
      }
      // Awaited outside the block above, since the lock must not be held while the coroutine is
      // suspended.
      if (!first) co_await platform::sleep(std::chrono::hours(1));
    }};
  }
  std::vector<std::chrono::nanoseconds> waits() {
    std::lock_guard lock(mutex);
    return asked;
  }
};

class BackgroundTest : public lumbra2::testing::ReactiveTest {
 protected:
  void SetUp() override {
    ReactiveTest::SetUp();
    loop_.emplace();
    ASSERT_TRUE(server_.start());
  }
  void TearDown() override {
    // The listener does not belong to the fixture, so one begun by a token check or a log-in would
    // go on into the next test. It is stopped while the UI loop still exists; the loop then goes
    // before the reactive base is torn down.
    stop_ws_listener();
    loop_.reset();
    ReactiveTest::TearDown();
  }

  // Settings with one saved server on the fake server, its account holding
  // `token` when given.
  void make(std::optional<std::string> token, std::uint64_t ping = 60, std::uint64_t refresh = 0) {
    // The token store is in memory, so a test writes no token to a real one. A second call
    // replaces both contexts, which the test with several cases relies on.
    Settings s = Settings::load(store_);
    s.servers = {SavedServer{"s1", "One", server_.base_url(), {SavedAccount{"a1", "admin", {}, token}}, "a1"}};
    s.active_server_id = "s1";
    s.ping_interval_secs = ping;
    s.refresh_interval_secs = refresh;
    app_.emplace(context::AppCtx::make(s, use_signal<std::string>(""), home_.root() / "tiles"));
    auth_.emplace(auth::AuthCtx::make(s));
    lumbra2::context_provider::provide_context(*app_);
    lumbra2::context_provider::provide_context(*auth_);
  }
  void start() { start_background_tasks(*app_, *auth_, clock_->options(clock_)); }
  // The lock is a temporary that lasts to the end of the expression, by which time the token has
  // been copied out.
  std::optional<std::string> saved_token() { return app_->settings->lock()->servers.at(0).accounts.at(0).auth_token; }
  // Counts the request lines that contain the target as a substring, so longer paths with the same
  // start are counted too.
  std::size_t requests_to(std::string_view target) {
    std::size_t n = 0;
    for (const auto& line : server_.requests())
      if (line.find(target) != std::string::npos) ++n;
    return n;
  }
  bool wait(const std::function<bool()>& done, milliseconds bound = kBound) { return loop_->run_until(done, bound); }
  // For what the server sees: nothing wakes the UI loop for it, so it is
  // looked at between short turns of the loop.
  bool wait_server(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      loop_->run_for(milliseconds(5));
    }
    return true;
  }

  testing::ConfigHome home_;
  std::shared_ptr<config::MemoryTokenStore> store_ = std::make_shared<config::MemoryTokenStore>();
  std::shared_ptr<TestClock> clock_ = std::make_shared<TestClock>();
  FakeServer server_;
  // Optional so that TearDown can end it before the base class is torn down.
  std::optional<testing::UiLoop> loop_;
  std::optional<context::AppCtx> app_;
  std::optional<auth::AuthCtx> auth_;
};

TEST_F(BackgroundTest, WithoutASavedTokenOnlyThePingRuns) {
  make(std::nullopt);
  start();
  ASSERT_TRUE(wait([&] { return app_->server_online.get_untracked() == true; }));
  // The ping has already answered; the extra time gives an unwanted token check the chance to show
  // itself before the counts are taken.
  loop_->run_for(milliseconds(200));
  EXPECT_EQ(requests_to("/api/auth/me"), 0u);
  EXPECT_EQ(auth_->session.get_untracked(), std::nullopt);
  EXPECT_TRUE(server_.ws_log().empty());
}

TEST_F(BackgroundTest, AValidTokenLoadsEverythingBeforeTheSession) {
  testing::LogCapture log;
  make("test-token");
  // The last of the six loads answers late: no session until it does.
  ASSERT_TRUE(server_.fault(R"({"endpoint":"GET /api/readings/recent","delay_ms":600})"));
  // One failed load among the six must not keep the session from being set, and the configuration
  // must stay the default noted on the next line.
  ASSERT_TRUE(server_.fault(R"({"endpoint":"GET /api/scheduler/config","status":500,"body":"x"})"));
  const auto default_config = app_->scheduler_config.get_untracked();
  start();
  // The server has the last request but holds its answer for 600 ms, so this is the moment when
  // everything else is loaded and the session must still be empty.
  ASSERT_TRUE(wait_server([&] { return requests_to("/api/readings/recent") == 1; }));
  EXPECT_EQ(auth_->session.get_untracked(), std::nullopt);
  ASSERT_TRUE(wait([&] { return auth_->session.get_untracked().has_value(); }));
  EXPECT_EQ(auth_->session.get_untracked()->token, "test-token");
  EXPECT_EQ(app_->devices.get_untracked()->size(), 12u);
  EXPECT_FALSE(app_->facilities.get_untracked()->empty());
  EXPECT_FALSE(app_->reading_statuses.get_untracked().empty());
  EXPECT_FALSE(app_->recent_readings.get_untracked().empty());
  EXPECT_EQ(app_->scheduler_config.get_untracked(), default_config);
  // The listener has begun: it subscribes to the loaded devices.
  ASSERT_TRUE(server_.wait_ws_log(
      [](const auto& log) {
        return std::any_of(log.begin(), log.end(), [](const std::string& l) { return l.find(R"("text")") != std::string::npos; });
      },
      kBound));
  EXPECT_THAT(log.lines(), Contains(HasSubstr("Загружено 12 приборов с сервера")));
  EXPECT_THAT(log.lines(), Contains(HasSubstr("Не удалось загрузить конфиг планировщика: ")));
  for (const auto& line : log.lines()) EXPECT_THAT(line, ::testing::Not(HasSubstr("test-token")));
}

// All three failures empty the client's token in memory; they differ in the saved one, which only
// the 401 with the code invalid_token removes.
TEST_F(BackgroundTest, OnlyARefusalClearsTheSavedToken) {
  struct Case {
    const char* what;
    std::string fault;
    bool kept;
  };
  const Case cases[] = {
      {"dropped", R"({"endpoint":"GET /api/auth/me","drop":"head"})", true},
      {"500", R"({"endpoint":"GET /api/auth/me","status":500,"body":"{\"error\":\"x\",\"code\":\"server_error\"}"})", true},
      {"401", R"({"endpoint":"GET /api/auth/me","status":401,"body":"{\"error\":\"x\",\"code\":\"invalid_token\"}"})", false},
  };
  for (const auto& c : cases) {
    // The cases share one server, so the fault of the case before must be gone before the next is
    // set.
    server_.clear_faults();
    server_.clear_requests();
    ASSERT_TRUE(server_.fault(c.fault)) << c.what;
    testing::LogCapture log;
    make("test-token");
    start();
    // The same closure clears the token in memory and then the saved one, and the loop looks at
    // the condition between closures, so the saved token is settled once this holds.
    ASSERT_TRUE(wait([&] { return !auth_->api.token().has_value(); })) << c.what;
    EXPECT_EQ(saved_token().has_value(), c.kept) << c.what;
    EXPECT_EQ(auth_->session.get_untracked(), std::nullopt);
    EXPECT_THAT(log.lines(), Contains(HasSubstr(c.kept ? "Проверка токена не удалась: " : "Токен недействителен, очистка")))
        << c.what;
  }
}

TEST_F(BackgroundTest, ALateRefusalLeavesALogInMadeMeanwhile) {
  ASSERT_TRUE(server_.fault(
      R"({"endpoint":"GET /api/auth/me","delay_ms":1500,"status":401,"body":"{\"error\":\"x\",\"code\":\"invalid_token\"}"})"));
  make("test-token");
  start();
  // Makes sure the check is under way with the old token before the log-in overtakes it.
  ASSERT_TRUE(wait_server([&] { return requests_to("/api/auth/me") == 1; }));
  pages::login::do_auth(*auth_, app_->settings, use_signal<std::string>("admin"), use_signal<std::string>("admin123"),
                        use_signal<std::string>(""), use_signal(server_.base_url()), false);
  ASSERT_TRUE(wait([&] { return auth_->session.get_untracked().has_value(); }));
  const auto token = auth_->session.get_untracked()->token;
  // Longer than the 1500 ms delay, so the late refusal has arrived and its closure has run before
  // the tokens are compared.
  loop_->run_for(milliseconds(2000));
  ASSERT_TRUE(auth_->session.get_untracked().has_value());
  EXPECT_EQ(auth_->session.get_untracked()->token, token);
  EXPECT_EQ(auth_->api.token(), token);
  EXPECT_EQ(saved_token(), token);
}

TEST_F(BackgroundTest, ACheckOvertakenByALogInLeavesOnlyTheLogInsSocket) {
  ASSERT_TRUE(server_.fault(R"({"endpoint":"GET /api/readings/recent","delay_ms":600})"));
  make("test-token");
  start();
  // At this point the check waits for its last load and has not yet prepared its listener, so the
  // log-in below comes in between.
  ASSERT_TRUE(wait_server([&] { return requests_to("/api/readings/recent") == 1; }));
  pages::login::do_auth(*auth_, app_->settings, use_signal<std::string>("admin"), use_signal<std::string>("admin123"),
                        use_signal<std::string>(""), use_signal(server_.base_url()), false);
  const auto count = [](const std::vector<std::string>& log, std::string_view part) {
    return static_cast<std::size_t>(
        std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
  };
  // The log-in's listener subscribes; the late check's, made when its loads
  // end and dropped by its overtaken closure, closes, or never opens when
  // the closure drops it before its connection is made (a loaded machine).
  const auto open_sockets = [&](const std::vector<std::string>& log) {
    // A socket is logged as closed only after it was logged as open, so the difference can't go
    // below zero: two opened and one closed leave one.
    return count(log, R"("open")") - count(log, R"("closed":true)");
  };
  ASSERT_TRUE(wait_server([&] {
    const auto log = server_.ws_log();
    return count(log, R"("text")") >= 1 && open_sockets(log) == 1;
  }));
  // Time for a late socket or a second subscription to appear, as the wait above ends at the first
  // moment that fits.
  loop_->run_for(milliseconds(300));
  const auto log = server_.ws_log();
  EXPECT_LE(count(log, R"("open")"), 2u);
  EXPECT_EQ(open_sockets(log), 1u) << "only the log-in's socket stays open";
  EXPECT_EQ(count(log, R"("text")"), 1u) << "only the log-in's listener subscribes";
  EXPECT_EQ(auth_->session.get_untracked()->token, auth_->api.token());
}

TEST_F(BackgroundTest, APingIntervalOfZeroStillWaitsFiveSeconds) {
  EXPECT_EQ(ping_wait(0), std::chrono::seconds(5));
  EXPECT_EQ(ping_wait(4), std::chrono::seconds(5));
  EXPECT_EQ(ping_wait(60), std::chrono::seconds(60));
  make(std::nullopt, 0);
  start();
  // With a setting of zero the clock lets the first 5 s wait pass and holds the second, so two
  // records mean one full turn of the ping loop.
  ASSERT_TRUE(wait_server([&] { return clock_->waits().size() >= 2; }));
  for (auto d : clock_->waits()) EXPECT_EQ(d, std::chrono::seconds(5));
}

TEST_F(BackgroundTest, TwoPingsInSixSecondsOnTheRealClock) {
  make(std::nullopt, 0);
  start_background_tasks(*app_, *auth_);
  // Pings go out at about 0 s and 5 s and the next would come at about 10 s, so a window of 6 s
  // holds exactly two.
  loop_->run_for(milliseconds(6000));
  EXPECT_EQ(requests_to("/api/status"), 2u);
}

TEST_F(BackgroundTest, AnUnexpectedPingStatusIsOffline) {
  testing::LogCapture log;
  ASSERT_TRUE(server_.fault(R"({"endpoint":"GET /api/status","status":204,"times":0})"));
  make(std::nullopt);
  start();
  // False has to be stored by a ping: an empty optional does not equal false, so the wait can't
  // end before an answer was judged. A 204 is a success in HTTP but not the status the ping
  // expects.
  ASSERT_TRUE(wait([&] { return app_->server_online.get_untracked() == false; }));
  EXPECT_THAT(log.lines(), Contains(HasSubstr("Ping: неожиданный статус 204 No Content")));
}

TEST_F(BackgroundTest, TheRefreshReplacesDevicesAndReadingsWhileATokenIsSet) {
  // No token is saved, so no check runs, and the one given to the client afterwards is what the
  // refresh loop sees. Devices can then come from the refresh alone, and the empty facilities
  // confirm it.
  make(std::nullopt, 60, 30);
  auth_->api.set_token("test-token");
  start();
  ASSERT_TRUE(wait([&] {
    return app_->devices.get_untracked()->size() == 12u && !app_->recent_readings.get_untracked().empty();
  }));
  EXPECT_THAT(clock_->waits(), Contains(std::chrono::nanoseconds(std::chrono::seconds(30))));
  EXPECT_TRUE(app_->facilities.get_untracked()->empty());
}

TEST_F(BackgroundTest, NoRefreshTaskForZero) {
  make(std::nullopt, 60, 0);
  // With a token set, a refresh loop would have asked for devices, so the count of zero shows that
  // no such loop was started.
  auth_->api.set_token("test-token");
  start();
  loop_->run_for(milliseconds(300));
  EXPECT_EQ(requests_to("/api/devices"), 0u);
}

TEST_F(BackgroundTest, TraceLoggingShowsNoSecret) {
  testing::LogCapture log;
  // The level is set through the process environment, which later tests share, so the old value is
  // noted here and put back once the output is collected.
  const char* old = std::getenv("SPDLOG_LEVEL");
  const std::string saved_level = old ? old : "";
  ::setenv("SPDLOG_LEVEL", "trace", 1);
  support::log::install_from_env(support::log::Level::Error, {{"dravik_quorin", support::log::Level::Info}});
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  make("test-token");
  {
    auto s = app_->settings->lock();
    s->servers[0].accounts.push_back(SavedAccount{"a2", "op", {}, "other-token"});
  }
  // Nothing may stop the test while the output is captured.
  std::vector<bool> steps;
  // Results are gathered and judged after the capture ends. An ASSERT would return from the test
  // with the output still captured and the environment still changed.
  start();
  steps.push_back(wait([&] { return auth_->session.get_untracked().has_value(); }));
  steps.push_back(server_.wait_ws_log([](const auto& l) { return !l.empty(); }, kBound));
  // The fake server does not know this token: the switch is refused.
  auth::choose_account(*app_, *auth_, "s1:a2");
  steps.push_back(wait([&] { return !auth_->loading.get_untracked(); }));
  pages::login::do_auth(*auth_, app_->settings, use_signal<std::string>("admin"), use_signal<std::string>("admin123"),
                        use_signal<std::string>(""), use_signal(server_.base_url()), false);
  steps.push_back(wait([&] {
    return auth_->session.get_untracked() && auth_->session.get_untracked()->token != "other-token";
  }));
  const auto fresh = auth_->session.get_untracked() ? auth_->session.get_untracked()->token : "";
  steps.push_back(wait([&] { return !app_->devices.get_untracked()->empty(); }));
  loop_->run_for(milliseconds(300));
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  if (old) ::setenv("SPDLOG_LEVEL", saved_level.c_str(), 1);
  else ::unsetenv("SPDLOG_LEVEL");
  EXPECT_THAT(steps, ::testing::Each(true));
  // The last check needs a real token to search for, so a failed log-in stops the test here.
  ASSERT_FALSE(fresh.empty());
  std::string all = out + err;
  for (const auto& line : log.lines()) all += line + "\n";
  // Shows that the log-in was in fact logged, so the missing secrets below are not due to an empty
  // log.
  EXPECT_THAT(all, HasSubstr("Авторизация успешна"));
  // The header's name and scheme are searched for as well, as they would betray a dump of whole
  // request headers.
  for (const std::string secret : {"test-token", "other-token", "admin123", "Authorization", "Bearer"})
    EXPECT_THAT(all, ::testing::Not(HasSubstr(secret))) << secret;
  EXPECT_THAT(all, ::testing::Not(HasSubstr(fresh)));
}

}  // namespace
}  // namespace dravik_quorin::app
