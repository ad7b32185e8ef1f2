/*
 * Places the panel along the window's right edge and appends its frame to a display list. The
 * geometry functions keep no state, so panel_rect and content_rect agree only when given the same
 * three sizes. Within a function, backgrounds are pushed before the lines and text that belong on
 * top.
 */
#include "lumbra2/devtools/panel.hpp"

#include "lumbra2/devtools/dev_tools.hpp"

namespace lumbra2::devtools {

namespace dl = render::display_list;

core::Rect panel_rect(float window_width, float window_height, float panel_width) {
  return {window_width - panel_width, 0, panel_width, window_height};
}

core::Rect content_rect(float window_width, float window_height, float panel_width) {
  const float x = window_width - panel_width;
  // Leaves 8 px at either side and starts below the bar's 1 px bottom line: a 350 px panel in a
  // 1000 x 800 window gives {658, 33, 334, 767}.
  return {x + 8, kContentTop, panel_width - 16, window_height - kContentTop};
}

void fill(dl::DisplayList& list, const core::Rect& rect, const core::Color& color, float radius) {
  list.push_rect(rect, color, {radius, radius, radius, radius});
}

void section_header(dl::DisplayList& list, float x, float top, float width, std::string_view title) {
  fill(list, {x, top, width, 18}, kHeaderColor);
  list.push_text(title, {x + 4, top + 2, width - 8, 14}, kTextColor, 12);
}

void render_panel_background(dl::DisplayList& list, const core::Rect& rect) {
  fill(list, rect, {0, 0, 0, 0.85f});
  fill(list, {rect.x, rect.y, 1, rect.height}, kLineColor);
}

void render_tab_bar(dl::DisplayList& list, const core::Rect& rect, DevToolsTab active) {
  const float w = rect.width;
  fill(list, {rect.x, rect.y, w, kTabBarHeight}, kHeaderColor);
  for (std::size_t i = 0; i < kDevToolsTabCount; ++i) {
    const auto tab = static_cast<DevToolsTab>(i);
    // Tab width is a literal quarter of the panel, so the 4 must change together with
    // kDevToolsTabCount.
    const float tx = rect.x + static_cast<float>(i) * w / 4;
    core::Color label = kDimColor;
    if (tab == active) {
      fill(list, {tx, rect.y, w / 4, kTabBarHeight}, {0.1f, 0.1f, 0.1f, 0.9f});
      fill(list, {tx, rect.y + 30, w / 4, 2}, kAccentColor);
      label = kTextColor;
    }
    list.push_text(to_string(tab), {tx + 4, rect.y + 10, w / 4 - 8, 14}, label, 12);
  }
  fill(list, {rect.x, rect.y + kTabBarHeight, w, 1}, kLineColor);
}

void render_resize_handle(dl::DisplayList& list, const core::Rect& rect, bool active) {
  if (!active) return;
  // Starts 1 px outside the panel, leaving 3 px inside it.
  fill(list, {rect.x - 1, rect.y, 4, rect.height}, {0.098f, 0.463f, 0.824f, 0.6f});
}

}  // namespace lumbra2::devtools
