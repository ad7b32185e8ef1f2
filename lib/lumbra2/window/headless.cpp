/*
 * Implements a display-free platform whose waits deliver scripted events, posted user events and
 * the windows' own wake-ups. Windows and platform share one HeadlessShared: a window queues a
 * redraw or input-method event there and pokes it, and the next wait collects it. When nothing is
 * pending, a blocking wait moves the fake clock to the next scripted instant, or waits in real
 * time for a post if a bound was set. Window setters change recorded state and log the call; they
 * do not produce the resize, move or focus events a real platform might send.
 */
#include "lumbra2/window/headless.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace lumbra2::window {

// Redraw wake-ups, the windows' own events and posted user events, from any
// thread.
struct HeadlessShared {
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<WindowId> redraws;
  std::vector<EventFor> events;
  // Remembers a wake-up that came before the waiter reached the condition variable, so it is not
  // lost. collect() clears it.
  bool poked = false;

  void poke() {
    std::lock_guard lock(mutex);
    poked = true;
    cv.notify_all();
  }
};

namespace {

std::string flag(bool b) { return b ? "true" : "false"; }

// Logical to physical pixels, rounded and never below 1: 801 at scale 1.25 is 1001.25 and gives
// 1001, while 0 gives 1.
std::uint32_t scaled(std::uint32_t logical, double scale) {
  return static_cast<std::uint32_t>(std::max(1.0, std::round(logical * scale)));
}

}  // namespace

HeadlessWindow::HeadlessWindow(WindowId id, State state, std::shared_ptr<HeadlessShared> shared)
    : Window(id), state_(std::move(state)), shared_(std::move(shared)) {}

// Changes state without adding to the call log, since the platform and not the program caused the
// change.
void HeadlessWindow::apply(const WindowEvent& event) {
  if (const auto* r = std::get_if<Resized>(&event)) {
    // A zero side stands for a minimised window. The last real size is kept, so size() still
    // returns it while minimised.
    state_.minimized = r->width == 0 || r->height == 0;
    if (!state_.minimized) state_.size = {r->width, r->height};
  } else if (const auto* f = std::get_if<Focused>(&event)) {
    state_.focused = f->focused;
  } else if (const auto* s = std::get_if<ScaleFactorChanged>(&event)) {
    state_.scale_factor = s->scale_factor;
  } else if (const auto* m = std::get_if<Moved>(&event)) {
    state_.position = PhysicalPosition{m->x, m->y};
  }
}

void HeadlessWindow::set_visible(bool visible) {
  calls_.push_back("set_visible(" + flag(visible) + ")");
  state_.visible = visible;
  // Hiding takes the focus away; showing the window again does not give it back.
  if (!visible) state_.focused = false;
}

void HeadlessWindow::set_cursor_icon(CursorIcon icon) {
  calls_.push_back("set_cursor_icon(" + std::string(to_string(icon)) + ")");
  state_.cursor = icon;
}

void HeadlessWindow::focus() {
  calls_.push_back("focus()");
  // The call is logged even when it has no effect: a minimised or hidden window cannot take the
  // focus.
  if (state_.minimized || !state_.visible) return;
  state_.focused = true;
}

void HeadlessWindow::set_outer_position(PhysicalPosition p) {
  calls_.push_back(fmt::format("set_outer_position({}, {})", p.x, p.y));
  state_.position = p;
}

void HeadlessWindow::set_maximized(bool maximized) {
  calls_.push_back("set_maximized(" + flag(maximized) + ")");
  state_.maximized = maximized;
  // Maximising also brings a minimised window back, but un-maximising leaves the minimised flag as
  // it is.
  if (maximized) state_.minimized = false;
}

void HeadlessWindow::set_minimized(bool minimized) {
  calls_.push_back("set_minimized(" + flag(minimized) + ")");
  state_.minimized = minimized;
  if (minimized) state_.focused = false;
}

void HeadlessWindow::set_fullscreen(bool on) {
  calls_.push_back("set_fullscreen(" + flag(on) + ")");
  state_.fullscreen = on;
}

void HeadlessWindow::drag_window() { calls_.push_back("drag_window()"); }

void HeadlessWindow::post_redraw() {
  {
    // The lock ends with this block because poke() takes the same non-recursive mutex and would
    // otherwise deadlock.
    std::lock_guard lock(shared_->mutex);
    shared_->redraws.push_back(id());
  }
  shared_->poke();
}

void HeadlessWindow::apply_ime_allowed(bool allowed) {
  calls_.push_back("set_ime_allowed(" + flag(allowed) + ")");
  {
    std::lock_guard lock(shared_->mutex);
    // Plays the platform's answer to the request, which the handler receives from a later wait
    // rather than during this call.
    shared_->events.push_back({id(), allowed ? WindowEvent(ImeEnabled{}) : WindowEvent(ImeDisabled{})});
  }
  shared_->poke();
}

std::expected<void, IconError> HeadlessWindow::set_icon(const RgbaImage& image) {
  calls_.push_back(fmt::format("set_window_icon({}x{})", image.width, image.height));
  state_.icon = image;
  return {};
}

HeadlessPlatform::HeadlessPlatform() : shared_(std::make_shared<HeadlessShared>()) {
  // The callback owns a reference to the shared state and not to the platform, so it stays valid
  // for proxies that keep the queue longer than the platform lives.
  user_queue()->wake = [shared = shared_] { shared->poke(); };
}

