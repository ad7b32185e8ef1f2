/*
 * Starts an application from a configuration and a root factory, drives its event loop to the end
 * and calls the caller's hooks on the way. run_app creates the loop, passes the single-instance
 * guard and wraps the AppHandler in a HookedHandler, which the loop calls in its place. The order
 * matters: the style and the guard read the configuration before it is moved into the handler, and
 * `finished` runs while the handler still exists. Two helpers turn size text into numbers and a
 * size into a configuration.
 */
#include "app_runner.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

#include "lumbra2/app/run_entry.hpp"
#include "lumbra2/signal/runtime.hpp"

namespace lumbra2_inspect {
namespace {

using lumbra2::app::handler::AppHandler;
using namespace lumbra2::window;

// Forwards everything to the application's handler and calls the hooks.
class HookedHandler final : public ApplicationHandler {
 public:
  // Both are held by reference, so the handler and the hooks must outlive this object; in run_app
  // they do.
  HookedHandler(AppHandler& app, const AppRunHooks& hooks) : app_(app), hooks_(hooks) {}

  void on_resume(ActiveEventLoop& loop) override {
    app_.on_resume(loop);
    // The loop may resume more than once; the flag keeps `ready` to the first time.
    if (!ready_) {
      ready_ = true;
      if (hooks_.ready) hooks_.ready(app_, loop);
    }
  }
  void on_window_event(ActiveEventLoop& loop, WindowId window, const WindowEvent& event) override {
    app_.on_window_event(loop, window, event);
  }
  void on_user_event(ActiveEventLoop& loop, LumbraUserEvent event) override {
    // The hook must come first, because the next line moves the event away.
    if (hooks_.user_event) hooks_.user_event(event);
    app_.on_user_event(loop, std::move(event));
  }
  void before_wait(ActiveEventLoop& loop) override { app_.before_wait(loop); }

 private:
  AppHandler& app_;
  const AppRunHooks& hooks_;
  bool ready_ = false;
};

}  // namespace

void run_app(lumbra2::app::AppBuilder config, lumbra2::app::RootFactory root, std::shared_ptr<Platform> platform,
             const AppRunHooks& hooks) {
  lumbra2::signal::claim_main_thread();
  lumbra2::app::InitialStyle style = lumbra2::app::initial_style(config);
  EventLoop loop = platform ? EventLoop::with_platform(std::move(platform)) : lumbra2::app::create_event_loop_or_stop();
  const lumbra2::window::EventLoopProxy proxy = loop.create_proxy();
  std::optional<lumbra2::app::single_instance::SingleInstanceLock> lock;
  // A refusal returns before the handler exists, so none of the hooks is called.
  if (!lumbra2::app::guard_single_instance(config, proxy, lock)) return;
  auto app = AppHandler::new_(std::move(config), std::move(root), std::move(style.engine), style.dark,
                              loop.active().now());
  app->proxy = proxy;
  // The handler takes over the lock, which therefore lasts as long as the application.
  app->single_instance = std::move(lock);
  HookedHandler handler(*app, hooks);
  lumbra2::app::run_event_loop_or_stop(loop, handler);
  if (hooks.finished) hooks.finished(*app);
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_window_size(std::string_view text) {
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto number = [](std::string_view t) -> std::optional<std::uint32_t> {
    std::uint32_t v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole part must be digits: "800x600x2" splits at the first x and fails on "600x2". Zero,
    // an empty part and a number too big for 32 bits fail as well.
    if (ec != std::errc() || end != t.data() + t.size() || v == 0) return std::nullopt;
    return v;
  };
  const auto w = number(text.substr(0, x));
  const auto h = number(text.substr(x + 1));
  if (!w || !h) return std::nullopt;
  return std::pair{*w, *h};
}

lumbra2::app::AppBuilder tool_config(std::uint32_t width, std::uint32_t height) {
  lumbra2::app::AppBuilder config = lumbra2::app::AppBuilder::new_();
  config.width = width;
  config.height = height;
  // Without this a small request would sit below the minimum: a width of 200 lowers a larger
  // minimum to 200, while a width above the minimum leaves it alone.
  config.min_width = std::min(config.min_width, width);
  config.min_height = std::min(config.min_height, height);
  return config;
}

}  // namespace lumbra2_inspect
