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

// True when the child lies wholly outside an active cull rectangle; a child
// without area is never culled.
bool culled(const Element* child, const Rect& cull) {
  if (!child || !has_area(cull)) return false;
  const Rect b = child->bounds();
  if (has_area(b) && outside(b, cull)) {
    perf::incr(PerfCounter::DlCulled);
    return true;
  }
  return false;
}

// The run of a row's or column's first `count` children that can meet the
// cull rectangle: by binary search when the children lie in order along the
// axis, else all of them.
std::pair<std::size_t, std::size_t> visible_range(const ElementNode& node, const std::vector<Element*>& elements,
                                                  std::size_t count, const Rect& cull) {
  const bool vertical = node.hint.is<LayoutHint::Column>();
  if (!has_area(cull) || !node.ordered_children() || !(vertical || node.hint.is<LayoutHint::Row>())) {
    return {0, count};
  }
  const tree::ChildSlots& slots = node.child_slots();
  // A child removed since the placement (its slot not yet dropped from the
  // list) ends the search; the plain walk skips it.
  bool live = true;
  const auto span = [&](std::size_t i) -> std::pair<float, float> {
    const Element* child = slots[i] < elements.size() ? elements[slots[i]] : nullptr;
    if (!child) {
      live = false;
      return {0, 0};
    }
    const Rect b = child->bounds();
    return vertical ? std::pair{b.y, b.y + b.height} : std::pair{b.x, b.x + b.width};
  };
  const float from = vertical ? cull.y : cull.x;
  const float to = from + (vertical ? cull.height : cull.width);
  std::size_t lo = 0, hi = count;
  while (lo < hi && live) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (span(mid).second <= from) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  const std::size_t first = lo;
  hi = count;
  while (lo < hi && live) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (span(mid).first < to) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (!live) return {0, count};
  perf::add(PerfCounter::DlCulled, count - (lo - first));
  return {first, lo};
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

// The drag ghost's look.
constexpr float kGhostFontSize = 14;
constexpr float kGhostPadding = 12;
constexpr float kGhostMinHeight = 32;
constexpr float kGhostRadius = 8;
constexpr float kGhostOpacity = 0.85f;
constexpr float kGhostBorderWidth = 2;

// The children of one element: culled, virtualised, layered or tooltip.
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

  bool virtualised = false;
  if (!is_stack && !is_portal && !is_tooltip && cull_active) {
    std::vector<std::size_t> indices;
    if (element.visible_child_indices(inner_cull, indices)) {
      virtualised = true;
      if (count > indices.size()) perf::add(PerfCounter::DlCulled, count - indices.size());
      for (std::size_t i : indices) {
        if (i < count) tree.build_display_list_recursive_by_idx(slots[i], list, inner_clip, inner_cull);
      }
    }
  }

  // The culling test needs only the child's element, not its node.
  const std::vector<Element*>& elements = tree.storage.elements();
  const auto [first, last] = virtualised || is_stack || is_portal || is_tooltip
                                 ? std::pair<std::size_t, std::size_t>{0, count}
                                 : visible_range(node, elements, count, inner_cull);
  for (std::size_t i = first; !virtualised && i < last; ++i) {
    const Element* child = slots[i] < elements.size() ? elements[slots[i]] : nullptr;
    const bool own_bounds = is_portal || (is_tooltip && i >= 1);
    if (!own_bounds && culled(child, inner_cull)) continue;
    // Each later layer of a stack lies above the earlier ones.
    if (is_stack && i >= 1) list.push_z_barrier();
    // A tooltip draws its anchor, then its bubble, then the content above.
    if (is_tooltip && i == 1) element.build_display_list(list, clip);
    if (own_bounds) {
      // Tooltip content and portal children lie outside their ancestors.
      if (child) {
        const Rect b = child->bounds();
        tree.build_display_list_recursive_by_idx(slots[i], list, b, b);
      }
    } else {
      tree.build_display_list_recursive_by_idx(slots[i], list, inner_clip, inner_cull);
    }
  }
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
  const auto [first, last] = own_bounds ? std::pair<std::size_t, std::size_t>{0, slots.size()}
                                        : visible_range(*node, elements, slots.size(), cull);
  for (std::size_t i = first; i < last; ++i) {
    const Element* child = slots[i] < elements.size() ? elements[slots[i]] : nullptr;
    if (!own_bounds && culled(child, cull)) continue;
    build_display_list_recursive_by_idx(slots[i], list, visible, cull);
  }
  if (clip) list.pop_clip();
  element.post_build_display_list(list, viewport);
}

void ElementTree::build_display_list_recursive_by_idx(std::uint32_t slot, render::DisplayList& list,
                                                      const Rect& clip, const Rect& cull) {
  perf::incr(PerfCounter::DlVisits);
  const ElementNode* node = storage.at_slot(slot);
  if (!node) return;
  Element& element = *node->element;
  if (!element.is_visible()) {
    perf::incr(PerfCounter::DlInvisible);
    return;
  }

  // The element's style transform holds for its own drawing and its subtree.
  std::optional<core::Transform> transform;
  if (const zss::ZssFields* fields = element.zss()) transform = fields->compute_active_transform(element.bounds());
  if (transform) list.push_transform(*transform);

  const bool clips = element.clip_content();
  // A tooltip draws its bubble between its children.
  if (!node->hint.is<LayoutHint::Tooltip>()) element.build_display_list(list, clip);

  Rect inner_clip = clip;
  Rect inner_cull = cull;
  if (clips) {
    const Rect bounds = push_element_clip(element, list);
    inner_clip = intersect(clip, bounds);
    inner_cull = intersect(cull, bounds);
  }
  // No insertion happens while drawing, so the node stays where it is.
  const tree::ChildSlots& slots = node->child_slots();
  if (!slots.empty()) walk_children(*this, *node, list, inner_clip, inner_cull, clip);
  if (clips) list.pop_clip();
  element.post_build_display_list(list, clip);
  if (transform) list.pop_transform();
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
