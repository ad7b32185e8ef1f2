#include "lumbra2/app/dev_tools.hpp"

namespace lumbra2::app {

void DevTools::log_event(EventLogEntry entry) {
  if (events_paused) return;
  while (event_log.size() >= kEventLogCapacity) event_log.pop_front();
  event_log.push_back(std::move(entry));
}

void DevTools::record_frame_timing(const FrameTiming& timing) {
  while (frame_timings.size() >= kFrameTimingCapacity) frame_timings.pop_front();
  frame_timings.push_back(timing);
}

}  // namespace lumbra2::app
