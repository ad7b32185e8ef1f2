#pragma once
// The Tab order of one window: its focusable elements in document order and
// where the keyboard focus stands in it. Sends no events; callers keep the
// element tree's focused element in step.
#include <cstddef>
#include <optional>
#include <vector>

#include "lumbra2/core/element_id.hpp"

namespace lumbra2::widget {
class ElementTree;
}

namespace lumbra2::a11y {

using core::ElementId;

class FocusManager {
 public:
  // Appends the focusable elements of the subtree of `id`, in Tab order.
  void collect_focusable(const widget::ElementTree& tree, ElementId id);
  // Collects the order afresh from `root`. While the tree's focused element
  // is in the new order, `current` follows it there; otherwise a position
  // past the new end is dropped.
  void rebuild_tab_order(const widget::ElementTree& tree, ElementId root);
  [[nodiscard]] std::optional<ElementId> current_focus() const;
  // The neighbour in the order, wrapping; the first (last) one when nothing
  // has focus; nothing for an empty order.
  std::optional<ElementId> next_focus();
  std::optional<ElementId> previous_focus();
  // Makes the element's position current; false (nothing changes) when it
  // is not in the order.
  bool set_focus(ElementId id);
  // Empty order, no focus.
  void clear();

  std::optional<std::size_t> current;
  std::vector<ElementId> order;
};

}  // namespace lumbra2::a11y
