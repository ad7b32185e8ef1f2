/*
 * Supplies what sets a column apart from the shared linear container: its element, the recognition
 * of its own widgets and a vertical layout hint.
 */
#include "lumbra2/widgets/containers/column.hpp"

namespace lumbra2::widgets::containers {

std::unique_ptr<widget::Element> Column::create_element() const { return std::make_unique<ColumnElement>(*this); }

bool Column::can_update(const widget::Element& element) const {
  return dynamic_cast<const ColumnElement*>(&element) != nullptr;
}

widget::LayoutHint ColumnElement::layout_hint() const {
  return column_hint(hint_gap(), cross_align_, main_align_, style_padding(fields), expand_);
}

// Null tells the caller that the widget is not a Column.
const LinearProps* ColumnElement::props_of(const Widget& widget) const {
  const Column* column = widget::downcast_widget<Column>(widget);
  return column ? &column->props : nullptr;
}

}  // namespace lumbra2::widgets::containers
