// dravik-quorin-inspect listen: the live-update listener against a server,
// with its four lists held by signals on this thread, which drains the
// main-thread queue as the UI loop does; then the lists.
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

#include "dravik_quorin/live_updates.hpp"
#include "inspect.hpp"
#include "lumbra2/async_runtime/main_thread.hpp"
#include "lumbra2/async_runtime/redraw_notifier.hpp"
#include "quorin_common/wire/decode.hpp"
#include "support/number_text.hpp"

namespace dravik_quorin_inspect {

namespace {

namespace wire = quorin_common::wire;
using dravik_quorin::context::SchedulerJournalEntry;
using std::chrono::milliseconds;

// Woken by every post to the main-thread queue.
struct Wake : lumbra2::async_runtime::RedrawNotifier {
  // The flag is set under the mutex and stays set until the loop clears it, so a post that arrives
  // while the loop is not waiting is not lost.
  void request_redraw() override {
    {
      std::lock_guard lock(mutex);
      woken = true;
    }
    cv.notify_all();
  }
  std::mutex mutex;
  std::condition_variable cv;
  bool woken = false;
};

// Drains the queue and prints the log until `done` or the span is over.
template <class Done>
void run_loop(Wake& wake, LogTap& log, milliseconds span, Done done) {
  // Log lines come from other threads without a post: print them at least
  // this often.
  constexpr milliseconds kLogTick{10};
  // A steady clock keeps the span the same if the system time is changed.
  const auto deadline = std::chrono::steady_clock::now() + span;
  for (;;) {
    // The queue is drained before the log is printed and `done` is asked, so `done` sees what the
    // callbacks have just changed. Even a span of zero gets one full pass.
    lumbra2::async_runtime::poll_main_thread_callbacks();
    log.flush();
    const auto now = std::chrono::steady_clock::now();
    if (done() || now >= deadline) return;
    std::unique_lock lock(wake.mutex);
    // Sleeps until a post, the next tick or the deadline, whichever comes first. A post made
    // during the drain has already set `woken`, so the wait then returns at once.
    wake.cv.wait_until(lock, std::min(deadline, now + kLogTick), [&] { return wake.woken; });
    // Cleared while the mutex is still held. Posts up to this point are picked up by the next
    // drain, and later ones set the flag again.
    wake.woken = false;
  }
}

// An absent value is written as null instead of being left out, so each journal object has the
// same keys. Strings and ids are written as JSON strings, other types by their own encoder.
template <class T>
void optional_field(wire::JsonWriter& w, std::string_view key, const std::optional<T>& value) {
  w.key(key);
  if (!value) {
    w.null();
  } else if constexpr (std::is_same_v<T, std::string>) {
    w.string(*value);
  } else if constexpr (std::is_same_v<T, wire::Uuid>) {
    w.string(value->to_string());
  } else {
    w.raw(wire::to_json(*value));
  }
}

std::string journal_json(const SchedulerJournalEntry& e) {
  wire::JsonWriter w;
  w.begin_object();
  w.key("timestamp");
  w.string(e.timestamp.to_rfc3339());
  w.key("level");
  w.string(quorin_common::protocol::ws::to_string(e.level));
  w.key("message");
  w.string(e.message);
  optional_field(w, "rule_name", e.rule_name);
  optional_field(w, "device_id", e.device_id);
  optional_field(w, "device_name", e.device_name);
  optional_field(w, "progress", e.progress);
  optional_field(w, "progress_id", e.progress_id);
  w.end_object();
  return w.take();
}

// An absent option gives the fallback. An empty result means the text was not a number, and
// `error` then names the option.
std::optional<milliseconds> millis(const SplitArgs& split, std::string_view name, milliseconds fallback,
                                   std::string& error) {
  auto text = split.value(name);
  if (!text) return fallback;
  auto n = support::parse_u64(*text);
  if (!n) {
    error = std::string(name) + " takes a number";
    return std::nullopt;
  }
  return milliseconds(*n);
}

// Starts the listener, runs the loop, prints the four lists.
void listen_to(std::string base, std::optional<std::string_view> token, std::vector<wire::Uuid> ids, milliseconds wait,
               milliseconds span, std::optional<std::uint64_t> want, bool stop) {
  // Created first and so destroyed last. Standard output is redirected until then, which is why
  // the lists below print through log.line and not out().
  LogTap log;
  auto wake = std::make_shared<Wake>();
  // Registered before the listener starts, so that its first posts can already wake the loop.
  lumbra2::async_runtime::set_async_window(wake);
  auto readings = lumbra2::signal::use_signal(std::vector<quorin_common::models::Reading>{});
  auto devices = lumbra2::signal::use_signal(lumbra2::signal::SharedValue<std::vector<quorin_common::models::Device>>());
  auto journal = lumbra2::signal::use_signal(std::vector<SchedulerJournalEntry>{});
  auto statuses = lumbra2::signal::use_signal(
      std::unordered_map<wire::Uuid, quorin_common::models::DeviceReadingStatus>{});
  auto api = dravik_quorin::api::ApiClient::new_(std::move(base));
  if (token) api.set_token(std::string(*token));

  std::uint64_t changes = 0;
  dravik_quorin::start_ws_listener(api, ids, readings, devices, journal, statuses,
                                   dravik_quorin::ListenerOptions{.wait = wait, .ws = {}, .after_change = [&] {
                                     // Refers to a local variable, so the listener has to be
                                     // stopped before this function returns.
                                     ++changes;
                                   }});
  // Without --changes the condition stays false and the loop runs for the whole span. The test is
  // >= because one drain may apply several changes and step past the number wanted.
  run_loop(*wake, log, span, [&] { return want && changes >= *want; });
  if (stop) {
    dravik_quorin::stop_ws_listener();
    // Keeps draining for three times the wait, 30 seconds with the default of 10, so that anything
    // the listener still does after the stop shows up in the log and the lists. The condition is
    // constantly false, so this does not end early.
    run_loop(*wake, log, wait * 3, [] { return false; });
  }

  const auto r = readings.get_untracked();
  log.line("readings " + std::to_string(r.size()));
  for (const auto& reading : r) log.line(wire::to_json(reading));
  const auto j = journal.get_untracked();
  log.line("journal " + std::to_string(j.size()));
  for (const auto& e : j) log.line(journal_json(e));
  const auto s = statuses.get_untracked();
  // The signal holds an unordered map. Copying it into an ordered one prints the statuses in the
  // order of their ids, the same on each run.
  const std::map<wire::Uuid, quorin_common::models::DeviceReadingStatus> sorted(s.begin(), s.end());
  log.line("statuses " + std::to_string(sorted.size()));
  for (const auto& [id, status] : sorted) log.line(id.to_string() + " " + wire::to_json(status));
  const auto d = devices.get_untracked();
  log.line("devices " + std::to_string(d->size()));
  for (const auto& device : *d) log.line(device.id.to_string());

  // Also runs after --stop, as a second call. The drain that follows runs callbacks still in the
  // queue while the signals and the counter they may use are alive, and the window is unregistered
  // last.
  dravik_quorin::stop_ws_listener();
  lumbra2::async_runtime::poll_main_thread_callbacks();
  lumbra2::async_runtime::clear_async_window();
}

}  // namespace

int listen_group(Args args) {
  std::string error;
  auto split = split_args(args, {"--token", "--wait-ms", "--changes", "--for"}, {"--stop"}, error);
  if (!split) return usage_error("listen", error);
  if (split->positional.empty()) return usage_error("listen", "BASE is missing");
  auto wait = millis(*split, "--wait-ms", milliseconds(10'000), error);
  auto span = millis(*split, "--for", milliseconds(3'000), error);
  std::optional<std::uint64_t> want;
  if (auto n = split->value("--changes")) {
    // An empty `want` also means that the option was not given, so a bad number is noticed through
    // `error`, which the check below tests as well.
    want = support::parse_u64(*n);
    if (!want) error = "--changes takes a number";
  }
  if (!wait || !span || !error.empty()) return usage_error("listen", error);
  std::vector<wire::Uuid> ids;
  // Word 0 is BASE, so the ids start at 1. They are all parsed before the listener starts, and a
  // bad one ends the command with 1 and no connection made.
  for (std::size_t i = 1; i < split->positional.size(); ++i) {
    auto id = wire::Uuid::parse(split->positional[i]);
    if (!id) return fail("invalid device id " + std::string(split->positional[i]) + ": " + id.error());
    ids.push_back(*id);
  }

  listen_to(std::string(split->positional[0]), split->value("--token"), std::move(ids), *wait, *span, want,
            split->has("--stop"));
  // The ended listener may still log on its way out.
  support::log::install(support::log::Filter(support::log::Level::Off), false);
  return 0;
}

}  // namespace dravik_quorin_inspect
