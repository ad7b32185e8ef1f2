#pragma once
// Slot storage of a tree's nodes. A node keeps its slot for its whole life,
// so slot indices are stable keys for side tables; freed slots are reused,
// the most recently freed first.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <ranges>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "lumbra2/core/id_index.hpp"
#include "lumbra2/widget/element.hpp"
#include "lumbra2/widget/tree/big_pages.hpp"
#include "support/inline_vector.hpp"

namespace lumbra2::widget {
class ElementTree;
}  // namespace lumbra2::widget

namespace lumbra2::widget::tree {

// A node's child ids and their slots. Most elements with children have one
// or two (a padding or a border around its content): those lists stay in
// the node's second line, so a walk through a wrapper reads no heap block.
using ChildIds = support::InlineVector<ElementId, 2>;
using ChildSlots = support::InlineVector<std::uint32_t, 4>;

// One element and its place in the tree. The node starts on a cache line,
// and its first line holds everything the layout reads of an element
// without children and of a child its parent probes, so a visit to a leaf
// touches that one line; the child lists come next, read only for an
// element that has children (the flag in the first line says so).
struct alignas(64) ElementNode {
  std::unique_ptr<Element> element;
  LayoutHint hint;
  float flex_grow = 0;
  bool has_style_margin = false;
  bool has_style = false;
  bool needs_restyle = true;

 private:
  friend class lumbra2::widget::ElementTree;
  bool has_children_ : 1 = false;  // !children_.empty()
  // Set by a row's or column's placement when its children lie in child
  // order along its axis, each with area, none reaching into the next and
  // each hit only within its bounds, so the draw walk and hit testing find
  // the ones at hand by binary search. Cleared whenever the child lists
  // change.
  bool ordered_children_ : 1 = false;

 public:
  ElementId id = 0;
  // The child elements in order, and their storage slots in the same order;
  // the tree changes both together.
  [[nodiscard]] const ChildIds& children() const { return children_; }
  [[nodiscard]] const ChildSlots& child_slots() const { return child_slots_; }
  [[nodiscard]] bool has_children() const { return has_children_; }
  [[nodiscard]] bool ordered_children() const { return ordered_children_; }
  void set_ordered_children(bool ordered) { ordered_children_ = ordered; }

 private:
  ChildIds children_;
  ChildSlots child_slots_;

  // The only writers of the two lists, which keep the flag with them.
  void append_child(ElementId child, std::uint32_t slot) {
    children_.push_back(child);
    child_slots_.push_back(slot);
    has_children_ = true;
    ordered_children_ = false;
  }
  void erase_child(std::size_t at) {
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(at));
    child_slots_.erase(child_slots_.begin() + static_cast<std::ptrdiff_t>(at));
    has_children_ = !children_.empty();
    ordered_children_ = false;
  }
  void clear_children() {
    children_.clear();
    child_slots_.clear();
    has_children_ = false;
    ordered_children_ = false;
  }
  void replace_children(const std::vector<ElementId>& children, const std::vector<std::uint32_t>& slots) {
    children_.clear();
    children_.insert(children_.end(), children.begin(), children.end());
    child_slots_.clear();
    child_slots_.insert(child_slots_.end(), slots.begin(), slots.end());
    has_children_ = !children_.empty();
    ordered_children_ = false;
  }

 public:
  Edges style_margin;
  std::optional<ElementId> parent;  // absent for the root
  InlineStyles inline_styles;
  std::type_index type_id = std::type_index(typeid(void));
  // The inheritable part of the element's last applied style, kept so a
  // child restyled on its own still inherits it; null before the first.
  std::shared_ptr<const zss::ComputedStyle> style_hand_down;
};
static_assert(sizeof(ChildIds) + sizeof(ChildSlots) == 48, "the child lists and the style margin fill the second line");
static_assert(sizeof(ElementNode) == 192, "three cache lines; the layout reads the first");

class ElementStorage {
  // An empty slot holds a default node and kNoId in ids_.
  using Slots = BigPageVector<ElementNode>;

