#pragma once
// The overlay requests of a tree's elements, gathered by a scan that visits
// every element anyway (the layout entry's), so the stack is mirrored
// without a scan of its own. Internal to the tree's sources.
#include <cstdint>
#include <optional>
#include <vector>

#include "lumbra2/widget/element.hpp"
#include "lumbra2/widget/tree/storage.hpp"

namespace lumbra2::widget {
class ElementTree;
}  // namespace lumbra2::widget

namespace lumbra2::widget::tree {

struct RequestedOverlay {
  OverlayRequest request;
  ElementId id = 0;
};
using OverlayRequests = std::vector<RequestedOverlay>;

// Appends the request of the element in `slot`, if it has one; the node is
// read only then.
inline void gather_overlay_request(const Element& element, const ElementStorage& storage, std::uint32_t slot,
                                   OverlayRequests& into) {
  if (std::optional<OverlayRequest> request = element.overlay_request()) {
    into.push_back({*request, storage.at_slot(slot)->id});
  }
}

// Mirrors requests gathered in slot order into the overlay stack.
void apply_overlay_requests(ElementTree& tree, const OverlayRequests& requests);

}  // namespace lumbra2::widget::tree
