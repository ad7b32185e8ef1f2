// Page, split, tab-bar and overlay kinds. Portal, FloatingWindow and Tooltip
// place their content in window coordinates, outside the element's box.
#include <algorithm>
#include <cmath>

#include "lumbra2/widget/tree/kinds.hpp"

namespace lumbra2::widget::tree {
namespace {

using layout::CrossAxisAlignment;
using layout::MainAxisAlignment;

// Measures the children from `first` on as a column: the widest width and
// the sum of the heights.
Size measure_stacked(const MeasureCall& m, std::size_t first, const Constraints& c) {
  // Each child gets the same constraints; the height used by earlier children is not subtracted,
  // so the sum can exceed `c.max_height`.
  Size content;
  for (std::size_t i = first; i < m.node.children().size(); ++i) {
    const Size s = measure_child(m.tree, m.node, i, c);
    content.width = max_num(content.width, s.width);
    content.height += s.height;
  }
  return content;
}

// The same sum as in measure_stacked, but from the sizes cached for the children, so placement
// needs no second measuring. The children from `first` on must have been measured before.
Size cached_stacked(const PlaceCall& p, std::size_t first) {
  Size content;
  for (std::size_t i = first; i < p.node.children().size(); ++i) {
    const Size s = child_cached(p.tree, p.node, i);
    content.width = max_num(content.width, s.width);
    content.height += s.height;
  }
  return content;
}

// Places the children from `first` on below one another from (x, y).
void place_stacked(const PlaceCall& p, std::size_t first, float x, float y) {
  for (std::size_t i = first; i < p.node.children().size(); ++i) {
    place_child(p.tree, p.node, i, x, y);
    y += child_cached(p.tree, p.node, i).height;
  }
}

// A NaN length falls back to the maximum; other values, infinity included, pass through.
float or_max(float v, float max) { return std::isnan(v) ? max : v; }

// Expresses a tab bar as a plain row. Measuring and placing both go through this, so they agree on
// gap and alignment.
LayoutHint::Row tab_row(const LayoutHint::TabBar& h) {
  LayoutHint::Row row;
  row.gap = h.gap;
  row.cross_align = CrossAxisAlignment::Stretch;
  row.main_align = MainAxisAlignment::Start;
  return row;
}

}  // namespace

// Pages share one box: the width comes from the element itself, while the height grows to the
// tallest page, up to the maximum. With an own height of 0, pages 200 and 350 high and a maximum
// of 300, the result is 300 high.
Size measure_pages(const MeasureCall& m) {
  const Constraints& c = m.c;
  const std::size_t n = m.node.children().size();
  float tallest = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // Zero minimums let a page stay smaller than the box; position_pages then centres it.
    tallest = max_num(tallest, measure_child(m.tree, m.node, i,
                                             {c.parent_width, c.parent_height, 0, c.max_width, 0,
                                              c.max_height})
                                   .height);
  }
  const Size own = m.node.element->layout(c);
  const Size size{or_max(std::min(c.max_width, own.width), c.max_width),
                  or_max(std::min(c.max_height, max_num(own.height, tallest)), c.max_height)};
  trace(m.tree, "HorizontalPages: {} pages, size={}x{}", n, d1(size.width),
        d1(size.height));
  return size;
}

// Lays the pages side by side, one full box width apart, each centred in its own box. With a box
// 300 wide, page 1 with a width of 200 starts at p.x + 300 + 50, so pages after the first lie
// outside the element's box.
void position_pages(const PlaceCall& p) {
  const auto [w, h] = p.size;
  for (std::size_t i = 0; i < p.node.children().size(); ++i) {
    const Size s = child_cached(p.tree, p.node, i);
    place_child(p.tree, p.node, i, p.x + static_cast<float>(i) * w + (w - s.width) * 0.5f,
                p.y + (h - s.height) * 0.5f);
  }
}

Size measure_split(const MeasureCall& m, const LayoutHint::Split& h) {
  const Constraints& c = m.c;
  (void)m.node.element->layout(c);
  const float w = std::isfinite(c.max_width) ? c.max_width : 400;
  const float height = std::isfinite(c.max_height) ? c.max_height : 300;
  if (m.node.children().size() < 2) return {w, height};
  // Clamped so that a divider larger than the space gives empty panes, not negative sizes.
  const float avail = std::max(0.0f, (h.horizontal ? w : height) - h.divider);
  const float first = h.ratio * avail;
  const float second = avail - first;
  if (h.horizontal) {
    (void)measure_child(m.tree, m.node, 0, tight(first, height, first, height));
    (void)measure_child(m.tree, m.node, 1, tight(second, height, second, height));
  } else {
    (void)measure_child(m.tree, m.node, 0, tight(w, first, w, first));
    (void)measure_child(m.tree, m.node, 1, tight(w, second, w, second));
  }
  return {w, height};
}

