// Column, Row and Flex kinds.
#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "lumbra2/layout/flex.hpp"
#include "lumbra2/widget/tree/clamp.hpp"
#include "lumbra2/widget/tree/kinds.hpp"

// --- Column, Row and Flex ------------------------------------------------------
namespace lumbra2::widget::tree {
namespace {

using layout::CrossAxisAlignment;
using layout::MainAxisAlignment;

using widget::Edges;
using widget::ExplicitDimensions;
using widget::MinMaxDimensions;

// What a column or row needs of one child.
struct ChildProbe {
  LayoutHint hint;
  core::ElementId id = 0;
  Edges margin;
  std::optional<std::uint32_t> slot;  // absent: the slot no longer holds the child
  float flex_grow = 0;
};

// `with_margin` false leaves the margins 0 for callers that do not add them
// (expanded and estimated column children), sparing the element a call.
ChildProbe probe(const ElementTree& tree, const ElementNode& node, std::size_t i,
                 bool with_margin = true) {
  ChildProbe p;
  p.slot = child_slot(tree, node, i);
  if (!p.slot) return p;
  const ElementNode& child = *tree.storage.at_slot(*p.slot);
  p.hint = child.hint;
  p.id = child.id;
  if (with_margin) p.margin = child.has_style_margin ? child.style_margin : child.element->margin();
  p.flex_grow = child.flex_grow;
  return p;
}

// A child that is gone measures as the constraints' minimum.
Size measure_probe(ElementTree& tree, const ChildProbe& p, const Constraints& c) {
  return p.slot ? tree.measure_recursive_by_idx(*p.slot, c) : clamp_finite(Size{}, c);
}

struct Expanded {
  ChildProbe probe;
  float grow;
};

struct OwnDimensions {
  ExplicitDimensions explicit_;
  MinMaxDimensions limits;
};

OwnDimensions own_dimensions(const ElementNode& node, const Constraints& c) {
  return {node.element->explicit_dimensions(c.parent_width, c.parent_height),
          node.element->min_max_dimensions(c.parent_width, c.parent_height)};
}

float apply_limits(float v, const std::optional<float>& lo, const std::optional<float>& hi) {
  if (lo) v = max_num(v, *lo);
  if (hi) v = min_num(v, *hi);
  return v;
}

// Start offset and extra spacing of a main-axis alignment over n items with
// free space f. `single_centred` is the row's rule for SpaceBetween with
// fewer than two children.
struct Spacing {
  float start = 0;
  float extra = 0;
};
Spacing main_spacing(MainAxisAlignment align, float f, std::size_t n, bool single_centred) {
  const auto nf = static_cast<float>(n);
  switch (align) {
    case MainAxisAlignment::Start:
      return {};
    case MainAxisAlignment::End:
      return {f, 0};
    case MainAxisAlignment::Center:
      return {f * 0.5f, 0};
    case MainAxisAlignment::SpaceBetween:
      if (n >= 2) return {0, f / (nf - 1)};
      return {single_centred ? f * 0.5f : 0, 0};
    case MainAxisAlignment::SpaceAround: {
      if (n == 0) return {};
      const float d = f / nf;
      return {d * 0.5f, d};
    }
    case MainAxisAlignment::SpaceEvenly: {
      const float d = f / (nf + 1);
      return {d, d};
    }
  }
  return {};
}

float gaps(float gap, std::size_t n) {
  return n == 0 ? 0 : static_cast<float>(n - 1) * std::max(gap, 0.0f);
}

// The limits of a column or row's own style, then the constraints, on the
// width and (after the maximum height) the height.
Size finish(const Constraints& c, const MinMaxDimensions& lim, float w, float h) {
  w = c.constrain_width(apply_limits(w, lim.min_width, lim.max_width));
  h = min_num(c.max_height, h);
  h = c.constrain_height(apply_limits(h, lim.min_height, lim.max_height));
  return {w, h};
}

// What a column or row places of each child: its slot, margins and cached
// size; and the main length they use with `start` and the gaps (which keep
// their sign).
struct PlacedChild {
  std::optional<std::uint32_t> slot;
  Edges margin;
  Size size;
};
struct Placed {
  std::vector<PlacedChild> children;
  float used = 0;
};
PlacedChild placed_child(const PlaceCall& p, std::size_t i) {
  PlacedChild q;
  q.slot = child_slot(p.tree, p.node, i);
  if (q.slot) {
    const ElementNode& child = *p.tree.storage.at_slot(*q.slot);
    q.margin = child.has_style_margin ? child.style_margin : child.element->margin();
    q.size = cached_size(p.tree, *q.slot);
  }
  return q;
}

// Only an alignment other than Start needs the used length; Start places in
// one pass over the children.
Placed collect_placed(const PlaceCall& p, MainAxisAlignment align, float start, float gap,
                      bool vertical) {
  Placed out;
  if (align == MainAxisAlignment::Start) return out;
  const std::size_t n = p.node.children().size();
  out.children.reserve(n);
  out.used = start;
  for (std::size_t i = 0; i < n; ++i) {
    prefetch_child(p.tree, p.node, i + kChildPrefetch);
    const PlacedChild& q = out.children.emplace_back(placed_child(p, i));
    out.used += vertical ? q.margin.top + q.size.height + q.margin.bottom
                         : q.margin.left + q.size.width + q.margin.right;
  }
  if (n >= 1) out.used += gap * static_cast<float>(n - 1);
  return out;
}

PlacedChild placed_at(const PlaceCall& p, const Placed& placed, std::size_t i) {
  return placed.children.empty() ? placed_child(p, i) : placed.children[i];
}

}  // namespace

constexpr std::size_t kEstimatePrefetch = 32;

namespace {

// Runs over the column's children from `i` on while each one is estimated
// (present, not expanded, with a valid entry outside the innermost band),
// adding their cached sizes; returns the first child that is not. Reads the
// child lists, the storage's id list, each node's first line and the cache,
// and calls nothing.
std::size_t estimate_run(const ElementTree& tree, const ElementNode& node, std::size_t i,
                         float& main, float& cross) {
  const widget::tree::ChildIds& ids = node.children();
  const widget::tree::ChildSlots& slots = node.child_slots();
  const std::size_t n = ids.size();
  const widget::tree::ElementStorage& storage = tree.storage;
  float m = main;
  float x = cross;
  for (; i < n; ++i) {
    if (i + kEstimatePrefetch < n) storage.prefetch_head(slots[i + kEstimatePrefetch]);
    const std::uint32_t slot = slots[i];
    if (!storage.holds(slot, ids[i]) || storage.node_at(slot).flex_grow > 0) break;
    Size estimate;
    if (!outside_band(tree, slot, m, estimate)) break;
    m += estimate.height;
    x = max_num(x, estimate.width);
  }
  main = m;
  cross = x;
  return i;
}

}  // namespace

Size measure_column(const MeasureCall& m, const LayoutHint::Column& h) {
  ElementTree& tree = m.tree;
  const Constraints& c = m.c;
  const auto [ex, lim] = own_dimensions(m.node, c);
  const float ph = h.padding_left + h.padding_right;
  const float pv = h.padding_top + h.padding_bottom;
  const float aw = ex.width ? *ex.width : c.max_width;
  const float ah = ex.height && !std::isinf(*ex.height) ? *ex.height : c.max_height;
  const float cw = aw - ph;
  const float chh = ah - pv;
  const float base_w = std::isfinite(cw) ? cw : c.parent_width;
  const float base_h = std::isfinite(chh) ? chh : c.parent_height;
  const float sm = h.cross_align == CrossAxisAlignment::Stretch && std::isfinite(cw) ? cw : 0;
  // The estimate answers nothing while a rebuild happened this frame.
  const bool estimates = !tree.scroll_cull_stack.empty() && !tree.rebuilt_this_frame;

  const std::size_t n = m.node.children().size();
  float main = 0;
  float cross = 0;
  std::vector<Expanded> expanded;
  float total = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // Far children of a long scrolled column are only estimated: look at no
    // more of them than the grow and the cache entry.
    if (estimates) {
      i = estimate_run(tree, m.node, i, main, cross);
      if (i == n) break;
    }
    prefetch_child(tree, m.node, i + kChildPrefetch);
    const std::optional<std::uint32_t> slot = child_slot(tree, m.node, i);
    if (slot && tree.storage.node_at(*slot).flex_grow > 0) {
      const ChildProbe p = probe(tree, m.node, i, false);
      expanded.push_back({p, p.flex_grow});
      total += p.flex_grow;
      continue;
    }
    if (estimates && slot) {
      Size estimate;
      if (outside_band(tree, *slot, main, estimate)) {
        main += estimate.height;
        cross = max_num(cross, estimate.width);
        continue;
      }
    }
    const ChildProbe p = probe(tree, m.node, i);
    const bool bounded = p.hint.is<LayoutHint::Container>() || p.hint.is<LayoutHint::Loose>();
    const Size s = measure_probe(tree, p, {base_w, base_h, sm, cw, 0, bounded ? chh : kInf});
    main += p.margin.top + s.height + p.margin.bottom;
    cross = max_num(cross, p.margin.left + s.width + p.margin.right);
  }
  const float g = gaps(h.gap, n);
  float main_total;
  if (!expanded.empty() && std::isfinite(chh)) {
    const float remaining = std::max(chh - main - g, 0.0f);
    for (const Expanded& e : expanded) {
      const float share = e.grow * remaining / total;
      const Size s = measure_probe(tree, e.probe, {base_w, base_h, 0, cw, share, share});
      cross = max_num(cross, s.width);
    }
    main_total = chh;
  } else {
    for (const Expanded& e : expanded) {
      const Size s = measure_probe(tree, e.probe, {base_w, base_h, sm, cw, 0, kInf});
      main += s.height;
      cross = max_num(cross, s.width);
    }
    main_total = main + g;
  }

