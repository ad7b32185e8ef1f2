/*
 * Logs out and switches accounts across the client, the signals and the saved settings, and
 * restarts the live-update listener when its conditions are met. Choosing an account launches two
 * coroutines under one generation: the token check, started by switch_account, and the list reload
 * here. They may finish in either order, and a successful check, like the reload, tries to resume
 * live updates. Before the session exists the attempt does nothing; a later one runs with the
 * devices loaded by then.
 */
#include "dravik_quorin/auth/session_ops.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dravik_quorin/live_updates.hpp"
#include "dravik_quorin/platform/tasks.hpp"
#include "lumbra2/async_runtime/main_thread.hpp"
#include "support/log.hpp"

namespace dravik_quorin::auth {

namespace {

using lumbra2::signal::SharedValue;
using quorin_common::models::Device;
using quorin_common::models::Facility;
using quorin_common::models::PollSchedule;
using quorin_common::models::SchedulerConfig;

template <class T>
T or_empty(api::ApiResult<T> result) {
  return result ? std::move(*result) : T{};
}

// Failed lists come back empty, so the previous account's entries are replaced either way; a
// failed scheduler config leaves the old value in place.
boost::asio::awaitable<void> reload_after_switch(context::AppCtx app, AuthCtx auth, std::uint64_t gen) {
  auto devices = or_empty(co_await auth.api.list_devices());
  auto facilities = or_empty(co_await auth.api.list_facilities());
  auto schedules = or_empty(co_await auth.api.list_schedules());
  auto config = co_await auth.api.get_scheduler_config();
  std::optional<SchedulerConfig> loaded;
  if (config) loaded = std::move(*config);
  lumbra2::async_runtime::run_on_main_thread([app, auth, gen, devices = std::move(devices),
                                              facilities = std::move(facilities), schedules = std::move(schedules),
                                              loaded = std::move(loaded)]() mutable {
    if (!auth.still(gen)) return;
    app.devices.set(SharedValue<std::vector<Device>>(std::move(devices)));
    app.facilities.set(SharedValue<std::vector<Facility>>(std::move(facilities)));
    app.schedules.set(std::move(schedules));
    if (loaded) app.scheduler_config.set(std::move(*loaded));
    // The listener subscribes to the reloaded devices.
    resume_live_updates(app, auth, gen);
  });
}

}  // namespace

void log_out(const context::AppCtx& app, const AuthCtx& auth) {
  stop_ws_listener();
  // Moving the generation makes a check or reload still under way drop its result, so it cannot
  // bring the session back.
  auth.advance_generation();
  support::log::info(kAuthTarget, "Выход из системы");
  auth.api.set_token(std::nullopt);
  auth.session.set(std::nullopt);
  config::mutate_settings(app.settings, [](config::Settings& s) {
    auto active = s.active_account();
    if (!active) return;
    // The ids are copied because clear_account_token works on the entries they come from.
    const std::string server_id = active->first->id;
    const std::string account_id = active->second->id;
    s.clear_account_token(server_id, account_id);
  });
}

// "s1:a2" splits at its first colon into s1 and a2; a further colon would belong to the account
// id.
void choose_account(const context::AppCtx& app, const AuthCtx& auth, std::string_view item_id) {
  const auto colon = item_id.find(':');
  if (colon == std::string_view::npos) return;
  const auto server_id = item_id.substr(0, colon);
  const auto account_id = item_id.substr(colon + 1);
  std::optional<config::SavedServer> server;
  std::optional<config::SavedAccount> account;
  {
    // Copies are taken inside this block, so the lock is gone before mutate_settings works on the
    // same settings.
    auto guard = app.settings->lock();
    if (guard.poisoned()) return;
    for (const auto& s : guard->servers) {
      if (s.id != server_id) continue;
      for (const auto& a : s.accounts) {
        if (a.id != account_id) continue;
        server = s;
        account = a;
      }
      break;
    }
  }
  if (!server || !account) return;
  auth.switch_account(*server, *account);
  // Read after the switch, which has just advanced it; an earlier value would make the reload drop
  // its lists.
  const auto gen = auth.current_generation();
  config::mutate_settings(app.settings, [&](config::Settings& s) {
    s.active_server_id = server->id;
    for (auto& saved : s.servers)
      if (saved.id == server->id) saved.active_account_id = account->id;
  });
  app.active_server_id.set(server->id);
  app.active_account_id.set(account->id);
  platform::spawn(reload_after_switch(app, auth, gen));
}

std::vector<quorin_common::wire::Uuid> device_ids_of(const std::vector<Device>& devices) {
  std::vector<quorin_common::wire::Uuid> ids;
  ids.reserve(devices.size());
  for (const auto& device : devices) ids.push_back(device.id);
  return ids;
}

void resume_live_updates(const context::AppCtx& app, const AuthCtx& auth, std::uint64_t generation) {
  if (!auth.still(generation) || !auth.session.get_untracked()) return;
  start_ws_listener(auth.api, device_ids_of(*app.devices.get_untracked()), app.recent_readings, app.devices,
                    app.scheduler_journal, app.reading_statuses);
}

void resume_live_updates(const AuthCtx& auth, std::uint64_t generation, PreparedListener listener) {
  // Returning here destroys the listener without beginning it; begin() below consumes it, hence
  // the move.
  if (!auth.still(generation) || !auth.session.get_untracked()) return;
  std::move(listener).begin();
}

}  // namespace dravik_quorin::auth
