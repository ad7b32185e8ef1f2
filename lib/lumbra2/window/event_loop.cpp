/*
 * Runs the application: run_event_loop() waits on the platform, hands its events to the handler in
 * order, then sends the redraws, at most one per window in a pass. Proxies put user events into a
 * mutex-guarded queue shared with the platform, and closing that queue makes later sends fail.
 * Windows are registered by id through weak references, so the register does not keep them alive
 * and each lookup may come back empty.
 */
#include "lumbra2/window/event_loop.hpp"

#include <algorithm>
#include <cmath>

#include "support/fatal.hpp"

namespace lumbra2::window {

namespace detail {

std::vector<LumbraUserEvent> UserQueue::take_all() {
  std::lock_guard lock(mutex);
  // Moves the events out under the lock, so a sender's event lands either in this batch or in the
  // next, and order is kept.
  std::vector<LumbraUserEvent> out(std::make_move_iterator(events.begin()),
                                   std::make_move_iterator(events.end()));
  events.clear();
  return out;
}

void UserQueue::close() {
  // Declared outside the locked block so that the dropped events and the old wake function are
  // destroyed after the mutex is released; their destructors may run arbitrary code.
  std::deque<LumbraUserEvent> dropped;
  std::function<void()> old_wake;
  {
    std::lock_guard lock(mutex);
    closed = true;
    dropped.swap(events);
    old_wake.swap(wake);
  }
}

}  // namespace detail

Platform::Platform() : user_queue_(std::make_shared<detail::UserQueue>()) {}

Platform::~Platform() { user_queue_->close(); }

std::expected<void, EventLoopClosed> EventLoopProxy::send_event(LumbraUserEvent event) const {
  std::lock_guard lock(queue_->mutex);
  // Checked under the same lock that close() takes, so no event can slip into a closed queue.
  if (queue_->closed) return std::unexpected(EventLoopClosed{});
  queue_->events.push_back(std::move(event));
  // Called with the lock held, so close() cannot swap the function away during the call.
  if (queue_->wake) queue_->wake();
  return {};
}

void ActiveEventLoop::register_window(const std::shared_ptr<Window>& window) {
  // Entries of destroyed windows are cleared out here, whenever a new window is registered.
  std::erase_if(windows_, [](const auto& entry) { return entry.second.expired(); });
  windows_[window->id()] = window;
}

std::shared_ptr<Window> ActiveEventLoop::find_window(WindowId id) const {
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : it->second.lock();
}

// The returned pointers keep the windows alive for as long as the caller holds the list.
std::vector<std::shared_ptr<Window>> ActiveEventLoop::live_windows() const {
  std::vector<std::shared_ptr<Window>> out;
  for (const auto& [id, weak] : windows_) {
    if (auto w = weak.lock()) out.push_back(std::move(w));
  }
  return out;
}

double scale_from_dpi(std::optional<float> horizontal_dpi) {
  if (!horizontal_dpi || !std::isfinite(*horizontal_dpi) || *horizontal_dpi <= 0) return 1.0;
  // 96 dpi is scale 1, so 144 gives 1.5. Very small readings are held at 0.1, and a missing,
  // non-finite or non-positive one gives 1 above.
  return std::max(0.1, static_cast<double>(*horizontal_dpi) / 96.0);
}

std::shared_ptr<Window> Window::new_(ActiveEventLoop& loop, const WindowBuilder& builder) {
  std::shared_ptr<Window> window = loop.platform().create_window(builder);
  if (!window) support::fatal("Failed to create window");
  loop.register_window(window);
  return window;
}

void Window::request_redraw() {
  // The exchange lets only the first of several requests post; the rest fold into it until the
  // pending flag is cleared.
  if (!redraw_pending_.exchange(true)) post_redraw();
}

void Window::set_ime_allowed(bool allowed) {
  if (allowed == ime_allowed_) return;
  ime_allowed_ = allowed;
  apply_ime_allowed(allowed);
}

std::expected<void, IconError> Window::set_window_icon_from_png(std::span<const std::uint8_t> bytes) {
  auto image = decode_icon(bytes);
  if (!image) return std::unexpected(std::move(image.error()));
  return set_icon(*image);
}

EventLoop::EventLoop(std::shared_ptr<Platform> platform)
    : active_(std::make_unique<ActiveEventLoop>(platform)), queue_(platform->user_queue()) {}

EventLoop EventLoop::with_platform(std::shared_ptr<Platform> platform) {
  return EventLoop(std::move(platform));
}

EventLoop::~EventLoop() {
  if (queue_) queue_->close();
}

std::expected<void, EventLoopError> run_event_loop(EventLoop& loop, ApplicationHandler& handler) {
  ActiveEventLoop& active = loop.active();
  Platform& platform = active.platform();
  const auto queue = platform.user_queue();
  struct CloseOnReturn {
    detail::UserQueue& queue;
    // Runs on every way out, errors and exceptions included, so proxies learn that the loop has
    // ended.
    ~CloseOnReturn() { queue.close(); }
  } close_on_return{*queue};

  handler.on_resume(active);

  std::vector<PlatformEvent> pending;
  std::vector<WindowId> asking;
  std::vector<WindowId> exposed;
  auto ask = [&](WindowId id) {
    if (std::find(asking.begin(), asking.end(), id) == asking.end()) asking.push_back(id);
  };
  for (;;) {
    pending.clear();
    asking.clear();
    exposed.clear();
    const auto windows = active.live_windows();
    const bool redraw_pending =
        std::any_of(windows.begin(), windows.end(), [](const auto& w) { return w->redraw_pending(); });
    // Sleeping with a redraw pending would delay it until some other event came, and sleeping
    // while exiting could hang the exit.
    const bool block = !active.exiting() && !redraw_pending;
    if (auto waited = platform.wait(block, pending); !waited) return std::unexpected(waited.error());
    // A wait that was allowed to block and still brought nothing ends the loop without an error.
    if (block && pending.empty()) return {};

    for (PlatformEvent& item : pending) {
      if (auto* e = std::get_if<EventFor>(&item)) {
        if (const auto* redraw = std::get_if<RedrawRequested>(&e->event)) {
          // Redraws are put off until the other events of the batch are handled, so drawing sees
          // the latest state and duplicates merge.
          ask(e->window);
          if (redraw->exposed) exposed.push_back(e->window);
        } else {
          handler.on_window_event(active, e->window, e->event);
        }
      } else if (std::holds_alternative<RedrawFor>(item)) {
        // Only a wake-up: the pending flags below say who asked.
      } else {
        handler.on_user_event(active, std::move(std::get<LumbraUserEvent>(item)));
      }
    }

    platform.discard_redraw_wakes();
    // The list is taken anew, as the handlers above may have created or dropped windows.
    for (const auto& w : active.live_windows()) {
      if (w->redraw_pending()) ask(w->id());
    }
    for (WindowId id : asking) {
      auto window = active.find_window(id);
      // A window may have gone since it asked, or during an earlier redraw in this loop.
      if (!window) continue;
      // Taken before the handler runs, so a request made while drawing is left for the next pass.
      window->take_redraw_request();
      const bool lost = std::find(exposed.begin(), exposed.end(), id) != exposed.end();
      handler.on_window_event(active, id, RedrawRequested{lost});
    }

    handler.before_wait(active);
    // Checked only at the end, so a pass in which exit is requested still delivers its remaining
    // events and redraws.
    if (active.exiting()) return {};
  }
}

}  // namespace lumbra2::window
