// The overlay stack, the requests handlers leave in their contexts, and drag
// events for the registered drop targets.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "lumbra2/widget/tree.hpp"
#include "lumbra2/widget/tree/overlay_requests.hpp"

namespace lumbra2::widget {

// Takes each request out of `ctx` with std::exchange, so handling the same context twice applies
// it once. Opening runs before closing: a context that asks for both ends with no entry for `id`.
void ElementTree::process_overlay_commands(ElementId id, EventContext& ctx) {
  if (const std::optional<bool> modal = std::exchange(ctx.open_overlay, std::nullopt)) {
    // The handler gives the position in its content space; the stack holds
    // window coordinates.
    Point position = ctx.overlay_position;
    const Point o = accumulated_scroll_offset(id);
    // A position of (40, 90) under an accumulated offset of (0, 60) is stored as (40, 30).
    position.x -= o.x;
    position.y -= o.y;
    // Dropping the old entry first keeps one entry per element and moves a reopened overlay to the
    // back of the vector, the top of the stack.
    std::erase_if(overlay_stack, [id](const OverlayEntry& entry) { return entry.element == id; });
    overlay_stack.push_back(OverlayEntry{position, ctx.overlay_size, id, *modal, false});
  }
  if (std::exchange(ctx.close_overlay, false)) {
    std::erase_if(overlay_stack, [id](const OverlayEntry& entry) { return entry.element == id; });
  }
  if (std::optional<input::DragData> data = std::exchange(ctx.drag_request, std::nullopt)) {
    const Element* element = get(id);
    const Rect bounds = element ? element->bounds() : Rect{};
    const Point q = ctx.pointer;
    drag = DragState{std::move(*data), q, Point{q.x - bounds.x, q.y - bounds.y}, bounds};
  }
  if (const std::optional<CursorKind> kind = std::exchange(ctx.cursor, std::nullopt)) cursor = kind;
  // A request stays set on the tree until the window carries it out.
  window_requests.merge(std::exchange(ctx.window_requests, WindowRequests{}));
  if (const std::optional<bool> ime = std::exchange(ctx.ime_allowed, std::nullopt)) ime_allowed = ime;
}

void ElementTree::sync_overlay_stack() {
  tree::OverlayRequests requests;
  const std::vector<Element*>& elements = storage.elements();
  // The index has to be the true slot number, with null slots counted, because the gatherer uses
  // it to look up the node's id.
  for (std::uint32_t slot = 0; slot < elements.size(); ++slot) {
    if (const Element* element = elements[slot]) tree::gather_overlay_request(*element, storage, slot, requests);
  }
  tree::apply_overlay_requests(*this, requests);
}

namespace tree {

// Drops, then updates, then appends. An existing entry keeps its place in the stack and changes
// only its values, so a sync does not raise it. One opened by a handler becomes `requested` once
// its element also has a request, and the next sync without that request removes it.
void apply_overlay_requests(ElementTree& tree, const OverlayRequests& requests) {
  std::vector<OverlayEntry>& overlay_stack = tree.overlay_stack;
  const auto requested_by = [&](ElementId id) {
    return std::any_of(requests.begin(), requests.end(), [id](const RequestedOverlay& r) { return r.id == id; });
  };
  // Entries opened by handlers stay; mirrored ones go with their request.
  std::erase_if(overlay_stack,
                [&](const OverlayEntry& entry) { return entry.requested && !requested_by(entry.element); });
  for (const RequestedOverlay& r : requests) {
    const auto entry = std::find_if(overlay_stack.begin(), overlay_stack.end(),
                                    [&](const OverlayEntry& e) { return e.element == r.id; });
    if (entry != overlay_stack.end()) {
      entry->position = r.request.position;
      entry->size = r.request.size;
      entry->modal = r.request.modal;
      entry->requested = true;
    } else {
      overlay_stack.push_back(OverlayEntry{r.request.position, r.request.size, r.id, r.request.modal, true});
    }
  }
}

}  // namespace tree

void ElementTree::register_drop_target(ElementId id) {
  if (std::find(drop_targets.begin(), drop_targets.end(), id) == drop_targets.end()) drop_targets.push_back(id);
}

// Offers the event to each registered target that still exists, even after one has handled it; the
// result is true if at least one did. Of what a handler leaves in its context, only the dirty bits
// are applied here.
bool ElementTree::dispatch_drag_event(const input::Event& event) {
  // The loop runs over a copy, since a handler may register another target and so reallocate
  // `drop_targets`.
  const std::vector<ElementId> targets = drop_targets;
  bool handled = false;
  for (ElementId id : targets) {
    const input::Event moved = in_content_space(id, event);
    ElementNode* node = storage.get(id);
    if (!node) continue;  // removed by an earlier target's handler
    EventContext ctx = event_context_for(id);
    handled |= node->element->handle_event(moved, ctx);
    storage.wake_animation_of(id);
    if (ctx.dirty != 0) {
      // Looked up again, because the handler may have removed its own element.
      if (Element* element = get(id)) element->mark_dirty(ctx.dirty);
    }
  }
  return handled;
}

}  // namespace lumbra2::widget
