#pragma once
// The platform event loop: user events posted from any thread, window
// events, and one redraw per asking window per iteration. The loop never
// sets a timer and never polls: it sleeps until the platform, a posted user
// event or a redraw request wakes it.
#include <chrono>
#include <deque>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "lumbra2/window/user_event.hpp"
#include "lumbra2/window/window.hpp"
#include "lumbra2/window/window_event.hpp"

namespace lumbra2::window {

using Clock = std::chrono::steady_clock;

struct EventLoopError {
  std::string message;
  std::string to_string() const { return message; }
};

// The loop has ended; the event was dropped.
struct EventLoopClosed {
  std::string to_string() const { return "event loop closed"; }
};

namespace detail {

// Posted user events waiting for the loop. `wake` runs under the lock right
// after a push, so closing the queue cannot race a sender.
struct UserQueue {
  std::mutex mutex;
  std::deque<LumbraUserEvent> events;
  bool closed = false;
  std::function<void()> wake;

  // Takes every queued event, oldest first.
  std::vector<LumbraUserEvent> take_all();
  // No more events: the queued ones are dropped and senders get an error.
  void close();
};

}  // namespace detail

// One item a platform wait delivers.
struct EventFor {
  WindowId window = 0;
  WindowEvent event;
};
// A wake-up for a window's redraw request.
struct RedrawFor {
  WindowId window = 0;
};
using PlatformEvent = std::variant<EventFor, RedrawFor, LumbraUserEvent>;

// A windowing platform under the loop: SDL, or the headless one of the
// tests.
class Platform {
 public:
  Platform();
  virtual ~Platform();
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  // nullptr when the platform refuses to create the window.
  virtual std::shared_ptr<Window> create_window(const WindowBuilder& builder) = 0;
  virtual std::optional<Monitor> primary_monitor() const = 0;
  virtual Clock::time_point now() const = 0;
  // With `block`, sleeps until something arrives; then appends everything
  // pending, in arrival order. A blocking wait that delivers nothing means
  // the platform will deliver nothing more.
  [[nodiscard]] virtual std::expected<void, EventLoopError> wait(bool block, std::vector<PlatformEvent>& out) = 0;

  // The redraws about to be delivered make their queued wake-ups stale.
  virtual void discard_redraw_wakes() = 0;

  const std::shared_ptr<detail::UserQueue>& user_queue() const { return user_queue_; }

 private:
  std::shared_ptr<detail::UserQueue> user_queue_;
};

// Posts user events into the loop from any thread.
class EventLoopProxy {
 public:
  explicit EventLoopProxy(std::shared_ptr<detail::UserQueue> queue) : queue_(std::move(queue)) {}

  // Once the loop has ended: EventLoopClosed, and the event is dropped.
  [[nodiscard]] std::expected<void, EventLoopClosed> send_event(LumbraUserEvent event) const;

 private:
  std::shared_ptr<detail::UserQueue> queue_;
};

// The running loop, as the handler sees it.
class ActiveEventLoop {
 public:
  explicit ActiveEventLoop(std::shared_ptr<Platform> platform) : platform_(std::move(platform)) {}

  std::optional<Monitor> primary_monitor() const { return platform_->primary_monitor(); }
  // The loop's clock; handlers read time only from here.
  Clock::time_point now() const { return platform_->now(); }
  // The loop ends after the current iteration.
  void exit() { exiting_ = true; }
  bool exiting() const { return exiting_; }
  EventLoopProxy create_proxy() const { return EventLoopProxy(platform_->user_queue()); }

  Platform& platform() { return *platform_; }
  // Windows made on this loop, by id; expired ones are skipped.
  void register_window(const std::shared_ptr<Window>& window);
  std::shared_ptr<Window> find_window(WindowId id) const;
  std::vector<std::shared_ptr<Window>> live_windows() const;

 private:
  std::shared_ptr<Platform> platform_;
  std::map<WindowId, std::weak_ptr<Window>> windows_;
  bool exiting_ = false;
};

// What run_event_loop drives. Every other platform notification is ignored.
class ApplicationHandler {
 public:
  virtual ~ApplicationHandler() = default;
  virtual void on_resume(ActiveEventLoop& loop) = 0;
  virtual void on_window_event(ActiveEventLoop& loop, WindowId window, const WindowEvent& event) = 0;
  virtual void on_user_event(ActiveEventLoop& loop, LumbraUserEvent event) = 0;
  // The pending events are handled; the loop is about to sleep.
  virtual void before_wait(ActiveEventLoop& loop) = 0;
};

class EventLoop {
 public:
  // The SDL platform; the error holds the platform's reason.
  [[nodiscard]] static std::expected<EventLoop, EventLoopError> create();
  static EventLoop with_platform(std::shared_ptr<Platform> platform);

  EventLoop(EventLoop&&) noexcept = default;
  EventLoop& operator=(EventLoop&&) noexcept = default;
  ~EventLoop();

  EventLoopProxy create_proxy() const { return active_->create_proxy(); }
  ActiveEventLoop& active() { return *active_; }

 private:
  explicit EventLoop(std::shared_ptr<Platform> platform);
  std::unique_ptr<ActiveEventLoop> active_;
  std::shared_ptr<detail::UserQueue> queue_;
};

// on_resume once; then per iteration: wait (not while a redraw is pending or
// an exit was asked for), the pending events in order, one RedrawRequested
// per window that asked, before_wait. An exit ends the loop after its
// iteration. Returns the platform's error when a wait fails; posting is
// closed when it returns.
[[nodiscard]] std::expected<void, EventLoopError> run_event_loop(EventLoop& loop, ApplicationHandler& handler);

}  // namespace lumbra2::window
