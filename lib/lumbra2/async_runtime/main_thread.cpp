#include "lumbra2/async_runtime/main_thread.hpp"

#include "lumbra2/async_runtime/activity.hpp"
#include "lumbra2/async_runtime/runtime.hpp"
#include "support/log.hpp"

namespace lumbra2::async_runtime {

namespace {

struct AsyncWindow {
  std::mutex mutex;
  std::shared_ptr<async_runtime::RedrawNotifier> notifier;
};

// Never destroyed: background threads may still post while the process exits.
AsyncWindow& async_window() {
  static AsyncWindow* window = new AsyncWindow;
  return *window;
}

}  // namespace

bool MainChannel::send(MainThreadFn f) {
  std::lock_guard lock(queue_mutex_);
  queue_.push_back(std::move(f));
  return true;
}

void MainChannel::receive_all(std::deque<MainThreadFn>& out) {
  std::lock_guard lock(queue_mutex_);
  if (out.empty()) {
    out.swap(queue_);
    return;
  }
  for (auto& f : queue_) out.push_back(std::move(f));
  queue_.clear();
}

namespace {

// The drain's buffer, used under the receiver lock and kept from one drain
// to the next: a drain that finds a few closures then allocates nothing.
std::deque<MainThreadFn>& drain_buffer() {
  static auto* buffer = new std::deque<MainThreadFn>;
  return *buffer;
}

}  // namespace

MainChannel& channel() {
  static MainChannel* ch = new MainChannel;
  return *ch;
}

namespace detail {

void post_to_main_thread(MainThreadFn f) {
  // Busy from the post until the closure has run and is gone.
  if (activity_tracked()) f = MainThreadFn([mark = BusyMark(), f = std::move(f)]() mutable { f(); });
  if (!channel().send(std::move(f))) return;
  std::shared_ptr<async_runtime::RedrawNotifier> notifier;
  {
    auto& window = async_window();
    std::lock_guard lock(window.mutex);
    notifier = window.notifier;
  }
  if (notifier) notifier->request_redraw();
}

}  // namespace detail

void poll_main_thread_callbacks() {
  auto& ch = channel();
  std::unique_lock receiver(ch.receiver(), std::try_to_lock);
  if (!receiver.owns_lock()) return;

  auto& batch = drain_buffer();
  // Left empty even when logging a failure throws.
  struct Emptied {
    std::deque<MainThreadFn>& batch;
    ~Emptied() { batch.clear(); }
  } emptied{batch};
  for (;;) {
    ch.receive_all(batch);
    if (batch.empty()) return;
    while (!batch.empty()) {
      MainThreadFn f = std::move(batch.front());
      batch.pop_front();
      // One failing closure must neither end the process nor hold up the
      // results the others carry.
      try {
        f();
      } catch (...) {
        support::log::error(detail::kLogTarget, "main-thread callback failed: {}",
                            detail::failure_text(std::current_exception()));
      }
    }
  }
}

void set_async_window(std::shared_ptr<async_runtime::RedrawNotifier> window) {
  std::shared_ptr<async_runtime::RedrawNotifier> previous;
  auto& slot = async_window();
  std::lock_guard lock(slot.mutex);
  previous = std::exchange(slot.notifier, std::move(window));
}

void clear_async_window() {
  std::shared_ptr<async_runtime::RedrawNotifier> previous;
  auto& slot = async_window();
  std::lock_guard lock(slot.mutex);
  previous = std::move(slot.notifier);
  slot.notifier.reset();
}

}  // namespace lumbra2::async_runtime
