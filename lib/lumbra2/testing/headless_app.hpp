#pragma once
// An application handler on the headless platform, driven step by step the
// way the event loop drives it, with its frames drawn on Mesa.
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "lumbra2/app/builder.hpp"
#include "lumbra2/app/handler/handler.hpp"
#include "lumbra2/app/run_entry.hpp"
#include "lumbra2/window/headless.hpp"

namespace lumbra2::testing {

// Wraps a plain widget-making closure as the main window's root factory.
inline app::RootFactory root_factory(std::function<std::unique_ptr<widget::Widget>()> make) {
  return std::make_shared<const app::WidgetFactory>(
      [make = std::move(make)](widget::BuildContext&) { return make(); });
}

class HeadlessApp {
 public:
  static constexpr window::WindowId kNoWindow = 999;

  explicit HeadlessApp(app::AppBuilder config, app::RootFactory root,
                       std::optional<window::Monitor> monitor = window::Monitor{{1920, 1080}, 1.0})
      : platform(std::make_shared<window::HeadlessPlatform>()), loop(window::EventLoop::with_platform(platform)) {
    platform->set_primary_monitor(monitor);
    app::InitialStyle style = app::initial_style(config);
    handler = app::handler::AppHandler::new_(std::move(config), std::move(root), std::move(style.engine), style.dark,
                                            loop.active().now());
  }

  window::ActiveEventLoop& active() { return loop.active(); }
  // The main window as the platform keeps it; null before start-up.
  std::shared_ptr<window::HeadlessWindow> main_window() const {
    return handler->main_window_id ? platform->window(*handler->main_window_id) : nullptr;
  }

  void resume() { handler->on_resume(active()); }
  void before_wait() { handler->before_wait(active()); }
  // Takes the main window's pending redraw request; true when there was one.
  bool take_redraw() {
    auto window = main_window();
    return window && window->take_redraw_request();
  }
  // The frame the loop would draw now: only when the main window asked.
  bool frame_if_asked() {
    if (!take_redraw()) return false;
    handler->render_main_frame();
    return true;
  }
  // Moves the loop's clock on by `d`, as a sleep woken by the platform.
  void advance(window::Clock::duration d) {
    platform->discard_redraw_wakes();
    platform->play(platform->elapsed() + d, kNoWindow, window::CursorEntered{});
    std::vector<window::PlatformEvent> woken;
    (void)platform->wait(true, woken);
  }
  // Runs the real loop until it has nothing left to do.
  void run() { app::run_event_loop_or_stop(loop, *handler); }

  std::shared_ptr<window::HeadlessPlatform> platform;
  window::EventLoop loop;
  std::unique_ptr<app::handler::AppHandler> handler;
};

}  // namespace lumbra2::testing
