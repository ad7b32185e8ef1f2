#pragma once
// The test's thread as the UI thread: it drains the main-thread queue
// whenever a task posts to it, as the event loop does before it waits.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "lumbra2/async_runtime/main_thread.hpp"
#include "lumbra2/async_runtime/redraw_notifier.hpp"

namespace dravik_quorin::testing {

class UiLoop {
 public:
  UiLoop() : wake_(std::make_shared<Wake>()) { lumbra2::async_runtime::set_async_window(wake_); }
  UiLoop(const UiLoop&) = delete;
  UiLoop& operator=(const UiLoop&) = delete;
  ~UiLoop() {
    lumbra2::async_runtime::poll_main_thread_callbacks();
    lumbra2::async_runtime::clear_async_window();
  }

  // Drains until `done` holds or `bound` has passed; whether it holds.
  bool run_until(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
      lumbra2::async_runtime::poll_main_thread_callbacks();
      if (done()) return true;
      std::unique_lock lock(wake_->mutex);
      if (!wake_->cv.wait_until(lock, deadline, [&] { return wake_->woken; })) break;
      wake_->woken = false;
    }
    lumbra2::async_runtime::poll_main_thread_callbacks();
    return done();
  }
  // Drains for the whole of `span`: for checks that something does not happen.
  void run_for(std::chrono::milliseconds span) { run_until([] { return false; }, span); }

 private:
  struct Wake : lumbra2::async_runtime::RedrawNotifier {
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
  std::shared_ptr<Wake> wake_;
};

}  // namespace dravik_quorin::testing
