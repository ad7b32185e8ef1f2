#pragma once
// The vertical linear container: children top to bottom, at the left
// unless aligned otherwise; `expand` takes the full available width.
#include <memory>
#include <string_view>

#include "lumbra2/widgets/containers/row.hpp"

namespace lumbra2::widgets::containers {

class Column final : public LinearWidget<Column> {
 public:
  // No children, gap 0, at the start on both axes, not expanded.
  Column() : LinearWidget(CrossAxisAlignment::Start) {}

  Column&& expand(bool expand) && { return set(&LinearProps::expand, expand); }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;
};

class ColumnElement final : public LinearElement {
 public:
  explicit ColumnElement(const Column& column) : LinearElement(column.props, true) {}

  widget::LayoutHint layout_hint() const override;
  std::string_view element_type_name() const override { return "Column"; }

 protected:
  const LinearProps* props_of(const Widget& widget) const override;
};

}  // namespace lumbra2::widgets::containers
