/*
 * Appends the event log to a display list: a state strip on top, a dividing line, then one row per
 * entry, walked from the back of the deque so that the last entry comes first. Nothing is kept
 * between calls; the scroll offset and the paused flag come from the caller.
 */
#include "lumbra2/devtools/event_log.hpp"

#include <fmt/format.h>

#include "lumbra2/devtools/panel.hpp"

namespace lumbra2::devtools {

namespace dl = render::display_list;

void render_event_log(dl::DisplayList& list, const core::Rect& content, const std::deque<EventLogEntry>& log,
                      float scroll, bool paused) {
  const float x = content.x;
  const float y = content.y;
  const float w = content.width;
  list.push_clip(content);
  if (paused) {
    fill(list, {x, y, w, 18}, {0.6f, 0.2f, 0.2f, 0.3f});
    list.push_text("PAUSED (click to resume)", {x + 4, y + 2, w - 8, 14}, {1, 0.4f, 0.4f, 1}, 12);
  } else {
    fill(list, {x, y, w, 18}, {0.2f, 0.4f, 0.2f, 0.3f});
    list.push_text("RECORDING (click to pause)", {x + 4, y + 2, w - 8, 14}, {0.4f, 0.8f, 0.4f, 1}, 12);
  }
  fill(list, {x, y + 20, w, 1}, kLineColor);

  const float list_top = y + 23;
  float t = list_top - scroll;
  for (auto it = log.rbegin(); it != log.rend(); ++it, t += kRowHeight) {
    // A skipped row still advances t in the loop header, so the rows after it keep their places.
    if (t + kRowHeight <= list_top) continue;
    if (t > y + content.height) break;
    // Milliseconds become seconds with two decimals: 1234 gives [1.23s].
    list.push_text(fmt::format("[{:.2f}s]", it->time_ms / 1000), {x + 2, t + 2, 60, 14}, kDimColor, 10);
    list.push_text(it->event, {x + 62, t + 2, w - 130, 14}, kTextColor, 12);
    // Grey remains for a result that matches neither test below.
    core::Color result{0.5f, 0.5f, 0.5f, 1};
    if (it->result == "Handled") result = {0.298f, 0.686f, 0.314f, 1};
    if (it->result == "Captured") result = {0.337f, 0.612f, 0.839f, 1};
    list.push_text(it->result, {x + w - 66, t + 2, 62, 14}, result, 10);
  }
  list.pop_clip();
}

}  // namespace lumbra2::devtools
