// The display-list walk, the drag ghost and the animation tick.
#include <algorithm>
#include <bit>
#include <optional>
#include <utility>
#include <vector>

#include "lumbra2/core/color.hpp"
#include "lumbra2/perf/perf.hpp"
#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widget/tree.hpp"
#include "lumbra2/zss/fields.hpp"
#include "support/utf8.hpp"

namespace lumbra2::widget {
namespace {

using perf::PerfCounter;

// The common part, or the all-zero rectangle when there is none.
Rect intersect(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.x, b.x);
  const float y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.x + a.width, b.x + b.width);
  const float y1 = std::min(a.y + a.height, b.y + b.height);
  if (!(x1 > x0) || !(y1 > y0)) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

bool has_area(const Rect& r) { return r.width > 0 && r.height > 0; }

bool outside(const Rect& child, const Rect& cull) {
  return cull.x >= child.x + child.width || cull.y >= child.y + child.height || child.x >= cull.x + cull.width ||
         child.y >= cull.y + cull.height;
}

// Where the children of a row or column that lie in order along its axis
// stop meeting the cull rectangle: past `end` along `vertical`'s axis.
struct AxisOrder {
  bool known = false;
  bool vertical = false;
  float end = 0;

  // The child starts at or past the end, and so do all after it.
  bool past(const Rect& child) const { return known && (vertical ? child.y : child.x) >= end; }
};

// The first of a row's or column's first `count` children that can meet the
// cull rectangle, found by search when they lie in order along the axis
// (`order` then says where they stop meeting it); else 0. The search starts
// from `guess` (what it found for the same list last time): a scrolled list
// moves by a few children a frame, so a step or two finds the new first.
std::size_t first_visible(const ElementNode& node, const std::vector<Element*>& elements, std::size_t count,
                          const Rect& cull, AxisOrder& order, std::size_t guess) {
  order = {};
  const bool vertical = node.hint.is<LayoutHint::Column>();
  if (!has_area(cull) || !node.ordered_children() || !(vertical || node.hint.is<LayoutHint::Row>())) return 0;
  const std::uint32_t* slots = node.child_slots().data();
  Element* const* by_slot = elements.data();
  const std::size_t slot_count = elements.size();
  const float from = vertical ? cull.y : cull.x;
  // Whether child i ends past `from`: false up to the first, true from it.
  // A child removed since the placement (its slot not yet dropped from the
  // list) ends the search; the plain walk skips it.
  bool removed = false;
  const auto reaches = [&](std::size_t i) {
    const Element* child = slots[i] < slot_count ? by_slot[slots[i]] : nullptr;
    if (!child) {
      removed = true;
      return true;
    }
    const Rect b = child->placed_bounds();
    return (vertical ? b.y + b.height : b.x + b.width) > from;
  };
  // [lo, hi) holds the first: widened from the guess by doubling steps.
  std::size_t lo = 0, hi = count;
  if (guess < count) {
    if (reaches(guess)) {
      hi = guess;
      for (std::size_t step = 1; hi > 0 && !removed; step *= 2) {
        const std::size_t at = hi > step ? hi - step : 0;
        if (!reaches(at)) {
          lo = at + 1;
          break;
        }
        hi = at;
      }
    } else {
      lo = guess + 1;
      for (std::size_t step = 1; lo < count && !removed; step *= 2) {
        const std::size_t at = std::min(lo + step - 1, count - 1);
        if (reaches(at)) {
          hi = at;
          break;
        }
        lo = at + 1;
      }
    }
  }
  while (lo < hi && !removed) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (reaches(mid)) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  if (removed) return 0;
  order = {true, vertical, from + (vertical ? cull.height : cull.width)};
  return lo;
}

// first_visible from where it was found last time, which it keeps.
std::size_t first_visible_from_guess(ElementTree& tree, const ElementNode& node,
                                     const std::vector<Element*>& elements, std::size_t count, const Rect& cull,
                                     AxisOrder& order) {
  // A stack, a scroll view or a wrapper has no children placed in order:
  // it needs no search, nor the guess of one.
  if (!node.ordered_children()) {
    order = {};
    return 0;
  }
  auto& [id, last] = tree.first_visible_guesses[node.id % tree.first_visible_guesses.size()];
  const std::size_t first = first_visible(node, elements, count, cull, order, id == node.id ? last : count);
  if (order.known) {
    id = node.id;
    last = static_cast<std::uint32_t>(first);
  }
  return first;
}

// Pushes the element's clip (rounded when a radius is set); returns it.
Rect push_element_clip(const Element& element, render::DisplayList& list) {
  const std::array<float, 4> radii = element.clip_corner_radius();
  const Rect bounds = element.bounds();
  if (std::any_of(radii.begin(), radii.end(), [](float r) { return r != 0; })) {
    list.push_clip_rounded(bounds, radii);
  } else {
    list.push_clip(bounds);
  }
  return bounds;
}

// Pushes the element's style transform when it has one.
[[gnu::noinline]] bool push_style_transform(const zss::ZssFields& fields, const Element& element,
                                            render::DisplayList& list) {
  const std::optional<core::Transform> transform = fields.compute_active_transform(element.bounds());
  if (transform) list.push_transform(*transform);
  return transform.has_value();
}

// The drag ghost's look.
constexpr float kGhostFontSize = 14;
constexpr float kGhostPadding = 12;
constexpr float kGhostMinHeight = 32;
constexpr float kGhostRadius = 8;
constexpr float kGhostOpacity = 0.85f;
constexpr float kGhostBorderWidth = 2;

void walk_children(ElementTree& tree, const ElementNode& node, render::DisplayList& list, const Rect& inner_clip,
                   Rect inner_cull, const Rect& clip);

// The element's clip and its children, for an element with either.
[[gnu::noinline]] void draw_inside(ElementTree& tree, const ElementNode& node, bool clips,
                                   render::DisplayList& list, const Rect& clip, const Rect& cull) {
  Rect inner_clip = clip;
  Rect inner_cull = cull;
  if (clips) {
    const Rect bounds = push_element_clip(*node.element, list);
    inner_clip = intersect(clip, bounds);
    inner_cull = intersect(cull, bounds);
  }
  // No insertion happens while drawing, so the node stays where it is.
  if (!node.child_slots().empty()) walk_children(tree, node, list, inner_clip, inner_cull, clip);
  if (clips) list.pop_clip();
}

// One live element and its subtree; its visit is counted by the caller.
// Inline in the loops over children: most elements drawn are leaves, which
// need only their turn.
[[gnu::always_inline]] inline void draw_node(ElementTree& tree, const ElementNode& node, render::DisplayList& list,
                                             const Rect& clip, const Rect& cull) {
  Element& element = *node.element;
  // Most elements drawn are texts and such leaves: one call draws them.
  if (element.draws_only_itself() && !node.has_children() && !node.hint.is<LayoutHint::Tooltip>()) {
    element.build_display_list(list, clip);
    return;
  }
  if (!element.is_visible()) {
    perf::incr(PerfCounter::DlInvisible);
    return;
  }
  // The element's style transform holds for its own drawing and its subtree.
  const zss::ZssFields* fields = element.zss();
  const bool transformed = fields && fields->may_transform() && push_style_transform(*fields, element, list);
  const bool clips = element.clip_content();
  // A tooltip draws its bubble between its children.
  if (!node.hint.is<LayoutHint::Tooltip>()) element.build_display_list(list, clip);
  if (clips || !node.child_slots().empty()) draw_inside(tree, node, clips, list, clip, cull);
  element.post_build_display_list(list, clip);
  if (transformed) list.pop_transform();
}

struct WalkCounts {
  std::uint64_t visits = 0;
  std::uint64_t culled = 0;
};

// The children from `first` of a row's or column's list that lie in order
// along its axis (`Vertical`: a column's), each with area and ending past
// the cull's start: a child is out past `end` along the axis, and so are
// all after it, or beside the cull across it. One loop per axis, so that
// each child costs its two tests.
template <bool Vertical>
WalkCounts draw_in_order(ElementTree& tree, const std::uint32_t* slot_of, std::size_t count, std::size_t first,
                         float end, render::DisplayList& list, const Rect& clip, const Rect& cull) {
  tree::ElementStorage& storage = tree.storage;
  // Drawing changes neither list: read through plain pointers.
  Element* const* by_slot = storage.elements().data();
  const std::size_t slot_count = storage.elements().size();
  const float across_from = Vertical ? cull.x : cull.y;
  const float across_to = across_from + (Vertical ? cull.width : cull.height);
  WalkCounts counts;
  for (std::size_t i = first; i < count; ++i) {
    const std::uint32_t slot = slot_of[i];
    const Element* child = slot < slot_count ? by_slot[slot] : nullptr;
    if (child) {
      const Rect b = child->placed_bounds();
      if ((Vertical ? b.y : b.x) >= end) {
        counts.culled += count - i;
        break;
      }
      const float from = Vertical ? b.x : b.y;
      if (across_from >= from + (Vertical ? b.width : b.height) || from >= across_to) {
        ++counts.culled;
        continue;
      }
    }
    ++counts.visits;
    if (child) draw_node(tree, storage.node_at(slot), list, clip, cull);
  }
  return counts;
}

// The children of one element: culled, virtualised, layered or tooltip.
// Their visits and the culled ones are counted once, after the loop.
void walk_children(ElementTree& tree, const ElementNode& node, render::DisplayList& list, const Rect& inner_clip,
                   Rect inner_cull, const Rect& clip) {
  Element& element = *node.element;
  const bool is_tooltip = node.hint.is<LayoutHint::Tooltip>();
  const bool is_portal = node.hint.is<LayoutHint::Portal>();
  const bool is_stack = node.hint.is<LayoutHint::Stack>();
  if (const Point s = element.scroll_offset(); s.x != 0 || s.y != 0) {
    inner_cull.x += s.x;
    inner_cull.y += s.y;
  }
  const tree::ChildSlots& slots = node.child_slots();
  const std::size_t count = std::min(element.active_child_count(), slots.size());
  const bool cull_active = has_area(inner_cull);
  tree::ElementStorage& storage = tree.storage;

  if (!is_stack && !is_portal && !is_tooltip && cull_active) {
    std::vector<std::size_t> indices;
    if (element.visible_child_indices(inner_cull, indices)) {
      if (count > indices.size()) perf::add(PerfCounter::DlCulled, count - indices.size());
      for (std::size_t i : indices) {
        if (i < count) tree.build_display_list_recursive_by_idx(slots[i], list, inner_clip, inner_cull);
      }
      return;
    }
  }

  // The culling test needs only the child's element, not its node.
  const std::vector<Element*>& elements = storage.elements();
  std::uint64_t visits = 0, culled = 0;
  if (!is_stack && !is_portal && !is_tooltip) {
    // The common case, kept apart: children culled in order.
    AxisOrder order;
    const std::size_t first = first_visible_from_guess(tree, node, elements, count, inner_cull, order);
    culled = first;
    // Drawing changes neither list: read through plain pointers.
    const std::uint32_t* slot_of = slots.data();
    Element* const* by_slot = elements.data();
    const std::size_t slot_count = elements.size();
    if (order.known) {
      const auto counts = order.vertical
                              ? draw_in_order<true>(tree, slot_of, count, first, order.end, list, inner_clip, inner_cull)
                              : draw_in_order<false>(tree, slot_of, count, first, order.end, list, inner_clip, inner_cull);
      visits = counts.visits;
      culled += counts.culled;
    } else {
      for (std::size_t i = first; i < count; ++i) {
        const std::uint32_t slot = slot_of[i];
        const Element* child = slot < slot_count ? by_slot[slot] : nullptr;
        if (cull_active && child) {
          const Rect b = child->placed_bounds();
          if (has_area(b) && outside(b, inner_cull)) {
            ++culled;
            continue;
          }
        }
        ++visits;
        // An element is never null in a live slot; an empty slot draws nothing.
        if (child) draw_node(tree, storage.node_at(slot), list, inner_clip, inner_cull);
      }
    }
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t slot = slots[i];
      const Element* child = slot < elements.size() ? elements[slot] : nullptr;
      const bool own_bounds = is_portal || (is_tooltip && i >= 1);
      if (!own_bounds && cull_active && child) {
        const Rect b = child->placed_bounds();
        if (has_area(b) && outside(b, inner_cull)) {
          ++culled;
          continue;
        }
      }
      // Each later layer of a stack lies above the earlier ones.
      if (is_stack && i >= 1) list.push_z_barrier();
      // A tooltip draws its anchor, then its bubble, then the content above.
      if (is_tooltip && i == 1) element.build_display_list(list, clip);
      if (own_bounds) {
        // Tooltip content and portal children lie outside their ancestors.
        if (!child) continue;
        ++visits;
        const Rect b = child->placed_bounds();
        draw_node(tree, storage.node_at(slot), list, b, b);
      } else {
        ++visits;
        if (child) draw_node(tree, storage.node_at(slot), list, inner_clip, inner_cull);
      }
    }
  }
  if (visits != 0) perf::add(PerfCounter::DlVisits, visits);
  if (culled != 0) perf::add(PerfCounter::DlCulled, culled);
}

}  // namespace