  float w;
  if (ex.width) {
    w = min_num(c.max_width, *ex.width);
  } else if (std::isfinite(c.max_width) && h.expand) {
    w = c.max_width;
  } else {
    w = min_num(c.max_width, (std::isfinite(cross) ? cross : 100) + ph);
  }
  const Size size = finish(
      c, lim, w, ex.height ? *ex.height : (std::isfinite(main_total) ? main_total : 100) + pv);
  trace(tree, "Column: {} children ({}exp), size={}x{}", n, expanded.size(),
        d1(size.width), d1(size.height));
  return size;
}

void position_column(const PlaceCall& p, const LayoutHint::Column& h) {
  ElementTree& tree = p.tree;
  const float ph = h.padding_left + h.padding_right;
  const float pv = h.padding_top + h.padding_bottom;
  const float x0 = p.x + h.padding_left;
  const float y0 = p.y + h.padding_top;
  const float cw = std::max(p.size.width - ph, 0.0f);
  const float ch = std::max(p.size.height - pv, 0.0f);
  const Placed placed = collect_placed(p, h.main_align, 0, h.gap, true);
  const std::size_t n = p.node.children().size();
  const Spacing sp = main_spacing(h.main_align, std::max(ch - placed.used, 0.0f), n, false);
  // The rows' bounds are taken here for the scroll container that asked;
  // nothing deeper appends to them.
  std::vector<std::pair<float, float>>* const rows = std::exchange(tree.row_bounds_sink, nullptr);
  if (rows) rows->reserve(rows->size() + n);

  float cy = y0 + sp.start;
  for (std::size_t i = 0; i < n; ++i) {
    prefetch_child(tree, p.node, i + kChildPrefetch);
    const PlacedChild q = placed_at(p, placed, i);
    const Size s = q.size;
    float cx;
    switch (h.cross_align) {
      case CrossAxisAlignment::End:
        cx = x0 + cw - s.width - q.margin.right;
        break;
      case CrossAxisAlignment::Center:
        cx = x0 + (cw - s.width) * 0.5f;
        break;
      default:
        cx = x0 + q.margin.left;
    }
    if (q.slot) {
      tree.position_recursive_by_idx(*q.slot, cx, cy + q.margin.top);
      if (rows) {
        const widget::Rect b = tree.storage.node_at(*q.slot).element->bounds();
        rows->emplace_back(b.y, b.height);
      }
    }
    cy += q.margin.top + s.height + q.margin.bottom + h.gap + sp.extra;
  }
}