// Works the split out again from the final size, so the formula has to stay the same as in
// measure_split. In a box 410 wide with a divider of 10 and a ratio of 0.25, the second pane
// starts at 0.25 * 400 + 10 = 110.
void position_split(const PlaceCall& p, const LayoutHint::Split& h) {
  if (p.node.children().size() < 2) return;
  place_child(p.tree, p.node, 0, p.x, p.y);
  if (h.horizontal) {
    place_child(p.tree, p.node, 1,
                p.x + h.ratio * std::max(0.0f, p.size.width - h.divider) + h.divider, p.y);
  } else {
    place_child(p.tree, p.node, 1, p.x,
                p.y + h.ratio * std::max(0.0f, p.size.height - h.divider) + h.divider);
  }
}

// Equal tabs need a finite width to share out. If there is none, or equal widths are not asked
// for, the bar is measured as an ordinary row.
Size measure_tab_bar(const MeasureCall& m, const LayoutHint::TabBar& h) {
  const Constraints& c = m.c;
  if (h.equal_width) {
    const widget::ExplicitDimensions ex =
        m.node.element->explicit_dimensions(c.parent_width, c.parent_height);
    float w = c.max_width;
    // An explicit width of NaN counts as no fixed width and takes the whole maximum.
    if (ex.width) w = std::isnan(*ex.width) ? c.max_width : std::min(c.max_width, *ex.width);
    if (std::isfinite(w)) {
      const std::size_t n = m.node.children().size();
      const float gaps = h.gap * static_cast<float>(n > 0 ? n - 1 : 0);
      // For example, three tabs in 320 with a gap of 10 get (320 - 20) / 3 = 100 each. Without
      // children the quotient goes unused, because the loop below does not run.
      const float tab = std::max(0.0f, (w - gaps) / static_cast<float>(n));
      const float limit = ex.height ? *ex.height : c.max_height;
      float tallest = 0;
      for (std::size_t i = 0; i < n; ++i) {
        // `tab` is both minimum and maximum, which fixes the width; the height is free up to
        // `limit`. The parent sizes fall back to those of the bar's own parent where a value is
        // not finite.
        tallest = max_num(tallest,
                          measure_child(m.tree, m.node, i,
                                        {std::isfinite(tab) ? tab : c.parent_width,
                                         std::isfinite(limit) ? limit : c.parent_height, tab, tab,
                                         0, limit})
                              .height);
      }
      (void)m.node.element->layout(c);
      // An explicit height wins over the tallest tab, but neither may exceed the maximum.
      const float height = std::min(c.max_height, ex.height ? *ex.height : tallest);
      return {w, or_max(height, c.max_height)};
    }
  }
  return measure_row(m, tab_row(h));
}

void position_tab_bar(const PlaceCall& p, const LayoutHint::TabBar& h) {
  position_row_children(p, tab_row(h));
}

// Returns a zero size, so the portal takes no room among its siblings. Its children are measured
// against the window instead of the parent's constraints, and their total goes back to the element
// as its content size.
Size measure_portal(const MeasureCall& m, const LayoutHint::Portal&) {
  const Constraints& c = m.c;
  widget::Element& el = *m.node.element;
  const Size window = m.tree.window_size;
  el.set_viewport_size(window.width, window.height);
  (void)el.layout(c);
  const widget::ExplicitDimensions ex = el.explicit_dimensions(c.parent_width, c.parent_height);
  const float width_limit = ex.width ? *ex.width : window.width;
  const Size content =
      measure_stacked(m, 0, {window.width, window.height, 0, width_limit, 0, window.height});
  el.set_content_size(content.width, content.height);
  trace(m.tree, "Portal: children={}x{}, takes zero space", d1(content.width),
        d1(content.height));
  return {};
}

// Works from the window size and ignores p.x and p.y. `margin_a` is the vertical margin and
// `margin_b` the horizontal one. In a window of 800 by 600, content of 200 by 100 with margins a =
// 10 and b = 20 goes to (580, 490) at BottomRight.
void position_portal(const PlaceCall& p, const LayoutHint::Portal& h) {
  const Size content = cached_stacked(p, 0);
  const Size window = p.tree.window_size;
  float x = (window.width - content.width) * 0.5f;
  float y = (window.height - content.height) * 0.5f;
  switch (h.anchor) {
    case widget::PortalAnchor::BottomRight:
      x = window.width - content.width - h.margin_b;
      y = window.height - content.height - h.margin_a;
      break;
    case widget::PortalAnchor::TopRight:
      x = window.width - content.width - h.margin_b;
      y = h.margin_a;
      break;
    case widget::PortalAnchor::BottomLeft:
      x = h.margin_b;
      y = window.height - content.height - h.margin_a;
      break;
    // Other anchors keep the centred position computed above.
    default:
      break;
  }
  place_stacked(p, 0, x, y);
}