void ElementTree::build_display_list(ElementId root, render::DisplayList& list, const Rect& viewport) {
  ElementNode* node = storage.get(root);
  if (!node) return;
  Element& element = *node->element;
  const bool clip = element.clip_content();
  list.set_viewport_size(viewport.width, viewport.height);
  element.build_display_list(list, viewport);
  Rect visible = viewport;
  if (clip) visible = intersect(viewport, push_element_clip(element, list));
  // The root's children are culled like any element's: a page of thousands
  // draws only what the window shows.
  Rect cull = visible;
  if (const Point s = element.scroll_offset(); s.x != 0 || s.y != 0) {
    cull.x += s.x;
    cull.y += s.y;
  }
  const bool own_bounds = node->hint.is<LayoutHint::Portal>() || node->hint.is<LayoutHint::Tooltip>();
  const std::vector<Element*>& elements = storage.elements();
  const tree::ChildSlots& slots = node->child_slots();
  const std::size_t count = slots.size();
  const bool cull_active = !own_bounds && has_area(cull);
  AxisOrder order;
  const std::size_t first = own_bounds ? 0 : first_visible_from_guess(*this, *node, elements, count, cull, order);
  std::uint64_t visits = 0, culled = first;
  for (std::size_t i = first; i < count; ++i) {
    const Element* child = slots[i] < elements.size() ? elements[slots[i]] : nullptr;
    if (cull_active && child) {
      const Rect b = child->placed_bounds();
      if (has_area(b) && outside(b, cull)) {
        if (order.past(b)) {
          culled += count - i;
          break;
        }
        ++culled;
        continue;
      }
    }
    ++visits;
    if (child) draw_node(*this, storage.node_at(slots[i]), list, visible, cull);
  }
  if (visits != 0) perf::add(PerfCounter::DlVisits, visits);
  if (culled != 0) perf::add(PerfCounter::DlCulled, culled);
  if (clip) list.pop_clip();
  element.post_build_display_list(list, viewport);
}