  // Indices of the occupied slots, in order.
  auto occupied() const {
    return std::views::iota(std::uint32_t{0}, static_cast<std::uint32_t>(slots_.size())) |
           std::views::filter([this](std::uint32_t i) { return occupied(i); });
  }

 public:
  // Walks the occupied slots in slot order; `slot()` is the current one.
  template <bool Const>
  class NodeIterator {
    using StorageRef = std::conditional_t<Const, const ElementStorage, ElementStorage>;

   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = ElementNode;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<Const, const ElementNode*, ElementNode*>;
    using reference = std::conditional_t<Const, const ElementNode&, ElementNode&>;

    NodeIterator() = default;
    NodeIterator(StorageRef* storage, std::size_t slot) : storage_(storage), slot_(slot) { skip_empty(); }

    reference operator*() const { return storage_->slots_[slot_]; }
    pointer operator->() const { return &storage_->slots_[slot_]; }
    NodeIterator& operator++() {
      ++slot_;
      skip_empty();
      return *this;
    }
    NodeIterator operator++(int) {
      NodeIterator before = *this;
      ++*this;
      return before;
    }
    [[nodiscard]] std::uint32_t slot() const { return static_cast<std::uint32_t>(slot_); }
    friend bool operator==(const NodeIterator& a, const NodeIterator& b) {
      return a.slot_ == b.slot_;
    }

   private:
    void skip_empty() {
      while (slot_ < storage_->slots_.size() && !storage_->occupied(static_cast<std::uint32_t>(slot_))) ++slot_;
    }
    StorageRef* storage_ = nullptr;
    std::size_t slot_ = 0;
  };
  using iterator = NodeIterator<false>;
  using const_iterator = NodeIterator<true>;

  ElementStorage() = default;

  // Stores `node` under `id` (and sets its id). An id already present has its
  // node replaced in place and the old node returned.
  std::optional<ElementNode> insert(ElementId id, ElementNode node);

  // Removes and returns the node of `id`; its slot goes onto the free list.
  std::optional<ElementNode> remove(ElementId id);

  // The node of a live id. Pointers to nodes stay valid until the next
  // insertion, which may move them.
  [[nodiscard]] ElementNode* get(ElementId id);
  [[nodiscard]] const ElementNode* get(ElementId id) const;

  [[nodiscard]] std::optional<std::uint32_t> slot_of(ElementId id) const;
  // Asks the dense id list whether the slot is occupied, so only the
  // node's own lines are read.
  [[nodiscard]] ElementNode* at_slot(std::uint32_t slot) {
    return occupied(slot) ? &slots_[slot] : nullptr;
  }
  [[nodiscard]] const ElementNode* at_slot(std::uint32_t slot) const {
    return occupied(slot) ? &slots_[slot] : nullptr;
  }
  // The node of a slot known to be occupied (`holds` or `occupied` said so).
  [[nodiscard]] const ElementNode& node_at(std::uint32_t slot) const { return slots_[slot]; }
  // True when the slot holds the node of `id`. Reads a dense list only, so
  // the layout checks a parent's child slots without touching the nodes.
  [[nodiscard]] bool holds(std::uint32_t slot, ElementId id) const {
    return slot < ids_.size() && ids_[slot] == id && id != kNoId;
  }
  // Starts fetching the part of the slot's node the layout reads and its
  // element, for walks that know which slot comes next; nothing for a slot
  // beyond the storage.
  void prefetch(std::uint32_t slot) const {
    if (slot >= slots_.size()) return;
    __builtin_prefetch(&slots_[slot]);
    if (const Element* element = elements_[slot]) {
      __builtin_prefetch(element);
      __builtin_prefetch(reinterpret_cast<const char*>(element) + 64);
    }
  }
  // The node's second line, which holds its child lists, when it has
  // children (its first line, fetched before, says so).
  void prefetch_lists_line(std::uint32_t slot) const {
    if (slot >= slots_.size()) return;
    const ElementNode& node = slots_[slot];
    if (node.has_children()) __builtin_prefetch(reinterpret_cast<const char*>(&node) + 64);
  }
  // The heap lists of the slot's child ids and slots.
  void prefetch_child_lists(std::uint32_t slot) const {
    if (slot >= slots_.size()) return;
    const ElementNode& node = slots_[slot];
    if (!node.has_children()) return;
    __builtin_prefetch(node.child_slots().data());
    __builtin_prefetch(node.children().data());
  }
  // What prefetch fetches, for the slot's first child.
  void prefetch_first_child(std::uint32_t slot) const {
    if (slot >= slots_.size()) return;
    const ElementNode& node = slots_[slot];
    if (node.has_children()) prefetch(node.child_slots().front());
  }
  // Only the node's first line: its element, hint, grow and flags.
  void prefetch_head(std::uint32_t slot) const {
    if (slot < slots_.size()) __builtin_prefetch(&slots_[slot]);
  }
  [[nodiscard]] bool occupied(std::uint32_t slot) const {
    return slot < ids_.size() && ids_[slot] != kNoId;
  }

