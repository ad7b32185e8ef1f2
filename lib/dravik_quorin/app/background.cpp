/*
 * Takes one snapshot of the settings and starts up to three coroutines from it: a check of the
 * saved token, a ping loop and an optional refresh loop. They await the server on the task runtime
 * and post closures to the main thread to store the results. Work tied to a session carries the
 * auth generation read before its requests, and its closure drops the results if that generation
 * no longer holds. The token check runs once; the two loops have no end of their own.
 */
#include "dravik_quorin/app/background.hpp"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dravik_quorin/auth/session_ops.hpp"
#include "dravik_quorin/live_updates.hpp"
#include "dravik_quorin/platform/clock.hpp"
#include "dravik_quorin/platform/tasks.hpp"
#include "lumbra2/async_runtime/main_thread.hpp"
#include "support/log.hpp"

namespace dravik_quorin::app {

namespace {

namespace proto = quorin_common::protocol::auth;
using lumbra2::async_runtime::run_on_main_thread;
using lumbra2::signal::SharedValue;
using quorin_common::models::Device;
using quorin_common::models::DeviceReadingStatus;
using quorin_common::models::Facility;
using quorin_common::models::SchedulerConfig;
using quorin_common::wire::Uuid;
using Sleep = std::function<boost::asio::awaitable<void>(std::chrono::nanoseconds)>;

// The account whose token is being checked, noted at the start so that a later change of the
// active account can't redirect the clearing. Either may be absent, and then no saved token is
// cleared.
struct CheckIds {
  std::optional<std::string> server_id;
  std::optional<std::string> account_id;
};

// Turns a failed load into an empty value and a warning, so that one failure does not stop the
// loads after it. The caller can't tell it from an empty answer: a failed device list is stored as
// no devices. The second argument is the noun after the count, as in "Загружено 12 приборов с
// сервера".
template <class T>
T logged(api::ApiResult<T> result, std::string_view loaded, std::string_view failed) {
  if (!result) {
    support::log::warn(kBackgroundTarget, "{}{}", failed, result.error().to_string());
    return T{};
  }
  support::log::info(kBackgroundTarget, "Загружено {} {}", result->size(), loaded);
  return std::move(*result);
}

// Only the server's refusal means the saved token is dead.
bool refused(const api::ApiError& error) {
  // Null for an error without an auth answer, such as a dropped connection. An auth answer with
  // another code, for example a server error, is no refusal either.
  const auto* a = error.auth();
  return a && (a->error.code == proto::AuthErrorCode::InvalidToken || a->error.code == proto::AuthErrorCode::TokenExpired);
}

// auth::device_ids_of, inlined here: with a call out of this file in the
// check's coroutine, g++ 12 warns of a mismatched delete in Asio's frame
// allocator that is not there.
std::vector<Uuid> ids_of(const std::vector<Device>& devices) {
  std::vector<Uuid> ids;
  ids.reserve(devices.size());
  for (const auto& device : devices) ids.push_back(device.id);
  return ids;
}

// The month is taken in UTC, so around midnight at a month's edge it can differ from the local
// one.
std::pair<std::int32_t, std::uint32_t> current_month() {
  const auto today = platform::now_utc().civil();
  return {static_cast<std::int32_t>(today.year), today.month};
}

// Parameters are taken by value because the coroutine outlives the call that made it. The user is
// asked for first, as the other loads make sense only with a token that holds; they then run one
// after another, and a single closure publishes the lot.
boost::asio::awaitable<void> token_check(context::AppCtx app, auth::AuthCtx auth, CheckIds ids, std::uint64_t gen) {
  auto user = co_await auth.api.me();
  if (!user) {
    const bool dead = refused(user.error());
    if (dead) support::log::warn(kBackgroundTarget, "Токен недействителен, очистка");
    else support::log::warn(kBackgroundTarget, "Проверка токена не удалась: {}", user.error().to_string());
    run_on_main_thread([app, auth, ids, gen, dead] {
      // Tested before the token is touched: a log-in made meanwhile has put its own token into
      // this same client, and clearing it would end the new session.
      if (!auth.still(gen)) return;
      auth.api.set_token(std::nullopt);
      // A failed check drops the token from memory whatever the cause, but the saved one goes only
      // on a refusal. After a 500 or a lost connection the next start can try it again.
      if (!dead || !ids.server_id || !ids.account_id) return;
      config::mutate_settings(app.settings,
                              [&](config::Settings& s) { s.clear_account_token(*ids.server_id, *ids.account_id); });
    });
    co_return;
  }
  support::log::info(kBackgroundTarget, "Токен валиден, пользователь: {}", user->username);
  auto token = auth.api.token().value_or("");
  auto devices = logged(co_await auth.api.list_devices(), "приборов с сервера", "Не удалось загрузить приборы: ");
  auto facilities =
      logged(co_await auth.api.list_facilities(), "объектов с сервера", "Не удалось загрузить объекты: ");
  const auto [year, month] = current_month();
  auto statuses = logged(co_await auth.api.get_reading_statuses(year, month), "статусов показаний",
                         "Не удалось загрузить статусы показаний: ");
  std::unordered_map<Uuid, DeviceReadingStatus> status_map;
  // If a device comes twice, its later status wins.
  for (auto& status : statuses) status_map.insert_or_assign(status.device_id, std::move(status));
  auto schedules =
      logged(co_await auth.api.list_schedules(), "расписаний с сервера", "Не удалось загрузить расписания: ");
  // Stays empty on failure, so the signal keeps the configuration it has, unlike the lists, which
  // are replaced by empty ones.
  std::optional<SchedulerConfig> config;
  if (auto loaded = co_await auth.api.get_scheduler_config()) {
    support::log::info(kBackgroundTarget, "Загружена конфигурация планировщика");
    config = std::move(*loaded);
  } else {
    support::log::warn(kBackgroundTarget, "Не удалось загрузить конфиг планировщика: {}", loaded.error().to_string());
  }
  auto recent = logged(co_await auth.api.get_recent_readings(kRecentReadingsLimit), "последних показаний",
                       "Не удалось загрузить последние показания: ");
  // Made here, on the task's thread, so that the closure only stores and
  // begins them.
  auto listener = prepare_ws_listener(auth.api, ids_of(devices), app.recent_readings, app.devices,
                                      app.scheduler_journal, app.reading_statuses);
  SharedValue<std::vector<Device>> shared_devices(std::move(devices));
  SharedValue<std::vector<Facility>> shared_facilities(std::move(facilities));
  // Mutable because the captured values are moved out into the signals. All loads are over by now,
  // so session and data are set in one turn of the main thread with no wait between them.
  run_on_main_thread([app, auth, gen, token = std::move(token), user = std::move(*user),
                      devices = std::move(shared_devices), facilities = std::move(shared_facilities),
                      status_map = std::move(status_map),
                      schedules = std::move(schedules), config = std::move(config), recent = std::move(recent),
                      listener = std::move(listener)]() mutable {
    // Overtaken: the listener ends with the closure.
    if (!auth.still(gen)) return;
    auth.session.set(auth::revalidated_session(std::move(token), std::move(user)));
    app.devices.set(std::move(devices));
    app.facilities.set(std::move(facilities));
    app.reading_statuses.set(std::move(status_map));
    app.schedules.set(std::move(schedules));
    app.recent_readings.set(std::move(recent));
    if (config) app.scheduler_config.set(std::move(*config));
    // The generation holds and the session is set: resume_live_updates'
    // checks, already made.
    std::move(listener).begin();
  });
}

// Pings at once and then waits, so the first result does not take a whole interval. The wait
// starts after the answer, which makes the period the interval plus the request's own time.
boost::asio::awaitable<void> ping_loop(api::ApiClient api, context::Signal<std::optional<bool>> online,
                                       std::chrono::seconds wait, Sleep sleep) {
  for (;;) {
    const bool up = co_await api.ping();
    run_on_main_thread([online, up] { online.set(up); });
    co_await sleep(wait);
  }
}

boost::asio::awaitable<void> refresh_loop(context::AppCtx app, auth::AuthCtx auth, std::chrono::seconds wait,
                                          Sleep sleep) {
  for (;;) {
    // Sleeps first: the token check or a log-in has its own first load, and this loop only renews
    // it.
    co_await sleep(wait);
    if (!auth.api.token()) continue;
    // Read anew in each round and before the requests, so that answers asked for under one session
    // are not stored under the next.
    const auto gen = auth.current_generation();
    // A failed request leaves the old values in place until a later round. Devices are posted on
    // their own and do not wait for the readings.
    if (auto devices = co_await auth.api.list_devices()) {
      run_on_main_thread([app, auth, gen, devices = std::move(*devices)]() mutable {
        if (auth.still(gen)) app.devices.set(SharedValue<std::vector<Device>>(std::move(devices)));
      });
    }
    if (auto recent = co_await auth.api.get_recent_readings(kRecentReadingsLimit)) {
      run_on_main_thread([app, auth, gen, recent = std::move(*recent)]() mutable {
        if (auth.still(gen)) app.recent_readings.set(std::move(recent));
      });
    }
  }
}

}  // namespace

// Raises short settings to the minimum and leaves longer ones: 0 and 4 give 5 s, 60 gives 60 s.
std::chrono::seconds ping_wait(std::uint64_t ping_interval_secs) {
  return std::max<std::chrono::seconds>(std::chrono::seconds(ping_interval_secs), kMinPingWait);
}

void start_background_tasks(const context::AppCtx& app, const auth::AuthCtx& auth, BackgroundOptions options) {
  Sleep sleep = options.sleep ? std::move(options.sleep) : Sleep([](std::chrono::nanoseconds d) { return platform::sleep(d); });
  bool has_token = false;
  CheckIds ids;
  std::uint64_t ping_secs = 60;
  std::uint64_t refresh_secs = 0;
  {
    // Everything needed is copied out under one hold of the lock, so the values agree with each
    // other, and the lock is released before a task is spawned.
    auto s = app.settings->lock();
    has_token = s->active_connection().second.has_value();
    ids.server_id = s->active_server_id;
    ids.account_id = context::initial_account_id(*s);
    ping_secs = s->ping_interval_secs;
    refresh_secs = s->refresh_interval_secs;
  }
  if (has_token) {
    support::log::info(kBackgroundTarget, "Валидация сохранённого токена...");
    // The generation is read here and not inside the task, so a log-in made before the task first
    // runs already counts as overtaking it.
    platform::spawn(token_check(app, auth, ids, auth.current_generation()));
  }
  platform::spawn(ping_loop(auth.api, app.server_online, ping_wait(ping_secs), sleep));
  // A setting of zero means no refresh task at all.
  if (refresh_secs != 0) platform::spawn(refresh_loop(app, auth, std::chrono::seconds(refresh_secs), sleep));
}

}  // namespace dravik_quorin::app