void ElementTree::build_display_list_recursive_by_idx(std::uint32_t slot, render::DisplayList& list,
                                                      const Rect& clip, const Rect& cull) {
  perf::incr(PerfCounter::DlVisits);
  if (const ElementNode* node = storage.at_slot(slot)) draw_node(*this, *node, list, clip, cull);
}

void ElementTree::build_drag_overlay(render::DisplayList& list) const {
  if (!drag) return;
  list.begin_overlay_absolute();
  const std::string& text = drag->data.label ? *drag->data.label : drag->data.payload;
  const float text_width =
      text_measure ? text_measure->measure_text_width(text, kGhostFontSize, support::utf8::char_count(text))
                   : static_cast<float>(text.size()) * kGhostFontSize * 0.6f;
  const float width = std::max(drag->source_bounds.width, text_width + 2 * kGhostPadding);
  const float height = std::max(drag->source_bounds.height, kGhostMinHeight);
  const Point p{drag->current.x - drag->grab_offset.x, drag->current.y - drag->grab_offset.y};
  const render::display_list::Radii radii{kGhostRadius, kGhostRadius, kGhostRadius, kGhostRadius};

  list.push_opacity(kGhostOpacity);
  list.push_rect(Rect{p.x + 2, p.y + 2, width, height}, core::Color{0, 0, 0, 0.4f}, radii);
  list.push_rect_bordered(Rect{p.x, p.y, width, height}, core::Color::from_hex("#2B2D31"), radii,
                          render::display_list::Border{core::Color::from_hex("#00B4D8"), kGhostBorderWidth});
  list.push_text(text, Rect{p.x + kGhostPadding, p.y, width - 2 * kGhostPadding, height},
                 core::Color::from_hex("#F2F3F5"), kGhostFontSize);
  list.pop_opacity();
  list.end_overlay();
}

