#pragma once
// An index from element id to a 32-bit slot: open addressing in one
// array. A node-based map allocated a small block for every insertion,
// right between the elements the widgets allocate, so a large tree's
// elements lay a block apart and every walk over them read more lines.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lumbra2/core/element_id.hpp"

namespace lumbra2::core {

class IdIndex {
 public:
  // Marks a free entry; never a key.
  static constexpr ElementId kFree = ~ElementId{0};

  [[nodiscard]] std::size_t size() const { return size_; }

  // The slot of `id`, or null.
  [[nodiscard]] const std::uint32_t* find(ElementId id) const {
    if (size_ == 0) return nullptr;
    for (std::size_t i = home(id);; i = next(i)) {
      const Entry& e = entries_[i];
      if (e.id == id) return &e.slot;
      if (e.id == kFree) return nullptr;
    }
  }
  // Adds or replaces the slot of `id` (not kFree).
  void put(ElementId id, std::uint32_t slot) { *place(id, slot) = slot; }
  // Adds `id` (not kFree) with `slot` unless it is there; false when it was,
  // its slot unchanged.
  bool add(ElementId id, std::uint32_t slot) {
    const std::size_t before = size_;
    (void)place(id, slot);
    return size_ != before;
  }
  // False when `id` was not there.
  bool erase(ElementId id) {
    if (size_ == 0) return false;
    std::size_t i = home(id);
    for (; entries_[i].id != id; i = next(i)) {
      if (entries_[i].id == kFree) return false;
    }
    // Moves back each later entry of the run that the hole would cut off
    // from its home, so a lookup never stops early.
    for (std::size_t j = next(i);; j = next(j)) {
      const Entry& e = entries_[j];
      if (e.id == kFree) break;
      const std::size_t h = home(e.id);
      const bool stays = i <= j ? (i < h && h <= j) : (i < h || h <= j);
      if (stays) continue;
      entries_[i] = e;
      i = j;
    }
    entries_[i].id = kFree;
    --size_;
    return true;
  }

 private:
  struct Entry {
    ElementId id = kFree;
    std::uint32_t slot = 0;
  };

  // The slot of `id`, added with `slot` when absent.
  std::uint32_t* place(ElementId id, std::uint32_t slot) {
    if ((size_ + 1) * 2 > entries_.size()) grow();
    std::size_t i = home(id);
    for (; entries_[i].id != kFree; i = next(i)) {
      if (entries_[i].id == id) return &entries_[i].slot;
    }
    entries_[i] = {id, slot};
    ++size_;
    return &entries_[i].slot;
  }

  // Ids are mostly consecutive: the multiplication spreads them.
  [[nodiscard]] std::size_t home(ElementId id) const {
    return static_cast<std::size_t>((id * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  [[nodiscard]] std::size_t next(std::size_t i) const { return (i + 1) & (entries_.size() - 1); }

  void grow() {
    std::vector<Entry> old = std::move(entries_);
    const std::size_t capacity = old.empty() ? 16 : old.size() * 2;
    entries_.assign(capacity, Entry{});
    shift_ = 64;
    for (std::size_t c = capacity; c > 1; c >>= 1) --shift_;
    size_ = 0;
    for (const Entry& e : old) {
      if (e.id != kFree) put(e.id, e.slot);
    }
  }

  std::vector<Entry> entries_;  // a power of two, at most half full
  std::size_t size_ = 0;
  unsigned shift_ = 64;
};

}  // namespace lumbra2::core
