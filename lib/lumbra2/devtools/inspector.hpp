#pragma once
// The Elements tab: the element tree as indented 18 px rows with disclosure
// arrows, its hit test, and picking an element under the pointer in the
// application. All of it only reads the tree.
#include <cstddef>
#include <optional>
#include <unordered_set>

#include "lumbra2/core/element_id.hpp"
#include "lumbra2/core/types.hpp"
#include "lumbra2/render/display_list/display_list.hpp"

namespace lumbra2::widget {
class ElementTree;
}  // namespace lumbra2::widget

namespace lumbra2::devtools {

using ExpandedSet = std::unordered_set<core::ElementId>;

// What a point over the rows hits: the row (as hover and click target, the
// same element) and the disclosure arrow of a row with children.
struct TreeHit {
  std::optional<core::ElementId> hover;
  std::optional<core::ElementId> click;
  std::optional<core::ElementId> arrow;
  friend bool operator==(const TreeHit&, const TreeHit&) = default;
};

// Draws the row of `id` at depth `depth` and top `y` (only where it meets
// the content area vertically) and, when expanded, its children's rows;
// `y` advances 18 per row, drawn or not.
void render_node_recursive(render::display_list::DisplayList& list, const widget::ElementTree& tree,
                           core::ElementId id, int depth, float& y, const core::Rect& content,
                           std::optional<core::ElementId> selected, std::optional<core::ElementId> hovered,
                           const ExpandedSet& expanded);

// The rows the subtree of `id` shows.
[[nodiscard]] std::size_t count_visible_nodes(const widget::ElementTree& tree, core::ElementId id,
                                              const ExpandedSet& expanded);

// The rows walked as drawing walks them from the root; a later match
// would overwrite an earlier one, so the recursion stops at the first row
// below the point (`row_y` is then that row's top).
[[nodiscard]] TreeHit hit_test_tree(const widget::ElementTree& tree, const ExpandedSet& expanded,
                                    const core::Rect& content, float scroll, float x, float y, bool picking);
void hit_test_node_recursive(const widget::ElementTree& tree, core::ElementId id, int depth, float& row_y,
                             float left_x, const ExpandedSet& expanded, float x, float y, TreeHit& hit);

// The topmost visible element at (x, y) in window coordinates in the
// subtree of `id`: children are tried last first, inside the parent only,
// with the point moved into a scrolling parent's content.
[[nodiscard]] std::optional<core::ElementId> pick_element_recursive(const widget::ElementTree& tree,
                                                                    core::ElementId id, float x, float y);

// The whole tab: clip, the picking banner, the rows from the root.
void render_elements_tab(render::display_list::DisplayList& list, const widget::ElementTree& tree,
                         const core::Rect& content, float scroll, bool picking,
                         std::optional<core::ElementId> selected, std::optional<core::ElementId> hovered,
                         const ExpandedSet& expanded);

}  // namespace lumbra2::devtools
