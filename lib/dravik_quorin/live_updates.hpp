#pragma once
// The live-update listener: one task that keeps the server's WebSocket open,
// subscribes to the loaded devices and turns pushed events into changes of
// four app-wide lists, reconnecting after a fixed wait whenever the
// connection fails or ends. One runs per process.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dravik_quorin/api/client.hpp"
#include "dravik_quorin/api/ws_client.hpp"
#include "dravik_quorin/context/journal_entry.hpp"
#include "lumbra2/signal/signal.hpp"
#include "quorin_common/models/device.hpp"
#include "quorin_common/models/reading.hpp"
#include "quorin_common/models/reading_status.hpp"
#include "quorin_common/wire/uuid.hpp"

namespace dravik_quorin {

inline constexpr std::string_view kListenerTarget = "dravik_quorin";
inline constexpr std::size_t kRecentReadingsLimit = 20;
inline constexpr std::size_t kJournalLimit = 500;

using RecentReadingsSignal = lumbra2::signal::RwSignal<std::vector<quorin_common::models::Reading>>;
using DevicesSignal =
    lumbra2::signal::RwSignal<lumbra2::signal::SharedValue<std::vector<quorin_common::models::Device>>>;
using JournalSignal = lumbra2::signal::RwSignal<std::vector<context::SchedulerJournalEntry>>;
using ReadingStatusesSignal = lumbra2::signal::RwSignal<
    std::unordered_map<quorin_common::wire::Uuid, quorin_common::models::DeviceReadingStatus>>;

struct ListenerOptions {
  // Between a failed or lost connection and the next attempt.
  std::chrono::milliseconds wait = std::chrono::seconds(10);
  api::WsOptions ws;
  // Called on the UI thread after each of the listener's changes has run
  // (also one that changed nothing); for the inspection tool and tests.
  std::function<void()> after_change;
};

struct Listener;

// A listener whose task is under way (it reads the client's base URL and
// token when made, and connects) but which logs, subscribes and changes
// nothing until it begins. It lets a task that has just loaded the devices
// make the listener and leave to the UI thread only the choice to begin it,
// which then wakes no other thread. Dropped unbegun, it ends and its socket
// closes.
class PreparedListener {
 public:
  // Made by prepare_ws_listener only: Listener is known to its file alone.
  explicit PreparedListener(std::shared_ptr<Listener> listener);
  PreparedListener(PreparedListener&&) noexcept;
  PreparedListener& operator=(PreparedListener&&) noexcept;
  ~PreparedListener();

  // Ends the listener started before, if any, and goes on as this one.
  // Callable from any thread.
  void begin() &&;

 private:
  std::shared_ptr<Listener> listener_;
};

// Callable from any thread.
[[nodiscard]] PreparedListener prepare_ws_listener(api::ApiClient api,
                                                   std::vector<quorin_common::wire::Uuid> device_ids,
                                                   RecentReadingsSignal recent_readings, DevicesSignal devices,
                                                   JournalSignal scheduler_journal,
                                                   ReadingStatusesSignal reading_statuses,
                                                   ListenerOptions options = {});

// Ends the listener started before, if any, and starts a new one with the
// base URL and token the client holds now (an absent token as ""). Returns
// at once; callable from any thread.
void start_ws_listener(api::ApiClient api, std::vector<quorin_common::wire::Uuid> device_ids,
                       RecentReadingsSignal recent_readings, DevicesSignal devices, JournalSignal scheduler_journal,
                       ReadingStatusesSignal reading_statuses, ListenerOptions options = {});

// UI thread: ends the running listener (its socket closed, its wait cut
// short) and empties its four lists; nothing it posted is applied later.
void stop_ws_listener();

// The listener's changes, on the UI thread: each reads its list without
// subscribing, changes a copy and stores it with set.
void apply_new_reading(const RecentReadingsSignal& readings, quorin_common::models::Reading reading);
void apply_journal_entry(const JournalSignal& journal, context::SchedulerJournalEntry entry);
void apply_reading_status(const ReadingStatusesSignal& statuses, const quorin_common::wire::Uuid& device_id,
                          quorin_common::models::DeviceReadingStatus status);

// The list changes themselves.
// Newest first, at most kRecentReadingsLimit.
void add_recent_reading(std::vector<quorin_common::models::Reading>& readings, quorin_common::models::Reading reading);
// Replaces the entry with the same progress id in place, else adds at the
// front (at most kJournalLimit); false when the entry repeats the newest one
// and is discarded.
[[nodiscard]] bool add_journal_entry(std::vector<context::SchedulerJournalEntry>& journal,
                                     context::SchedulerJournalEntry entry);

}  // namespace dravik_quorin
