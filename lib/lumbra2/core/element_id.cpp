/*
 * Draws ids from one shared atomic counter; relaxed order suffices for uniqueness.
 */
#include "lumbra2/core/element_id.hpp"

#include <atomic>

namespace lumbra2::core {

ElementId next_element_id() {
  static std::atomic<ElementId> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace lumbra2::core
