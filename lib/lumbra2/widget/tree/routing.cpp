// Input routing: overlays first, then the elements under the pointer from the
// innermost outwards, with capture, pointer capture by the pressed element,
// hover tracking and the focus chain for keys.
#include <algorithm>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "lumbra2/perf/perf.hpp"
#include "lumbra2/widget/tree.hpp"
#include "lumbra2/widget/tree/event_position.hpp"

namespace lumbra2::widget {
namespace {

bool is_zero(Point p) { return p.x == 0 && p.y == 0; }

bool contains(const std::vector<ElementId>& ids, ElementId id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// For a row or column whose children lie in order (see
// ElementNode::ordered_children), the index among the first `count` whose
// span along the axis holds the point, or none; absent when the children
// are not known to be in order.
std::optional<std::optional<std::size_t>> child_in_order_at(const ElementTree& tree, const ElementNode& node,
                                                           std::size_t count, float x, float y) {
  const bool vertical = node.hint.is<LayoutHint::Column>();
  if (!node.ordered_children() || !(vertical || node.hint.is<LayoutHint::Row>())) return std::nullopt;
  const std::vector<Element*>& elements = tree.storage.elements();
  const tree::ChildSlots& slots = node.child_slots();
  const float at = vertical ? y : x;
  std::size_t lo = 0, hi = std::min(count, slots.size());
  const auto child = [&](std::size_t i) { return slots[i] < elements.size() ? elements[slots[i]] : nullptr; };
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    const Element* e = child(mid);
    if (!e) return std::nullopt;  // removed since the placement: the plain scan
    const Rect b = e->bounds();
    if ((vertical ? b.y + b.height : b.x + b.width) <= at) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo == std::min(count, slots.size())) return std::optional<std::size_t>{};
  const Element* e = child(lo);
  if (!e) return std::nullopt;
  const Rect b = e->bounds();
  if ((vertical ? b.y : b.x) <= at) return std::optional<std::size_t>{lo};
  return std::optional<std::size_t>{};
}

bool overlay_contains(const OverlayEntry& entry, Point p) {
  return entry.position.x <= p.x && p.x < entry.position.x + entry.size.width && entry.position.y <= p.y &&
         p.y < entry.position.y + entry.size.height;
}

}  // namespace

bool ElementTree::handle_event(ElementId root, const input::Event& event) {
  cursor.reset();
  if (std::holds_alternative<input::DoubleClick>(event)) {
    if (last_click && storage.get(*last_click)) return dispatch_event_to(*last_click, in_content_space(*last_click, event));
    return dispatch_event(root, event);
  }
  if (std::holds_alternative<input::MouseDown>(event)) last_click.reset();

  bool handled = false;
  if (const std::optional<Point> position = tree::event_position(event)) {
    handled = route_positional(root, event, *position);
  } else {
    // An open popup sees keys and characters before the focus chain, so that
    // a list without focus of its own still answers arrows, Enter and Escape.
    const bool keyboard = std::holds_alternative<input::KeyDown>(event) ||
                          std::holds_alternative<input::KeyUp>(event) ||
                          std::holds_alternative<input::CharInput>(event);
    std::optional<ElementId> owner;
    if (keyboard && !overlay_stack.empty() && !overlay_stack.back().modal &&
        storage.get(overlay_stack.back().element)) {
      owner = overlay_stack.back().element;
      handled = dispatch_event_to(*owner, event);
    }
    if (!handled) handled = route_unpositioned(root, event, owner);
  }
  if (std::holds_alternative<input::MouseUp>(event)) pressed.reset();
  return handled;
}

bool ElementTree::route_unpositioned(ElementId root, const input::Event& event, std::optional<ElementId> seen) {
  const auto modal = std::find_if(overlay_stack.rbegin(), overlay_stack.rend(),
                                  [](const OverlayEntry& entry) { return entry.modal; });
  if (modal != overlay_stack.rend()) {
    const ElementId element = modal->element;
    return dispatch_event(element, in_content_space(element, event));
  }
  if (!focused || !storage.get(*focused)) return dispatch_event(root, event);
  // The focus chain: the focused element, then its ancestors; `seen` was
  // offered the event already.
  std::vector<ElementId> chain;
  for (std::optional<ElementId> id = focused; id;) {
    const ElementNode* node = storage.get(*id);
    if (!node) break;
    chain.push_back(*id);
    id = node->parent;
  }
  for (ElementId id : chain) {
    if (id != seen && dispatch_event_to(id, event)) return true;
  }
  return false;
}

bool ElementTree::route_positional(ElementId root, const input::Event& event, Point p) {
  const bool is_move = std::holds_alternative<input::MouseMove>(event);
  const bool is_down = std::holds_alternative<input::MouseDown>(event);

  // Overlays, topmost first. Handlers may close overlays meanwhile, so the
  // index is checked against the stack each time.
  for (std::size_t i = overlay_stack.size(); i-- > 0;) {
    if (i >= overlay_stack.size()) continue;
    const OverlayEntry entry = overlay_stack[i];
    if (overlay_contains(entry, p) || entry.modal) {
      if (is_move) {
        const std::vector<ElementId> hovered = std::exchange(hover_path, {});
        for (ElementId id : hovered) dispatch_event_to(id, input::MouseMove{{-1, -1}});
      }
      return dispatch_event(entry.element, in_content_space(entry.element, event));
    }
    // A press outside a non-modal overlay lets it close itself; the press
    // then goes on below it.
    if (is_down) (void)dispatch_event(entry.element, in_content_space(entry.element, event));
  }

  if (is_move) return track_hover(root, p);

  if (std::holds_alternative<input::MouseUp>(event) && pressed && storage.get(*pressed)) {
    if (dispatch_event_to(*pressed, in_content_space(*pressed, event))) return true;
  }

  std::vector<ElementId> path;
  hit_test_path(root, p.x, p.y, path);
  if (path.empty()) return false;
  const auto capturing = std::find_if(path.begin(), path.end(), [this](ElementId id) {
    const Element* element = get(id);
    return element && element->intercepts_child_events();
  });
  if (capturing != path.end()) path.erase(capturing + 1, path.end());

  for (std::size_t i = path.size(); i-- > 0;) {
    if (dispatch_event_to(path[i], in_content_space(path[i], event))) {
      if (is_down) {
        last_click = path[i];
        pressed = path[i];
      }
      return true;
    }
  }
  return false;
}

bool ElementTree::track_hover(ElementId root, Point p) {
  std::vector<ElementId> path;
  hit_test_path(root, p.x, p.y, path);
  const std::vector<ElementId> old = std::exchange(hover_path, {});
  const input::Event move = input::MouseMove{p};
  bool handled = false;
  // Elements the pointer left see it outside themselves and drop their hover.
  for (ElementId id : old) {
    if (!contains(path, id)) handled |= dispatch_event_to(id, in_content_space(id, move));
  }
  for (ElementId id : path) handled |= dispatch_event_to(id, in_content_space(id, move));
  // The pressed element keeps receiving moves while the pointer is elsewhere.
  if (pressed && !contains(path, *pressed) && !contains(old, *pressed)) {
    handled |= dispatch_event_to(*pressed, in_content_space(*pressed, move));
  }
  hover_path = std::move(path);
  return handled;
}

void ElementTree::hit_test_path(ElementId id, float x, float y, std::vector<ElementId>& path) const {
  const ElementNode* node = storage.get(id);
  if (!node) return;
  const Element& element = *node->element;
  if (!element.is_visible() || !element.hit_test(x, y)) return;

  const bool passthrough = element.layout_hint().is<LayoutHint::Portal>() || element.passthrough_hit_test();
  const std::size_t before = path.size();
  path.push_back(id);
  if (const Point s = element.scroll_offset(); !is_zero(s)) {
    x += s.x;
    y += s.y;
  }
  const tree::ChildIds& children = node->children();
  const std::size_t candidates = std::min(element.active_child_count(), children.size());

  const ChildHit hit = element.child_at_position(x, y);
  if (hit.kind == ChildHit::Kind::NoChild) {
    if (passthrough) path.resize(before);
    return;
  }
  if (hit.kind == ChildHit::Kind::Child && hit.index < candidates) {
    hit_test_path(children[hit.index], x, y, path);
    if (path.size() > before + 1) return;
  }
  if (const std::optional<std::optional<std::size_t>> only = child_in_order_at(*this, *node, candidates, x, y)) {
    // Only the child whose span holds the point can be hit.
    if (*only) hit_test_path(children[**only], x, y, path);
    if (path.size() > before + 1) return;
    if (passthrough) path.resize(before);
    return;
  }
  // Topmost (last drawn) first; the first hit ends the scan.
  for (std::size_t i = candidates; i-- > 0;) {
    hit_test_path(children[i], x, y, path);
    if (path.size() > before + 1) return;
  }
  if (passthrough) path.resize(before);
}

bool ElementTree::dispatch_event(ElementId id, const input::Event& event) {
  const bool is_move = std::holds_alternative<input::MouseMove>(event);
  perf::incr(perf::PerfCounter::TotalDispatchVisits);
  if (is_move) perf::incr(perf::PerfCounter::MouseMoveDfsVisits);

  const ElementNode* node = storage.get(id);
  if (!node || !node->element->is_visible()) return false;
  const Element& element = *node->element;
  const Point s = element.scroll_offset();
  const bool intercept = element.intercepts_child_events();
  const std::size_t count = std::min(element.active_child_count(), node->children().size());
  // A copy: handlers below may change the tree.
  const std::vector<ElementId> children(node->children().begin(),
                                        node->children().begin() + static_cast<std::ptrdiff_t>(count));
  const input::Event moved = is_zero(s) ? event : event.with_offset(s.x, s.y);

  bool child_handled = false;
  if (!intercept) {
    for (std::size_t i = children.size(); i-- > 0;) {
      if (dispatch_event(children[i], moved)) {
        if (!is_move) return true;
        child_handled = true;  // every child sees a move
      }
    }
  }
  // A child's cursor wins over its container's.
  const std::optional<CursorKind> child_cursor = child_handled ? cursor : std::nullopt;
  const bool own = dispatch_event_to(id, event);
  if (child_cursor) cursor = child_cursor;
  if (own && std::holds_alternative<input::MouseDown>(event)) {
    last_click = id;
    pressed = id;
  }
  return own || child_handled;
}

bool ElementTree::dispatch_event_to(ElementId id, const input::Event& event) {
  ElementNode* node = storage.get(id);
  if (!node) return false;
  EventContext ctx = event_context_for(id);
  const bool handled = node->element->handle_event(event, ctx);
  // A handler may start something time-driven (a fling, a hover delay)
  // without asking for a redraw.
  storage.wake_animation_of(id);

  if (ctx.dirty != 0) {
    if (ElementNode* target = storage.get(id)) {
      target->element->mark_dirty(ctx.dirty);
      if ((ctx.dirty & kDirtyLayout) != 0) target->hint = target->element->layout_hint();
    }
  }
  if (std::holds_alternative<input::FocusGained>(event)) {
    focused_text = std::move(ctx.focused_text);
  } else if (ctx.focused_text) {
    focused_text = std::move(ctx.focused_text);
  }
  if (ctx.scroll_into_view) scroll_element_into_view(id);
  const bool requested = ctx.scroll_into_view || ctx.open_overlay || ctx.close_overlay || ctx.drag_request ||
                         ctx.cursor || ctx.ime_allowed || ctx.window_requests.any();
  process_overlay_commands(id, ctx);
  if (handled || ctx.dirty != 0 || requested) sync_registries_for(id);
  return handled;
}

EventContext ElementTree::event_context_for(ElementId id) const {
  EventContext ctx;
  ctx.target = id;
  ctx.text_measure = text_measure;
  ctx.clipboard = clipboard;
  ctx.viewport = window_size;
  ctx.modifiers = modifiers;
  ctx.window_flags = window_flags;
  return ctx;
}

Point ElementTree::accumulated_scroll_offset(ElementId id) const {
  Point sum{0, 0};
  const ElementNode* node = storage.get(id);
  if (!node) return sum;
  for (std::optional<ElementId> parent = node->parent; parent;) {
    const ElementNode* above = storage.get(*parent);
    if (!above) break;
    const Point s = above->element->scroll_offset();
    sum.x += s.x;
    sum.y += s.y;
    parent = above->parent;
  }
  return sum;
}

input::Event ElementTree::in_content_space(ElementId id, const input::Event& event) const {
  const Point o = accumulated_scroll_offset(id);
  return is_zero(o) ? event : event.with_offset(o.x, o.y);
}

void ElementTree::scroll_element_into_view(ElementId id) {
  const ElementNode* node = storage.get(id);
  if (!node) return;
  const Rect bounds = node->element->bounds();
  for (std::optional<ElementId> parent = node->parent; parent;) {
    ElementNode* above = storage.get(*parent);
    if (!above) return;
    if (above->element->is_scroll_container()) {
      const LayoutHint hint = above->element->layout_hint();
      const float top_inset = hint.is<LayoutHint::Scroll>() ? std::get<LayoutHint::Scroll>(hint.kind).top : 0;
      // Only the nearest container is asked; its answer is not needed.
      (void)above->element->ensure_visible(Rect{0, bounds.y - (above->element->bounds().y + top_inset), 0, bounds.height});
      storage.wake_animation_of(*parent);
      return;
    }
    parent = above->parent;
  }
}

}  // namespace lumbra2::widget
