// Single-child and layered kinds: Center, Stack, Loose, Padding, AnimatedSize
// and Container place their children on top of one another in the element's
// box.
#include <algorithm>
#include <cmath>

#include "lumbra2/widget/tree/clamp.hpp"
#include "lumbra2/widget/tree/kinds.hpp"

namespace lumbra2::widget::tree {
namespace {

// Measures every child under `c`; the component-wise maximum.
Size measure_all(const MeasureCall& m, const Constraints& c) {
  // With no children the loop never runs and the default Size is returned.
  Size k;
  for (std::size_t i = 0; i < m.node.children().size(); ++i) {
    k = max_size(k, measure_child(m.tree, m.node, i, c));
  }
  return k;
}

// The NaN test comes first because std::max(NaN, 0.0f) compares false and would hand the NaN back.
float non_negative(float v) { return std::isnan(v) ? 0 : std::max(v, 0.0f); }

}  // namespace

// Lays out the element first: on each axis where that gives a positive size, the size becomes the
// children's maximum; otherwise the offered maximum does. The minimums are 0, so a child may be
// smaller than the box it is centred in.
Size measure_center(const MeasureCall& m) {
  const Constraints& c = m.c;
  const Size e = m.node.element->layout(c);
  const float aw = e.width > 0 ? e.width : c.max_width;
  const float ah = e.height > 0 ? e.height : c.max_height;
  // The basis must be finite, so an unbounded axis passes the parent's size there while its
  // maximum stays infinite.
  const Size k = measure_all(m, {std::isfinite(aw) ? aw : c.parent_width,
                                 std::isfinite(ah) ? ah : c.parent_height, 0, aw, 0, ah});
  trace(m.tree, "Center: element={}x{} child={}x{}", d1(e.width), d1(e.height),
        d1(k.width), d1(k.height));
  // A child larger than the element widens the result up to the offered maximum: element 40, child
  // 60, maximum 100 gives 60.
  return {min_num(c.max_width, max_num(e.width, k.width)),
          min_num(c.max_height, max_num(e.height, k.height))};
}

// Reads the sizes cached by measuring, so the children must have been measured before. A child
// larger than the box gets a negative offset and overhangs both sides equally: box 100, child 120
// starts at -10.
void position_center(const PlaceCall& p) {
  for (std::size_t i = 0; i < p.node.children().size(); ++i) {
    const Size s = child_cached(p.tree, p.node, i);
    place_child(p.tree, p.node, i, p.x + 0.5f * (p.size.width - s.width),
                p.y + 0.5f * (p.size.height - s.height));
  }
}

// The size comes from the children and the constraints; the element's own layout still runs, after
// the children, but its result is not used.
Size measure_stack(const MeasureCall& m, const LayoutHint::Stack& h) {
  const Constraints& c = m.c;
  if (!h.fill) {
    const Size k = measure_all(m, c);
    (void)m.node.element->layout(c);
    return {min_num(c.max_width, k.width), min_num(c.max_height, k.height)};
  }
  // An unbounded axis has no space to fill: there the children keep the
  // range offered and the stack takes their size.
  const bool w = std::isfinite(c.max_width);
  const bool ht = std::isfinite(c.max_height);
  // A bounded axis is tight, with minimum and maximum both at the limit. With a maximum of 300
  // wide and unbounded height, children get exactly 300 by anything from min_height up.
  const Size k = measure_all(m, {w ? c.max_width : c.parent_width, ht ? c.max_height : c.parent_height,
                                 w ? c.max_width : c.min_width, c.max_width, ht ? c.max_height : c.min_height,
                                 c.max_height});
  (void)m.node.element->layout(c);
  return {w ? c.max_width : min_num(c.max_width, k.width), ht ? c.max_height : min_num(c.max_height, k.height)};
}

// Drops the minimums for the children and does not reapply them to the result, which can therefore
// be below c.min_width or c.min_height.
Size measure_loose(const MeasureCall& m) {
  const Constraints& c = m.c;
  const Size k = measure_all(m, {c.parent_width, c.parent_height, 0, c.max_width, 0, c.max_height});
  (void)m.node.element->layout(c);
  return {min_num(c.max_width, k.width), min_num(c.max_height, k.height)};
}

void position_at_origin(const PlaceCall& p) {
  for (std::size_t i = 0; i < p.node.children().size(); ++i) place_child(p.tree, p.node, i, p.x, p.y);
}

// Takes the padding off every constraint, measures the children in what is left and adds the
// padding back. If the padding alone exceeds the maximum, the children get 0 and the result is cut
// to the maximum.
Size measure_padding(const MeasureCall& m, const LayoutHint::Padding& h) {
  const Constraints& c = m.c;
  const float ph = h.left + h.right;
  const float pv = h.top + h.bottom;
  const float mw = max_num(c.max_width - ph, 0);
  const float mh = max_num(c.max_height - pv, 0);
  // The reduced minimum is capped by the reduced maximum so the range never inverts. Minimum 50,
  // maximum 60 and padding 20 give the range 30 to 40.
  const Size k = measure_all(m, {max_num(c.parent_width - ph, 0), max_num(c.parent_height - pv, 0),
                                 min_num(max_num(c.min_width - ph, 0), mw), mw,
                                 min_num(max_num(c.min_height - pv, 0), mh), mh});
  const Size size{h.left + k.width + h.right, h.top + k.height + h.bottom};
  trace(m.tree, "Padding: {}x{}", d1(size.width), d1(size.height));
  return {min_num(c.max_width, size.width), min_num(c.max_height, size.height)};
}

void position_inset(const PlaceCall& p, float left, float top) {
  for (std::size_t i = 0; i < p.node.children().size(); ++i) {
    place_child(p.tree, p.node, i, p.x + left, p.y + top);
  }
}

// The children's size is handed to the element before its layout, because what that layout
// returns, not the target, becomes the reported size.
Size measure_animated_size(const MeasureCall& m) {
  const Size target = measure_all(m, m.c);
  widget::Element& el = *m.node.element;
  el.set_content_size(target.width, target.height);
  const Size result = clamp_finite(el.layout(m.c), m.c);
  trace(m.tree, "AnimatedSize: target={}x{} animated={}x{}", d1(target.width),
        d1(target.height), d1(result.width), d1(result.height));
  return result;
}

Size measure_container(const MeasureCall& m, const LayoutHint::Container& h) {
  ElementTree& tree = m.tree;
  const Constraints& c = m.c;
  widget::Element& el = *m.node.element;
  const float ph = h.left + h.right;
  const float pv = h.top + h.bottom;
  const widget::ExplicitDimensions ex = el.explicit_dimensions(c.parent_width, c.parent_height);
  const widget::MinMaxDimensions lim = el.min_max_dimensions(c.parent_width, c.parent_height);
  const Size e = el.layout(c);
  // An axis without an explicit dimension takes its size from the children.
  const bool shrink_w = !ex.width;
  const bool shrink_h = !ex.height;

  float min_h;
  float max_h;
  if (shrink_h) {
    min_h = 0;
    max_h = std::isfinite(c.max_height) ? std::max(c.max_height - pv, 0.0f) : kInf;
  } else {
    // The element's height is settled, so the children get exactly what the vertical padding
    // leaves of it.
    min_h = max_h = max_num(e.height - pv, 0);
  }
  // The basis prefers the maximum limit, then the explicit size, then the parent's: maximum 200,
  // explicit 300 and padding 20 give bw = 180.
  const float width_basis = lim.max_width ? *lim.max_width : ex.width ? *ex.width : c.parent_width;
  const float height_basis =
      lim.max_height ? *lim.max_height : ex.height ? *ex.height : c.parent_height;
  const float bw = non_negative(width_basis - ph);
  const float bh = non_negative(height_basis - pv);
  const float base_h = std::isfinite(max_h) ? max_h : bh;

  const std::size_t n = m.node.children().size();
  float cw = 0;
  float chh = 0;
  // Measures every child; cw and chh become the widest child and the sum of
  // the heights.
  const auto measure_children = [&](const Constraints& cc) {
    cw = 0;
    chh = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const Size s = measure_child(tree, m.node, i, cc);
      cw = max_num(cw, s.width);
      chh += s.height;
    }
  };

