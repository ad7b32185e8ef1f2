/*
 * Gives layout tests an element with scripted answers and a tree to run it in. A test adds
 * elements through LayoutTree, sets their input fields through operator[], calls run() and then
 * reads the records from the same objects. Counters and the `seen` and `ensured` lists grow over
 * passes, since nothing here resets them, while the other records keep the latest value.
 */
#pragma once
// An element whose layout inputs a test sets and whose layout calls it
// records: what `layout` returns, explicit and style limits, margins,
// visibility, scrolling, and what the pass hands over (content, viewport,
// row bounds, grid cache).
#include <cstddef>
#include <memory>
#include <optional>
#include <typeindex>
#include <utility>
#include <vector>

#include "lumbra2/layout/grid.hpp"
#include "lumbra2/testing/test_elements.hpp"
#include "lumbra2/widget/tree.hpp"

namespace lumbra2::testing {

class LayoutElement : public PlainElement, public layout::GridLayoutHolder {
 public:
  explicit LayoutElement(LayoutHint h = {}, Size own_size = {}) : hint(h), own(own_size) {}

  // The constraints are recorded but not applied: with `own` at 500 x 20 and a maximum width of
  // 400, it still returns 500.
  Size layout(const layout::Constraints& c) override {
    ++layout_calls;
    seen.push_back(c);
    // bounds() reads this copy, so changing `own` after a pass leaves the bounds alone until the
    // next layout call.
    last = own;
    return own;
  }
  Rect bounds() const override { return {position.x, position.y, last.width, last.height}; }
  void set_position(float x, float y) override {
    ++placements;
    position = {x, y};
  }
  LayoutHint layout_hint() const override { return hint; }
  // Both arguments are ignored here and in min_max_dimensions(), so the answer is the same
  // whatever the pass supplies.
  ExplicitDimensions explicit_dimensions(float, float) const override { return explicit_; }
  MinMaxDimensions min_max_dimensions(float, float) const override { return limits; }
  Edges margin() const override { return margins; }
  bool is_visible() const override { return visible; }
  bool is_relayout_boundary() const override { return boundary; }
  std::size_t active_child_count() const override { return active; }
  void set_content_size(float w, float h) override { content = Size{w, h}; }
  void set_viewport_size(float w, float h) override { viewport = Size{w, h}; }
  Point scroll_offset() const override { return scroll; }
  bool is_scroll_container() const override { return scroll_container; }
  // Reports success without moving `scroll`; a test that needs a new offset sets it itself.
  bool ensure_visible(const Rect& r) override {
    ensured.push_back(r);
    return true;
  }
  void set_row_bounds(std::vector<std::pair<float, float>> r) override { rows = std::move(r); }
  Element* as_any_mut() override { return this; }
  void clear_grid_cache() override { grid.reset(); }
  void set_grid_cache(layout::GridLayoutCache cache) override { grid = std::move(cache); }

  // Inputs.
  LayoutHint hint;
  Size own;  // what layout returns
  ExplicitDimensions explicit_;
  MinMaxDimensions limits;
  Edges margins;
  bool visible = true;
  bool boundary = false;
  std::size_t active = kAllChildren;
  Point scroll{0, 0};
  bool scroll_container = false;

  // What the pass did.
  int layout_calls = 0;
  int placements = 0;
  std::vector<layout::Constraints> seen;
  Size last;
  Point position{0, 0};
  // Empty until the pass hands a size over, which tells a call with 0 x 0 from no call.
  std::optional<Size> content;
  std::optional<Size> viewport;
  std::vector<std::pair<float, float>> rows;
  std::optional<layout::GridLayoutCache> grid;
  std::vector<Rect> ensured;
};

// Builds trees of LayoutElements: add() inserts one and returns its id.
class LayoutTree {
 public:
  ElementId add(std::optional<ElementId> parent, LayoutHint hint = {}, Size own = {}) {
    return tree.insert_with_type_id(std::make_unique<LayoutElement>(hint, own), parent,
                                    std::type_index(typeid(LayoutElement)));
  }
  ElementId leaf(ElementId parent, float w, float h) { return add(parent, {}, {w, h}); }
  // The cast is unchecked: `id` must be in the tree and name a LayoutElement, as add() ensures.
  LayoutElement& operator[](ElementId id) { return *static_cast<LayoutElement*>(tree.get(id)); }
  ElementNode& node(ElementId id) { return *tree.storage.get(id); }
  // The element's rectangle from the last pass: position and measured size.
  Rect rect(ElementId id) {
    const LayoutElement& e = (*this)[id];
    // The size comes from the tree's cache, not from the element's `last`; without an entry it is
    // zero, though the position is still the element's.
    const Size s = tree.cache_get(id) ? tree.cache_get(id)->size : Size{};
    return {e.position.x, e.position.y, s.width, s.height};
  }
  // Needs a root, so add an element first. run(400, 300) passes {400, 300, 0, 400, 0, 300}: each
  // maximum goes in twice.
  Size run(float max_w, float max_h, float min_w = 0, float min_h = 0) {
    return tree.layout(*tree.root, {max_w, max_h, min_w, max_w, min_h, max_h});
  }

  ElementTree tree;
};

}  // namespace lumbra2::testing
