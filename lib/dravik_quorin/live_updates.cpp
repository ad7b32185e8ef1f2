/*
 * Keeps a WebSocket open from a coroutine on its own strand and hands what the server pushes to
 * the UI thread as closures that change four signals. Data goes from `run` through `attempt` and
 * `follow` to `dispatch`, which posts each change with `post_change`. A listener is prepared first
 * and may connect, but it waits in `until_begun` until `begin` makes it the running one. Ending it
 * takes two parts: the stopped flag and posted cancellation halt the task, while a new
 * g_generation voids changes already on their way to the UI thread.
 */
#include "dravik_quorin/live_updates.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "dravik_quorin/platform/tasks.hpp"
#include "lumbra2/async_runtime/main_thread.hpp"
#include "lumbra2/async_runtime/runtime.hpp"
#include "support/log.hpp"

namespace dravik_quorin {

namespace {

namespace asio = boost::asio;
namespace ws = quorin_common::protocol::ws;
using quorin_common::models::Device;
using quorin_common::wire::Uuid;
using Strand = asio::strand<asio::io_context::executor_type>;

// Travels with the listener so that a change reaches the signals of the very listener whose
// generation was checked.
struct Signals {
  RecentReadingsSignal readings;
  DevicesSignal devices;
  JournalSignal journal;
  ReadingStatusesSignal statuses;
};

}  // namespace

// Shared by the handle or g_running, the task and every closure posted for it, so it lives until
// the last of them is gone. Other threads touch only the atomics and the gate fields; the timer
// and the client pointer belong to the strand.
struct Listener {
  Listener(Signals signals, ListenerOptions options)
      : signals(signals),
        options(std::move(options)),
        strand(asio::make_strand(lumbra2::async_runtime::runtime_handle().executor())),
        timer(strand) {}

