#pragma once
// A set of element ids: a dense list of them and an index from id to place
// in the list. Adding, finding and removing neither allocate (once grown)
// nor divide, and a walk reads the ids held and nothing else. The walk goes
// in the order of adding, save that a removal moves the last id into the
// hole.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lumbra2/core/element_id.hpp"
#include "lumbra2/core/id_index.hpp"

namespace lumbra2::core {

class IdSet {
 public:
  [[nodiscard]] bool empty() const { return ids_.empty(); }
  [[nodiscard]] std::size_t size() const { return ids_.size(); }
  [[nodiscard]] const ElementId* begin() const { return ids_.data(); }
  [[nodiscard]] const ElementId* end() const { return ids_.data() + ids_.size(); }
  [[nodiscard]] bool contains(ElementId id) const { return index_.find(id) != nullptr; }

  // False when `id` (never IdIndex::kFree) was there already.
  bool insert(ElementId id) {
    if (!index_.add(id, static_cast<std::uint32_t>(ids_.size()))) return false;
    ids_.push_back(id);
    return true;
  }
  // False when `id` was not there.
  bool erase(ElementId id) {
    const std::uint32_t* at = index_.find(id);
    if (!at) return false;
    const std::uint32_t place = *at;
    const ElementId last = ids_.back();
    if (last != id) {
      ids_[place] = last;
      index_.put(last, place);
    }
    (void)index_.erase(id);
    ids_.pop_back();
    return true;
  }

 private:
  std::vector<ElementId> ids_;
  IdIndex index_;
};

}  // namespace lumbra2::core