  float w;
  if (!shrink_w) {
    const float fw = max_num(e.width - ph, 0);
    measure_children({std::isfinite(fw) ? fw : bw, base_h, fw, fw, min_h, max_h});
    w = e.width;
  } else if (lim.min_width || lim.max_width) {
    // Two passes: the first, unbounded, finds the natural width; the second measures again inside
    // the limited width, since heights may depend on it. A widest child of 500 with padding 20 and
    // a maximum of 300 gives w = 300 and a second pass at no more than 280. That pass also
    // overwrites cw and chh.
    measure_children({bw, bh, 0, kInf, min_h, max_h});
    w = cw + ph;
    if (lim.min_width) w = max_num(w, *lim.min_width);
    if (lim.max_width) w = min_num(w, *lim.max_width);
    const float inner = max_num(w - ph, 0);
    measure_children({inner, bh, 0, inner, min_h, max_h});
  } else {
    const float mw = max_num(c.max_width - ph, 0);
    measure_children({std::isfinite(mw) ? mw : bw, base_h, 0, mw, min_h, max_h});
    w = cw + ph;
  }

  // Limits come before the constraints, so the constraints have the last word. The width limits
  // matter here for an explicit width, which has not met them yet; after the two-pass branch they
  // change nothing.
  float height = shrink_h ? chh + pv : e.height;
  if (lim.min_height) height = max_num(height, *lim.min_height);
  if (lim.max_height) height = min_num(height, *lim.max_height);
  if (lim.min_width) w = max_num(w, *lim.min_width);
  if (lim.max_width) w = min_num(w, *lim.max_width);
  w = c.constrain_width(w);
  height = c.constrain_height(height);

  // When limits, constraints or children moved the size away from the first layout, the element is
  // laid out again, tight at the final size, so that its layout agrees with the size returned.
  if (!(w == e.width && height == e.height)) {
    (void)el.layout(tight(c.parent_width, c.parent_height, w, height));
  }
  // Content size is that of the children alone, without padding.
  el.set_content_size(cw, chh);
  trace(tree, "Container: {}x{} children={}x{} shrink=({},{})", d1(w),
        d1(height), d1(cw), d1(chh), shrink_w, shrink_h);
  return {w, height};
}

}  // namespace lumbra2::widget::tree
