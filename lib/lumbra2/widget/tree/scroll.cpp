// Scroll: the content is measured without limit along the scrolled axis and
// placed at its unscrolled position; vertical scrolling publishes a culling
// band for the columns and grids inside.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "lumbra2/widget/tree/kinds.hpp"

namespace lumbra2::widget::tree {

// The row-bounds walk reads only the rows' elements, this far ahead.
constexpr std::size_t kRowPrefetch = 8;

Size measure_scroll(const MeasureCall& m, const LayoutHint::Scroll& h) {
  ElementTree& tree = m.tree;
  const Constraints& c = m.c;
  widget::Element& el = *m.node.element;
  el.set_viewport_size(tree.window_size.width, tree.window_size.height);
  const float avail_w = max_num(0, c.max_width - h.left - h.right);
  const float avail_h = max_num(0, c.max_height - h.top - h.bottom);
  const Constraints child{h.unbounded_width ? c.parent_width : avail_w,
                          h.unbounded_height ? c.parent_height : avail_h,
                          0,
                          h.unbounded_width ? kInf : avail_w,
                          0,
                          h.unbounded_height ? kInf : avail_h};
  const bool culls = h.unbounded_height && std::isfinite(c.max_height) && c.max_height > 0;
  if (culls) tree.scroll_cull_stack.push_back({c.max_height, el.scroll_offset().y});
  Size content;
  for (std::size_t i = 0; i < m.node.children().size(); ++i) {
    content = max_size(content, measure_child(tree, m.node, i, child));
  }
  if (culls) tree.scroll_cull_stack.pop_back();
  (void)el.layout(c);

  const auto wrap = [](float max, float min, float inner) {
    if (std::isfinite(max)) return max;
    return std::isnan(inner) ? min : std::max(min, inner);
  };
  const Size size{wrap(c.max_width, c.min_width, h.left + content.width + h.right),
                  wrap(c.max_height, c.min_height, h.top + content.height + h.bottom)};
  // The tight call fixes the viewport before the content size clamps the offset.
  (void)el.layout(tight(size));
  el.set_content_size(content.width, content.height);
  trace(tree, "Scroll: viewport={}x{} content={}x{}", d1(size.width),
        d1(size.height), d1(content.width), d1(content.height));
  return size;
}

void position_scroll(const PlaceCall& p, const LayoutHint::Scroll& h) {
  ElementTree& tree = p.tree;
  const std::size_t n = p.node.children().size();
  std::vector<std::pair<float, float>> rows;
  const std::vector<widget::Element*>& elements = tree.storage.elements();
  for (std::size_t i = 0; i < n; ++i) {
    const std::optional<std::uint32_t> slot = child_slot(tree, p.node, i);
    if (!slot) continue;
    // A column takes its rows' bounds as it places them; any other child,
    // or a column whose placement was skipped, is walked afterwards.
    const bool column = tree.storage.node_at(*slot).hint.is<LayoutHint::Column>();
    if (column) tree.row_bounds_sink = &rows;
    tree.position_recursive_by_idx(*slot, p.x + h.left, p.y + h.top);
    const bool taken = column && tree.row_bounds_sink == nullptr;
    tree.row_bounds_sink = nullptr;
    if (taken) continue;
    const ElementNode& child = tree.storage.node_at(*slot);
    const widget::tree::ChildSlots& row_slots = child.child_slots();
    for (std::size_t j = 0; j < row_slots.size(); ++j) {
      if (j + kRowPrefetch < row_slots.size()) {
        const std::uint32_t ahead = row_slots[j + kRowPrefetch];
        if (ahead < elements.size()) __builtin_prefetch(elements[ahead]);
      }
      if (const std::optional<std::uint32_t> row = child_slot(tree, child, j)) {
        const widget::Rect b = elements[*row]->bounds();
        rows.emplace_back(b.y, b.height);
      }
    }
  }
  if (!rows.empty()) p.node.element->set_row_bounds(std::move(rows));
}

}  // namespace lumbra2::widget::tree

namespace lumbra2::widget {

std::optional<Size> ElementTree::scroll_estimate(ElementId id, float y) const {
  if (scroll_cull_stack.empty() || rebuilt_this_frame || storage.empty()) return std::nullopt;
  const std::optional<std::uint32_t> slot = storage.slot_of(id);
  return slot ? tree::scroll_estimate_slot(*this, *slot, y) : std::nullopt;
}

}  // namespace lumbra2::widget

namespace lumbra2::widget::tree {

std::optional<Size> scroll_estimate_slot(const ElementTree& tree, std::uint32_t slot, float y) {
  if (tree.scroll_cull_stack.empty() || tree.rebuilt_this_frame || !tree.storage.occupied(slot)) {
    return std::nullopt;
  }
  Size size;
  if (outside_band(tree, slot, y, size)) return size;
  return std::nullopt;
}

}  // namespace lumbra2::widget::tree
