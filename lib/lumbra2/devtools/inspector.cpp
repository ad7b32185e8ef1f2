/*
 * Walks the element tree depth first to draw it as rows, to count those rows and to find the row
 * under a point; a separate walk finds the application element under a point. No row layout is
 * stored: drawing and hit testing each derive positions by adding kRowHeight per element and
 * descending into expanded ids. Their order, row height, indent and banner space must therefore
 * stay the same, or clicks would land on other rows than the ones drawn.
 */
#include "lumbra2/devtools/inspector.hpp"

#include <algorithm>
#include <limits>
#include <string>

#include "lumbra2/devtools/panel.hpp"
#include "lumbra2/widget/tree.hpp"
#include "support/utf8.hpp"

namespace lumbra2::devtools {

namespace dl = render::display_list;

namespace {

// The 18 px pick banner plus a 4 px gap. Drawing and hit testing both add it above the first row.
constexpr float kBannerSpace = 22;
constexpr float kIndent = 16;
// Both the clickable width of the arrow and the distance from it to the text.
constexpr float kArrowWidth = 14;

// The empty test spares the hash lookup while nothing is expanded.
bool is_expanded(const ExpandedSet& expanded, core::ElementId id) {
  return !expanded.empty() && expanded.contains(id);
}

// Up to three classes are written out and dots stand for the rest: card, active, wide, dark gives
// ".card.active.wide...".
std::string class_text(const std::vector<std::string>& classes) {
  std::string s;
  for (std::size_t i = 0; i < classes.size() && i < 3; ++i) s += "." + classes[i];
  if (classes.size() >= 4) s += "...";
  return s;
}

// The rows from `id` on; once a row starts at `stop` or lower the walk ends
// there, since rows only go down (the tab stops at the content's bottom
// instead of walking an expanded tree of thousands of rows to its end).
void draw_rows(dl::DisplayList& list, const widget::ElementTree& tree, core::ElementId id, int depth, float& y,
               const core::Rect& content, std::optional<core::ElementId> selected,
               std::optional<core::ElementId> hovered, const ExpandedSet& expanded, float stop) {
  if (y >= stop) return;
  const widget::ElementNode* node = tree.storage.get(id);
  if (!node) return;
  const widget::Element& element = *node->element;
  const bool has_children = !node->children().empty();
  // Both comparisons are strict, so a row that merely touches the top or bottom edge is not drawn.
  // This is why stopping at the content's bottom leaves out no visible row.
  if (y + kRowHeight > content.y && y < content.y + content.height) {
    const core::Rect row{content.x, y, content.width, kRowHeight};
    // Selection wins when the same row is also hovered.
    if (selected == id) {
      fill(list, row, {0.098f, 0.463f, 0.824f, 0.15f});
    } else if (hovered == id) {
      fill(list, row, {1, 1, 1, 0.05f});
    }
    const float ax = content.x + kIndent * static_cast<float>(depth);
    if (has_children) {
      list.push_text(expanded.contains(id) ? "\u25BC" : "\u25B6", {ax, y + 2, 12, 14}, kDimColor, 10);
    }
    const std::string_view type = element.element_type_name();
    const std::string label = type.empty() ? std::string("Element") : std::string(type);
    // A row without an arrow keeps the arrow's space, so siblings line up. At depth 1 with
    // content.x 658 the arrow is at 674 and the text at 688.
    const float tx = ax + kArrowWidth;
    const float avail = content.x + content.width - tx;
    const bool shown = element.is_visible();
    const std::string main = shown ? label : "[hidden] " + label;
    list.push_text(main, {tx, y + 2, avail, 14}, shown ? kBlueText : kDimColor, 12);
    if (const std::vector<std::string> classes = element.get_classes(); !classes.empty()) {
      // Estimated at 7 px per character of the text before it, including the hidden prefix: "Card"
      // puts the classes 7 * 4 + 4 = 32 px further right.
      const float offset = 7 * static_cast<float>(support::utf8::char_count(main)) + 4;
      list.push_text(class_text(classes), {tx + offset, y + 2, avail - offset, 14}, kOrangeText, 12);
    }
    const std::string id_text = "#" + std::to_string(id);
    const float m = 6 * static_cast<float>(id_text.size());
    list.push_text(id_text, {content.x + content.width - m - 4, y + 2, m, 14}, kDimColor, 10);
  }
  // Outside the visibility test, because a row out of view still takes its height.
  y += kRowHeight;
  if (!is_expanded(expanded, id)) return;
  // y is shared by reference, so each child starts where the previous child's subtree ended.
  for (const core::ElementId child : node->children()) {
    draw_rows(list, tree, child, depth + 1, y, content, selected, hovered, expanded, stop);
  }
}

}  // namespace

void render_node_recursive(dl::DisplayList& list, const widget::ElementTree& tree, core::ElementId id, int depth,
                           float& y, const core::Rect& content, std::optional<core::ElementId> selected,
                           std::optional<core::ElementId> hovered, const ExpandedSet& expanded) {
  // With an infinite stop the walk goes through to the last row, so y ends below the whole subtree
  // even where nothing is drawn.
  draw_rows(list, tree, id, depth, y, content, selected, hovered, expanded, std::numeric_limits<float>::infinity());
}

std::size_t count_visible_nodes(const widget::ElementTree& tree, core::ElementId id, const ExpandedSet& expanded) {
  const widget::ElementNode* node = tree.storage.get(id);
  if (!node || !is_expanded(expanded, id)) return 1;
  std::size_t n = 1;
  for (const core::ElementId child : node->children()) n += count_visible_nodes(tree, child, expanded);
  return n;
}

TreeHit hit_test_tree(const widget::ElementTree& tree, const ExpandedSet& expanded, const core::Rect& content,
                      float scroll, float x, float y, bool picking) {
  TreeHit hit;
  if (x < content.x || x > content.x + content.width) return hit;
  // The same start as in render_elements_tab. With content.y 33 and scroll 18 the root's row
  // starts at 15 and the next one at 33.
  float row_y = content.y - scroll + (picking ? kBannerSpace : 0);
  if (tree.root) hit_test_node_recursive(tree, *tree.root, 0, row_y, content.x, expanded, x, y, hit);
  return hit;
}

void hit_test_node_recursive(const widget::ElementTree& tree, core::ElementId id, int depth, float& row_y,
                             float left_x, const ExpandedSet& expanded, float x, float y, TreeHit& hit) {
  // Rows only go down: once one starts below the point nothing later can
  // match, and the walk stops (row_y then stays there).
  if (row_y > y) return;
  const widget::ElementNode* node = tree.storage.get(id);
  if (!node) return;
  const float t = row_y;
  // The range is half open, so a y on the border of two rows belongs to the lower one.
  if (t <= y && y < t + kRowHeight) {
    hit.hover = id;
    hit.click = id;
    const float ax = left_x + kIndent * static_cast<float>(depth);
    if (ax <= x && x < ax + kArrowWidth && !node->children().empty()) hit.arrow = id;
  }
  row_y += kRowHeight;
  if (!is_expanded(expanded, id)) return;
  for (const core::ElementId child : node->children()) {
    hit_test_node_recursive(tree, child, depth + 1, row_y, left_x, expanded, x, y, hit);
  }
}

std::optional<core::ElementId> pick_element_recursive(const widget::ElementTree& tree, core::ElementId id, float x,
                                                      float y) {
  const widget::ElementNode* node = tree.storage.get(id);
  if (!node) return std::nullopt;
  const widget::Element& element = *node->element;
  // A hidden or missed element rules out its whole subtree, so a child that sticks out of its
  // parent cannot be picked there.
  if (!element.is_visible() || !element.hit_test(x, y)) return std::nullopt;
  // Children of a scrolling element keep content-space bounds.
  const core::Point s = element.scroll_offset();
  const auto& children = node->children();
  // The active count is capped by the real number of children to keep the index in range; children
  // past it are not tried.
  const std::size_t active = std::min(element.active_child_count(), children.size());
  for (std::size_t i = active; i-- > 0;) {
    // The scroll is added to the point instead of being taken from the bounds: y 100 under a
    // scroll of 40 is tested as 140. Nested scrolling elements add up through the recursion.
    if (auto found = pick_element_recursive(tree, children[i], x + s.x, y + s.y)) return found;
  }
  return id;
}

void render_elements_tab(dl::DisplayList& list, const widget::ElementTree& tree, const core::Rect& content,
                         float scroll, bool picking, std::optional<core::ElementId> selected,
                         std::optional<core::ElementId> hovered, const ExpandedSet& expanded) {
  list.push_clip(content);
  float y = content.y - scroll;
  if (picking) {
    fill(list, {content.x, y, content.width, 18}, kAccentColor, 3);
    list.push_text(">> Pick element (click on viewport) <<", {content.x + 4, y + 2, content.width - 8, 14}, kTextColor,
                   12);
    y += kBannerSpace;
  }
  if (tree.root) draw_rows(list, tree, *tree.root, 0, y, content, selected, hovered, expanded, content.y + content.height);
  list.pop_clip();
}

}  // namespace lumbra2::devtools
