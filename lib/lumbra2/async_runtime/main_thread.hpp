#pragma once
// The bridge back to the UI thread: a process-wide queue of closures that the
// UI loop drains each time it is about to wait for events.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "lumbra2/async_runtime/redraw_notifier.hpp"

namespace lumbra2::async_runtime {

using MainThreadFn = std::move_only_function<void()>;

class MainChannel {
 public:
  // The sending end; safe from any thread, never blocks on a drain. Returns
  // false (and destroys `f`) only if the queue refuses the closure.
  [[nodiscard]] bool send(MainThreadFn f);

  // The receiving end's lock: one drain at a time.
  std::mutex& receiver() { return receiver_; }
  // Moves every queued closure, in queue order, to the back of `out`.
  // The caller holds receiver().
  void receive_all(std::deque<MainThreadFn>& out);

 private:
  std::mutex queue_mutex_;
  std::deque<MainThreadFn> queue_;
  std::mutex receiver_;
};

// The process-wide channel, created on first use and never destroyed.
MainChannel& channel();

namespace detail {
void post_to_main_thread(MainThreadFn f);
}

// Queues `f` for the UI thread and wakes the registered window. Callable from
// any thread; `f` never runs at once, not even when posted from the UI thread.
template <class F>
void run_on_main_thread(F&& f) {
  detail::post_to_main_thread(MainThreadFn(std::forward<F>(f)));
}

// Runs every queued closure in queue order, including those posted while it
// runs. A closure that throws is logged and the drain goes on. Returns at once
// when another drain is running (a nested call).
void poll_main_thread_callbacks();

// The window woken by run_on_main_thread.
void set_async_window(std::shared_ptr<async_runtime::RedrawNotifier> window);
void clear_async_window();

}  // namespace lumbra2::async_runtime
