#pragma once
// The developer panel's state as the application handler keeps it: open or
// closed, picking, the event log (last 200) and the frame timings (last
// 240). The panel draws nothing and takes no pointer input yet.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_set>

#include "lumbra2/input/events.hpp"
#include "lumbra2/core/element_id.hpp"

namespace lumbra2::app {

enum class DevToolsTab : std::uint8_t { Elements, Styles, Profiler, Events };

// One frame as the profiler tab shows it; times in microseconds.
struct FrameTiming {
  std::uint64_t layout_us = 0;
  std::uint64_t display_list_us = 0;
  std::uint64_t render_us = 0;
  std::uint64_t total_us = 0;  // the three above, added
  std::uint64_t element_count = 0;
  std::uint64_t draw_calls = 0;
  std::uint64_t vertices = 0;
  std::uint64_t glyphs = 0;
  std::uint64_t atlas_kb = 0;
  std::uint64_t dl_commands = 0;  // the main list and every overlay layer

  friend bool operator==(const FrameTiming&, const FrameTiming&) = default;
};

struct EventLogEntry {
  std::string event;
  std::string result;  // "Ignored", "Handled" or "Captured"
  double time_ms = 0;  // since the handler was created

  friend bool operator==(const EventLogEntry&, const EventLogEntry&) = default;
};

struct DevTools {
  static constexpr std::size_t kFrameTimingCapacity = 240;
  static constexpr std::size_t kEventLogCapacity = 200;

  std::optional<core::ElementId> selected;
  std::optional<core::ElementId> hovered;
  std::optional<core::ElementId> picking_hovered;
  std::deque<FrameTiming> frame_timings;  // oldest first
  std::deque<EventLogEntry> event_log;    // oldest first
  std::unordered_set<core::ElementId> expanded;
  float panel_width = 350;  // logical pixels, docked at the right edge
  float elements_scroll = 0;
  float styles_scroll = 0;
  float events_scroll = 0;
  float resize_start_x = 0;
  float resize_start_width = 0;
  bool visible = false;
  bool picking = false;
  bool events_paused = false;
  bool resizing = false;  // the splitter holds the pointer
  DevToolsTab active_tab = DevToolsTab::Elements;
  std::optional<input::Point> hover_position;  // the last pointer over the window

  static DevTools new_() { return {}; }

  bool is_open() const { return visible; }
  bool element_view_expanded() const { return !expanded.empty(); }

  // Dropped while the log is paused; the oldest entry goes at 200.
  void log_event(EventLogEntry entry);
  // The oldest record goes at 240.
  void record_frame_timing(const FrameTiming& timing);
};

}  // namespace lumbra2::app
