/*
 * Turns the options of a linear widget into what the tree asks its element for: a layout hint,
 * explicit and limiting sizes, and its own size. No child is measured or placed here. take copies
 * the options into the element at construction and on update, and update compares the values
 * behind the hint and the own size before and after to pick the dirty mark. The widget's width and
 * height are also kept apart from the style record, so style_applied can put them back when a
 * style leaves them out.
 */
#include "lumbra2/widgets/containers/row.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <typeinfo>

#include "lumbra2/widgets/containers/column.hpp"

namespace lumbra2::widgets::containers {
namespace {

// One axis of the element's own size.
float own_extent(const std::optional<zss::Dimension>& size, float min, float max, float floor) {
  // A width of 50% offered up to 400 gives 200; asked again with min and max both 200, this line
  // answers 200 instead of 100.
  if (min == max) return max;
  if (!size) return std::isfinite(max) ? max : std::max(min, floor);
  float value = size->value;
  // A share of an infinite maximum counts as 0. A given size is capped at max but not raised to
  // min: 30 px within 50..200 stays 30.
  if (size->unit == zss::Dimension::Unit::Percent) value = std::isfinite(max) ? value * max / 100 : 0;
  // The NaN test has to come first, as std::min(NaN, max) would return the NaN.
  return std::isnan(value) ? max : std::min(value, max);
}

}  // namespace

widget::LayoutHint row_hint(float gap, CrossAxisAlignment cross, MainAxisAlignment main,
                            const widget::LayoutHint::Insets& padding) {
  return widget::LayoutHint::Row{.gap = gap,
                                 .offset_x = 0,
                                 .cross_align = cross,
                                 .main_align = main,
                                 .padding_left = padding.left,
                                 .padding_top = padding.top,
                                 .padding_right = padding.right,
                                 .padding_bottom = padding.bottom};
}

widget::LayoutHint column_hint(float gap, CrossAxisAlignment cross, MainAxisAlignment main,
                               const widget::LayoutHint::Insets& padding, bool expand) {
  return widget::LayoutHint::Column{.gap = gap,
                                    .cross_align = cross,
                                    .main_align = main,
                                    .padding_left = padding.left,
                                    .padding_top = padding.top,
                                    .padding_right = padding.right,
                                    .padding_bottom = padding.bottom,
                                    .expand = expand};
}

widget::LayoutHint::Insets style_padding(const zss::ZssFields& fields) {
  return {fields.padding_left.value_or(0), fields.padding_top.value_or(0), fields.padding_right.value_or(0),
          fields.padding_bottom.value_or(0)};
}

std::optional<float> resolve_size(const std::optional<zss::Dimension>& size, float available) {
  if (!size) return std::nullopt;
  if (size->unit == zss::Dimension::Unit::Px) return size->value;
  // 25% of 400 is 100, but a share of infinity is no usable number, so it counts as no size given.
  if (!std::isfinite(available)) return std::nullopt;
  return size->value * available / 100;
}

LinearElement::LinearElement(const LinearProps& props, bool column) : column_(column) {
  // take does not copy the classes, so update itself leaves them alone; unchanged_by still
  // compares them.
  classes = props.classes;
  take(props);
}

// A width or height the widget leaves out is not cleared: the style field and the kept copy hold
// their earlier values. unchanged_by relies on this when it accepts an absent size as already
// matching.
void LinearElement::take(const LinearProps& props) {
  gap_ = props.gap;
  clip_ = props.clip;
  expand_ = props.expand;
  cross_align_ = props.cross_align;
  main_align_ = props.main_align;
  if (props.width) fields.set_style_field(&zss::StyleFields::width, widget_width_ = props.width);
  if (props.height) fields.set_style_field(&zss::StyleFields::height, widget_height_ = props.height);
}

void LinearElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const LinearProps* props = props_of(widget);
  if (!props) return;
  // What the hint and the own size read; the style's padding stays.
  const auto inputs = [this] {
    // The tuple holds copies, so `before` survives the call to take. It reads hint_gap, not gap_:
    // under a style gap of 8, a builder gap going from 4 to 6 changes nothing the tree measures.
    // The clip flag is left out, so changing it alone costs a render and no layout.
    return std::tuple(hint_gap(), cross_align_, main_align_, expand_, fields.width, fields.height);
  };
  const auto before = inputs();
  take(*props);
  // A rebuild that repeats the builder keeps the measured sizes: a closure
  // returning a thousand rows again relays out only what changed.
  const bool same = inputs() == before;
  mark_dirty(same ? widget::kDirtyRender : widget::kDirtyAll);
}

bool LinearElement::unchanged_by(const Widget& widget) const {
  // Only the element's own widget type: a wrapper brings its own classes
  // and styles.
  if (typeid(widget) != (column_ ? typeid(Column) : typeid(Row))) return false;
  // The exact type was established by the typeid test above, which makes these static casts valid.
  const LinearProps* props =
      column_ ? &static_cast<const Column&>(widget).props : &static_cast<const Row&>(widget).props;
  // What take and update would write: each already holds.
  const auto keeps = [](const std::optional<zss::Dimension>& given, const std::optional<zss::Dimension>& field,
                        const std::optional<zss::Dimension>& kept) { return !given || (field == given && kept == given); };
  // update marks the element for rendering even when every option repeats, so skipping it loses
  // nothing only while that mark is already set.
  return is_dirty(widget::kDirtyRender) && gap_ == props->gap && clip_ == props->clip && expand_ == props->expand &&
         cross_align_ == props->cross_align && main_align_ == props->main_align &&
         keeps(props->width, fields.width, widget_width_) && keeps(props->height, fields.height, widget_height_) &&
         classes == props->classes;
}

Size LinearElement::layout(const layout::Constraints& c) {
  // The floor counts only on an axis with no size and no finite maximum: a column with minimum 0
  // becomes 40, with minimum 60 it becomes 60.
  const float floor = column_ ? 40 : 0;
  return store_size({own_extent(fields.width, c.min_width, c.max_width, floor),
                     own_extent(fields.height, c.min_height, c.max_height, floor)});
}

widget::ExplicitDimensions LinearElement::explicit_dimensions(float width, float height) const {
  return {resolve_size(fields.width, width), resolve_size(fields.height, height)};
}

widget::MinMaxDimensions LinearElement::min_max_dimensions(float width, float height) const {
  return {resolve_size(fields.min_width, width), resolve_size(fields.max_width, width),
          resolve_size(fields.min_height, height), resolve_size(fields.max_height, height)};
}

void LinearElement::style_applied(const zss::ComputedStyle& /*style*/) {
  if (!fields.width) fields.set_style_field(&zss::StyleFields::width, widget_width_);
  if (!fields.height) fields.set_style_field(&zss::StyleFields::height, widget_height_);
  // hint_gap already prefers the style's gap; with this copy stored_gap reports it too, until take
  // writes the builder's again.
  if (fields.gap) gap_ = *fields.gap;
}

std::unique_ptr<widget::Element> Row::create_element() const { return std::make_unique<RowElement>(*this); }

bool Row::can_update(const widget::Element& element) const {
  return dynamic_cast<const RowElement*>(&element) != nullptr;
}

widget::LayoutHint RowElement::layout_hint() const {
  return row_hint(hint_gap(), cross_align_, main_align_, style_padding(fields));
}

// A null answer makes update return with the element untouched.
const LinearProps* RowElement::props_of(const Widget& widget) const {
  const Row* row = widget::downcast_widget<Row>(widget);
  return row ? &row->props : nullptr;
}

}  // namespace lumbra2::widgets::containers