Size measure_row(const MeasureCall& m, const LayoutHint::Row& h) {
  ElementTree& tree = m.tree;
  const Constraints& c = m.c;
  const auto [ex, lim] = own_dimensions(m.node, c);
  const float ph = h.padding_left + h.padding_right;
  const float pv = h.padding_top + h.padding_bottom;
  const float aw = ex.width ? *ex.width : c.max_width;
  const float ah = ex.height ? *ex.height : c.max_height;
  const float cw = max_num(aw - ph, 0);
  const float chh = max_num(ah - pv, 0);
  const float base_w = std::isfinite(cw) ? cw : c.parent_width;
  const float base_h = std::isfinite(chh) ? chh : c.parent_height;

  const std::size_t n = m.node.children().size();
  float main = h.offset_x;
  float cross = 0;
  std::vector<Expanded> expanded;
  float total = 0;
  for (std::size_t i = 0; i < n; ++i) {
    prefetch_child(tree, m.node, i + kChildPrefetch);
    const ChildProbe p = probe(tree, m.node, i);
    if (p.flex_grow > 0) {
      expanded.push_back({p, p.flex_grow});
      total += p.flex_grow;
      continue;
    }
    const float max_w = p.hint.is<LayoutHint::Container>() ? cw : kInf;
    const Size s = measure_probe(tree, p, {base_w, base_h, 0, max_w, 0, chh});
    main += p.margin.left + s.width + p.margin.right;
    cross = max_num(cross, p.margin.top + s.height + p.margin.bottom);
  }
  const float g = gaps(h.gap, n);
  float main_total;
  if (!expanded.empty() && std::isfinite(cw)) {
    const float remaining = std::max(cw - main - g, 0.0f);
    const float min_h =
        std::isfinite(chh) && h.cross_align == CrossAxisAlignment::Stretch ? chh : 0;
    for (const Expanded& e : expanded) {
      const float share = e.grow * remaining / total;
      const Size s = measure_probe(tree, e.probe, {share, base_h, share, share, min_h, chh});
      cross = max_num(cross, s.height);
    }
    main_total = cw;
  } else {
    for (const Expanded& e : expanded) {
      const Size s = measure_probe(tree, e.probe, {base_w, base_h, 0, kInf, 0, chh});
      main += s.width;
      cross = max_num(cross, s.height);
    }
    main_total = main + g;
  }
  (void)m.node.element->layout(c);

  float w;
  if (ex.width) {
    w = min_num(c.max_width, *ex.width);
  } else {
    w = min_num(c.max_width, (std::isfinite(main_total) ? main_total : 100) + ph);
    if (std::isfinite(c.max_width) && h.main_align != MainAxisAlignment::Start) w = c.max_width;
  }
  const Size size =
      finish(c, lim, w, ex.height ? *ex.height : (std::isfinite(cross) ? cross : 100) + pv);
  trace(tree, "Row: {} children ({}exp), size={}x{}", n, expanded.size(), d1(size.width),
        d1(size.height));
  return size;
}

