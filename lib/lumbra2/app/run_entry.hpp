#pragma once
// The run entry's two platform steps, stopping the program with their fixed
// texts when the platform fails.
#include "lumbra2/window/event_loop.hpp"

namespace lumbra2::app {

// The SDL event loop; stops with "Failed to create event loop".
window::EventLoop create_event_loop_or_stop();

// Runs the loop to its end; stops with "Event loop error" when a wait fails.
void run_event_loop_or_stop(window::EventLoop& loop, window::ApplicationHandler& handler);

}  // namespace lumbra2::app
