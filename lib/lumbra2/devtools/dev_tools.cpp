/*
 * Turns pointer events into changes of the panel's state and draws that state as one overlay
 * layer. A press is tried against the resize grip, then the tab bar, then the content of the
 * active tab; a left-button release ends a resize. Picking runs beside this: one method tracks the
 * element under the pointer, another makes it the selection and opens the rows above it. The log
 * and the timings are bounded queues that the drawing reads.
 */
#include "lumbra2/devtools/dev_tools.hpp"

#include <algorithm>
#include <array>
#include <variant>

#include "lumbra2/devtools/highlight.hpp"
#include "lumbra2/devtools/inspector.hpp"
#include "lumbra2/devtools/panel.hpp"
#include "lumbra2/devtools/styles.hpp"
#include "lumbra2/widget/tree.hpp"
#include "lumbra2/zss/style_engine.hpp"

namespace lumbra2::devtools {

namespace {

constexpr std::array<std::string_view, kDevToolsTabCount> kTabNames = {"Elements", "Styles", "Profiler", "Events"};
// Names are looked up by enum value, so their order must match DevToolsTab. The check ties the
// table's size to Events being the last tab.
static_assert(kTabNames.size() == static_cast<std::size_t>(DevToolsTab::Events) + 1);

// The Styles tab scrolls up to this fixed limit; Elements and Events compute theirs from their row
// counts.
constexpr float kMaxStylesScroll = 2000;
constexpr float kBannerSpace = 22;
constexpr float kEventsStripBottom = 51;

// A positive delta moves towards the top. `limit` must not be negative, because it is applied last
// and would win over the 0: offset 1900, delta -300 and limit 2000 give 2200, cut to 2000.
float scrolled(float offset, float delta, float limit) { return std::min(std::max(offset - delta, 0.0f), limit); }

}  // namespace

std::string_view to_string(DevToolsTab tab) { return kTabNames.at(static_cast<std::size_t>(tab)); }

bool DevTools::handle_mouse_event(const input::Event& event, float width, float height,
                                  const widget::ElementTree& tree) {
  const float panel_x = width - panel_width;
  const core::Rect content = content_rect(width, height, panel_width);
  if (const auto* move = std::get_if<input::MouseMove>(&event.variant())) {
    const float x = move->position.x;
    const float y = move->position.y;
    if (resizing) {
      // The width is worked out from the values stored at the press, not from the previous move,
      // so clamping loses nothing when the pointer comes back. Pressed at x 647 with width 350, a
      // move to x 600 gives 397.
      panel_width = std::clamp(resize_start_width + resize_start_x - x, kMinPanelWidth, kMaxPanelWidth);
    } else if (active_tab != DevToolsTab::Elements) {
      // Rows exist only in the Elements tab, so a hover left over from it is cleared.
      hovered.reset();
    } else if (y <= height && x >= panel_x + 8 && y >= kContentTop) {
      hovered = hit_test_tree(tree, expanded, content, elements_scroll, x, y, picking).hover;
    } else {
      hovered.reset();
    }
    return true;
  }
  if (const auto* down = std::get_if<input::MouseDown>(&event.variant())) {
    if (down->button != input::MouseButton::Left) return false;
    const float x = down->position.x;
    const float y = down->position.y;
    // The grip reaches from 4 px outside the panel's edge to 2 px inside. It is tested before the
    // tab bar and so wins where the two overlap.
    if (panel_x - 4 <= x && x <= panel_x + 2) {
      resizing = true;
      resize_start_x = x;
      resize_start_width = panel_width;
      return true;
    }
    if (panel_x <= x && x <= panel_x + panel_width && 0 <= y && y <= kTabBarHeight) {
      // The factor 0.25 has to agree with the number of tabs. At width 350 a tab is 87.5 px wide,
      // so 90 px into the bar gives 1. The right edge itself gives 4, which is no tab and falls
      // through to the content checks.
      const auto index = static_cast<std::size_t>((x - panel_x) / (panel_width * 0.25f));
      if (index < kDevToolsTabCount) {
        active_tab = static_cast<DevToolsTab>(index);
        return true;
      }
    }
    // A left press that lands outside the content changes nothing but still counts as used.
    if (x < content.x || x > content.x + content.width || y < kContentTop || y > height) return true;
    switch (active_tab) {
      case DevToolsTab::Events:
        // events_scroll plays no part here, so the strip keeps its place however far the log is
        // scrolled.
        if (y < kEventsStripBottom) events_paused = !events_paused;
        break;
      case DevToolsTab::Styles:
      case DevToolsTab::Profiler:
        break;
      case DevToolsTab::Elements: {
        // The banner scrolls with the rows and must be caught before the row test. With the
        // content top at 33 and a scroll of 10, a press above y 45 ends picking.
        if (picking && y < kContentTop - elements_scroll + kBannerSpace) {
          picking = false;
          picking_hovered.reset();
          break;
        }
        const TreeHit hit = hit_test_tree(tree, expanded, content, elements_scroll, x, y, picking);
        if (hit.arrow) {
          // `erase` returns 0 when the row was collapsed, and then the row is opened instead.
          if (!expanded.erase(*hit.arrow)) expanded.insert(*hit.arrow);
        } else if (hit.click) {
          selected = hit.click;
        }
        break;
      }
    }
    return true;
  }
  if (const auto* up = std::get_if<input::MouseUp>(&event.variant())) {
    if (up->button != input::MouseButton::Left) return false;
    resizing = false;
    return true;
  }
  if (const auto* wheel = std::get_if<input::MouseWheel>(&event.variant())) {
    const float d = wheel->delta;
    switch (active_tab) {
      case DevToolsTab::Elements: {
        float rows = picking ? kBannerSpace : 0;
        if (tree.root) rows += kRowHeight * static_cast<float>(count_visible_nodes(tree, *tree.root, expanded));
        // The limit is the part of the rows that does not fit: 50 rows of 18 px in 767 px leave
        // 133. When all rows fit it is 0.
        elements_scroll = scrolled(elements_scroll, d, std::max(rows - (height - kContentTop), 0.0f));
        break;
      }
      case DevToolsTab::Styles:
        if (selected) styles_scroll = scrolled(styles_scroll, d, kMaxStylesScroll);
        break;
      case DevToolsTab::Profiler:
        break;
      case DevToolsTab::Events: {
        const float content_height = static_cast<float>(event_log.size()) * kRowHeight + 23;
        events_scroll = scrolled(events_scroll, d, std::max(content_height - (height - kContentTop), 0.0f));
        break;
      }
    }
    return true;
  }
  return false;
}

void DevTools::build_display_list(render::display_list::DisplayList& list, const widget::ElementTree& tree,
                                  const zss::StyleEngine& engine) const {
  const float width = list.viewport_width();
  const float height = list.viewport_height();
  // Leaving before the layer is opened keeps an empty overlay out of the list.
  if (!visible || !(width > 0) || !(height > 0)) return;
  list.begin_overlay_absolute();
  // While picking has found an element, its highlight replaces that of the hovered row. Highlights
  // are pushed before the panel, so the panel covers them where they meet.
  render_highlights(list, tree, picking_hovered ? picking_hovered : hovered, selected);
  const core::Rect panel = panel_rect(width, height, panel_width);
  render_panel_background(list, panel);
  render_tab_bar(list, panel, active_tab);
  render_resize_handle(list, panel, resizing);
  const core::Rect content = content_rect(width, height, panel_width);
  switch (active_tab) {
    case DevToolsTab::Elements:
      render_elements_tab(list, tree, content, elements_scroll, picking, selected, hovered, expanded);
      break;
    case DevToolsTab::Styles:
      render_styles(list, content, tree, engine, selected, styles_scroll);
      break;
    case DevToolsTab::Profiler:
      render_profiler(list, content, frame_timings);
      break;
    case DevToolsTab::Events:
      render_event_log(list, content, event_log, events_scroll, events_paused);
      break;
  }
  list.end_overlay();
}

void DevTools::expand_recursive(const widget::ElementTree& tree, core::ElementId id, int depth, int limit) {
  if (depth >= limit || tree.storage.size() == 0) return;
  const widget::ElementNode* node = tree.storage.get(id);
  // Unknown ids and childless elements stay out of `expanded`.
  if (!node || node->children().empty()) return;
  expanded.insert(id);
  for (const core::ElementId child : node->children()) expand_recursive(tree, child, depth + 1, limit);
}

void DevTools::auto_expand(const widget::ElementTree& tree, int limit) {
  if (tree.root) expand_recursive(tree, *tree.root, 0, limit);
}

void DevTools::update_picking_hover(const widget::ElementTree& tree, float x, float y) {
  if (!picking || !visible) return;
  picking_hovered = tree.root ? pick_element_recursive(tree, *tree.root, x, y) : std::nullopt;
}

void DevTools::complete_pick(const widget::ElementTree& tree, float x, float y) {
  if (tree.root) {
    // A miss keeps the earlier selection.
    if (const std::optional<core::ElementId> picked = pick_element_recursive(tree, *tree.root, x, y)) {
      selected = picked;
      // Walks the parent links up to the root and opens each ancestor, so that the picked row is
      // shown. The picked element's own row is left as it was.
      for (const widget::ElementNode* node = tree.storage.get(*picked); node && node->parent;
           node = tree.storage.get(*node->parent)) {
        expanded.insert(*node->parent);
      }
    }
  }
  picking = false;
  picking_hovered.reset();
}

void DevTools::log_event(EventLogEntry entry) {
  // Checked before the eviction, so a paused log loses no old entries either.
  if (events_paused) return;
  while (event_log.size() >= kEventLogCapacity) event_log.pop_front();
  event_log.push_back(std::move(entry));
}

// `visible` is not consulted, so timings handed over while the panel is hidden are kept too.
void DevTools::record_frame_timing(const FrameTiming& timing) {
  while (frame_timings.size() >= kFrameTimingCapacity) frame_timings.pop_front();
  frame_timings.push_back(timing);
}

}  // namespace lumbra2::devtools