// Proxies may still hold the queue; closing it makes their later sends fail instead of piling up
// unread.
HeadlessPlatform::~HeadlessPlatform() { user_queue()->close(); }

void HeadlessPlatform::play(Clock::duration at, WindowId window, WindowEvent event) {
  // upper_bound places the event after those with an equal time. With 10, 10 and 20 ms queued, a
  // new 10 ms event goes third.
  auto pos = std::upper_bound(script_.begin(), script_.end(), at,
                              [](Clock::duration t, const Scripted& s) { return t < s.at; });
  script_.insert(pos, Scripted{at, EventFor{window, std::move(event)}});
}

void HeadlessPlatform::play(Clock::duration at, LumbraUserEvent event) {
  auto pos = std::upper_bound(script_.begin(), script_.end(), at,
                              [](Clock::duration t, const Scripted& s) { return t < s.at; });
  script_.insert(pos, Scripted{at, std::move(event)});
}

std::shared_ptr<HeadlessWindow> HeadlessPlatform::window(WindowId id) const {
  // Id n is stored at index n - 1, and 0 names no window. A window that has been destroyed also
  // gives nullptr, through its expired weak reference.
  if (id == 0 || id > windows_.size()) return nullptr;
  return windows_[id - 1].lock();
}

std::shared_ptr<Window> HeadlessPlatform::create_window(const WindowBuilder& b) {
  if (refuse_windows_) return nullptr;
  const double scale = monitor_ ? monitor_->scale_factor : 1.0;
  HeadlessWindow::State state;
  state.builder = b;
  state.title = b.title;
  state.scale_factor = scale;
  state.size = {scaled(b.width, scale), scaled(b.height, scale)};
  state.min_size = {scaled(b.min_width, scale), scaled(b.min_height, scale)};
  state.maximized = b.maximized;
  state.fullscreen = b.fullscreen;
  state.focused = true;
  // The monitor's size is already physical, so it replaces the scaled size without scaling again.
  if ((b.fullscreen || b.maximized) && monitor_) state.size = monitor_->size;
  // Entries of destroyed windows stay in windows_, so an id is never reused.
  const auto id = static_cast<WindowId>(windows_.size() + 1);
  auto window = std::make_shared<HeadlessWindow>(id, std::move(state), shared_);
  windows_.push_back(window);
  return window;
}

Clock::time_point HeadlessPlatform::now() const { return Clock::time_point(std::chrono::hours(1)) + elapsed_; }

void HeadlessPlatform::collect(std::vector<PlatformEvent>& out) {
  std::vector<WindowId> redraws;
  std::vector<EventFor> events;
  {
    std::lock_guard lock(shared_->mutex);
    // Both lists are taken under the lock, which is released before take_all(). A sender holds the
    // queue's lock while it pokes this one, so holding them here in the opposite order could
    // deadlock.
    redraws.swap(shared_->redraws);
    events.swap(shared_->events);
    shared_->poked = false;
  }
  for (WindowId id : redraws) out.emplace_back(RedrawFor{id});
  for (EventFor& e : events) out.emplace_back(std::move(e));
  for (auto& e : user_queue()->take_all()) out.emplace_back(std::move(e));
  // The script is sorted by time, so everything before the first later entry is due.
  auto due = std::find_if(script_.begin(), script_.end(), [this](const Scripted& s) { return s.at > elapsed_; });
  for (auto it = script_.begin(); it != due; ++it) {
    if (auto* e = std::get_if<EventFor>(&it->event)) {
      // State is updated before delivery, so a handler that queries the window sees the new value.
      // An event for an unknown or destroyed window is still delivered.
      if (auto w = window(e->window)) w->apply(e->event);
    }
    out.push_back(std::move(it->event));
  }
  script_.erase(script_.begin(), due);
}

std::expected<void, EventLoopError> HeadlessPlatform::wait(bool block, std::vector<PlatformEvent>& out) {
  // Only a blocking wait uses up the planned error, and only once; later waits work normally.
  if (block && wait_error_) {
    auto message = std::move(*wait_error_);
    wait_error_.reset();
    return std::unexpected(EventLoopError{std::move(message)});
  }
  const std::size_t before = out.size();
  collect(out);
  if (!block || out.size() != before) return {};
  if (!script_.empty()) {
    sleeps_.push_back({elapsed_, script_.front().at});
    // The first collect() removed everything due, so the front entry lies in the future and the
    // second collect() is sure to deliver it.
    elapsed_ = std::max(elapsed_, script_.front().at);
    collect(out);
    return {};
  }
  bool woken = false;
  if (post_bound_) {
    std::unique_lock lock(shared_->mutex);
    // A post made since the last collect() has already set the flag, so the wait returns at once.
    // The fake clock stands still here, however long the real wait takes.
    woken = shared_->cv.wait_for(lock, *post_bound_, [this] { return shared_->poked; });
  }
  sleeps_.push_back({elapsed_, woken ? std::optional(elapsed_) : std::nullopt});
  collect(out);
  return {};
}

void HeadlessPlatform::discard_redraw_wakes() {
  std::lock_guard lock(shared_->mutex);
  // Only the redraws go; queued window events stay. The poked flag may remain set, but the next
  // wait clears it in its first collect().
  shared_->redraws.clear();
}

}  // namespace lumbra2::window