// Takes no room in the parent, like a portal, but leaves the height of the content unbounded
// unless the element sets one, so content taller than the window keeps its full height.
Size measure_floating(const MeasureCall& m) {
  const Constraints& c = m.c;
  widget::Element& el = *m.node.element;
  const Size window = m.tree.window_size;
  el.set_viewport_size(window.width, window.height);
  (void)el.layout(c);
  const widget::ExplicitDimensions ex = el.explicit_dimensions(c.parent_width, c.parent_height);
  const float width_limit = ex.width ? *ex.width : window.width;
  const float parent_h = ex.height ? *ex.height : window.height;
  const float max_h = ex.height ? *ex.height : kInf;
  const Size content = measure_stacked(m, 0, {width_limit, parent_h, 0, width_limit, 0, max_h});
  el.set_content_size(content.width, content.height);
  // The element may place itself from its content size (a popup that opens
  // above its anchor); placement must see that.
  m.node.hint = el.layout_hint();
  trace(m.tree, "FloatingWindow: children={}x{}, takes zero space", d1(content.width),
        d1(content.height));
  return {};
}

// Reads the position from the node's hint, which measure_floating has just refreshed, and so has
// to run after it. If the hint is no longer a FloatingWindow, the children are not placed.
void position_floating(const PlaceCall& p) {
  const auto* at = std::get_if<LayoutHint::FloatingWindow>(&p.node.hint.kind);
  if (!at) return;
  place_stacked(p, 0, at->x, at->y);
}

namespace {

// Child 0 is the trigger and the rest are the tooltip's content. Measuring and placing ask the
// same question, so content is placed from cached sizes only when it counts as shown.
bool tooltip_shown(const ElementNode& node) {
  return node.children().size() >= 2 && node.element->active_child_count() >= 2;
}

}  // namespace

// The result is the trigger's size alone, so showing the tooltip does not move the layout around
// it. The content is measured apart, limited by the explicit dimensions or else by the window, at
// most 400 by 300.
Size measure_tooltip(const MeasureCall& m) {
  const Constraints& c = m.c;
  widget::Element& el = *m.node.element;
  const Size trigger = measure_child(m.tree, m.node, 0, c);
  (void)el.layout(tight(trigger));
  if (tooltip_shown(m.node)) {
    const Size window = m.tree.window_size;
    const widget::ExplicitDimensions ex = el.explicit_dimensions(c.parent_width, c.parent_height);
    const float wl = ex.width ? *ex.width : std::min(window.width, 400.0f);
    const float hl = ex.height ? *ex.height : std::min(window.height, 300.0f);
    const Size content = measure_stacked(m, 1, {wl, hl, 0, wl, 0, hl});
    el.set_content_size(content.width, content.height);
  }
  trace(m.tree, "Tooltip: target={}x{}", d1(trigger.width), d1(trigger.height));
  return trigger;
}

// Places the trigger at the element's origin, then works out the padded box around the content and
// puts it beside the trigger.
void position_tooltip(const PlaceCall& p, const LayoutHint::Tooltip& h) {
  place_child(p.tree, p.node, 0, p.x, p.y);
  if (!tooltip_shown(p.node)) return;
  const Size t = child_cached(p.tree, p.node, 0);
  const Size content = cached_stacked(p, 1);
  const float bw = h.padding_l + content.width + h.padding_r;
  const float bh = h.padding_t + content.height + h.padding_b;
  float bx = p.x;
  // Below the trigger is the default. A trigger at (50, 40), 20 high, with a gap of 5 puts the box
  // at (50, 65).
  float by = p.y + t.height + h.gap;
  switch (h.position) {
    case widget::TooltipPosition::Above:
      by = p.y - bh - h.gap;
      break;
    case widget::TooltipPosition::Left:
      bx = p.x - bw - h.gap;
      by = p.y + (t.height - bh) * 0.5f;
      break;
    case widget::TooltipPosition::Right:
      bx = p.x + t.width + h.gap;
      by = p.y + (t.height - bh) * 0.5f;
      break;
    default:
      break;
  }
  // The box position includes the padding, so the content starts further in: with a padding of 8,
  // a box at (50, 65) has its content at (58, 73).
  place_stacked(p, 1, bx + h.padding_l, by + h.padding_t);
}

}  // namespace lumbra2::widget::tree
