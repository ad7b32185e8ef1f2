/*
 * Drives do_auth end to end against a fake HTTP and WebSocket server, with a real UI loop to run
 * the main-thread callbacks. The fixture supplies a temporary config home, an in-memory token
 * store and the contexts that do_auth looks up. A test calls submit, waits with settle for the
 * answer and, where it needs the lists, with loaded for the second stage. The cases cover empty
 * fields, log-in, repeated log-in, registration and failures, and a separate test checks the
 * mapping from error codes to translation keys.
 */
#include "dravik_quorin/pages/login/auth_flow.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dravik_quorin/config/token_store.hpp"
#include "dravik_quorin/context/app_ctx.hpp"
#include "dravik_quorin/live_updates.hpp"
#include "dravik_quorin/testing/config_home.hpp"
#include "dravik_quorin/testing/fake_server/fake_server.hpp"
#include "dravik_quorin/testing/log_capture.hpp"
#include "dravik_quorin/testing/ui_loop.hpp"
#include "lumbra2/context_provider/context_provider.hpp"
#include "lumbra2/testing/reactive.hpp"

namespace dravik_quorin::pages::login {
namespace {

using config::Settings;
using dravik_quorin::testing::fake_server::FakeServer;
using lumbra2::signal::use_signal;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using std::chrono::milliseconds;

// Upper limit for a wait; the waits end as soon as their condition holds, so only a failing test
// takes this long.
constexpr milliseconds kBound{5000};

class AuthFlowTest : public lumbra2::testing::ReactiveTest {
 protected:
  void SetUp() override {
    ReactiveTest::SetUp();
    loop_.emplace();
    ASSERT_TRUE(server_.start());
    Settings s = Settings::load(store_);
    app_.emplace(context::AppCtx::make(s, use_signal<std::string>(""), home_.root() / "tiles"));
    auth_.emplace(auth::AuthCtx::make(s));
    // do_auth finds the application context through use_context, so it must be provided before the
    // first submit.
    lumbra2::context_provider::provide_context(*app_);
    lumbra2::context_provider::provide_context(*auth_);
  }
  void TearDown() override {
    // The listener a successful log-in started is stopped while the loop still exists, and the
    // reactive base is torn down last.
    stop_ws_listener();
    loop_.reset();
    ReactiveTest::TearDown();
  }

  // Without a server argument the form points at the fake server. Each call makes fresh signals,
  // as if the form had been filled in anew.
  void submit(std::string user, std::string pass, std::optional<std::string> server = std::nullopt,
              bool registration = false, std::string display = "") {
    do_auth(*auth_, app_->settings, use_signal(std::move(user)), use_signal(std::move(pass)), use_signal(std::move(display)),
            use_signal(server.value_or(server_.base_url())), registration);
  }
  // do_auth sets loading before it returns, so this cannot finish early on a submitted form.
  // Loading is cleared in the same callback that sets the error or the session, so both can be
  // checked as soon as this returns true.
  bool settle() { return loop_->run_until([&] { return !auth_->loading.get_untracked(); }, kBound); }
  // Waits for the device list alone, which is enough because initial_load sets the facilities and
  // recent readings in the same main-thread callback.
  bool loaded() {
    return loop_->run_until([&] { return !app_->devices.get_untracked()->empty(); }, kBound);
  }

