#pragma once
// The measure and placement rules of the layout kinds, called by the tree's
// measure and position drivers for an element with children. Internal to the
// tree's layout pass.
#include <fmt/format.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include "lumbra2/layout/constraints.hpp"
#include "lumbra2/widget/tree/trace.hpp"
#include "lumbra2/widget/tree.hpp"

namespace lumbra2::widget::tree {

using layout::Constraints;

using widget::ElementNode;
using widget::ElementTree;
using widget::LayoutHint;
using widget::Size;

inline constexpr float kInf = std::numeric_limits<float>::infinity();

// A measure or placement of one element with children: the tree, the node
// (its element is present) and the constraints or the position and the
// element's measured size.
struct MeasureCall {
  ElementTree& tree;
  ElementNode& node;
  const Constraints& c;
};
struct PlaceCall {
  ElementTree& tree;
  ElementNode& node;
  float x;
  float y;
  Size size;
};

// --- Children ---------------------------------------------------------------
// The slot of the node's i-th child, when that slot still holds that child.
[[nodiscard]] inline std::optional<std::uint32_t> child_slot(const ElementTree& tree,
                                                             const ElementNode& node,
                                                             std::size_t i) {
  const std::uint32_t slot = node.child_slots()[i];
  if (!tree.storage.holds(slot, node.children()[i])) return std::nullopt;
  return slot;
}
// Walks over a node's children fetch ahead in steps, each reading only
// lines the step before fetched: the child's node (its first line) and
// element this far ahead, then the line with its child lists when it has
// children, then those lists, then its first child's node and element, so
// a wrapper's child (a padded leaf's leaf) is in cache too.
inline constexpr std::size_t kChildPrefetch = 8;
inline constexpr std::size_t kListsLinePrefetch = 6;
inline constexpr std::size_t kListsPrefetch = 4;
inline constexpr std::size_t kGrandchildPrefetch = 2;
// Called with i + kChildPrefetch while the walk is at child i.
inline void prefetch_child(const ElementTree& tree, const ElementNode& node, std::size_t i) {
  const widget::tree::ChildSlots& slots = node.child_slots();
  const std::size_t n = slots.size();
  if (i < n) tree.storage.prefetch(slots[i]);
  const std::size_t lists_line = i - (kChildPrefetch - kListsLinePrefetch);
  if (lists_line < n) tree.storage.prefetch_lists_line(slots[lists_line]);
  const std::size_t lists = i - (kChildPrefetch - kListsPrefetch);
  if (lists < n) tree.storage.prefetch_child_lists(slots[lists]);
  const std::size_t grandchild = i - (kChildPrefetch - kGrandchildPrefetch);
  if (grandchild < n) tree.storage.prefetch_first_child(slots[grandchild]);
}
// Measures the i-th child; 0 x 0 for a child that is gone.
[[nodiscard]] inline Size measure_child(ElementTree& tree, const ElementNode& node, std::size_t i,
                                        const Constraints& c) {
  const std::optional<std::uint32_t> slot = child_slot(tree, node, i);
  return slot ? tree.measure_recursive_by_idx(*slot, c) : Size{};
}
// The size of a slot's cache entry; 0 x 0 when there is none.
[[nodiscard]] inline Size cached_size(const ElementTree& tree, std::uint32_t slot) {
  if (slot >= tree.layout_cache.size() || tree.layout_cache[slot].empty()) return {};
  return tree.layout_cache[slot].size;
}
[[nodiscard]] inline Size child_cached(const ElementTree& tree, const ElementNode& node,
                                       std::size_t i) {
  const std::optional<std::uint32_t> slot = child_slot(tree, node, i);
  return slot ? cached_size(tree, *slot) : Size{};
}
// Places the i-th child; nothing for a child that is gone.
inline void place_child(ElementTree& tree, const ElementNode& node, std::size_t i, float x,
                        float y) {
  if (const std::optional<std::uint32_t> slot = child_slot(tree, node, i)) {
    tree.position_recursive_by_idx(*slot, x, y);
  }
}
// For walks over many children that mostly stay as they were (a column of
// rows of which one changed): what measure_recursive_by_idx and
// position_recursive_by_idx would do for such a child, answered without the
// call.
// The slot's cache entry, when measuring its element under the constraints
// of `key` would return just that: the entry is valid for them, the element
// is visible and is no overlay (whose constraints the measure notes). The
// slot holds its node. The caller counts the visit and the hit.
[[nodiscard]] inline bool measured_before(const ElementTree& tree, std::uint32_t slot, std::uint64_t key,
                                          Size& size) {
  if (slot >= tree.layout_cache.size()) return false;
  const widget::LayoutCache& entry = tree.layout_cache[slot];
  if (entry.empty() || !entry.valid || entry.constraints_key != key) return false;
  const ElementNode& node = tree.storage.node_at(slot);
  if (node.hint.is<LayoutHint::Portal>() || node.hint.is<LayoutHint::FloatingWindow>() ||
      !node.element->is_visible()) {
    return false;
  }
  size = entry.size;
  return true;
}
// Whether placing the slot's element at (x, y) would repeat its last
// placement, which the position driver skips with its subtree. The slot
// holds its node.
[[nodiscard]] inline bool placed_there(const ElementTree& tree, std::uint32_t slot, float x, float y) {
  if (slot >= tree.layout_cache.size() || tree.layout_log) return false;
  const widget::LayoutPlacement& placed = tree.layout_cache.placed(slot);
  return !placed.measured && !tree.layout_cache[slot].empty() && placed.at == widget::Point{x, y};
}

// --- Numbers ----------------------------------------------------------------
// Maximum and minimum that ignore a NaN operand.
// Inline, with the library's answers (also for equal zeros of either sign:
// the first operand).
[[nodiscard]] inline float max_num(float a, float b) {
  if (std::isnan(b)) return a;
  if (std::isnan(a)) return b;
  return a >= b ? a : b;
}
[[nodiscard]] inline float min_num(float a, float b) {
  if (std::isnan(b)) return a;
  if (std::isnan(a)) return b;
  return a <= b ? a : b;
}
[[nodiscard]] inline Size max_size(Size a, Size b) {
  return {max_num(a.width, b.width), max_num(a.height, b.height)};
}
[[nodiscard]] inline Constraints tight(float pw, float ph, float w, float h) {
  return {pw, ph, w, w, h, h};
}
[[nodiscard]] inline Constraints tight(Size s) { return tight(s.width, s.height, s.width, s.height); }

// A float traced with one decimal; formatted only when the line is built.
struct OneDecimal {
  float value;
};
[[nodiscard]] inline OneDecimal d1(float v) { return {v}; }

// A trace line at the current depth; the message is only built while the
// trace is on.
template <class... Args>
void trace(const ElementTree& tree, fmt::format_string<Args...> format, Args&&... args) {
  if (!tree.layout_log) return;
  tree.log(tree.log_depth, fmt::format(format, std::forward<Args>(args)...));
}

// --- The kinds --------------------------------------------------------------
// flex.cpp
Size measure_column(const MeasureCall& m, const LayoutHint::Column& h);
void position_column(const PlaceCall& p, const LayoutHint::Column& h);
Size measure_row(const MeasureCall& m, const LayoutHint::Row& h);
void position_row_children(const PlaceCall& p, const LayoutHint::Row& h);
Size measure_flex(const MeasureCall& m, const LayoutHint::Flex& h);
void position_flex(const PlaceCall& p, const LayoutHint::Flex& h);

// single.cpp
Size measure_center(const MeasureCall& m);
void position_center(const PlaceCall& p);
Size measure_stack(const MeasureCall& m, const LayoutHint::Stack& h);
Size measure_loose(const MeasureCall& m);
// Stack, Loose and AnimatedSize put every child at the element's origin.
void position_at_origin(const PlaceCall& p);
Size measure_padding(const MeasureCall& m, const LayoutHint::Padding& h);
Size measure_animated_size(const MeasureCall& m);
Size measure_container(const MeasureCall& m, const LayoutHint::Container& h);
// Padding and Container put every child at the inset origin.
void position_inset(const PlaceCall& p, float left, float top);

// grid.cpp
Size measure_grid(const MeasureCall& m, const LayoutHint::Grid& h);
void position_grid(const PlaceCall& p, const LayoutHint::Grid& h);

// scroll.cpp
// ElementTree::scroll_estimate for a slot already known.
std::optional<Size> scroll_estimate_slot(const ElementTree& tree, std::uint32_t slot, float y);
// The same for an occupied slot while the culling stack is not empty and
// no rebuild happened this frame: true, with the cached size in `out`, when
// the slot's entry is valid and lies wholly outside the innermost band.
[[nodiscard]] inline bool outside_band(const ElementTree& tree, std::uint32_t slot, float y,
                                       Size& out) {
  if (slot >= tree.layout_cache.size()) return false;
  const widget::LayoutCache& entry = tree.layout_cache[slot];
  if (entry.empty() || !entry.valid) return false;
  const widget::ScrollCullContext& band = tree.scroll_cull_stack.back();
  const float v = band.viewport_height;
  const float o = band.scroll_y;
  // Either comparison is false for a NaN, which leaves the child measured.
  if (y > o + 2 * v || y + entry.size.height < o - v) {
    out = entry.size;
    return true;
  }
  return false;
}
Size measure_scroll(const MeasureCall& m, const LayoutHint::Scroll& h);
void position_scroll(const PlaceCall& p, const LayoutHint::Scroll& h);

// pages.cpp
Size measure_pages(const MeasureCall& m);
void position_pages(const PlaceCall& p);
Size measure_split(const MeasureCall& m, const LayoutHint::Split& h);
void position_split(const PlaceCall& p, const LayoutHint::Split& h);
Size measure_tab_bar(const MeasureCall& m, const LayoutHint::TabBar& h);
void position_tab_bar(const PlaceCall& p, const LayoutHint::TabBar& h);
Size measure_portal(const MeasureCall& m, const LayoutHint::Portal& h);
void position_portal(const PlaceCall& p, const LayoutHint::Portal& h);
Size measure_floating(const MeasureCall& m);
void position_floating(const PlaceCall& p);
Size measure_tooltip(const MeasureCall& m);
void position_tooltip(const PlaceCall& p, const LayoutHint::Tooltip& h);

}  // namespace lumbra2::widget::tree

template <>
struct fmt::formatter<lumbra2::widget::tree::OneDecimal> : fmt::formatter<std::string_view> {
  auto format(lumbra2::widget::tree::OneDecimal d, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(lumbra2::widget::tree::one_decimal(d.value), ctx);
  }
};
