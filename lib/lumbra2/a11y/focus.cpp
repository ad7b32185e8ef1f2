/*
 * Builds the Tab order by walking the element tree depth first, then moves a position through that
 * list. Rebuilding ties the position to the tree's focused element when it can, and the other
 * methods work on the list as last built. After the tree changes, the order must be rebuilt before
 * moving again.
 */
#include "lumbra2/a11y/focus.hpp"

#include <algorithm>

#include "lumbra2/widget/accessibility.hpp"
#include "lumbra2/widget/tree.hpp"

namespace lumbra2::a11y {

namespace {

bool takes_focus(const widget::Element& element) {
  const std::optional<widget::AccessibilityInfo> info = element.accessibility_info();
  return info && widget::is_focusable_role(info->role) && !info->disabled && !info->hidden;
}

// By storage slot, so the walk follows the nodes' child slots without
// looking each id up.
void collect_slot(const widget::ElementTree& tree, std::uint32_t slot, std::vector<ElementId>& order) {
  const widget::ElementNode* node = tree.storage.at_slot(slot);
  // An invisible element ends the walk for its whole subtree. A merely hidden one is left out
  // itself, but its children are still visited.
  if (node == nullptr || !node->element->is_visible()) return;
  if (takes_focus(*node->element)) order.push_back(node->id);
  for (const std::uint32_t child : node->child_slots()) collect_slot(tree, child, order);
}

}  // namespace

void FocusManager::collect_focusable(const widget::ElementTree& tree, ElementId id) {
  // Appends without clearing, and an id the tree does not know adds nothing.
  if (const std::optional<std::uint32_t> slot = tree.storage.slot_of(id)) collect_slot(tree, *slot, order);
}

void FocusManager::rebuild_tab_order(const widget::ElementTree& tree, ElementId root) {
  order.clear();
  collect_focusable(tree, root);
  // A bare position would land on whatever the rebuild moved there.
  if (tree.focused) {
    const auto at = std::ranges::find(order, *tree.focused);
    if (at != order.end()) {
      current = static_cast<std::size_t>(at - order.begin());
      return;
    }
  }
  // Without a focused element to follow, the old index stays if it still fits: index 2 is dropped
  // when one entry is left.
  if (current && *current >= order.size()) current.reset();
}

std::optional<ElementId> FocusManager::current_focus() const {
  // Both fields are public, so the index is checked again before use.
  if (!current || *current >= order.size()) return std::nullopt;
  return order[*current];
}

std::optional<ElementId> FocusManager::next_focus() {
  if (order.empty()) return std::nullopt;
  // With three entries 0 goes to 1 and 2 wraps to 0; an unset or too large index also starts at 0.
  current = current && *current + 1 < order.size() ? *current + 1 : 0;
  return order[*current];
}

std::optional<ElementId> FocusManager::previous_focus() {
  if (order.empty()) return std::nullopt;
  // With three entries 2 goes to 1, while 0 or an unset index goes to 2. An index equal to the
  // size still steps back to the last entry.
  current = current && *current > 0 && *current <= order.size() ? *current - 1 : order.size() - 1;
  return order[*current];
}

bool FocusManager::set_focus(ElementId id) {
  const auto at = std::ranges::find(order, id);
  if (at == order.end()) return false;
  current = static_cast<std::size_t>(at - order.begin());
  return true;
}

void FocusManager::clear() {
  order.clear();
  current.reset();
}

}  // namespace lumbra2::a11y