bool ElementTree::animate(TickDuration dt) {
  // The clock and the counters only while the profiler counts: an idle pass
  // costs less than two clock reads.
  const bool counting = perf::is_enabled();
  const perf::Clock::time_point start = counting ? perf::Clock::now() : perf::Clock::time_point{};
  LayoutBits* bits = storage.layout_bits();
  if (!bits) return false;
  // The registered slots with their ids, taken first: an element an
  // animation removes (its slot emptied or given to another) is not called,
  // nor one it inserts or registers, which the next pass calls.
  std::vector<std::pair<std::uint32_t, ElementId>>& batch = animate_batch;
  batch.clear();
  const std::vector<ElementId>& ids = storage.slot_ids();
  for (std::size_t top = 0; top < bits->animating_in_use.size(); ++top) {
    for (std::uint64_t used = bits->animating_in_use[top]; used != 0; used &= used - 1) {
      const std::size_t w = top * 64 + static_cast<std::size_t>(std::countr_zero(used));
      const std::uint64_t word = w < bits->animating.size() ? bits->animating[w] : 0;
      if (word == 0) {
        bits->animating_in_use[top] &= ~(std::uint64_t{1} << (w % 64));
        continue;
      }
      for (std::uint64_t set = word; set != 0; set &= set - 1) {
        const auto slot = static_cast<std::uint32_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(set)));
        if (slot < ids.size()) batch.emplace_back(slot, ids[slot]);
      }
    }
  }
  std::uint64_t ticking = 0, returning_true = 0;
  bool needs_frame = false;
  for (const auto& [slot, id] : batch) {
    if (!storage.holds(slot, id)) continue;
    Element* element = storage.elements()[slot];
    // Cleared before the step, so a change the step makes to the element
    // has the next pass call it again.
    const bool always = bits->is_animate_always(slot);
    if (!always) bits->put_animating(slot, false);
    const auto keep_if_under_way = [&] {
      if (element->wants_animate_tick() || element->needs_repaint()) bits->put_animating(slot, true);
    };
    if (!element->is_visible()) {
      // Hidden, it does not move; it stays while something of it is under way.
      if (!always) keep_if_under_way();
      continue;
    }
    if (counting && element->needs_repaint()) ++ticking;
    const bool answered = element->animate(dt);
    if (answered) {
      ++returning_true;
      needs_frame = true;
    }
    if (element->needs_rebuild()) {
      rebuild_pending.insert(id);
      needs_frame = true;
    }
    // A step that ends a motion answers true; the step after it finds
    // nothing under way, and the element leaves.
    if (always) continue;
    if (answered) {
      bits->put_animating(slot, true);
    } else {
      keep_if_under_way();
    }
  }
  if (counting) {
    perf::add(PerfCounter::AnimateVisits, batch.size());
    perf::add(PerfCounter::AnimateTicking, ticking);
    perf::add(PerfCounter::AnimateReturningTrue, returning_true);
    perf::add_time(perf::PerfTimer::AnimateUs, perf::Clock::now() - start);
  }
  return needs_frame;
}

}  // namespace lumbra2::widget
