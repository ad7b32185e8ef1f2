// Rebuilding dirty elements' children and matching new widgets against the
// elements already there.
#include <typeindex>
#include <typeinfo>
#include <span>
#include <unordered_set>
#include <utility>
#include <vector>

#include "lumbra2/signal/runtime.hpp"
#include "lumbra2/widget/tree.hpp"
#include "lumbra2/widget/tree/live_ids.hpp"
#include "lumbra2/widget/widget.hpp"

namespace lumbra2::widget {
namespace {

constexpr int kMaxRebuildPasses = 8;

// Read through as_any, so a styled wrapper matches the widget it wraps.
std::type_index widget_type(const Widget& widget) {
  const Widget& read = widget.as_any();
  return std::type_index(typeid(read));
}

// Whether a node made from a widget of `type` takes this widget. A node's
// type is never a wrapper's (as_any reads through every wrapper), so a
// widget of exactly that type is one without asking as_any.
[[gnu::always_inline]] inline bool takes(std::type_index type, const Widget& widget) {
  return type == std::type_index(typeid(widget)) || type == widget_type(widget);
}

// The set's change is out of line: a kept element, the common case, asks
// it nothing, and its check then stays small enough to inline.
[[gnu::noinline]] void note_pending(std::unordered_set<ElementId>& pending, ElementId id, bool rebuild) {
  if (rebuild) {
    pending.insert(id);
  } else {
    pending.erase(id);
  }
}

// The child widgets of one container as reconciliation reads them: the
// boxes the widget keeps, in place.
struct BoxedChildren {
  std::span<const std::unique_ptr<Widget>> boxes;
  [[nodiscard]] std::size_t size() const { return boxes.size(); }
  [[nodiscard]] const Widget& at(std::size_t i) const { return *boxes[i]; }
};

}  // namespace

// The part of the scratch list from `begin`, which grows below this level,
// so it is indexed afresh.
struct ElementTree::ScratchChildren {
  const std::vector<const Widget*>& list;
  std::size_t begin;
  [[nodiscard]] std::size_t size() const { return list.size() - begin; }
  [[nodiscard]] const Widget& at(std::size_t i) const { return *list[begin + i]; }
};

bool ElementTree::rebuild_if_needed(ElementId /*root*/) {
  // The runtime is held only for this copy and for each single removal
  // below, never while elements or widgets run. A live element that does
  // not rebuild on its signals (a ShowIf only asks for a frame) leaves the
  // runtime's set here rather than through the pass.
  signal::dirty_element_ids(dirty_scratch_);
  for (ElementId id : dirty_scratch_) {
    if (const Element* element = get(id)) {
      if (element->needs_rebuild()) {
        rebuild_pending.insert(id);
      } else {
        signal::clear_element_dirty(id);
      }
    } else if (!tree::is_live_in_any_tree(id)) {
      signal::clear_element_dirty(id);
    }
  }

  bool rebuilt = false;
  std::vector<ElementId> batch;
  for (int pass = 0; pass < kMaxRebuildPasses && !rebuild_pending.empty(); ++pass) {
    batch.assign(rebuild_pending.begin(), rebuild_pending.end());
    rebuild_pending.clear();
    for (ElementId id : batch) {
      Element* element = get(id);
      if (element && element->needs_rebuild()) {
        rebuild_element(id);
        rebuilt = true;
      } else {
        signal::clear_element_dirty(id);
      }
    }
  }
  return rebuilt;
}

ElementId ElementTree::create_child(ElementId parent, const Widget& widget) {
  const ElementId id = insert_with_type_id_and_inline(widget.create_element(), parent, widget_type(widget),
                                                      widget.widget_inline_styles());
  if (std::vector<std::string> classes = widget.widget_classes(); !classes.empty()) {
    ElementNode* node = storage.get(id);
    node->element->set_classes(std::move(classes));  // insertion already marked it for styling
  }
  widget.mount(*this, id);
  return id;
}

void ElementTree::rebuild_element(ElementId id) {
  const std::vector<std::unique_ptr<Widget>> widgets = storage.get(id)->element->build_children();
  const ElementNode* parent = storage.get(id);
  const std::vector<ElementId> old =
      parent ? std::vector<ElementId>(parent->children_.begin(), parent->children_.end()) : std::vector<ElementId>{};
  const std::vector<std::uint32_t> old_slots =
      parent ? std::vector<std::uint32_t>(parent->child_slots_.begin(), parent->child_slots_.end())
             : std::vector<std::uint32_t>{};
  std::vector<ElementId> fresh;
  fresh.reserve(widgets.size());

  for (std::size_t i = 0; i < widgets.size(); ++i) {
    const Widget& widget = *widgets[i];
    if (i < old.size() && storage.holds(old_slots[i], old[i]) && takes(storage.node_at(old_slots[i]).type_id, widget)) {
      update_subtree_at(old_slots[i], widget);
      fresh.push_back(old[i]);
      continue;
    }
    const ElementId created = create_child(id, widget);
    // The insertion appended it to the parent's lists; its place is here.
    if (ElementNode* node = storage.get(id); node && !node->children_.empty() && node->children_.back() == created) {
      node->erase_child(node->children_.size() - 1);
    } else {
      detach_child(id, created);
    }
    fresh.push_back(created);
  }

  // Old elements are kept only at their own position, so old[i] survives
  // exactly when fresh[i] is old[i].
  for (std::size_t i = 0; i < old.size(); ++i) {
    if (i >= fresh.size() || fresh[i] != old[i]) remove_subtree(old[i]);
  }

  if (storage.get(id)) {
    set_children(id, std::move(fresh));
    ElementNode* node = storage.get(id);
    node->element->clear_rebuild();
    node->element->mark_dirty(kDirtyAll);
    node->hint = node->element->layout_hint();
  }
  sync_registries_for(id);
}

void ElementTree::update_element(ElementId id, const Widget& widget) {
  if (const std::optional<std::uint32_t> slot = storage.slot_of(id)) {
    update_at(*slot, widget);
  } else {
    sync_registries_for(id);
  }
}

// Reconciliation walks by storage slot, which a node keeps for its life:
// the parent's slot list names each child without an id lookup, and a node
// is read again by its slot after anything that may insert (and so move
// the nodes).
// Inline (every use is in this file): the walk calls it for each element.
inline bool ElementTree::update_at(std::uint32_t slot, const Widget& widget) {
  const ElementNode* node = storage.at_slot(slot);
  if (node->inline_styles.empty() && node->element->unchanged_by(widget)) {
    // The element already shows this widget: no update, restyle or wake;
    // only its children may differ.
    return keep_registered(node->id, *node->element);
  }
  return update_changed_at(slot, widget);
}

bool ElementTree::update_changed_at(std::uint32_t slot, const Widget& widget) {
  ElementNode* node = storage.at_slot(slot);
  const ElementId id = node->id;
  UpdateContext ctx{id, false, false};
  node->element->update(widget, ctx);

  if (!storage.holds(slot, id)) {
    sync_registries_for(id);
    return false;
  }
  node = storage.at_slot(slot);
  // An update may start something time-driven: the next animation pass asks.
  storage.wake_animation(slot);
  Element& element = *node->element;
  std::vector<std::string> classes = widget.widget_classes();
  if (classes != element.get_classes()) {
    element.set_classes(std::move(classes));
    mark_needs_style(id);
    ctx.needs_layout = true;
    ctx.needs_paint = true;
  }
  DirtyFlags level = ctx.dirty_flags();
  InlineStyles styles = widget.widget_inline_styles();
  if (styles != node->inline_styles) {
    node->inline_styles = std::move(styles);
    mark_needs_style(id);
    level = kDirtyAll;
  }
  if (level != 0) element.mark_dirty(level);
  node->hint = element.layout_hint();
  return keep_registered(id, element);
}

inline bool ElementTree::keep_registered(ElementId id, const Element& element) {
  const bool rebuild = element.needs_rebuild();
  if (rebuild || !rebuild_pending.empty()) note_pending(rebuild_pending, id, rebuild);
  return !rebuild;
}

void ElementTree::update_subtree_at(std::uint32_t slot, const Widget& widget) {
  if (!update_at(slot, widget)) return;
  // Whether the element builds its children itself is asked only where
  // there are children to match: a leaf that stays one has none.
  const auto matches_children = [&](bool widget_has_children) {
    const ElementNode& node = storage.node_at(slot);
    return (widget_has_children || node.has_children()) && !node.element->manages_own_children();
  };
  if (const Widget::OwnedChildren owned = widget.owned_children(); owned.given) {
    if (matches_children(!owned.boxes.empty())) reconcile_at(slot, BoxedChildren{owned.boxes});
    return;
  }
  const std::size_t begin = child_scratch_.size();
  widget.append_child_widgets(child_scratch_);
  if (matches_children(child_scratch_.size() != begin)) reconcile_at(slot, ScratchChildren{child_scratch_, begin});
  child_scratch_.resize(begin);
}

void ElementTree::reconcile_children_ref(ElementId parent, std::span<const Widget* const> widgets) {
  if (const std::optional<std::uint32_t> slot = storage.slot_of(parent)) {
    const std::size_t begin = child_scratch_.size();
    child_scratch_.insert(child_scratch_.end(), widgets.begin(), widgets.end());
    reconcile_at(*slot, ScratchChildren{child_scratch_, begin});
    child_scratch_.resize(begin);
  } else {
    for (const Widget* widget : widgets) create_child(parent, *widget);
  }
}

template <class Children>
void ElementTree::reconcile_at(std::uint32_t slot, const Children& widgets) {
  const ElementNode* node = storage.at_slot(slot);
  const ElementId parent = node->id;
  const std::size_t count = node->children_.size();
  bool same_shape = widgets.size() == count;
  if (same_shape) {
    const ElementId* ids = node->children_.data();
    const std::uint32_t* slots = node->child_slots_.data();
    for (std::size_t i = 0; same_shape && i < count; ++i) {
      same_shape = storage.holds(slots[i], ids[i]) && takes(storage.node_at(slots[i]).type_id, widgets.at(i));
    }
  }
  if (same_shape) {
    for (std::size_t i = 0; i < count; ++i) {
      node = storage.at_slot(slot);
      if (!node || node->id != parent || i >= node->child_slots_.size()) return;
      update_subtree_at(node->child_slots_[i], widgets.at(i));
    }
    return;
  }
  remove_children(parent);
  for (std::size_t i = 0; i < widgets.size(); ++i) create_child(parent, widgets.at(i));
}

void ElementTree::remove_subtree(ElementId id) {
  const ElementNode* node = storage.get(id);
  if (!node) return;
  const std::vector<ElementId> children(node->children_.begin(), node->children_.end());
  for (ElementId child : children) remove_subtree(child);

  if (const std::optional<std::uint32_t> slot = storage.slot_of(id); slot && *slot < layout_cache.size()) {
    layout_cache[*slot] = LayoutCache{};
  }
  // The element is dropped here, before the tree forgets it.
  (void)storage.remove(id);

  std::erase_if(overlay_stack, [id](const OverlayEntry& entry) { return entry.element == id; });
  std::erase(drop_targets, id);
  std::erase(hover_path, id);
  for (std::optional<ElementId>* field : {&last_click, &pressed, &focused}) {
    if (*field == id) field->reset();
  }
  rebuild_pending.erase(id);
  own_children.erase(id);
  tree::release_id(id);
}

void ElementTree::remove_children(ElementId id) {
  const ElementNode* node = storage.get(id);
  if (!node) return;
  const std::vector<ElementId> children(node->children_.begin(), node->children_.end());
  for (ElementId child : children) remove_subtree(child);
  clear_children(id);
}

void ElementTree::sync_registries_for(ElementId id) {
  storage.wake_animation_of(id);
  const Element* element = get(id);
  if (element && element->needs_rebuild()) {
    rebuild_pending.insert(id);
  } else {
    rebuild_pending.erase(id);
  }
}

void ElementTree::set_node_inline_styles(ElementId id, InlineStyles styles) {
  if (ElementNode* node = storage.get(id)) node->inline_styles = std::move(styles);
}

}  // namespace lumbra2::widget