  // Number of live nodes.
  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] bool empty() const { return size_ == 0; }
  [[nodiscard]] std::size_t slot_count() const { return slots_.size(); }
  [[nodiscard]] const std::vector<std::uint32_t>& free_slots() const { return free_slots_; }
  // The element of each slot, null for an empty one: a dense list for the
  // scans that visit every element and need nothing else of its node. A
  // node's element is the one it was inserted with for its whole life.
  [[nodiscard]] const std::vector<Element*>& elements() const { return elements_; }
  // The id of each slot, a value `holds` never answers true for in an empty
  // one: with `holds`, a walk that snapshots it knows a slot still has the
  // element it had (ids are never reused).
  [[nodiscard]] const std::vector<ElementId>& slot_ids() const { return ids_; }
  // The layout bits of the slots, which the stored elements keep current;
  // null before the first insertion.
  [[nodiscard]] const LayoutBits* layout_bits() const { return bits_.get(); }
  // The layout pass clears the marks of words it found empty.
  [[nodiscard]] LayoutBits* layout_bits() { return bits_.get(); }
  // Has the next animation pass call the slot's (or id's) element: for the
  // tree's calls that may start something time-driven. Nothing for an
  // empty slot or an id that is not live.
  void wake_animation(std::uint32_t slot);
  void wake_animation_of(ElementId id);

  // The live nodes in slot order.
  [[nodiscard]] iterator begin() { return {this, 0}; }
  [[nodiscard]] iterator end() { return {this, slots_.size()}; }
  [[nodiscard]] const_iterator begin() const { return {this, 0}; }
  [[nodiscard]] const_iterator end() const { return {this, slots_.size()}; }

  // The live ids in slot order.
  [[nodiscard]] auto keys() const {
    return occupied() | std::views::transform([this](std::uint32_t i) { return slots_[i].id; });
  }
  // Pairs of slot index and node, in slot order.
  [[nodiscard]] auto indexed() const {
    return occupied() | std::views::transform([this](std::uint32_t i) {
             return std::pair<std::uint32_t, const ElementNode&>(i, slots_[i]);
           });
  }

 private:
  // Marks an empty slot in ids_; the tree's id counter never reaches it.
  static constexpr ElementId kNoId = ~ElementId{0};
  // Held apart so its address, which the elements keep, survives a move;
  // declared first so it outlives the elements.
  std::unique_ptr<LayoutBits> bits_;
  Slots slots_;
  std::vector<Element*> elements_;  // by slot
  std::vector<ElementId> ids_;      // by slot, kNoId for an empty one
  std::vector<std::uint32_t> free_slots_;
  core::IdIndex index_;
  std::size_t size_ = 0;

  // Ties the slot's element to the layout bits and sets its two bits; an
  // empty slot clears them.
  void link(std::uint32_t slot);
  static void unlink(ElementNode& node);
};

static_assert(std::forward_iterator<ElementStorage::iterator>);
static_assert(std::forward_iterator<ElementStorage::const_iterator>);

}  // namespace lumbra2::widget::tree