void position_row_children(const PlaceCall& p, const LayoutHint::Row& h) {
  ElementTree& tree = p.tree;
  const float ph = h.padding_left + h.padding_right;
  const float pv = h.padding_top + h.padding_bottom;
  const float x0 = p.x + h.padding_left;
  const float y0 = p.y + h.padding_top;
  const float cw = std::max(p.size.width - ph, 0.0f);
  const float ch = std::max(p.size.height - pv, 0.0f);
  const Placed placed = collect_placed(p, h.main_align, h.offset_x, h.gap, false);
  const std::size_t n = p.node.children().size();
  const Spacing sp = main_spacing(h.main_align, std::max(cw - placed.used, 0.0f), n, true);

  float cx = x0 + h.offset_x + sp.start;
  for (std::size_t i = 0; i < n; ++i) {
    prefetch_child(tree, p.node, i + kChildPrefetch);
    const PlacedChild q = placed_at(p, placed, i);
    const Size s = q.size;
    float cy;
    switch (h.cross_align) {
      case CrossAxisAlignment::End:
        cy = y0 + ch - s.height - q.margin.bottom;
        break;
      case CrossAxisAlignment::Center:
        cy = y0 + (ch - s.height) * 0.5f + q.margin.top;
        break;
      default:
        cy = y0 + q.margin.top;
    }
    if (q.slot) tree.position_recursive_by_idx(*q.slot, cx + q.margin.left, cy);
    cx += q.margin.left + s.width + q.margin.right + h.gap + sp.extra;
  }
}

