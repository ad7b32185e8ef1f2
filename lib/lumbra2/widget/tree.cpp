/*
 * Implements construction, insertion, child links, restyle marks and sibling lookups for the
 * element tree. Nodes live in slot storage keyed by id, and the other methods look ids up there,
 * treating a failed lookup as nothing to do or an empty answer. Insertion feeds the pending lists
 * for styling and rebuilding, which later passes read. Parent links sit in the child node and
 * child lists in the parent node, so relinking one does not update the other.
 */
#include "lumbra2/widget/tree.hpp"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "lumbra2/widget/tree/live_ids.hpp"
#include "support/utf8.hpp"

namespace lumbra2::widget {

bool layout_log_requested() {
  const char* value = std::getenv("LUMBRA_LAYOUT_LOG");
  return value != nullptr && support::utf8::is_valid(value);
}

// The environment is read once per constructed tree, so changing the variable later does not
// affect this one.
ElementTree::ElementTree() : layout_log(layout_log_requested()) {}

ElementTree::~ElementTree() { release_elements(); }

// The self check is essential: without it, the tree would be destroyed and then built from its own
// remains.
ElementTree& ElementTree::operator=(ElementTree&& other) noexcept {
  if (this != &other) {
    // Destroying first releases the elements held now; the fields are then
    // taken over exactly as the move constructor does.
    this->~ElementTree();
    new (this) ElementTree(std::move(other));
  }
  return *this;
}

// Undoes the note_live call of each insertion; it needs the storage intact, so it runs in the
// destructor body, before the members go.
void ElementTree::release_elements() {
  for (const ElementNode& node : storage) tree::release_id(node.id);
}

ElementId ElementTree::insert_with_type_id_and_inline(std::unique_ptr<Element> element,
                                                      std::optional<ElementId> parent,
                                                      std::type_index type_id,
                                                      InlineStyles inline_styles) {
  // Ids come from the one process-wide counter, so elements of different
  // windows never share an id (and with it signal subscriptions).
  const ElementId id = next_element_id();
  // The id is set first so that mount can use it. The node is not stored yet, so get(id) still
  // answers null during mount.
  element->set_id(id);
  element->mount(*this);

  // Read after mount, which may change the answers, and before the element is moved into the node.
  const bool rebuild = element->needs_rebuild();
  const bool own = element->manages_own_children();
  LayoutHint hint = element->layout_hint();

  ElementNode node;
  node.parent = parent;
  node.inline_styles = std::move(inline_styles);
  node.hint = std::move(hint);
  node.element = std::move(element);
  node.id = id;
  node.type_id = type_id;
  node.needs_restyle = true;
  storage.insert(id, std::move(node));
  // Must follow the storage insert, because marking ignores an id that is not live.
  mark_needs_style(id);
  tree::note_live(id);

  if (own) own_children.insert(id);
  if (rebuild) rebuild_pending.insert(id);

  if (!parent) {
    // A previous root stays in storage; only this reference moves on. With a parent id that is not
    // live, the new node is stored but listed under no parent.
    root = id;
  } else if (ElementNode* parent_node = storage.get(*parent)) {
    parent_node->append_child(id, *storage.slot_of(id));
  }
  return id;
}

// The child stays stored and keeps its parent field, but sibling lookups for it then find nothing.
void ElementTree::detach_child(ElementId parent, ElementId child) {
  ElementNode* node = storage.get(parent);
  if (!node) return;
  auto it = std::find(node->children_.begin(), node->children_.end(), child);
  if (it == node->children_.end()) return;
  node->erase_child(static_cast<std::size_t>(it - node->children_.begin()));
}

void ElementTree::set_children(ElementId parent, std::vector<ElementId> children) {
  ElementNode* node = storage.get(parent);
  if (!node) return;
  std::vector<std::uint32_t> slots;
  slots.reserve(children.size());
  // Filtering and slot collection share one walk: for children 5, 9, 7 with 9 not live, 5 and 7
  // remain beside their two slots.
  std::erase_if(children, [&](ElementId child) {
    const std::optional<std::uint32_t> slot = storage.slot_of(child);
    if (slot) slots.push_back(*slot);
    return !slot;
  });
  node->replace_children(children, slots);
}

void ElementTree::clear_children(ElementId parent) {
  ElementNode* node = storage.get(parent);
  if (!node) return;
  node->clear_children();
}

ElementId ElementTree::insert_with_type_id(std::unique_ptr<Element> element,
                                           std::optional<ElementId> parent,
                                           std::type_index type_id) {
  return insert_with_type_id_and_inline(std::move(element), parent, type_id, {});
}

Element* ElementTree::get(ElementId id) {
  ElementNode* node = storage.get(id);
  return node ? node->element.get() : nullptr;
}

const Element* ElementTree::get(ElementId id) const {
  const ElementNode* node = storage.get(id);
  return node ? node->element.get() : nullptr;
}

bool ElementTree::set_window_flags(std::uint8_t flags) {
  if (flags == window_flags) return false;
  window_flags = flags;
  // Appends directly, without the size check; the next mark_needs_style call trims the list if it
  // has grown too long.
  for (ElementNode& node : storage) {
    node.needs_restyle = true;
    style_pending.push_back(node.id);
  }
  return true;
}

void ElementTree::mark_needs_style(ElementId id) {
  ElementNode* node = storage.get(id);
  if (!node) return;
  node->needs_restyle = true;
  // Repeated marks between passes would grow the list without bound; keep
  // each marked id once when it outgrows the tree.
  if (style_pending.size() > 2 * storage.size() + 64) {
    std::erase_if(style_pending, [&](ElementId pending) {
      const ElementNode* n = storage.get(pending);
      return !n || !n->needs_restyle;
    });
    std::sort(style_pending.begin(), style_pending.end());
    style_pending.erase(std::unique(style_pending.begin(), style_pending.end()), style_pending.end());
  }
  style_pending.push_back(id);
}

void ElementTree::mark_all_dirty(DirtyFlags flags) {
  for (ElementNode& node : storage) {
    if (node.element) node.element->mark_dirty(flags);
  }
}

std::vector<std::string> ElementTree::element_classes(ElementId id) const {
  const Element* element = get(id);
  return element ? element->get_classes() : std::vector<std::string>{};
}

std::string_view ElementTree::element_type_name(ElementId id) const {
  const Element* element = get(id);
  return element ? element->element_type_name() : std::string_view{};
}

std::optional<ElementId> ElementTree::parent_id(ElementId id) const {
  const ElementNode* node = storage.get(id);
  return node ? node->parent : std::nullopt;
}

// The pointer refers to the parent's own list, so use it before that list changes. For id 7 among
// children 5, 9, 7 the position is 2.
std::optional<std::pair<const tree::ChildIds*, std::size_t>> ElementTree::sibling_position(
    ElementId id) const {
  const ElementNode* node = storage.get(id);
  if (!node || !node->parent) return std::nullopt;
  const ElementNode* parent = storage.get(*node->parent);
  if (!parent) return std::nullopt;
  const tree::ChildIds& siblings = parent->children();
  auto it = std::find(siblings.begin(), siblings.end(), id);
  if (it == siblings.end()) return std::nullopt;
  return std::pair{&siblings, static_cast<std::size_t>(it - siblings.begin())};
}

std::optional<ElementId> ElementTree::previous_sibling(ElementId id) const {
  auto pos = sibling_position(id);
  if (!pos || pos->second == 0) return std::nullopt;
  return (*pos->first)[pos->second - 1];
}

// Copies the range before the position, in child order with the nearest sibling last; a first
// child gets an empty list.
std::vector<ElementId> ElementTree::previous_siblings(ElementId id) const {
  auto pos = sibling_position(id);
  if (!pos) return {};
  return {pos->first->begin(), pos->first->begin() + static_cast<std::ptrdiff_t>(pos->second)};
}

}  // namespace lumbra2::widget
