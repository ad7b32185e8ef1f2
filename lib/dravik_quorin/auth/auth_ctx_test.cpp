/*
 * Runs the authentication context and the account menu's actions against a local fake server, with
 * a UI loop driven by the test. A fixture seeds one server with three accounts, publishes both
 * contexts and offers bounded waits. Since the result of a switch arrives through the main thread,
 * a test starts the action, then runs the loop until a signal or the server's socket log shows the
 * outcome. Where a late event must have no effect, the loop runs on for a fixed time before the
 * checks.
 */
#include "dravik_quorin/auth/auth_ctx.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dravik_quorin/auth/session_ops.hpp"
#include "dravik_quorin/config/token_store.hpp"
#include "dravik_quorin/context/app_ctx.hpp"
#include "dravik_quorin/live_updates.hpp"
#include "dravik_quorin/testing/config_home.hpp"
#include "dravik_quorin/testing/fake_server/fake_server.hpp"
#include "dravik_quorin/testing/ui_loop.hpp"
#include "lumbra2/context_provider/context_provider.hpp"
#include "lumbra2/testing/reactive.hpp"

namespace dravik_quorin::auth {
namespace {

using config::SavedAccount;
using config::SavedServer;
using config::Settings;
using dravik_quorin::testing::fake_server::FakeServer;
using quorin_common::models::Permission;
using quorin_common::protocol::auth::UserInfo;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using std::chrono::milliseconds;

constexpr milliseconds kBound{5000};

UserInfo user(std::vector<Permission> permissions) {
  UserInfo u;
  u.username = "admin";
  u.permissions = std::move(permissions);
  return u;
}

// Account a1 is active with a saved token, a2 has a different token and a3 has none. The loop and
// the two contexts are optional because they need the reactive base or the running server first,
// so SetUp fills them in order.
class AuthTest : public lumbra2::testing::ReactiveTest {
 protected:
  void SetUp() override {
    ReactiveTest::SetUp();
    loop_.emplace();
    // Port 0 lets the system pick a free port; base_url() below then gives the settings the
    // address in use. The tokens of both a1 and a2 are accepted.
    auto port = server_.start({.port = 0, .tokens = {"test-token", "other-token"}, .devices = std::nullopt, .seed_file = std::nullopt});
    ASSERT_TRUE(port) << port.error();
    Settings s = Settings::load(store_);
    s.servers = {SavedServer{"s1",
                             "One",
                             server_.base_url(),
                             {SavedAccount{"a1", "admin", {}, "test-token"}, SavedAccount{"a2", "op", {}, "other-token"},
                              SavedAccount{"a3", "none", {}, std::nullopt}},
                             "a1"}};
    s.active_server_id = "s1";
    app_.emplace(context::AppCtx::make(s, lumbra2::signal::use_signal<std::string>(""), home_.root() / "tiles"));
    auth_.emplace(AuthCtx::make(s));
    // A finished check looks the application context up through use_context, so a successful
    // switch needs it provided.
    lumbra2::context_provider::provide_context(*app_);
    lumbra2::context_provider::provide_context(*auth_);
  }
  void TearDown() override {
    // The listener is stopped first, while the loop still exists.
    stop_ws_listener();
    loop_.reset();
    ReactiveTest::TearDown();
  }