  testing::ConfigHome home_;
  std::shared_ptr<config::MemoryTokenStore> store_ = std::make_shared<config::MemoryTokenStore>();
  FakeServer server_;
  std::optional<testing::UiLoop> loop_;
  std::optional<context::AppCtx> app_;
  std::optional<auth::AuthCtx> auth_;
};

TEST_F(AuthFlowTest, EmptyUserOrPasswordSendsNothing) {
  testing::LogCapture log;
  // One field is empty in each pair, so both halves of the check are exercised.
  for (auto [user, pass] : {std::pair{"", "admin123"}, std::pair{"admin", ""}}) {
    submit(user, pass);
    EXPECT_FALSE(auth_->loading.get_untracked());
    EXPECT_EQ(auth_->error.get_untracked(), std::nullopt);
  }
  // Nothing signals that a request was not sent, so the loop runs for a short fixed time to let a
  // stray one show up.
  loop_->run_for(milliseconds(200));
  EXPECT_TRUE(server_.requests().empty());
  ASSERT_EQ(log.lines().size(), 2u);
  for (const auto& line : log.lines()) EXPECT_THAT(line, HasSubstr("Авторизация: пустые поля"));
}

TEST_F(AuthFlowTest, ALogInSetsTheSessionSavesTheAccountAndLoadsTheLists) {
  testing::LogCapture log;
  submit("admin", "admin123");
  // Checked before the loop runs again: the flag must be up as soon as do_auth returns, not only
  // once the task starts.
  EXPECT_TRUE(auth_->loading.get_untracked());
  ASSERT_TRUE(settle());
  ASSERT_TRUE(auth_->session.get_untracked().has_value()) << auth_->error.get_untracked().value_or("");
  const auto token = auth_->session.get_untracked()->token;
  EXPECT_EQ(auth_->api.token(), token);
  ASSERT_TRUE(loaded());
  EXPECT_FALSE(app_->facilities.get_untracked()->empty());
  EXPECT_FALSE(app_->recent_readings.get_untracked().empty());
  {
    // The enclosing block releases the settings lock before the socket wait below.
    auto s = app_->settings->lock();
    ASSERT_EQ(s->servers.size(), 1u);
    EXPECT_EQ(s->servers[0].url, server_.base_url());
    ASSERT_EQ(s->servers[0].accounts.size(), 1u);
    EXPECT_EQ(s->servers[0].accounts[0].auth_token, token);
    EXPECT_EQ(s->active_server_id, s->servers[0].id);
    EXPECT_EQ(app_->active_server_id.get_untracked(), s->servers[0].id);
    EXPECT_EQ(app_->active_account_id.get_untracked(), s->servers[0].accounts[0].id);
  }
  // One socket, with the new token.
  ASSERT_TRUE(server_.wait_ws_log([&](const auto& l) { return !l.empty(); }, kBound));
  EXPECT_THAT(server_.ws_log().front(), HasSubstr(token));
  EXPECT_THAT(log.lines(), Contains(HasSubstr("Авторизация успешна: admin")));
  EXPECT_THAT(log.lines(), Contains(HasSubstr("Загружено 12 приборов")));
  // Neither the password nor the token may reach the log, although the user name does.
  for (const auto& line : log.lines()) {
    EXPECT_THAT(line, Not(HasSubstr("admin123")));
    EXPECT_THAT(line, Not(HasSubstr(token)));
  }
  // The settings in memory hold the token, but the config file must not; Settings was loaded with
  // a separate token store.
  const auto file = home_.read().value_or("");
  EXPECT_THAT(file, Not(HasSubstr("admin123")));
  EXPECT_THAT(file, Not(HasSubstr(token)));
  // The request itself carries no Authorization.
  for (const auto& line : server_.requests()) {
    if (line.find("/api/auth/login") != std::string::npos) {
      EXPECT_THAT(line, HasSubstr(R"("authorization":null)"));
    }
  }
}

TEST_F(AuthFlowTest, TheSameUserAgainKeepsTheAccountWithANewToken) {
  submit("admin", "admin123");
  ASSERT_TRUE(settle());
  const auto first = auth_->session.get_untracked()->token;
  const auto id = app_->active_account_id.get_untracked();
  // The second submit goes out while the first session is active. It must find the saved account
  // and replace its token instead of adding a second account.
  submit("admin", "admin123");
  ASSERT_TRUE(settle());
  const auto second = auth_->session.get_untracked()->token;
  EXPECT_NE(first, second);
  EXPECT_EQ(app_->active_account_id.get_untracked(), id);
  auto s = app_->settings->lock();
  ASSERT_EQ(s->servers.at(0).accounts.size(), 1u);
  EXPECT_EQ(s->servers.at(0).accounts[0].auth_token, second);
}

TEST_F(AuthFlowTest, RegistrationSendsANullDisplayNameAndLogsIn) {
  submit("newbie", "secret123", std::nullopt, true, "");
  ASSERT_TRUE(settle());
  ASSERT_TRUE(auth_->session.get_untracked().has_value()) << auth_->error.get_untracked().value_or("");
  EXPECT_EQ(auth_->session.get_untracked()->user.username, "newbie");
  bool seen = false;
  for (const auto& line : server_.requests()) {
    if (line.find("/api/auth/register") == std::string::npos) continue;
    seen = true;
    // The backslashes are part of the expected text: the request line holds the body as a quoted
    // JSON string, so its inner quotes appear escaped.
    EXPECT_THAT(line, HasSubstr(R"(\"display_name\":null)"));
  }
  EXPECT_TRUE(seen);
  EXPECT_EQ(app_->settings->lock()->servers.at(0).accounts.at(0).username, "newbie");
}

// Each row is one failed attempt. fault, when set, makes the fake server give a prepared answer;
// otherwise the failure comes from its normal behaviour or from an unreachable address.
TEST_F(AuthFlowTest, FailuresLeaveAKeyAndTouchNothingElse) {
  struct Case {
    const char* what;
    std::optional<std::string> fault;
    std::string user, pass;
    bool registration;
    std::optional<std::string> server;
    const char* key;
  };
  // The common start of a fault description. Each case completes it with the body, itself a JSON
  // string, and the closing brace.
  const std::string refused = R"({"endpoint":"POST /api/auth/login","status":401,"body":)";
  const Case cases[] = {
      {"wrong password", {}, "admin", "nope", false, {}, "auth.error.invalid_credentials"},
      {"existing user", {}, "operator", "secret123", true, {}, "auth.error.user_exists"},
      {"401 without a record", refused + R"("nope"})", "admin", "admin123", false, {}, "auth.error.network"},
      {"forbidden", refused + R"("{\"error\":\"x\",\"code\":\"forbidden\"}"})", "admin", "admin123", false, {},
       "auth.error.network"},
      {"expired", refused + R"("{\"error\":\"x\",\"code\":\"token_expired\"}"})", "admin", "admin123", false, {},
       "auth.error.token_expired"},
      {"weak", refused + R"("{\"error\":\"x\",\"code\":\"weak_password\"}"})", "admin", "admin123", false, {},
       "auth.error.weak_password"},
      {"registration answered 200",
       R"({"endpoint":"POST /api/auth/register","status":200,"body":"{\"token\":\"t\"}"})", "zed", "secret123", true,
       {}, "auth.error.network"},
      {"unreachable", {}, "admin", "admin123", false, "http://127.0.0.1:1", "auth.error.network"},
  };
  for (const auto& c : cases) {
    // Removes the fault of the previous row, which would otherwise also answer this one.
    server_.clear_faults();
    if (c.fault) {
      ASSERT_TRUE(server_.fault(*c.fault)) << c.what;
    }
    submit(c.user, c.pass, c.server, c.registration);
    ASSERT_TRUE(settle()) << c.what;
    EXPECT_EQ(auth_->error.get_untracked(), c.key) << c.what;
    EXPECT_EQ(auth_->session.get_untracked(), std::nullopt) << c.what;
    // The base URL changes even when the attempt fails, because do_auth sets it before sending.
    // The saved servers stay empty, since only apply_success writes them.
    EXPECT_EQ(auth_->api.base_url(), c.server.value_or(server_.base_url())) << c.what;
    EXPECT_TRUE(app_->settings->lock()->servers.empty()) << c.what;
  }
}

TEST(ErrorKey, EveryCode) {
  namespace proto = quorin_common::protocol::auth;
  using C = proto::AuthErrorCode;
  // InvalidToken, Forbidden and ServerError have no case of their own in error_key and reach its
  // default, the network key.
  const std::pair<C, const char*> cases[] = {
      {C::InvalidCredentials, "auth.error.invalid_credentials"}, {C::UserAlreadyExists, "auth.error.user_exists"},
      {C::InvalidToken, "auth.error.network"},                  {C::TokenExpired, "auth.error.token_expired"},
      {C::WeakPassword, "auth.error.weak_password"},            {C::Forbidden, "auth.error.network"},
      {C::ServerError, "auth.error.network"},
  };
  for (auto [code, key] : cases) EXPECT_EQ(error_key(api::ApiError::Auth{proto::AuthError::make("x", code)}), key);
  EXPECT_EQ(error_key(api::ApiError::network("down")), "auth.error.network");
}

}  // namespace
}  // namespace dravik_quorin::pages::login
