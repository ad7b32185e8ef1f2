/*
 * Runs a log-in or registration from the form signals to a loaded application. do_auth copies the
 * form, points the client at the server and starts a task that sends one request; the outcome
 * returns to the main thread, where it becomes either an error key or a call to apply_success.
 * That stores the session and the account, then starts initial_load, which fetches the shared
 * lists and hands over a live-update listener. Each attempt carries a generation number, and both
 * main-thread callbacks drop their result when auth.still says it is no longer current.
 */
#include "dravik_quorin/pages/login/auth_flow.hpp"

#include <optional>
#include <utility>
#include <vector>

#include "dravik_quorin/auth/session_ops.hpp"
#include "dravik_quorin/context/app_ctx.hpp"
#include "dravik_quorin/live_updates.hpp"
#include "dravik_quorin/platform/tasks.hpp"
#include "lumbra2/async_runtime/main_thread.hpp"
#include "lumbra2/context_provider/context_provider.hpp"
#include "support/log.hpp"

namespace dravik_quorin::pages::login {

namespace {

namespace proto = quorin_common::protocol::auth;
using api::ApiError;
using api::ApiResult;
using lumbra2::signal::SharedValue;
using quorin_common::models::Device;
using quorin_common::models::Facility;
using quorin_common::models::PollSchedule;
using quorin_common::models::Reading;
using quorin_common::models::SchedulerConfig;

// A copy of the form taken when it is submitted, so edits made while the request is running cannot
// change what is sent.
struct Attempt {
  std::string username;
  std::string password;
  std::string display_name;
  bool registration = false;
};

// The answer of a log-in or registration: only Network and Auth.
boost::asio::awaitable<ApiResult<proto::AuthResponse>> send_auth(api::ApiClient api, Attempt attempt) {
  api::HttpRequest request;
  request.method = "POST";
  request.content_type = "application/json";
  // Log-in succeeds with 200 and registration with 201. Another status is read as an error record,
  // so a registration answered with 200 fails even if its body holds a token.
  std::uint16_t accepted = 200;
  if (attempt.registration) {
    // Logs before the request body is built, because the user name is moved into it below.
    support::log::info(kLoginTarget, "API POST /api/auth/register user={}", attempt.username);
    request.url = api.url("/api/auth/register");
    std::optional<std::string> display;
    // An empty display name is sent as null rather than as an empty string.
    if (!attempt.display_name.empty()) display = std::move(attempt.display_name);
    request.body = api::json_body(
        proto::RegisterRequest{std::move(attempt.username), std::move(attempt.password), std::move(display)});
    accepted = 201;
  } else {
    support::log::info(kLoginTarget, "API POST /api/auth/login user={}", attempt.username);
    request.url = api.url("/api/auth/login");
    request.body = api::json_body(proto::LoginRequest{std::move(attempt.username), std::move(attempt.password)});
  }
  auto response = co_await api.http().send(std::move(request));
  if (!response) co_return std::unexpected(ApiError::network(response.error().to_string()));
  if (!response->body) co_return std::unexpected(ApiError::network(response->body.error().to_string()));
  if (response->status == accepted) co_return api::decode_body<proto::AuthResponse>(*response->body);
  auto record = quorin_common::wire::from_body<proto::AuthError>(*response->body);
  // A refusal whose body is not a valid error record becomes ServerError, which error_key turns
  // into the network message.
  if (!record) co_return std::unexpected(ApiError::Auth{proto::AuthError::make("Неизвестная ошибка", proto::AuthErrorCode::ServerError)});
  co_return std::unexpected(ApiError::Auth{std::move(*record)});
}

// Unwraps a list result for initial_load. A failure is logged and becomes an empty T, so one
// failed list does not stop the others from loading. T must be default-constructible and have
// size().
template <class T>
T logged(ApiResult<T> result, std::string_view loaded, std::string_view failed) {
  if (!result) {
    support::log::warn(kLoginTarget, "{}{}", failed, result.error().to_string());
    return T{};
  }
  support::log::info(kLoginTarget, "Загружено {} {}", result->size(), loaded);
  return std::move(*result);
}

boost::asio::awaitable<void> initial_load(context::AppCtx app, auth::AuthCtx auth, std::uint64_t gen) {
  auto devices = logged(co_await auth.api.list_devices(), "приборов", "Не удалось загрузить приборы: ");
  auto facilities = logged(co_await auth.api.list_facilities(), "объектов", "Не удалось загрузить объекты: ");
  auto schedules = logged(co_await auth.api.list_schedules(), "расписаний", "Не удалось загрузить расписания: ");
  std::optional<SchedulerConfig> config;
  // A failed load leaves config empty, and the signal then keeps the value it already has, unlike
  // the lists, which are overwritten with empty ones.
  if (auto loaded = co_await auth.api.get_scheduler_config()) config = std::move(*loaded);
  auto recent = logged(co_await auth.api.get_recent_readings(kRecentReadingsLimit), "последних показаний",
                       "Не удалось загрузить показания: ");
  // Must run before devices is moved into the callback below, since the listener needs the device
  // ids. It is only prepared here and is handed over once the generation check has passed.
  auto listener = prepare_ws_listener(auth.api, auth::device_ids_of(devices), app.recent_readings, app.devices,
                                      app.scheduler_journal, app.reading_statuses);
  lumbra2::async_runtime::run_on_main_thread([app, auth, gen, devices = std::move(devices),
                                              facilities = std::move(facilities), schedules = std::move(schedules),
                                              config = std::move(config), recent = std::move(recent),
                                              listener = std::move(listener)]() mutable {
    // The requests above take time, and a newer attempt may have begun meanwhile; its lists must
    // not be replaced by the ones loaded here.
    if (!auth.still(gen)) return;
    app.devices.set(SharedValue<std::vector<Device>>(std::move(devices)));
    app.facilities.set(SharedValue<std::vector<Facility>>(std::move(facilities)));
    app.schedules.set(std::move(schedules));
    app.recent_readings.set(std::move(recent));
    if (config) app.scheduler_config.set(std::move(*config));
    auth::resume_live_updates(auth, gen, std::move(listener));
  });
}

void apply_success(const context::AppCtx& app, const auth::AuthCtx& auth,
                   const std::shared_ptr<config::SharedSettings>& settings, const std::string& server,
                   proto::AuthResponse reply, std::uint64_t gen) {
  support::log::info(kLoginTarget, "Авторизация успешна: {}", reply.user.username);
  // The token has to be set before initial_load is spawned at the end, because the list requests
  // go through this client.
  auth.api.set_token(reply.token);
  auth.session.set(auth::AuthSession{reply.token, reply.user, reply.expires_at});
  auth.error.set(std::nullopt);
  // The callback uses references to locals, which works only if it runs before mutate_settings
  // returns. The active ids are set inside it because they come from the server and account
  // entries found or created here.
  config::mutate_settings(settings, [&](config::Settings& s) {
    const auto server_id = s.find_or_create_server(server);
    auto account_id = s.add_account(server_id, reply.user.username, reply.user.display_name, reply.token);
    s.active_server_id = server_id;
    app.active_server_id.set(server_id);
    app.active_account_id.set(std::move(account_id));
  });
  platform::spawn(initial_load(app, auth, gen));
}

}  // namespace

// Codes without their own message, such as Forbidden or InvalidToken, share the network key with
// failures that carry no auth record at all.
std::string error_key(const ApiError& error) {
  const auto* failed = error.auth();
  if (!failed) return "auth.error.network";
  switch (failed->error.code) {
    case proto::AuthErrorCode::InvalidCredentials: return "auth.error.invalid_credentials";
    case proto::AuthErrorCode::UserAlreadyExists: return "auth.error.user_exists";
    case proto::AuthErrorCode::TokenExpired: return "auth.error.token_expired";
    case proto::AuthErrorCode::WeakPassword: return "auth.error.weak_password";
    default: return "auth.error.network";
  }
}

void do_auth(const auth::AuthCtx& auth, const std::shared_ptr<config::SharedSettings>& settings,
             lumbra2::signal::RwSignal<std::string> username, lumbra2::signal::RwSignal<std::string> password,
             lumbra2::signal::RwSignal<std::string> display_name, lumbra2::signal::RwSignal<std::string> server,
             bool registration) {
  // Reads without tracking, so submitting the form does not subscribe the caller to its fields.
  Attempt attempt{username.get_untracked(), password.get_untracked(), display_name.get_untracked(), registration};
  auto address = server.get_untracked();
  // Comes before any shared state is touched: a rejected form leaves the base URL, generation,
  // loading flag and previous error as they were.
  if (attempt.username.empty() || attempt.password.empty()) {
    support::log::warn(kLoginTarget, "Авторизация: пустые поля");
    return;
  }
  if (address.empty()) address = config::default_server_url();
  support::log::info(kLoginTarget, "Авторизация: action={}, user={}, server={}", registration ? "register" : "login",
                     attempt.username, address);
  auth.api.set_base_url(address);
  const auto gen = auth.advance_generation();
  auth.loading.set(true);
  auth.error.set(std::nullopt);
  // Looked up here on the UI thread and passed along, as the task has no provided context of its
  // own to rely on.
  auto app = lumbra2::context_provider::use_context<context::AppCtx>();
  // The lambda captures nothing and takes its state as parameters. Parameters are copied into the
  // coroutine frame, whereas captures would die with the temporary lambda at the end of this
  // statement, while the coroutine may still be suspended.
  platform::spawn([](context::AppCtx app, auth::AuthCtx auth, std::shared_ptr<config::SharedSettings> settings,
                     std::string address, Attempt attempt, std::uint64_t gen) -> boost::asio::awaitable<void> {
    auto outcome = co_await send_auth(auth.api, std::move(attempt));
    lumbra2::async_runtime::run_on_main_thread([app, auth, settings, address, gen, outcome = std::move(outcome)]() mutable {
      // Returns before clearing loading: if a second submit has advanced the generation, the flag
      // now belongs to that attempt and must stay set until its own answer arrives.
      if (!auth.still(gen)) return;
      auth.loading.set(false);
      if (!outcome) {
        support::log::warn(kLoginTarget, "Авторизация не удалась: {}", outcome.error().to_string());
        auth.error.set(error_key(outcome.error()));
        return;
      }
      apply_success(app, auth, settings, address, std::move(*outcome), gen);
    });
  }(std::move(app), auth, settings, std::move(address), std::move(attempt), gen));
}

}  // namespace dravik_quorin::pages::login