  bool wait(const std::function<bool()>& done, milliseconds bound = kBound) { return loop_->run_until(done, bound); }
  static std::size_t count_in(const std::vector<std::string>& log, std::string_view part) {
    return static_cast<std::size_t>(std::count_if(
        log.begin(), log.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
  }
  std::size_t ws_count(std::string_view part) { return count_in(server_.ws_log(), part); }
  // Inside the server's own wait: the log it passes, not a fresh read.
  bool wait_ws(std::string_view part, std::size_t n) {
    return server_.wait_ws_log([&](const auto& log) { return count_in(log, part) >= n; }, kBound);
  }
  // Returns a copy, so the settings lock is released at the end of the statement and later changes
  // do not show in the result.
  SavedServer server() { return app_->settings->lock()->servers.at(0); }

  testing::ConfigHome home_;
  std::shared_ptr<config::MemoryTokenStore> store_ = std::make_shared<config::MemoryTokenStore>();
  FakeServer server_;
  std::optional<testing::UiLoop> loop_;
  std::optional<context::AppCtx> app_;
  std::optional<AuthCtx> auth_;
};

TEST_F(AuthTest, ThePermissionChecks) {
  EXPECT_FALSE(auth_->has_permission(Permission::DevicesRead));
  EXPECT_FALSE(auth_->has_any_permission({Permission::DevicesRead}));
  auth_->session.set(AuthSession{"t", user({Permission::DevicesRead}), {}});
  EXPECT_TRUE(auth_->has_permission(Permission::DevicesRead));
  EXPECT_FALSE(auth_->has_permission(Permission::UsersManage));
  EXPECT_TRUE(auth_->has_any_permission({Permission::UsersManage, Permission::DevicesRead}));
  EXPECT_FALSE(auth_->has_any_permission({Permission::UsersManage}));
  EXPECT_FALSE(auth_->has_any_permission({}));
}

TEST_F(AuthTest, TheSavedTokenIsInTheClientBeforeAnyCheck) {
  EXPECT_EQ(auth_->api.token(), "test-token");
  EXPECT_EQ(auth_->api.base_url(), server_.base_url());
  EXPECT_EQ(auth_->session.get_untracked(), std::nullopt);
}

TEST_F(AuthTest, ASwitchThatFailsShowsTheTokenErrorAndKeepsTheSettings) {
  struct Case {
    const char* what;
    std::string url;
    std::optional<std::string> token;
    const char* part;
  };
  const Case cases[] = {
      {"no token", server_.base_url(), std::nullopt, "Нет токена"},
      {"refused token", server_.base_url(), "bogus", "Auth: "},
      {"unreachable", "http://127.0.0.1:1", "test-token", "Network: "},
  };
  for (const auto& c : cases) {
    // Each round puts a session in place first, so that the switch can be seen to clear it.
    auth_->session.set(AuthSession{"t", user({}), {}});
    auth_->switch_account(SavedServer{"s9", "x", c.url, {}, {}}, SavedAccount{"a9", "u", {}, c.token});
    EXPECT_EQ(auth_->session.get_untracked(), std::nullopt) << c.what;
    EXPECT_TRUE(auth_->loading.get_untracked());
    // The failure callback sets the error before it lowers loading, so the error can be read once
    // this wait ends.
    ASSERT_TRUE(wait([&] { return !auth_->loading.get_untracked(); })) << c.what;
    EXPECT_THAT(auth_->error.get_untracked().value_or(""), StartsWith("Токен недействителен: ")) << c.what;
    EXPECT_THAT(auth_->error.get_untracked().value_or(""), HasSubstr(c.part)) << c.what;
    EXPECT_EQ(auth_->session.get_untracked(), std::nullopt);
    // The refused credentials stay in the client; a failed switch does not bring the previous ones
    // back.
    EXPECT_EQ(auth_->api.token(), c.token);
  }
  // switch_account leaves the settings to its caller, so the saved token of a1 is untouched.
  EXPECT_EQ(server().accounts.at(0).auth_token, "test-token");
}

TEST_F(AuthTest, ASuccessfulSwitchLastsSevenDaysFromItsAnswer) {
  const auto before = quorin_common::wire::DateTime::now().unix_seconds();
  auth_->switch_account(server(), server().accounts.at(1));
  ASSERT_TRUE(wait([&] { return auth_->session.get_untracked().has_value(); }));
  const auto after = quorin_common::wire::DateTime::now().unix_seconds();
  const auto session = *auth_->session.get_untracked();
  EXPECT_EQ(session.token, "other-token");
  // The expiry is computed between the two clock readings, so it must lie from before + 604800 to
  // after + 604800.
  EXPECT_GE(session.expires_at.unix_seconds(), before + 7 * 86400);
  EXPECT_LE(session.expires_at.unix_seconds(), after + 7 * 86400);
  EXPECT_FALSE(auth_->loading.get_untracked());
  EXPECT_EQ(auth_->error.get_untracked(), std::nullopt);
}

TEST_F(AuthTest, OfTwoOverlappingSwitchesTheLaterOneHolds) {
  // The first check, on a slow server, answers last, refused; its late
  // answer must not touch the second account's session.
  FakeServer slow;
  ASSERT_TRUE(slow.start());
  ASSERT_TRUE(slow.fault(
      R"({"endpoint":"GET /api/auth/me","delay_ms":1500,"status":401,"body":"{\"error\":\"x\",\"code\":\"invalid_token\"}"})"));
  auth_->switch_account(SavedServer{"s2", "Slow", slow.base_url(), {}, {}}, SavedAccount{"b1", "u", {}, "test-token"});
  auth_->switch_account(server(), server().accounts.at(1));
  ASSERT_TRUE(wait([&] { return auth_->session.get_untracked().has_value(); }));
  // 2000 ms outlast the 1500 ms delay, so the late refusal has had time to arrive and be dropped
  // by the generation check.
  loop_->run_for(milliseconds(2000));
  EXPECT_EQ(auth_->session.get_untracked()->token, "other-token");
  EXPECT_EQ(auth_->api.token(), "other-token");
  EXPECT_EQ(auth_->error.get_untracked(), std::nullopt);
  EXPECT_FALSE(auth_->loading.get_untracked());
}

TEST_F(AuthTest, LogOutClearsTheSavedTokenAndClosesTheSocketForGood) {
  auth_->session.set(AuthSession{"test-token", user({}), {}});
  resume_live_updates(*app_, *auth_, auth_->current_generation());
  ASSERT_TRUE(server_.wait_ws_log([](const auto& log) { return !log.empty(); }, kBound));
  log_out(*app_, *auth_);
  EXPECT_EQ(auth_->session.get_untracked(), std::nullopt);
  EXPECT_EQ(auth_->api.token(), std::nullopt);
  EXPECT_EQ(server().accounts.at(0).auth_token, std::nullopt);
  EXPECT_EQ(server().accounts.at(1).auth_token, "other-token");
  EXPECT_EQ(app_->settings->lock()->active_server_id, "s1");
  ASSERT_TRUE(wait_ws("\"closed\":true", 1));
  // Twelve seconds leave room for a reconnect attempt; the single open in the log shows that none
  // came.
  loop_->run_for(milliseconds(12'000));
  EXPECT_EQ(ws_count("\"open\""), 1u);
}

TEST_F(AuthTest, ChoosingAnAccountSwitchesRecordsAndReloadsWithOneSocket) {
  auth_->session.set(AuthSession{"test-token", user({}), {}});
  resume_live_updates(*app_, *auth_, auth_->current_generation());
  ASSERT_TRUE(wait_ws("\"open\"", 1));
  choose_account(*app_, *auth_, "s1:a2");
  // Session and devices arrive from two separate coroutines in either order, so the wait asks for
  // both.
  ASSERT_TRUE(wait([&] { return auth_->session.get_untracked().has_value() && !app_->devices.get_untracked()->empty(); }));
  EXPECT_EQ(app_->active_account_id.get_untracked(), "a2");
  EXPECT_EQ(app_->settings->lock()->servers.at(0).active_account_id, "a2");
  EXPECT_FALSE(app_->facilities.get_untracked()->empty());
  // The old socket closes; every socket opened since carries the new token.
  ASSERT_TRUE(wait_ws("\"closed\":true", 1));
  // Opened minus closed sockets: three opens and two closes, for example, leave one live.
  auto open_now = [&] { return ws_count("\"open\"") - ws_count("\"closed\":true"); };
  ASSERT_TRUE(wait([&] { return ws_count("other-token") >= 1 && open_now() == 1; }));
  // Half a second more gives a surplus socket time to show up, as either coroutine may start the
  // listener.
  loop_->run_for(milliseconds(500));
  const auto log = server_.ws_log();
  EXPECT_EQ(open_now(), 1u) << ::testing::PrintToString(log);
  for (const auto& line : log) {
    // The first connection was opened with the old token and is left out; the comma after the 1
    // keeps conn 10 and above from being left out too.
    if (line.find("\"open\"") != std::string::npos && line.find("\"conn\":1,") == std::string::npos) {
      EXPECT_THAT(line, HasSubstr("other-token"));
    }
  }
}

TEST_F(AuthTest, MenuIdsThatNameNoAccountDoNothing) {
  // The first and last have no colon; "s1:nope" matches a server but no account, and "nope:a1"
  // matches no server.
  for (const char* id : {"logout-ish", "s1:nope", "nope:a1", "s1"}) {
    choose_account(*app_, *auth_, id);
    // switch_account raises loading before it returns, so false here shows that no switch was
    // started.
    EXPECT_FALSE(auth_->loading.get_untracked()) << id;
    EXPECT_EQ(app_->active_account_id.get_untracked(), "a1") << id;
  }
}

}  // namespace
}  // namespace dravik_quorin::auth
