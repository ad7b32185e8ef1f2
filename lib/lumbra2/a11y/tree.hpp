#pragma once
// The accessibility mirror of one window: the elements that describe
// themselves, with their properties, bounds and the keyboard focus.
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "lumbra2/a11y/platform.hpp"

namespace lumbra2::widget {
class ElementTree;
}

namespace lumbra2::a11y {

// The next id of the process-wide node counter.
[[nodiscard]] A11yId next_a11y_id();

class A11yTree {
 public:
  // Empty, with the adapter given (the logging one when none is).
  explicit A11yTree(std::unique_ptr<PlatformAdapter> adapter = nullptr);

  // Rebuilds the mirror from scratch from the subtree of `root`; a synthetic
  // Window node holds two or more top-level nodes. Tells the adapter.
  void sync(const widget::ElementTree& tree, ElementId root);
  // Mirrors the subtree of `id` under `parent`, appending the nodes made at
  // this level to `level`. Undescribed elements and the two transparent
  // roles get no node; their children attach to `parent`.
  void build_node(const widget::ElementTree& tree, ElementId id, std::optional<A11yId> parent,
                  std::vector<A11yId>& level);
  // Moves the focused flag to the element's node, when it has one, and tells
  // the adapter.
  void update_focus(ElementId element);

  A11yNodeMap nodes;
  std::unordered_map<ElementId, A11yId> element_nodes;
  std::optional<A11yId> root;
  std::optional<A11yId> focus;
  std::unique_ptr<PlatformAdapter> adapter;
};

}  // namespace lumbra2::a11y
