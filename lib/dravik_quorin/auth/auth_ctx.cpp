/*
 * Switches the API client between saved accounts and answers permission questions from the
 * session. A switch takes effect in two steps: the client, the generation and the signals change
 * at once, then a background coroutine asks the server who the token belongs to and posts the
 * outcome to the main thread. Both outcomes compare the generation they started with before
 * touching a signal, so a check overtaken by a newer switch or a log-out drops its result. The
 * session must be set before live updates resume, because resuming does nothing without one.
 */
#include "dravik_quorin/auth/auth_ctx.hpp"

#include <chrono>
#include <utility>

#include "dravik_quorin/auth/session_ops.hpp"
#include "dravik_quorin/context/app_ctx.hpp"
#include "dravik_quorin/live_updates.hpp"
#include "dravik_quorin/platform/clock.hpp"
#include "dravik_quorin/platform/tasks.hpp"
#include "lumbra2/async_runtime/main_thread.hpp"
#include "lumbra2/context_provider/context_provider.hpp"
#include "support/log.hpp"

namespace dravik_quorin::auth {

namespace {

using quorin_common::protocol::auth::UserInfo;

constexpr auto kRevalidatedLifetime = std::chrono::hours(24 * 7);

// Takes the context by value, so the coroutine frame keeps the client and the signals while it is
// suspended.
boost::asio::awaitable<void> check_switched_token(AuthCtx auth, std::uint64_t gen) {
  auto user = co_await auth.api.me();
  if (!user) {
    const auto text = user.error().to_string();
    support::log::warn(kAuthTarget, "Ошибка переключения аккаунта: {}", text);
    lumbra2::async_runtime::run_on_main_thread([auth, gen, text] {
      if (!auth.still(gen)) return;
      auth.error.set("Токен недействителен: " + text);
      auth.loading.set(false);
    });
    co_return;
  }
  // A later switch may already have put its own token into the shared client; the generation check
  // below then discards this pair.
  auto token = auth.api.token().value_or("");
  lumbra2::async_runtime::run_on_main_thread([auth, gen, token = std::move(token), user = std::move(*user)]() mutable {
    if (!auth.still(gen)) return;
    auth.session.set(revalidated_session(std::move(token), std::move(user)));
    auth.loading.set(false);
    resume_live_updates(lumbra2::context_provider::use_context<context::AppCtx>(), auth, gen);
  });
}

}  // namespace

AuthSession revalidated_session(std::string token, UserInfo user) {
  const auto now = platform::now_utc();
  // 24 * 7 hours come to 604800 seconds; the nanoseconds of now are carried over unchanged.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(kRevalidatedLifetime).count();
  return AuthSession{std::move(token), std::move(user),
                     quorin_common::wire::DateTime::from_unix(now.unix_seconds() + seconds, now.nanos())};
}

AuthCtx AuthCtx::make(const config::Settings& settings, api::HttpOptions http) {
  auto [url, token] = settings.active_connection();
  auto api = api::ApiClient::new_(std::move(url), std::move(http));
  if (token) api.set_token(std::move(token));
  return AuthCtx{
      .api = std::move(api),
      .session = lumbra2::signal::use_signal<std::optional<AuthSession>>(std::nullopt),
      .error = lumbra2::signal::use_signal<std::optional<std::string>>(std::nullopt),
      .loading = lumbra2::signal::use_signal(false),
  };
}

bool AuthCtx::has_permission(quorin_common::models::Permission code) const {
  const auto current = session.get();
  if (!current) return false;
  for (auto held : current->user.permissions)
    if (held == code) return true;
  return false;
}

// An empty list of codes gives false.
bool AuthCtx::has_any_permission(const std::vector<quorin_common::models::Permission>& codes) const {
  for (auto code : codes)
    if (has_permission(code)) return true;
  return false;
}

void AuthCtx::switch_account(const config::SavedServer& server, const config::SavedAccount& account) const {
  // The old account's socket must not outlive the switch.
  stop_ws_listener();
  auto token = account.auth_token;
  api.set_base_url(server.url);
  api.set_token(std::move(token));
  // From here on the callbacks of earlier checks fail still(); the new number goes to the check
  // spawned below.
  const auto gen = advance_generation();
  session.set(std::nullopt);
  loading.set(true);
  error.set(std::nullopt);
  platform::spawn(check_switched_token(*this, gen));
}

}  // namespace dravik_quorin::auth
