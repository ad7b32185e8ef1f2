#pragma once
// The linear containers: Row lays its children out left to right, Column
// (column.hpp) top to bottom. Their elements draw nothing and take no
// input; they report the layout hint from which the tree measures and
// places the children, and carry the style record that sets their size,
// gap and padding.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumbra2/layout/flex.hpp"
#include "lumbra2/widget/styled.hpp"
#include "lumbra2/widget/widget.hpp"
#include "lumbra2/widgets/containers/reactive.hpp"
#include "lumbra2/widgets/element_base.hpp"
#include "lumbra2/zss/dimension.hpp"

namespace lumbra2::widgets::containers {

using layout::CrossAxisAlignment;
using layout::MainAxisAlignment;

// The options of Row and Column; `expand` only a column's.
struct LinearProps {
  ChildWidgets children;
  std::vector<std::string> classes;
  std::optional<zss::Dimension> width;
  std::optional<zss::Dimension> height;
  float gap = 0;
  bool clip = false;
  bool expand = false;
  CrossAxisAlignment cross_align = CrossAxisAlignment::Start;
  MainAxisAlignment main_align = MainAxisAlignment::Start;
};

// The builder of Row and Column (Self). Its options return the builder
// itself, not a copy: a row of rows built in one expression moves each
// widget once, into its box. `w = std::move(w).child(x)` assigns the
// builder to itself, which keeps it whole.
template <class Self>
class LinearWidget : public Widget {
 public:
  LinearWidget(LinearWidget&&) noexcept = default;
  LinearWidget& operator=(LinearWidget&& other) noexcept {
    if (this != &other) props = std::move(other.props);
    return *this;
  }

  // Appends one child.
  template <IntoWidget T>
  Self&& child(T&& child) && {
    props.children.push_back(containers::into_widget(std::forward<T>(child)));
    return std::move(self());
  }
  // Appends the list, in order.
  Self&& children(std::vector<BoxedWidget> list) && {
    append_children(props.children, std::move(list));
    return std::move(self());
  }
  Self&& gap(float gap) && { return set(&LinearProps::gap, gap); }
  Self&& cross_align(CrossAxisAlignment align) && { return set(&LinearProps::cross_align, align); }
  Self&& main_align(MainAxisAlignment align) && { return set(&LinearProps::main_align, align); }
  Self&& clip(bool clip) && { return set(&LinearProps::clip, clip); }
  Self&& width(zss::Dimension width) && { return set(&LinearProps::width, std::optional(width)); }
  Self&& height(zss::Dimension height) && { return set(&LinearProps::height, std::optional(height)); }
  // Appends each white-space separated name not yet in the list.
  Self&& class_(std::string_view names) && {
    widget::append_classes(props.classes, names);
    return std::move(self());
  }

  void mount(widget::ElementTree& tree, ElementId id) const override { mount_children(tree, id, props.children); }
  std::vector<const Widget*> child_widgets() const override { return borrow(props.children); }
  void append_child_widgets(std::vector<const Widget*>& out) const override {
    for (const BoxedWidget& child : props.children) out.push_back(child.get());
  }
  OwnedChildren owned_children() const override { return {{props.children.data(), props.children.size()}, true}; }
  std::vector<std::string> widget_classes() const override { return props.classes; }

  LinearProps props;

 protected:
  explicit LinearWidget(CrossAxisAlignment cross) { props.cross_align = cross; }
  template <class T>
  Self&& set(T LinearProps::*field, T value) {
    props.*field = std::move(value);
    return std::move(self());
  }

 private:
  Self& self() { return static_cast<Self&>(*this); }
};

// The Row and Column hints, as Row, Column and a non-wrapping Flex report
// them; the padding is the style's.
[[nodiscard]] widget::LayoutHint row_hint(float gap, CrossAxisAlignment cross, MainAxisAlignment main,
                                          const widget::LayoutHint::Insets& padding);
[[nodiscard]] widget::LayoutHint column_hint(float gap, CrossAxisAlignment cross, MainAxisAlignment main,
                                             const widget::LayoutHint::Insets& padding, bool expand);
// The style record's four paddings, 0 where unset.
[[nodiscard]] widget::LayoutHint::Insets style_padding(const zss::ZssFields& fields);

// A size from the style record against an available extent: pixels as
// they are, a percentage of a finite extent, else none.
[[nodiscard]] std::optional<float> resolve_size(const std::optional<zss::Dimension>& size, float available);

// The element of Row and Column. The widget's width and height are kept
// so that a style without them falls back on them; a style's gap replaces
// the builder's until the next update.
class LinearElement : public WidgetElement {
 public:
  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  bool unchanged_by(const Widget& widget) const override;
  // Under tight constraints exactly them: the tree's final call passes the
  // measured size, of which a percentage would take a share again.
  Size layout(const layout::Constraints& constraints) override;
  bool passthrough_hit_test() const override { return true; }
  bool clip_content() const override { return clip_; }
  widget::ExplicitDimensions explicit_dimensions(float width, float height) const override;
  widget::MinMaxDimensions min_max_dimensions(float width, float height) const override;

  [[nodiscard]] float stored_gap() const { return gap_; }

 protected:
  LinearElement(const LinearProps& props, bool column);
  // The hint's gap: the style's while it sets one.
  [[nodiscard]] float hint_gap() const { return fields.gap.value_or(gap_); }
  void style_applied(const zss::ComputedStyle& style) override;
  // The options of a widget of the element's own type; null for another.
  [[nodiscard]] virtual const LinearProps* props_of(const Widget& widget) const = 0;

  float gap_ = 0;
  bool clip_ = false;
  bool expand_ = false;
  CrossAxisAlignment cross_align_ = CrossAxisAlignment::Start;
  MainAxisAlignment main_align_ = MainAxisAlignment::Start;

 private:
  void take(const LinearProps& props);

  std::optional<zss::Dimension> widget_width_;
  std::optional<zss::Dimension> widget_height_;
  bool column_;  // a column's floor without a size is 40, a row's 0
};

class Row final : public LinearWidget<Row> {
 public:
  // No children, gap 0, centred across, packed at the start.
  Row() : LinearWidget(CrossAxisAlignment::Center) {}

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;
};

class RowElement final : public LinearElement {
 public:
  explicit RowElement(const Row& row) : LinearElement(row.props, false) {}

  widget::LayoutHint layout_hint() const override;
  std::string_view element_type_name() const override { return "Row"; }

 protected:
  const LinearProps* props_of(const Widget& widget) const override;
};

}  // namespace lumbra2::widgets::containers
