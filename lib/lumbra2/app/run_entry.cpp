/*
 * Both run methods claim the main thread for signals, build the starting style, make an event loop
 * and pass everything to run_on. run_on asks the single-instance guard first and builds the
 * handler only when the run goes on, so a second start returns without ever running the loop. The
 * style is built while the builder still owns its sheets, because run_on moves the builder into
 * the handler.
 */
#include "lumbra2/app/run_entry.hpp"

#include "lumbra2/app/handler/handler.hpp"
#include "lumbra2/signal/runtime.hpp"
#include "support/fatal.hpp"

namespace lumbra2::app {

window::EventLoop create_event_loop_or_stop() {
  auto loop = window::EventLoop::create();
  if (!loop) support::fatal("Failed to create event loop");
  return std::move(*loop);
}

void run_event_loop_or_stop(window::EventLoop& loop, window::ApplicationHandler& handler) {
  if (!window::run_event_loop(loop, handler)) support::fatal("Event loop error");
}

InitialStyle initial_style(const AppBuilder& config) {
  InitialStyle style;
  // Points at the optional itself, so choosing a sheet copies nothing and an absent one can still
  // be told apart below.
  const std::optional<zss::StyleSheet>* sheet = &config.base_stylesheet;
  if (config.dark_mode) {
    style.dark = config.dark_mode->get_untracked();
    sheet = style.dark ? &config.dark_stylesheet : &config.light_stylesheet;
  }
  style.engine = *sheet ? zss::StyleEngine(**sheet) : zss::StyleEngine::empty();
  for (const zss::StyleSheet& extra : config.extra_stylesheets) style.engine.load_additional_stylesheet(extra);
  return style;
}

bool guard_single_instance(const AppBuilder& config, const window::EventLoopProxy& proxy,
                           std::optional<single_instance::SingleInstanceLock>& lock) {
  if (!config.single_instance_id) return true;
  single_instance::RunGuard guard = single_instance::guard_run(*config.single_instance_id, proxy);
  // Empty when the run ends, and also after a failed setup, where the run goes on without a lock.
  lock = std::move(guard.lock);
  return !guard.end_run;
}

namespace {

void run_on(window::EventLoop& loop, AppBuilder config, RootFactory root, InitialStyle style) {
  const window::EventLoopProxy proxy = loop.create_proxy();
  std::optional<single_instance::SingleInstanceLock> lock;
  if (!guard_single_instance(config, proxy, lock)) return;

  auto app = handler::AppHandler::new_(std::move(config), std::move(root), std::move(style.engine), style.dark,
                                       loop.active().now());
  // The lock moves from the local into the handler, so app.reset() below is what releases it.
  app->proxy = proxy;
  app->single_instance = std::move(lock);
  run_event_loop_or_stop(loop, *app);
  app.reset();  // windows, renderers, trees, tray and lock go before the loop
}

}  // namespace

void AppBuilder::run(RootFactory root) && {
  // Before anything can start a thread: whichever thread touched signals
  // first, this one is the UI thread.
  signal::claim_main_thread();
  InitialStyle style = initial_style(*this);
  window::EventLoop loop = create_event_loop_or_stop();
  run_on(loop, std::move(*this), std::move(root), std::move(style));
}

void AppBuilder::run_with_platform(std::shared_ptr<window::Platform> platform, RootFactory root) && {
  // Has to come before initial_style, which may read the dark-mode signal.
  signal::claim_main_thread();
  InitialStyle style = initial_style(*this);
  window::EventLoop loop = window::EventLoop::with_platform(std::move(platform));
  run_on(loop, std::move(*this), std::move(root), std::move(style));
}

}  // namespace lumbra2::app
