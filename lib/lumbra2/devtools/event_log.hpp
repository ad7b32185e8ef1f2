#pragma once
// The Events tab: the logged input events, newest first, under a strip that
// shows whether the log records.
#include <deque>
#include <string>

#include "lumbra2/core/types.hpp"
#include "lumbra2/render/display_list/display_list.hpp"

namespace lumbra2::devtools {

struct EventLogEntry {
  std::string event;
  std::string result;  // "Ignored", "Handled" or "Captured"
  double time_ms = 0;  // since the handler was created

  friend bool operator==(const EventLogEntry&, const EventLogEntry&) = default;
};

void render_event_log(render::display_list::DisplayList& list, const core::Rect& content,
                      const std::deque<EventLogEntry>& log, float scroll, bool paused);

}  // namespace lumbra2::devtools
