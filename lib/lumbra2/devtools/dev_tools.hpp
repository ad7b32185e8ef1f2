#pragma once
// The developer panel's state, docked at the right edge of the main window
// and drawn over the application: the four tabs, element picking, the event
// log (last 200) and the frame timings (last 240). The application handler
// owns it, routes pointer input to it and asks for its drawing.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <unordered_set>

#include "lumbra2/core/element_id.hpp"
#include "lumbra2/devtools/event_log.hpp"
#include "lumbra2/devtools/profiler.hpp"
#include "lumbra2/input/events.hpp"
#include "lumbra2/render/display_list/display_list.hpp"

namespace lumbra2::widget {
class ElementTree;
}  // namespace lumbra2::widget
namespace lumbra2::zss {
class StyleEngine;
}  // namespace lumbra2::zss

namespace lumbra2::devtools {

enum class DevToolsTab : std::uint8_t { Elements, Styles, Profiler, Events };
inline constexpr std::size_t kDevToolsTabCount = 4;
// "Elements", "Styles", "Profiler", "Events".
[[nodiscard]] std::string_view to_string(DevToolsTab tab);

struct DevTools {
  static constexpr std::size_t kFrameTimingCapacity = 240;
  static constexpr std::size_t kEventLogCapacity = 200;
  static constexpr float kMinPanelWidth = 250;
  static constexpr float kMaxPanelWidth = 600;

  std::optional<core::ElementId> selected;
  std::optional<core::ElementId> hovered;          // the tree row under the pointer
  std::optional<core::ElementId> picking_hovered;  // none whenever picking is off
  std::deque<FrameTiming> frame_timings;           // oldest first
  std::deque<EventLogEntry> event_log;             // oldest first
  std::unordered_set<core::ElementId> expanded;
  float panel_width = 350;  // logical pixels
  float elements_scroll = 0;
  float styles_scroll = 0;
  float events_scroll = 0;
  float resize_start_x = 0;
  float resize_start_width = 0;
  bool visible = false;
  bool picking = false;
  bool events_paused = false;
  bool resizing = false;
  DevToolsTab active_tab = DevToolsTab::Elements;

  static DevTools new_() { return {}; }

  bool is_open() const { return visible; }
  bool element_view_expanded() const { return !expanded.empty(); }

  // A pointer event the handler routed to the panel, in a window of W x H
  // logical pixels; true when the panel used it.
  bool handle_mouse_event(const input::Event& event, float width, float height, const widget::ElementTree& tree);
  // The highlights and the panel in one absolute overlay layer; nothing
  // while hidden or in a frame of no logical size.
  void build_display_list(render::display_list::DisplayList& list, const widget::ElementTree& tree,
                          const zss::StyleEngine& engine) const;

  // Marks `id` and its descendants with children expanded, down to
  // depth < limit.
  void expand_recursive(const widget::ElementTree& tree, core::ElementId id, int depth, int limit);
  void auto_expand(const widget::ElementTree& tree, int limit);
  void update_picking_hover(const widget::ElementTree& tree, float x, float y);
  // Selects what lies under the point and opens its ancestors; ends picking
  // whether or not anything was there.
  void complete_pick(const widget::ElementTree& tree, float x, float y);

  // Dropped while the log is paused; the oldest entry goes at 200.
  void log_event(EventLogEntry entry);
  // The oldest record goes at 240.
  void record_frame_timing(const FrameTiming& timing);
};

}  // namespace lumbra2::devtools
