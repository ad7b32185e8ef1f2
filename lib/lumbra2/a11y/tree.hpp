#pragma once
// The accessibility mirror of one window: the elements that describe
// themselves, with their properties, bounds and the keyboard focus.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "lumbra2/a11y/platform.hpp"

namespace lumbra2::widget {
class ElementTree;
}

namespace lumbra2::a11y {

// From element ids to the ids of their nodes: open addressing in one flat
// table, as a synchronisation refills it for every described element.
class ElementNodeIndex {
 public:
  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] bool empty() const { return size_ == 0; }
  [[nodiscard]] std::optional<A11yId> find(ElementId element) const;
  [[nodiscard]] bool contains(ElementId element) const { return find(element).has_value(); }
  // The node of an element the index holds.
  [[nodiscard]] A11yId at(ElementId element) const;
  // Adds or replaces the element's node.
  void insert(ElementId element, A11yId node);
  void clear();
  // Room for `n` elements without growing.
  void reserve(std::size_t n);

 private:
  struct Entry {
    ElementId element = 0;  // 0: free (element ids start at 1)
    A11yId node = 0;
  };
  [[nodiscard]] std::size_t slot_for(ElementId element) const;
  std::vector<Entry> entries_;  // a power of two long, at most 70 % full
  std::size_t size_ = 0;
};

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
  ElementNodeIndex element_nodes;
  std::optional<A11yId> root;
  std::optional<A11yId> focus;
  std::unique_ptr<PlatformAdapter> adapter;

 private:
  void build_slot(const widget::ElementTree& tree, std::uint32_t slot, std::optional<A11yId> parent,
                  std::vector<A11yId>& level);
};

}  // namespace lumbra2::a11y
