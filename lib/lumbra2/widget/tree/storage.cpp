/*
 * Stores nodes in numbered slots and keeps parallel lists of elements and ids, an id-to-slot index
 * and per-slot layout bits in step with them. Insertion and removal update the lists first and
 * then call link, which derives the slot's bits from the element now listed there. An element
 * leaving its slot is unlinked, so later marks on it no longer reach those bits. Lookups by id go
 * through the index and also require the slot to be occupied.
 */
#include "lumbra2/widget/tree/storage.hpp"

namespace lumbra2::widget::tree {

std::optional<ElementNode> ElementStorage::insert(ElementId id, ElementNode node) {
  node.id = id;
  if (const std::uint32_t* found = index_.find(id)) {
    const std::uint32_t slot = *found;
    std::optional<ElementNode> old;
    if (occupied(slot)) {
      old = std::move(slots_[slot]);
      // The old element goes back to the caller alive; still linked, it would keep writing the
      // bits of a slot that now belongs to its successor.
      unlink(*old);
    } else {
      ++size_;  // the index named an empty slot: the node is new
    }
    slots_[slot] = std::move(node);
    elements_[slot] = slots_[slot].element.get();
    ids_[slot] = id;
    // Must follow the update of elements_, which link reads.
    link(slot);
    return old;
  }
  std::uint32_t slot;
  if (!free_slots_.empty()) {
    slot = free_slots_.back();
    free_slots_.pop_back();
    if (occupied(slot)) {
      // A node left in a freed slot is dropped; keep the index honest.
      index_.erase(slots_[slot].id);
      unlink(slots_[slot]);
      slots_[slot] = ElementNode{};
      ids_[slot] = kNoId;
      --size_;
    }
    slots_[slot] = std::move(node);
    elements_[slot] = slots_[slot].element.get();
    ids_[slot] = id;
  } else {
    slot = static_cast<std::uint32_t>(slots_.size());
    slots_.push_back(std::move(node));
    // The raw pointer stays good when slots_ grows and moves its nodes, since the element itself
    // is a separate heap object.
    elements_.push_back(slots_.back().element.get());
    ids_.push_back(id);
  }
  link(slot);
  index_.put(id, slot);
  ++size_;
  return std::nullopt;
}

std::optional<ElementNode> ElementStorage::remove(ElementId id) {
  const std::uint32_t* found = index_.find(id);
  if (!found) return std::nullopt;
  // Copied out because the index entry it points into is erased next.
  const std::uint32_t slot = *found;
  index_.erase(id);
  if (!occupied(slot)) return std::nullopt;
  std::optional<ElementNode> node = std::move(slots_[slot]);
  unlink(*node);
  slots_[slot] = ElementNode{};
  elements_[slot] = nullptr;
  ids_[slot] = kNoId;
  // With elements_[slot] now null, this clears the slot's bits, so no pass acts on a mark left by
  // the removed element.
  link(slot);
  free_slots_.push_back(slot);
  --size_;
  return node;
}

ElementNode* ElementStorage::get(ElementId id) {
  const std::uint32_t* found = index_.find(id);
  if (!found || !occupied(*found)) return nullptr;
  return &slots_[*found];
}

const ElementNode* ElementStorage::get(ElementId id) const {
  return const_cast<ElementStorage*>(this)->get(id);
}

std::optional<std::uint32_t> ElementStorage::slot_of(ElementId id) const {
  const std::uint32_t* found = index_.find(id);
  if (!found || !occupied(*found)) return std::nullopt;
  return *found;
}

void ElementStorage::link(std::uint32_t slot) {
  // Allocated once and then kept, as linked elements rely on its address. Room for every slot is
  // reserved before any bit is written.
  if (!bits_) bits_ = std::make_unique<LayoutBits>();
  bits_->reserve_slots(slots_.size());
  Element* element = slot < elements_.size() ? elements_[slot] : nullptr;
  bool dirty = false;
  bool unreported = false;
  bool always = false;
  if (element) {
    // An element the bits cannot reach is read one by one, and animated
    // every pass.
    const bool linked = element->layout_link_.set(*bits_, slot);
    dirty = element->is_dirty(kDirtyLayout);
    unreported = !linked || !element->reports_layout_bit();
    always = !linked || !element->reports_animation();
  }
  bits_->put_dirty(slot, dirty);
  bits_->put_unreported(slot, unreported);
  // A new element is animated once, in the pass after its insertion.
  bits_->put_animating(slot, element != nullptr);
  bits_->put_animate_always(slot, always);
}

// Does nothing before the first insertion or for an empty slot.
void ElementStorage::wake_animation(std::uint32_t slot) {
  if (bits_ && occupied(slot)) bits_->put_animating(slot, true);
}

void ElementStorage::wake_animation_of(ElementId id) {
  if (const std::optional<std::uint32_t> slot = slot_of(id)) wake_animation(*slot);
}

// Tolerates a node without an element.
void ElementStorage::unlink(ElementNode& node) {
  if (node.element) node.element->layout_link_.value = 0;
}

}  // namespace lumbra2::widget::tree
