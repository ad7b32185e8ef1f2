// Column, Row and Flex kinds.
#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>
#include <utility>
#include <vector>

#include "lumbra2/layout/flex.hpp"
#include "lumbra2/perf/perf.hpp"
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

// The child in a slot that child_slot found (absent: gone), without its
// margins: expanded and estimated children do not add them, which spares
// the element a call.
ChildProbe probe(const ElementTree& tree, std::optional<std::uint32_t> slot) {
  ChildProbe p;
  p.slot = slot;
  if (!p.slot) return p;
  const ElementNode& child = tree.storage.node_at(*p.slot);
  p.hint = child.hint;
  p.id = child.id;
  p.flex_grow = child.flex_grow;
  return p;
}
void add_margin(const ElementTree& tree, ChildProbe& p) {
  if (!p.slot) return;
  const ElementNode& child = tree.storage.node_at(*p.slot);
  p.margin = child.has_style_margin ? child.style_margin : child.element->margin();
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

namespace {

// Column and Row are one rule along their main axis: a column's runs down,
// a row's across. The differences the two kinds keep are marked where they
// are taken.
template <class Hint>
constexpr bool kVertical = std::is_same_v<Hint, LayoutHint::Column>;

template <bool V>
float main_of(Size s) {
  return V ? s.height : s.width;
}
template <bool V>
float cross_of(Size s) {
  return V ? s.width : s.height;
}
// The margins before and after a child along one axis.
struct Span {
  float before = 0;
  float after = 0;
};
template <bool V>
Span main_margins(const Edges& e) {
  return V ? Span{e.top, e.bottom} : Span{e.left, e.right};
}
template <bool V>
Span cross_margins(const Edges& e) {
  return V ? Span{e.left, e.right} : Span{e.top, e.bottom};
}
// Constraints from the bounds along each axis and the percent base.
template <bool V>
Constraints along(float parent_width, float parent_height, float min_main, float max_main, float min_cross,
                  float max_cross) {
  if constexpr (V) return {parent_width, parent_height, min_cross, max_cross, min_main, max_main};
  return {parent_width, parent_height, min_main, max_main, min_cross, max_cross};
}

template <class Hint>
Size measure_line(const MeasureCall& m, const Hint& h) {
  constexpr bool V = kVertical<Hint>;
  ElementTree& tree = m.tree;
  const Constraints& c = m.c;
  const auto [ex, lim] = own_dimensions(m.node, c);
  const float ph = h.padding_left + h.padding_right;
  const float pv = h.padding_top + h.padding_bottom;
  const float aw = ex.width ? *ex.width : c.max_width;
  // A column takes an infinite explicit height for none.
  const float ah = ex.height && !(V && std::isinf(*ex.height)) ? *ex.height : c.max_height;
  // A row's content is never below 0; a column's may be.
  const float cw = V ? aw - ph : max_num(aw - ph, 0);
  const float chh = V ? ah - pv : max_num(ah - pv, 0);
  const float base_w = std::isfinite(cw) ? cw : c.parent_width;
  const float base_h = std::isfinite(chh) ? chh : c.parent_height;
  const float main_space = V ? chh : cw;
  const float cross_space = V ? cw : chh;
  const bool stretch = h.cross_align == CrossAxisAlignment::Stretch;
  // A column stretches the children it measures at their own size; a row
  // only its expanded ones.
  const float sm = V && stretch && std::isfinite(cw) ? cw : 0;
  // Only a column is culled; the estimate answers nothing while a rebuild
  // happened this frame.
  const bool estimates = V && !tree.scroll_cull_stack.empty() && !tree.rebuilt_this_frame;

  const std::size_t n = m.node.children().size();
  float main = 0;
  if constexpr (!V) main = h.offset_x;
  float cross = 0;
  std::vector<Expanded> expanded;
  float total = 0;
  // The children that are not expanded are offered one of two constraints;
  // those measured before under them give back their entries here, which
  // spares a long line of unchanged children a measure call each.
  const std::array<Constraints, 2> offered = {along<V>(base_w, base_h, 0, kInf, sm, cross_space),
                                              along<V>(base_w, base_h, 0, main_space, sm, cross_space)};
  std::array<std::optional<std::uint64_t>, 2> keys;
  std::uint64_t hits = 0;
  const auto from_cache = [&](std::uint32_t slot, bool bounded, Size& s) {
    const Constraints& o = offered[bounded];
    // A NaN maximum is the measure's to report.
    if (std::isnan(o.max_width) || std::isnan(o.max_height)) return false;
    if (!keys[bounded]) keys[bounded] = o.hash_key();
    if (!tree::measured_before(tree, slot, *keys[bounded], s)) return false;
    ++hits;
    return true;
  };
  for (std::size_t i = 0; i < n; ++i) {
    // Far children of a long scrolled column are only estimated: look at no
    // more of them than the grow and the cache entry.
    if (estimates) {
      i = estimate_run(tree, m.node, i, main, cross);
      if (i == n) break;
    }
    prefetch_child(tree, m.node, i + kChildPrefetch);
    ChildProbe p = probe(tree, child_slot(tree, m.node, i));
    if (p.flex_grow > 0) {
      expanded.push_back({p, p.flex_grow});
      total += p.flex_grow;
      continue;
    }
    if (estimates && p.slot) {
      Size estimate;
      if (outside_band(tree, *p.slot, main, estimate)) {
        main += estimate.height;
        cross = max_num(cross, estimate.width);
        continue;
      }
    }
    add_margin(tree, p);
    // A column bounds the main axis of containers and loose children, a row
    // only that of containers.
    const bool bounded = p.hint.is<LayoutHint::Container>() || (V && p.hint.is<LayoutHint::Loose>());
    Size s;
    if (!p.slot || !from_cache(*p.slot, bounded, s)) s = measure_probe(tree, p, offered[bounded]);
    const Span mm = main_margins<V>(p.margin);
    const Span cm = cross_margins<V>(p.margin);
    main += mm.before + main_of<V>(s) + mm.after;
    cross = max_num(cross, cm.before + cross_of<V>(s) + cm.after);
  }
  if (hits != 0) {
    perf::add(perf::PerfCounter::MeasureVisits, hits);
    perf::add(perf::PerfCounter::MeasureCacheHits, hits);
  }
  const float g = gaps(h.gap, n);
  float main_total;
  if (!expanded.empty() && std::isfinite(main_space)) {
    const float remaining = std::max(main_space - main - g, 0.0f);
    const float min_cross = !V && std::isfinite(chh) && stretch ? chh : 0;
    for (const Expanded& e : expanded) {
      const float share = e.grow * remaining / total;
      // A row's share is also the percent base of the child's width.
      const Size s = measure_probe(
          tree, e.probe, along<V>(V ? base_w : share, base_h, share, share, min_cross, cross_space));
      cross = max_num(cross, cross_of<V>(s));
    }
    main_total = main_space;
  } else {
    for (const Expanded& e : expanded) {
      const Size s = measure_probe(tree, e.probe, along<V>(base_w, base_h, 0, kInf, sm, cross_space));
      main += main_of<V>(s);
      cross = max_num(cross, cross_of<V>(s));
    }
    main_total = main + g;
  }
  if constexpr (!V) (void)m.node.element->layout(c);

  // A bounded width is taken whole by a column with `expand` and by a row
  // aligned other than at the start.
  const float content_w = V ? cross : main_total;
  const float content_h = V ? main_total : cross;
  bool fills = false;
  if constexpr (V) {
    fills = h.expand;
  } else {
    fills = h.main_align != MainAxisAlignment::Start;
  }
  float w;
  if (ex.width) {
    w = min_num(c.max_width, *ex.width);
  } else if (std::isfinite(c.max_width) && fills) {
    w = c.max_width;
  } else {
    w = min_num(c.max_width, (std::isfinite(content_w) ? content_w : 100) + ph);
  }
  const Size size =
      finish(c, lim, w, ex.height ? *ex.height : (std::isfinite(content_h) ? content_h : 100) + pv);
  trace(tree, "{}: {} children ({}exp), size={}x{}", V ? "Column" : "Row", n, expanded.size(), d1(size.width),
        d1(size.height));
  return size;
}

template <class Hint>
void position_line(const PlaceCall& p, const Hint& h) {
  constexpr bool V = kVertical<Hint>;
  ElementTree& tree = p.tree;
  const float ph = h.padding_left + h.padding_right;
  const float pv = h.padding_top + h.padding_bottom;
  const float x0 = p.x + h.padding_left;
  const float y0 = p.y + h.padding_top;
  const float cw = std::max(p.size.width - ph, 0.0f);
  const float ch = std::max(p.size.height - pv, 0.0f);
  float offset = 0;
  if constexpr (!V) offset = h.offset_x;
  const Placed placed = collect_placed(p, h.main_align, offset, h.gap, V);
  const std::size_t n = p.node.children().size();
  // Under SpaceBetween a row centres a single child; a column keeps it at the start.
  const Spacing sp = main_spacing(h.main_align, std::max((V ? ch : cw) - placed.used, 0.0f), n, !V);
  // A column's rows' bounds are taken here for the scroll container that
  // asked; nothing deeper appends to them.
  std::vector<std::pair<float, float>>* rows = nullptr;
  if constexpr (V) {
    rows = std::exchange(tree.row_bounds_sink, nullptr);
    if (rows) rows->reserve(rows->size() + n);
  }

  const float cross0 = V ? x0 : y0;
  const float cross_length = V ? cw : ch;
  float at = (V ? y0 : x0 + offset) + sp.start;
  // Whether the children, as placed, lie in order along the axis.
  bool ordered = n == p.node.child_slots().size();
  float end_before = -kInf;
  for (std::size_t i = 0; i < n; ++i) {
    prefetch_child(tree, p.node, i + kChildPrefetch);
    const PlacedChild q = placed_at(p, placed, i);
    const Size s = q.size;
    const Span mm = main_margins<V>(q.margin);
    const Span cm = cross_margins<V>(q.margin);
    float across;
    switch (h.cross_align) {
      case CrossAxisAlignment::End:
        across = cross0 + cross_length - cross_of<V>(s) - cm.after;
        break;
      case CrossAxisAlignment::Center:
        // A row keeps the child's top margin; a column drops its margins.
        across = cross0 + (cross_length - cross_of<V>(s)) * 0.5f;
        if constexpr (!V) across += q.margin.top;
        break;
      default:
        across = cross0 + cm.before;
    }
    if (q.slot) {
      const float along_main = at + mm.before;
      const float x = V ? across : along_main;
      const float y = V ? along_main : across;
      if (!placed_there(tree, *q.slot, x, y)) tree.position_recursive_by_idx(*q.slot, x, y);
      const widget::Element& child = *tree.storage.node_at(*q.slot).element;
      const widget::Rect b = child.bounds();
      if constexpr (V) {
        if (rows) rows->emplace_back(b.y, b.height);
      }
      const float start = V ? b.y : b.x;
      const float length = V ? b.height : b.width;
      ordered = ordered && b.width > 0 && b.height > 0 && start >= end_before && child.hit_test_within_bounds();
      end_before = start + length;
    } else {
      ordered = false;
    }
    at += mm.before + main_of<V>(s) + mm.after + h.gap + sp.extra;
  }
  p.node.set_ordered_children(ordered);
}

}  // namespace

Size measure_column(const MeasureCall& m, const LayoutHint::Column& h) { return measure_line(m, h); }
void position_column(const PlaceCall& p, const LayoutHint::Column& h) { position_line(p, h); }
Size measure_row(const MeasureCall& m, const LayoutHint::Row& h) { return measure_line(m, h); }
void position_row_children(const PlaceCall& p, const LayoutHint::Row& h) { position_line(p, h); }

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
