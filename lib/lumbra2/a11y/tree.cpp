/*
 * Rebuilds a mirror of the visible, self-describing elements on each synchronisation and tracks
 * which node has the focus. sync empties the node table and the element index, then walks the
 * widget tree depth first, giving each described element the next id and entering it in both. Ids
 * must go into the table in the order they are taken, without gaps, since the table finds a node
 * by subtracting its first id. update_focus goes through the index that the last sync filled, so
 * it only reaches elements described at that time.
 */
#include "lumbra2/a11y/tree.hpp"

#include <algorithm>
#include <utility>

#include "lumbra2/widget/tree.hpp"
#include "support/fatal.hpp"

namespace lumbra2::a11y {

namespace {

// UI thread only, like the mirror itself.
A11yId next_id = 1;

}  // namespace

A11yId next_a11y_id() { return next_id++; }

const A11yNode& A11yNodeMap::at(A11yId id) const {
  const A11yNode* node = find(id);
  QUORIN_CHECK(node != nullptr, "accessibility node id held by the table");
  return *node;
}

A11yNode& A11yNodeMap::at(A11yId id) {
  A11yNode* node = find(id);
  QUORIN_CHECK(node != nullptr, "accessibility node id held by the table");
  return *node;
}

// Emptying leaves the nodes in the vector for add to overwrite. With 10 nodes in use, up to 84 are
// kept and from 85 on the vector is cut back to 10. The test reads used_, so it must come before
// the reset.
void A11yNodeMap::clear() {
  // Storage kept from a much larger mirror is let go.
  if (nodes_.size() > 2 * used_ + 64) nodes_.resize(used_);
  used_ = 0;
  base_ = 0;
}

A11yNode& A11yNodeMap::add(A11yId id, ElementId element, std::optional<A11yId> parent,
                           AccessibilityInfo&& info, core::Rect bounds) {
  if (used_ == 0) base_ = id;
  // The position in the vector is the id's distance from base_: with base_ 41 and three nodes in
  // use, only 44 is accepted.
  QUORIN_CHECK(id == base_ + used_, "accessibility node ids added one after another");
  // Growing may move all nodes, so a reference from an earlier add or at must not be used after
  // this.
  if (used_ == nodes_.size()) nodes_.emplace_back();
  A11yNode& node = nodes_[used_++];
  node.id = id;
  node.element = element;
  node.parent = parent;
  node.children.clear();
  // Only the reported part is assigned here; the bounds belong to the derived struct and are set
  // separately.
  static_cast<AccessibilityInfo&>(node.properties) = std::move(info);
  node.properties.bounds = bounds;
  return node;
}

// Gives the element's own slot or, when it is absent, the free slot where it belongs. The table
// must not be empty, and the probe ends only because insert keeps some slots free. With 16
// entries, element 1 starts at slot 9 and element 2 at slot 2; a taken slot sends the search to
// the next one, wrapping at the end.
std::size_t ElementNodeIndex::slot_for(ElementId element) const {
  // Fibonacci hashing spreads consecutive ids over the table.
  const std::size_t mask = entries_.size() - 1;
  std::size_t slot = static_cast<std::size_t>((element * 0x9E3779B97F4A7C15ull) >> 32) & mask;
  while (entries_[slot].element != 0 && entries_[slot].element != element) slot = (slot + 1) & mask;
  return slot;
}

std::optional<A11yId> ElementNodeIndex::find(ElementId element) const {
  if (element == 0 || entries_.empty()) return std::nullopt;
  const Entry& entry = entries_[slot_for(element)];
  if (entry.element != element) return std::nullopt;
  return entry.node;
}

A11yId ElementNodeIndex::at(ElementId element) const {
  const std::optional<A11yId> node = find(element);
  QUORIN_CHECK(node.has_value(), "element held by the accessibility index");
  return *node;
}

void ElementNodeIndex::insert(ElementId element, A11yId node) {
  QUORIN_CHECK(element != 0, "element ids start at 1");
  // Growth comes before the slot is looked up, as it moves the entries. A table of 16 takes 11
  // elements (110 <= 112); the twelfth makes it 32. An empty table gets its first 16 entries here.
  if ((size_ + 1) * 10 > entries_.size() * 7) reserve(size_ + 1);
  Entry& entry = entries_[slot_for(element)];
  if (entry.element == 0) ++size_;
  entry = {element, node};
}

void ElementNodeIndex::clear() {
  if (size_ == 0) return;
  std::fill(entries_.begin(), entries_.end(), Entry{});
  size_ = 0;
}

// Never shrinks, and the length stays a power of two because slot_for masks with length - 1.
void ElementNodeIndex::reserve(std::size_t n) {
  std::size_t capacity = 16;
  while (capacity * 7 < n * 10) capacity *= 2;
  if (capacity <= entries_.size()) return;
  std::vector<Entry> old = std::exchange(entries_, std::vector<Entry>(capacity));
  for (const Entry& entry : old) {
    // slot_for already searches the new table here, so each entry is placed by the new mask. size_
    // stays the same.
    if (entry.element != 0) entries_[slot_for(entry.element)] = entry;
  }
}

A11yTree::A11yTree(std::unique_ptr<PlatformAdapter> adapter)
    : adapter(adapter ? std::move(adapter) : std::make_unique<LoggingAdapter>()) {}

void A11yTree::sync(const widget::ElementTree& tree, ElementId root_element) {
  const std::size_t last_size = nodes.size();
  nodes.clear();
  element_nodes.clear();
  // The last mirror's size is the guess for this one; a larger tree still grows the index in
  // insert. Reserving after the clear leaves no entries to carry over.
  element_nodes.reserve(last_size);

  std::vector<A11yId> top;
  build_node(tree, root_element, std::nullopt, top);
  if (top.empty()) {
    root.reset();
  } else if (top.size() == 1) {
    root = top.front();
  } else {
    // The window's id is taken after the whole walk, so it is the next in the run and its node
    // stands last in the table, behind its children. It is not entered in element_nodes, so
    // looking up root_element finds no node.
    const A11yId window_id = next_a11y_id();
    for (const A11yId id : top) nodes.at(id).parent = window_id;
    AccessibilityInfo bare;
    bare.role = A11yRole::Window;
    A11yNode& window = nodes.add(window_id, root_element, std::nullopt, std::move(bare), {});
    window.children = std::move(top);
    root = window_id;
  }
  // Ids are renewed by every sync, so a focus set before it no longer names a node and is dropped.
  if (focus && !nodes.contains(*focus)) focus.reset();
  adapter->tree_updated(nodes, root);
}

void A11yTree::build_node(const widget::ElementTree& tree, ElementId id,
                          std::optional<A11yId> parent, std::vector<A11yId>& level) {
  if (const std::optional<std::uint32_t> slot = tree.storage.slot_of(id)) {
    build_slot(tree, *slot, parent, level);
  }
}

// build_node by storage slot, so the walk follows the nodes' child slots
// without looking each id up.
void A11yTree::build_slot(const widget::ElementTree& tree, std::uint32_t slot,
                          std::optional<A11yId> parent, std::vector<A11yId>& level) {
  const widget::ElementNode* element = tree.storage.at_slot(slot);
  // A hidden element ends the walk here, so its visible descendants are left out too.
  if (element == nullptr || !element->element->is_visible()) return;
  std::optional<AccessibilityInfo> info = element->element->accessibility_info();
  // Passing on the same parent and level lifts the children up: if A is described, its child B is
  // not, and B holds C and D, then A's children become C and D.
  if (!info || is_transparent_role(info->role)) {
    for (const std::uint32_t child : element->child_slots()) build_slot(tree, child, parent, level);
    return;
  }
  // Taken and added at once, before any child takes an id, so parents precede their children: A
  // gets 7, C 8 and D 9.
  const A11yId id = next_a11y_id();
  nodes.add(id, element->id, parent, std::move(*info), element->element->bounds());
  element_nodes.insert(element->id, id);
  level.push_back(id);
  if (element->child_slots().empty()) return;
  // The children's nodes are added behind this one, which may move it; the
  // list it keeps from an earlier synchronisation is reused.
  std::vector<A11yId> children = std::move(nodes.at(id).children);
  for (const std::uint32_t child : element->child_slots()) build_slot(tree, child, id, children);
  nodes.at(id).children = std::move(children);
}

void A11yTree::update_focus(ElementId element) {
  if (focus) {
    // The old flag is cleared before the new one is set, so focusing the same element again leaves
    // it set.
    if (A11yNode* old = nodes.find(*focus)) old->properties.focused = false;
  }
  const std::optional<A11yId> found = element_nodes.find(element);
  if (!found) return;
  A11yNode& node = nodes.at(*found);
  node.properties.focused = true;
  focus = node.id;
  adapter->focus_moved(node.id);
}

}  // namespace lumbra2::a11y
