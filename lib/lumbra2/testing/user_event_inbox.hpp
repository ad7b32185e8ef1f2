#pragma once
// A stand-in for the event loop's user-event queue: hands out proxies and
// lets a test (or an inspection command) wait, with a bound, for what other
// threads posted.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "lumbra2/window/event_loop.hpp"

namespace lumbra2_testing {

class UserEventInbox {
 public:
  UserEventInbox() : queue_(std::make_shared<lumbra2::window::detail::UserQueue>()) {
    queue_->wake = [this] { arrived_.notify_all(); };
  }
  ~UserEventInbox() { queue_->close(); }
  UserEventInbox(const UserEventInbox&) = delete;
  UserEventInbox& operator=(const UserEventInbox&) = delete;

  lumbra2::window::EventLoopProxy proxy() const { return lumbra2::window::EventLoopProxy(queue_); }

  // True once `count` events are queued; false when `timeout` passed first.
  bool wait_for(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(queue_->mutex);
    return arrived_.wait_for(lock, timeout, [&] { return queue_->events.size() >= count; });
  }

  // Every event posted so far, oldest first; the inbox is empty afterwards.
  std::vector<lumbra2::window::LumbraUserEvent> take() { return queue_->take_all(); }

  // Like an ended loop: later posts fail.
  void close() { queue_->close(); }

 private:
  std::shared_ptr<lumbra2::window::detail::UserQueue> queue_;
  std::condition_variable arrived_;
};

}  // namespace lumbra2_testing