namespace {

struct FlexLine {
  std::size_t first = 0;
  std::size_t count = 0;
  float width = 0;
  float height = 0;
};

// Breaks items into lines at `wrap`: the first item always joins a line, a
// further one while the line plus `gap` plus the item still fits.
std::vector<FlexLine> break_lines(const std::vector<Size>& sizes, float wrap, float gap) {
  std::vector<FlexLine> lines;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const Size s = sizes[i];
    if (lines.empty() || lines.back().width + gap + s.width > wrap) {
      lines.push_back({i, 1, s.width, s.height});
      continue;
    }
    FlexLine& line = lines.back();
    ++line.count;
    line.width += gap + s.width;
    line.height = max_num(line.height, s.height);
  }
  return lines;
}

}  // namespace

Size measure_flex(const MeasureCall& m, const LayoutHint::Flex& h) {
  const Constraints& c = m.c;
  const float wrap = std::isfinite(c.max_width) ? c.max_width : 800;
  const float cg = std::max(h.col_gap, 0.0f);
  const float rg = std::max(h.row_gap, 0.0f);
  const std::size_t n = m.node.children().size();
  std::vector<Size> sizes;
  sizes.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    sizes.push_back(measure_child(m.tree, m.node, i, {wrap, c.parent_height, 0, kInf, 0, kInf}));
  }
  const std::vector<FlexLine> lines = break_lines(sizes, wrap, cg);
  float height = 0;
  float widest = 0;
  for (const FlexLine& line : lines) {
    height += line.height;
    widest = max_num(widest, line.width);
  }
  if (lines.size() >= 2) height += rg * static_cast<float>(lines.size() - 1);
  const float width = std::isfinite(c.max_width) ? c.max_width : min_num(widest, 800);
  trace(m.tree, "Flex: {} children, {} lines, size={}x{}", n, lines.size(), d1(width),
        d1(height));
  return {c.constrain_width(width), c.constrain_height(height)};
}

void position_flex(const PlaceCall& p, const LayoutHint::Flex& h) {
  const std::size_t n = p.node.children().size();
  std::vector<Size> sizes;
  sizes.reserve(n);
  for (std::size_t i = 0; i < n; ++i) sizes.push_back(child_cached(p.tree, p.node, i));
  const float width = p.size.width;
  float ly = p.y;
  for (const FlexLine& line : break_lines(sizes, width, h.col_gap)) {
    const float f = std::max(width - line.width, 0.0f);
    Spacing sp = main_spacing(h.justify, f, line.count, false);
    float cx = p.x + sp.start;
    for (std::size_t i = line.first; i < line.first + line.count; ++i) {
      const Size s = sizes[i];
      float dy = 0;
      if (h.align_items == CrossAxisAlignment::End) dy = line.height - s.height;
      if (h.align_items == CrossAxisAlignment::Center) dy = (line.height - s.height) * 0.5f;
      place_child(p.tree, p.node, i, cx, ly + dy);
      cx += s.width + h.col_gap + sp.extra;
    }
    ly += line.height + h.row_gap;
  }
}

}  // namespace lumbra2::widget::tree
