#include "lumbra2/app/run_entry.hpp"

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

}  // namespace lumbra2::app