  // Given when it begins; its changes apply while it is g_generation.
  std::atomic<std::uint64_t> generation{0};
  const Signals signals;
  const ListenerOptions options;
  // The task and everything below run here.
  Strand strand;
  // Set by `end` from whatever thread calls it and never cleared. The task looks at it again after
  // its waits, since it may have been set meanwhile.
  std::atomic<bool> stopped{false};
  // Points into the frame of `attempt` and is set only while `follow` reads that connection, so
  // that `end` has something to abort. Null while connecting or waiting.
  api::WsClient* client = nullptr;
  // The reconnect wait, and before that the wait for `begin`.
  asio::steady_timer timer;
  // Settles who acts when `begin` and the task meet: either the task sees `begun` and does not
  // wait, or `begin` sees `held_at_gate` and wakes it.
  std::mutex gate_mutex;
  bool begun = false;         // guarded by gate_mutex
  bool held_at_gate = false;  // guarded by gate_mutex
};

namespace {

// Makes replacing the running listener and moving the generation one step. It is released before
// `end` is called.
std::mutex g_mutex;
std::shared_ptr<Listener> g_running;  // guarded by g_mutex
// The generation whose changes the UI thread applies; an ended listener's
// closures find another one and do nothing.
std::atomic<std::uint64_t> g_generation{0};

// The flag goes first, because the posted part finds nothing to cancel when the task is still
// connecting; the task then stops at its next look at the flag. The timer and the client are
// touched on the strand, where the task uses them.
void end(const std::shared_ptr<Listener>& listener) {
  listener->stopped = true;
  asio::post(listener->strand, [listener] {
    listener->timer.cancel();
    if (listener->client != nullptr) listener->client->abort();
  });
}

// Runs `change` on the UI thread unless the listener has ended by then.
template <class F>
void post_change(const std::shared_ptr<Listener>& listener, F change) {
  // The generation is compared when the closure runs, not when it is posted. If listener 3 posts a
  // change and is stopped before the UI thread gets to it, g_generation is 4 by then and the
  // change is dropped.
  lumbra2::async_runtime::run_on_main_thread([listener, change = std::move(change)]() mutable {
    if (g_generation.load() != listener->generation.load()) return;
    change(listener->signals);
    if (listener->options.after_change) listener->options.after_change();
  });
}

// Takes its arguments by value because it is spawned on its own and outlives the `dispatch` call
// that made it. A failed request leaves the old device list in place.
asio::awaitable<void> reload_devices(std::shared_ptr<Listener> listener, api::ApiClient api) {
  auto devices = co_await api.list_devices();
  if (!devices || listener->stopped) co_return;
  post_change(listener, [list = std::move(*devices)](const Signals& s) mutable {
    s.devices.set(lumbra2::signal::SharedValue<std::vector<Device>>(std::move(list)));
  });
}

// Owns the message, so payloads can be moved into the closures without a copy. Runs on the strand;
// everything that touches a signal is left to `post_change`.
void dispatch(const std::shared_ptr<Listener>& listener, const api::ApiClient& api, ws::WsServerMessage message) {
  using Kind = ws::WsServerMessage::Kind;
  switch (message.kind()) {
    case Kind::NewReading: {
      auto& reading = std::get<ws::server::NewReading>(message.value).reading;
      post_change(listener, [reading = std::move(reading)](const Signals& s) mutable {
        apply_new_reading(s.readings, std::move(reading));
      });
      break;
    }
    case Kind::Notification: {
      const auto& text = std::get<ws::server::Notification>(message.value).message;
      support::log::info(kListenerTarget, "Уведомление от сервера: {}", text);
      // The server's wording is the trigger: a notification containing this exact text, case
      // included, reloads the whole device list. The request runs as a separate task, so reading
      // the socket does not wait for it.
      if (text.find("Новое устройство") != std::string::npos && !listener->stopped) {
        platform::spawn(reload_devices(listener, api));
      }
      break;
    }
    case Kind::SchedulerLog: {
      auto entry = context::SchedulerJournalEntry::from_ws(std::get<ws::server::SchedulerLog>(std::move(message.value)));
      post_change(listener, [entry = std::move(entry)](const Signals& s) mutable {
        apply_journal_entry(s.journal, std::move(entry));
      });
      break;
    }
    case Kind::ReadingStatusUpdated: {
      auto& update = std::get<ws::server::ReadingStatusUpdated>(message.value);
      post_change(listener, [id = update.device_id, status = std::move(update.status)](const Signals& s) mutable {
        apply_reading_status(s.statuses, id, std::move(status));
      });
      break;
    }
    // These kinds change none of the four lists. Naming them instead of using a default lets the
    // compiler warn when a new kind is added.
    case Kind::DeviceStatus:
    case Kind::PollEvent:
    case Kind::PollProgress:
    case Kind::SchedulerStatus:
      break;
  }
}

// Returns once the listener has begun or ended. Only the first wait can
// hold: a begun listener stays begun.
asio::awaitable<void> until_begun(std::shared_ptr<Listener> listener) {
  {
    // The check and the mark share one lock, so `begin` cannot slip between them unnoticed. The
    // block closes before the wait, as a mutex must not be held across a suspension.
    std::lock_guard lock(listener->gate_mutex);
    if (listener->begun || listener->stopped) co_return;
    listener->held_at_gate = true;
  }
  // `begin` and `end` cancel the wait through the strand, which is ours
  // until it is armed.
  listener->timer.expires_at(asio::steady_timer::time_point::max());
  // The wait has no real deadline and ends by cancellation, which arrives in `ec` instead of as an
  // exception. The code is not examined: the caller checks `stopped` to learn why it woke.
  boost::system::error_code ec;
  co_await listener->timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
}

// One connection, subscribed and read to its end.
asio::awaitable<void> follow(std::shared_ptr<Listener> listener, const api::ApiClient& api,
                             const std::vector<Uuid>& device_ids, api::WsClient& client) {
  // Without devices no subscription is sent, but the connection is still read for other messages.
  if (!device_ids.empty()) {
    // Named first: g++ 12 destroys a braced temporary of a co_await twice.
    ws::WsClientMessage subscribe{ws::WsClientMessage::Subscribe{device_ids}};
    auto sent = co_await client.send(std::move(subscribe));
    // A failed subscription is only logged; the loop below still reads until the connection gives
    // no more messages.
    if (!sent) support::log::warn(kListenerTarget, "WS ошибка подписки: {}", sent.error());
  }
  // Waiting for the server's next message, the listener is idle.
  for (;;) {
    auto next = client.next_message();
    auto message = co_await platform::idle_while(std::move(next));
    if (!message) break;
    dispatch(listener, api, std::move(*message));
  }
}

// Connects and follows; false when the listener has ended meanwhile.
asio::awaitable<bool> attempt(std::shared_ptr<Listener> listener, const api::ApiClient& api, const std::string& base,
                              const std::string& token, const std::vector<Uuid>& device_ids) {
  // Connecting comes before the gate so that the handshake can be done by the time the listener
  // begins. The result, failure included, is held back until then, which keeps an unbegun listener
  // silent.
  auto client = co_await api::WsClient::connect(base, token, listener->options.ws);
  co_await until_begun(listener);
  // From this check to the next suspension the strand is ours: a stop
  // posted later finds the client to shut.
  if (listener->stopped) co_return false;
  // A failed connection is worth another try, so the answer is true and `run` waits before the
  // next attempt.
  if (!client) {
    support::log::warn(kListenerTarget, "WS live listener: ошибка подключения: {}", client.error());
    co_return true;
  }
  support::log::info(kListenerTarget, "WS live listener подключён");
  listener->client = &*client;
  co_await follow(listener, api, device_ids, *client);
  // Cleared before the client is destroyed with this frame, or a later `end` would abort a dead
  // object.
  listener->client = nullptr;
  // An abort by `end` also finishes `follow`; this check keeps a deliberate stop from being logged
  // as a lost connection.
  if (listener->stopped) co_return false;
  support::log::warn(kListenerTarget, "WS live listener: соединение потеряно, переподключение...");
  co_return true;
}

// Arguments are taken by value because the task outlives the function that spawns it. The URL and
// token are read once and reused for each reconnect, so a changed token needs a new listener.
asio::awaitable<void> run(std::shared_ptr<Listener> listener, api::ApiClient api, std::vector<Uuid> device_ids) {
  const std::string base = api.base_url();
  const std::string token = api.token().value_or("");
  while (!listener->stopped) {
    if (!co_await attempt(listener, api, base, token, device_ids)) break;
    if (listener->stopped) break;
    // Counted from the end of the attempt, not from its start: with the default, 10 seconds after
    // the failure or loss. `end` cuts it short by cancelling, and the loop condition then sees the
    // flag.
    listener->timer.expires_after(listener->options.wait);
    boost::system::error_code ec;
    // Lives to the end of the loop body and so covers the wait that follows.
    const lumbra2::async_runtime::IdleMark idle;
    co_await listener->timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
  }
}

}  // namespace

void apply_new_reading(const RecentReadingsSignal& readings, quorin_common::models::Reading reading) {
  auto list = readings.get_untracked();
  add_recent_reading(list, std::move(reading));
  readings.set(std::move(list));
}

void apply_journal_entry(const JournalSignal& journal, context::SchedulerJournalEntry entry) {
  auto list = journal.get_untracked();
  // A discarded entry leaves the signal untouched.
  if (add_journal_entry(list, std::move(entry))) journal.set(std::move(list));
}

void apply_reading_status(const ReadingStatusesSignal& statuses, const Uuid& device_id,
                          quorin_common::models::DeviceReadingStatus status) {
  auto map = statuses.get_untracked();
  // A device's first status adds an entry; later ones replace it, so the map holds one status per
  // device.
  map.insert_or_assign(device_id, std::move(status));
  statuses.set(std::move(map));
}

void add_recent_reading(std::vector<quorin_common::models::Reading>& readings, quorin_common::models::Reading reading) {
  // Inserted before trimming: a full list of 20 grows to 21 and then loses its last, oldest
  // reading.
  readings.insert(readings.begin(), std::move(reading));
  if (readings.size() > kRecentReadingsLimit) readings.resize(kRecentReadingsLimit);
}

bool add_journal_entry(std::vector<context::SchedulerJournalEntry>& journal, context::SchedulerJournalEntry entry) {
  // Entries without a progress id skip the search and can only be added or discarded.
  if (entry.progress_id) {
    for (auto& e : journal) {
      if (e.progress_id == entry.progress_id) {
        // The entry keeps its position, so a progress line updates where it stands instead of
        // jumping to the front. It returns true even if nothing in it differs.
        e = std::move(entry);
        return true;
      }
    }
  }
  // Only the newest entry is compared, and both timestamp and message must match. The same entry
  // arriving again after a different one is therefore added once more.
  if (!journal.empty() && journal.front().timestamp == entry.timestamp && journal.front().message == entry.message) {
    return false;
  }
  journal.insert(journal.begin(), std::move(entry));
  if (journal.size() > kJournalLimit) journal.resize(kJournalLimit);
  return true;
}

// The task and the returned handle each hold the listener. Dropping the handle does not free it at
// once but tells the task to end.
PreparedListener prepare_ws_listener(api::ApiClient api, std::vector<Uuid> device_ids,
                                     RecentReadingsSignal recent_readings, DevicesSignal devices,
                                     JournalSignal scheduler_journal, ReadingStatusesSignal reading_statuses,
                                     ListenerOptions options) {
  auto listener = std::make_shared<Listener>(
      Signals{recent_readings, devices, scheduler_journal, reading_statuses}, std::move(options));
  platform::spawn_on(listener->strand, run(listener, std::move(api), std::move(device_ids)));
  return PreparedListener(std::move(listener));
}

PreparedListener::PreparedListener(std::shared_ptr<Listener> listener) : listener_(std::move(listener)) {}
// Moving leaves the source's pointer null, so its destructor ends nothing.
PreparedListener::PreparedListener(PreparedListener&&) noexcept = default;

// The listener held until now was never begun and is ended before being replaced. Without the
// self-check, a self-move would end the very listener it keeps.
PreparedListener& PreparedListener::operator=(PreparedListener&& other) noexcept {
  if (this != &other) {
    if (listener_) end(listener_);
    listener_ = std::move(other.listener_);
  }
  return *this;
}

// The pointer is null after `begin` or a move, so this reaches only a listener that was never
// begun.
PreparedListener::~PreparedListener() {
  if (listener_) end(listener_);
}

// Takes the listener out of the handle, so the destructor no longer ends it and a second call does
// nothing.
void PreparedListener::begin() && {
  const std::shared_ptr<Listener> listener = std::move(listener_);
  if (!listener) return;
  std::shared_ptr<Listener> previous;
  {
    std::lock_guard lock(g_mutex);
    // Done before the gate opens, so no change is posted with the initial generation 0. If
    // g_generation is 4, this listener gets 5, and from the next line on the changes of listener 4
    // no longer apply, even before it is told to end.
    listener->generation.store(g_generation.load() + 1);
    g_generation.store(listener->generation.load());
    previous = std::exchange(g_running, listener);
  }
  if (previous) end(previous);
  bool held = false;
  {
    std::lock_guard lock(listener->gate_mutex);
    listener->begun = true;
    held = listener->held_at_gate;
  }
  // Most often the task is still connecting and passes the gate without
  // waiting: nothing to wake.
  if (held) asio::post(listener->strand, [listener] { listener->timer.cancel(); });
}

void start_ws_listener(api::ApiClient api, std::vector<Uuid> device_ids, RecentReadingsSignal recent_readings,
                       DevicesSignal devices, JournalSignal scheduler_journal, ReadingStatusesSignal reading_statuses,
                       ListenerOptions options) {
  // The temporary handle dies at the end of this statement, already emptied by `begin`, so the
  // listener goes on.
  prepare_ws_listener(std::move(api), std::move(device_ids), recent_readings, devices, scheduler_journal,
                      reading_statuses, std::move(options))
      .begin();
}

void stop_ws_listener() {
  std::shared_ptr<Listener> running;
  {
    std::lock_guard lock(g_mutex);
    running = std::move(g_running);
    g_running.reset();
    // Moved on only if something was running, and under the lock, so a concurrent `begin` takes
    // its number either before or after this step.
    if (running) g_generation.fetch_add(1);
  }
  // With nothing running the lists are left as they are. A listener prepared but not begun is not
  // in g_running and is not affected.
  if (!running) return;
  end(running);
  const Signals& s = running->signals;
  // Set directly, since this already is the UI thread: closures still queued run later, find
  // another generation and cannot refill the lists.
  s.readings.set({});
  s.devices.set({});
  s.journal.set({});
  s.statuses.set({});
}

}  // namespace dravik_quorin
