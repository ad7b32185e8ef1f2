#include "dravik_quorin/app/background.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dravik_quorin/auth/session_ops.hpp"
#include "dravik_quorin/live_updates.hpp"
#include "dravik_quorin/platform/tasks.hpp"
#include "lumbra2/async_runtime/main_thread.hpp"
#include "support/log.hpp"

namespace dravik_quorin::app {

namespace {

namespace proto = quorin_common::protocol::auth;
using lumbra2::async_runtime::run_on_main_thread;
using lumbra2::signal::SharedValue;
template <class T>
using Signal = lumbra2::signal::RwSignal<T>;
using quorin_common::models::Device;
using quorin_common::models::DeviceReadingStatus;
using quorin_common::models::Facility;
using quorin_common::models::PollSchedule;
using quorin_common::models::Reading;
using quorin_common::models::SchedulerConfig;
using quorin_common::wire::Uuid;
using Sleep = std::function<boost::asio::awaitable<void>(std::chrono::nanoseconds)>;

struct CheckIds {
  std::optional<std::string> server_id;
  std::optional<std::string> account_id;
};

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

// What the check's closure stores, all made by the task.
struct Loaded {
  auth::AuthSession session;  // its expiry set by the closure
  SharedValue<std::vector<Device>> devices;
  SharedValue<std::vector<Facility>> facilities;
  std::unordered_map<Uuid, DeviceReadingStatus> statuses;
  std::vector<PollSchedule> schedules;
  std::optional<SchedulerConfig> config;
  std::vector<Reading> recent;
  std::optional<PreparedListener> listener;
};

// The closure's handles: signals and the generation, no copy of the two
// contexts, whose shared parts it would otherwise release on the UI thread.
struct CheckTargets {
  std::shared_ptr<std::atomic<std::uint64_t>> generation;
  Signal<std::optional<auth::AuthSession>> session;
  DevicesSignal devices;
  context::FacilitiesSignal facilities;
  ReadingStatusesSignal reading_statuses;
  Signal<std::vector<PollSchedule>> schedules;
  RecentReadingsSignal recent_readings;
  Signal<SchedulerConfig> scheduler_config;

  static CheckTargets of(const context::AppCtx& app, const auth::AuthCtx& auth) {
    return {auth.generation, auth.session,   app.devices,         app.facilities, app.reading_statuses,
            app.schedules,   app.recent_readings, app.scheduler_config};
  }
};

std::pair<std::int32_t, std::uint32_t> current_month() {
  const auto days = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  const std::chrono::year_month_day ymd{days};
  return {static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month())};
}

boost::asio::awaitable<void> token_check(context::AppCtx app, auth::AuthCtx auth, CheckIds ids, std::uint64_t gen) {
  auto user = co_await auth.api.me();
  if (!user) {
    const bool dead = refused(user.error());
    if (dead) support::log::warn(kBackgroundTarget, "Токен недействителен, очистка");
    else support::log::warn(kBackgroundTarget, "Проверка токена не удалась: {}", user.error().to_string());
    run_on_main_thread([app, auth, ids, gen, dead] {
      if (!auth.still(gen)) return;
      auth.api.set_token(std::nullopt);
      if (!dead || !ids.server_id || !ids.account_id) return;
      config::mutate_settings(app.settings,
                              [&](config::Settings& s) { s.clear_account_token(*ids.server_id, *ids.account_id); });
    });
    co_return;
  }
  support::log::info(kBackgroundTarget, "Токен валиден, пользователь: {}", user->username);
  Loaded loaded;
  loaded.session.token = auth.api.token().value_or("");
  loaded.session.user = std::move(*user);
  auto devices = logged(co_await auth.api.list_devices(), "приборов с сервера", "Не удалось загрузить приборы: ");
  auto facilities =
      logged(co_await auth.api.list_facilities(), "объектов с сервера", "Не удалось загрузить объекты: ");
  const auto [year, month] = current_month();
  auto statuses = logged(co_await auth.api.get_reading_statuses(year, month), "статусов показаний",
                         "Не удалось загрузить статусы показаний: ");
  for (auto& status : statuses) loaded.statuses.insert_or_assign(status.device_id, std::move(status));
  loaded.schedules =
      logged(co_await auth.api.list_schedules(), "расписаний с сервера", "Не удалось загрузить расписания: ");
  if (auto config = co_await auth.api.get_scheduler_config()) {
    support::log::info(kBackgroundTarget, "Загружена конфигурация планировщика");
    loaded.config = std::move(*config);
  } else {
    support::log::warn(kBackgroundTarget, "Не удалось загрузить конфиг планировщика: {}", config.error().to_string());
  }
  loaded.recent = logged(co_await auth.api.get_recent_readings(kRecentReadingsLimit), "последних показаний",
                         "Не удалось загрузить последние показания: ");
  // Made here, on the task's thread, so that the closure only stores and
  // begins them.
  loaded.listener.emplace(prepare_ws_listener(auth.api, ids_of(devices), app.recent_readings, app.devices,
                                              app.scheduler_journal, app.reading_statuses));
  loaded.devices = SharedValue<std::vector<Device>>(std::move(devices));
  loaded.facilities = SharedValue<std::vector<Facility>>(std::move(facilities));
  run_on_main_thread([to = CheckTargets::of(app, auth), gen, loaded = std::move(loaded)]() mutable {
    // Overtaken: the listener ends with the closure.
    if (to.generation->load() != gen) return;
    loaded.session.expires_at = auth::revalidated_expiry();
    to.session.set(std::move(loaded.session));
    to.devices.set(std::move(loaded.devices));
    to.facilities.set(std::move(loaded.facilities));
    to.reading_statuses.set(std::move(loaded.statuses));
    to.schedules.set(std::move(loaded.schedules));
    to.recent_readings.set(std::move(loaded.recent));
    if (loaded.config) to.scheduler_config.set(std::move(*loaded.config));
    // The generation holds and the session is set: resume_live_updates'
    // checks, already made.
    std::move(*loaded.listener).begin();
  });
}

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
    co_await sleep(wait);
    if (!auth.api.token()) continue;
    const auto gen = auth.current_generation();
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
    auto s = app.settings->lock();
    has_token = s->active_connection().second.has_value();
    ids.server_id = s->active_server_id;
    ids.account_id = context::initial_account_id(*s);
    ping_secs = s->ping_interval_secs;
    refresh_secs = s->refresh_interval_secs;
  }
  if (has_token) {
    support::log::info(kBackgroundTarget, "Валидация сохранённого токена...");
    platform::spawn(token_check(app, auth, ids, auth.current_generation()));
  }
  platform::spawn(ping_loop(auth.api, app.server_online, ping_wait(ping_secs), sleep));
  if (refresh_secs != 0) platform::spawn(refresh_loop(app, auth, std::chrono::seconds(refresh_secs), sleep));
}

}  // namespace dravik_quorin::app
