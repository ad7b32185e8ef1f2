/*
 * Appends translucent fills, frames and labels for up to two elements, given by id, to the
 * caller's display list. Each id is first resolved to a rectangle in window coordinates, and the
 * fill, frame, margins and label are derived from it. The hovered element comes first, so the
 * selection is drawn after it where they overlap.
 */
#include "lumbra2/devtools/highlight.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "lumbra2/devtools/panel.hpp"
#include "lumbra2/widget/tree.hpp"
#include "support/utf8.hpp"

namespace lumbra2::devtools {

namespace dl = render::display_list;

namespace {

// Bounds in window coordinates: under a scrolling ancestor an element keeps
// content-space bounds.
std::optional<core::Rect> window_bounds(const widget::ElementTree& tree, core::ElementId id,
                                        const widget::Element*& element) {
  element = tree.get(id);
  if (!element) return std::nullopt;
  core::Rect b = element->bounds();
  // The negated test also rejects a NaN width or height.
  if (!(b.width > 0 && b.height > 0)) return std::nullopt;
  const core::Point s = tree.accumulated_scroll_offset(id);
  b.x -= s.x;
  b.y -= s.y;
  return b;
}

void frame_lines(dl::DisplayList& list, const core::Rect& b, float t, const core::Color& color) {
  fill(list, {b.x, b.y, b.width, t}, color);
  fill(list, {b.x, b.y + b.height - t, b.width, t}, color);
  fill(list, {b.x, b.y, t, b.height}, color);
  fill(list, {b.x + b.width - t, b.y, t, b.height}, color);
}

}  // namespace

void render_element_label(dl::DisplayList& list, const widget::Element& element, const core::Rect& bounds,
                          const core::Color& color) {
  const std::string_view type = element.element_type_name();
  const std::string name = type.empty() ? "#" + std::to_string(element.id()) : std::string(type);
  const std::string text = fmt::format("{} {:.0f}x{:.0f}", name, bounds.width, bounds.height);
  // The width is an estimate of 6.5 px per character plus 8 px of padding, with no font measured:
  // the 13 characters of "Button 120x32" give 92.5.
  const float lw = 6.5f * static_cast<float>(support::utf8::char_count(text)) + 8;
  const float right = list.viewport_width() - lw;
  // NaN is tested first because std::min and std::max would pass it through here. The outer max
  // wins when the box is wider than the viewport, so the label then starts at 0.
  const float x = std::max(std::isnan(bounds.x) ? right : std::min(bounds.x, right), 0.0f);
  float y = bounds.y - 18;
  // A top of 10 gives -8, so for a height of 32 the label moves to 10 + 32 + 2 = 44.
  if (!(y >= 0)) y = bounds.y + bounds.height + 2;
  fill(list, {x, y, lw, 16}, {color.r, color.g, color.b, 0.9f}, 3);
  list.push_text(text, {x + 4, y + 2, lw - 8, 12}, kTextColor, 10);
}

void render_highlights(dl::DisplayList& list, const widget::ElementTree& tree, std::optional<core::ElementId> hover,
                       std::optional<core::ElementId> selected) {
  const widget::Element* element = nullptr;
  if (hover && hover != selected) {
    if (const std::optional<core::Rect> b = window_bounds(tree, *hover, element)) {
      constexpr core::Color kLine{0.976f, 0.451f, 0.086f, 0.6f};
      fill(list, *b, {0.976f, 0.451f, 0.086f, 0.15f});
      frame_lines(list, *b, 1, kLine);
      render_element_label(list, *element, *b, kLine);
    }
  }
  if (!selected) return;
  const std::optional<core::Rect> b = window_bounds(tree, *selected, element);
  if (!b) return;
  const widget::Edges m = element->margin();
  constexpr core::Color kMargin{0.976f, 0.651f, 0.286f, 0.15f};
  // The top and bottom bands take in the corners while the side bands span just the element's
  // height, so the translucent bands do not overlap. With left 4, right 0 and width 50 they are 54
  // wide.
  const float outer_w = b->width + m.left + m.right;
  if (m.top > 0) fill(list, {b->x - m.left, b->y - m.top, outer_w, m.top}, kMargin);
  if (m.bottom > 0) fill(list, {b->x - m.left, b->y + b->height, outer_w, m.bottom}, kMargin);
  if (m.left > 0) fill(list, {b->x - m.left, b->y, m.left, b->height}, kMargin);
  if (m.right > 0) fill(list, {b->x + b->width, b->y, m.right, b->height}, kMargin);
  constexpr core::Color kLine{0.231f, 0.51f, 0.965f, 0.6f};
  fill(list, *b, {0.231f, 0.51f, 0.965f, 0.15f});
  frame_lines(list, *b, 2, kLine);
  render_element_label(list, *element, *b, kLine);
}

}  // namespace lumbra2::devtools
