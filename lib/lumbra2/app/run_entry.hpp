#pragma once
// The run entry: the style engine from the configured sheets, the event
// loop, the single-instance lock and the handler, and the loop run to its
// end. The platform steps stop the program with their fixed texts.
#include <optional>

#include "lumbra2/app/builder.hpp"
#include "lumbra2/app/single_instance/desktop.hpp"
#include "lumbra2/window/event_loop.hpp"
#include "lumbra2/zss/style_engine.hpp"

namespace lumbra2::app {

// The SDL event loop; stops with "Failed to create event loop".
window::EventLoop create_event_loop_or_stop();

// Runs the loop to its end; stops with "Event loop error" when a wait fails.
void run_event_loop_or_stop(window::EventLoop& loop, window::ApplicationHandler& handler);

struct InitialStyle {
  zss::StyleEngine engine;
  bool dark = false;  // the dark-mode signal's value; false without one
};

// With a dark-mode signal its dark or light sheet (the base sheet is not
// used), else the base sheet; empty when that sheet is absent; then the
// extra sheets merged in order.
[[nodiscard]] InitialStyle initial_style(const AppBuilder& config);

// Whether the run goes on; a lock taken for the handler goes to `lock`.
[[nodiscard]] bool guard_single_instance(const AppBuilder& config, const window::EventLoopProxy& proxy,
                                         std::optional<single_instance::SingleInstanceLock>& lock);

}  // namespace lumbra2::app
