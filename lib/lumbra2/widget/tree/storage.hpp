#pragma once
// Slot storage of a tree's nodes. A node keeps its slot for its whole life,
// so slot indices are stable keys for side tables; freed slots are reused,
// the most recently freed first.
#include <cstdint>
#include <memory>
#include <optional>
#include <ranges>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lumbra2/widget/element.hpp"

namespace lumbra2::widget {
class ElementTree;
}  // namespace lumbra2::widget

namespace lumbra2::widget::tree {

// One element and its place in the tree.
struct ElementNode {
  std::optional<ElementId> parent;  // absent for the root
  // The child elements in order, and their storage slots in the same order;
  // the tree changes both together.
  [[nodiscard]] const std::vector<ElementId>& children() const { return children_; }
  [[nodiscard]] const std::vector<std::uint32_t>& child_slots() const { return child_slots_; }
  InlineStyles inline_styles;
  LayoutHint hint;
  std::unique_ptr<Element> element;
  ElementId id = 0;
  std::type_index type_id = std::type_index(typeid(void));
  Edges style_margin;
  float flex_grow = 0;
  bool has_style_margin = false;
  bool has_style = false;
  bool needs_restyle = true;

 private:
  friend class lumbra2::widget::ElementTree;
  std::vector<ElementId> children_;
  std::vector<std::uint32_t> child_slots_;
};

class ElementStorage {
  // Indices of the occupied slots, in order.
  auto occupied() const {
    return std::views::iota(std::uint32_t{0}, static_cast<std::uint32_t>(slots_.size())) |
           std::views::filter([this](std::uint32_t i) { return slots_[i].has_value(); });
  }

 public:
  ElementStorage() = default;

  // Stores `node` under `id` (and sets its id). An id already present has its
  // node replaced in place and the old node returned.
  std::optional<ElementNode> insert(ElementId id, ElementNode node);

  // Removes and returns the node of `id`; its slot goes onto the free list.
  std::optional<ElementNode> remove(ElementId id);

  ElementNode* get(ElementId id);
  const ElementNode* get(ElementId id) const;
  ElementNode* get_mut(ElementId id) { return get(id); }

  std::optional<std::uint32_t> slot_of(ElementId id) const;
  ElementNode* at_slot(std::uint32_t slot);
  const ElementNode* at_slot(std::uint32_t slot) const;

  std::size_t len() const { return len_; }
  bool empty() const { return len_ == 0; }
  std::size_t slot_count() const { return slots_.size(); }
  const std::vector<std::uint32_t>& free_slots() const { return free_slots_; }

  // Occupied slots in slot order.
  auto keys() const {
    return occupied() | std::views::transform([this](std::uint32_t i) { return slots_[i]->id; });
  }
  auto iter() const {
    return occupied() | std::views::transform(
                            [this](std::uint32_t i) -> const ElementNode& { return *slots_[i]; });
  }
  auto values_mut() {
    return occupied() |
           std::views::transform([this](std::uint32_t i) -> ElementNode& { return *slots_[i]; });
  }
  auto iter_idx() const {
    return occupied() | std::views::transform([this](std::uint32_t i) {
             return std::pair<std::uint32_t, const ElementNode&>(i, *slots_[i]);
           });
  }

 private:
  std::vector<std::optional<ElementNode>> slots_;
  std::vector<std::uint32_t> free_slots_;
  std::unordered_map<ElementId, std::uint32_t> index_;
  std::size_t len_ = 0;
};

}  // namespace lumbra2::widget::tree
