/*
 * Carries the settings of a Flex into its element and turns them into a layout hint that describes
 * a wrapping flow, a column or a row. The builder methods fill props; take() copies them at
 * construction and again on each matching update, and style_applied() may then replace the gap.
 * layout() only reserves a size, and mount() hands the children to the tree.
 */
#include "lumbra2/widgets/containers/flex.hpp"

#include <algorithm>
#include <cmath>

#include "lumbra2/widgets/containers/row.hpp"

namespace lumbra2::widgets::containers {

// Adds to the children already given and does not replace them.
Flex Flex::children(std::vector<BoxedWidget> list) && {
  append_children(props.children, std::move(list));
  return std::move(*this);
}
Flex Flex::gap(float gap) && {
  props.gap = gap;
  return std::move(*this);
}
Flex Flex::vertical(bool vertical) && {
  props.vertical = vertical;
  return std::move(*this);
}
Flex Flex::wrap(bool wrap) && {
  props.wrap = wrap;
  return std::move(*this);
}
Flex Flex::align_items(CrossAxisAlignment align) && {
  props.align_items = align;
  return std::move(*this);
}
Flex Flex::justify(MainAxisAlignment justify) && {
  props.justify = justify;
  return std::move(*this);
}

std::unique_ptr<widget::Element> Flex::create_element() const { return std::make_unique<FlexElement>(*this); }

bool Flex::can_update(const widget::Element& element) const {
  return dynamic_cast<const FlexElement*>(&element) != nullptr;
}

void Flex::mount(widget::ElementTree& tree, ElementId id) const { mount_children(tree, id, props.children); }

void FlexElement::take(const Flex::Props& props) {
  gap_ = props.gap;
  vertical_ = props.vertical;
  wrap_ = props.wrap;
  align_items_ = props.align_items;
  justify_ = props.justify;
}

void FlexElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const Flex* flex = widget::downcast_widget<Flex>(widget);
  // A widget of another type leaves the stored settings alone and marks nothing dirty.
  if (!flex) return;
  take(flex->props);
  mark_dirty(widget::kDirtyAll);
}

Size FlexElement::layout(const layout::Constraints& c) {
  // With a maximum height of 300, a minimum of 0 gives 40 and a minimum of 60 gives 60; a maximum
  // of 30 caps it at 30.
  return store_size({c.max_width, std::min(c.max_height, std::max(c.min_height, 40.0f))});
}

widget::LayoutHint FlexElement::layout_hint() const {
  using widget::LayoutHint;
  // Wrapping is tested first, so vertical has no effect on a wrapping flow.
  if (wrap_) return LayoutHint::Flex{.col_gap = gap_, .row_gap = gap_, .justify = justify_, .align_items = align_items_};
  if (vertical_) return column_hint(gap_, align_items_, justify_, style_padding(fields), false);
  return row_hint(gap_, align_items_, justify_, style_padding(fields));
}

void FlexElement::style_applied(const zss::ComputedStyle& /*style*/) {
  // A style without a gap keeps the value that take() stored.
  if (fields.gap) gap_ = *fields.gap;
}

}  // namespace lumbra2::widgets::containers
