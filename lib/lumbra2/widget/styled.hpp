#pragma once
// Style classes and inline style properties for any widget: the wrapper
// hands them to the element and the tree node and otherwise passes the
// widget interface through, so the tree treats it as the widget it wraps.
#include <concepts>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "lumbra2/core/color.hpp"
#include "lumbra2/widget/widget.hpp"
#include "lumbra2/zss/style_value.hpp"

namespace lumbra2::widget {

// Splits `names` at every White_Space character and appends each name that
// `classes` does not hold yet.
void append_classes(std::vector<std::string>& classes, std::string_view names);

// Inline style values: a number is a length in pixels; a colour keeps its
// channels, each × 255, clamped and truncated (not sRGB-encoded: the
// property grid converts colours the same way).
[[nodiscard]] zss::StyleValue style_value(float pixels);
[[nodiscard]] zss::StyleValue style_value(const core::Color& color);
[[nodiscard]] inline zss::StyleValue style_value(zss::StyleValue value) { return value; }

namespace styled_detail {
void set_node_inline_styles(ElementTree& tree, ElementId id, const InlineStyles& styles);
}  // namespace styled_detail

template <class W>
requires std::derived_from<W, Widget>
class StyledWidget final : public Widget {
 public:
  explicit StyledWidget(W widget) : inner(std::move(widget)) {}

  StyledWidget class_(std::string_view names) && {
    append_classes(classes, names);
    return std::move(*this);
  }
  // An earlier property of the same name stays; the later one follows it.
  template <class V>
  requires requires(V v) { style_value(std::move(v)); }
  StyledWidget style(std::string_view name, V value) && {
    inline_styles.emplace_back(std::string(name), style_value(std::move(value)));
    return std::move(*this);
  }

  std::type_index type_id() const override { return inner.type_id(); }
  std::unique_ptr<Element> create_element() const override {
    std::unique_ptr<Element> element = inner.create_element();
    if (!classes.empty()) element->set_classes(classes);
    if (!inline_styles.empty()) element->set_inline_styles(inline_styles);
    return element;
  }
  bool can_update(const Element& element) const override { return inner.can_update(element); }
  const Widget& as_any() const override { return inner.as_any(); }
  Widget& as_any_mut() override { return inner.as_any_mut(); }
  void mount(ElementTree& tree, ElementId id) const override {
    if (!inline_styles.empty()) styled_detail::set_node_inline_styles(tree, id, inline_styles);
    inner.mount(tree, id);
  }
  std::vector<const Widget*> child_widgets() const override { return inner.child_widgets(); }
  void append_child_widgets(std::vector<const Widget*>& out) const override { inner.append_child_widgets(out); }
  std::vector<std::string> widget_classes() const override { return classes; }
  InlineStyles widget_inline_styles() const override { return inline_styles; }

  W inner;
  std::vector<std::string> classes;  // each once, in the order added
  InlineStyles inline_styles;        // in the order added
};

// Starts styling a widget: wrapped with no classes and no properties.
template <class W>
requires std::derived_from<std::remove_cvref_t<W>, Widget>
[[nodiscard]] StyledWidget<std::remove_cvref_t<W>> styled(W&& widget) {
  return StyledWidget<std::remove_cvref_t<W>>(std::forward<W>(widget));
}

// The widget moved into a box.
template <class W>
requires std::derived_from<std::remove_cvref_t<W>, Widget>
[[nodiscard]] std::unique_ptr<Widget> into_widget(W&& widget) {
  return std::make_unique<std::remove_cvref_t<W>>(std::forward<W>(widget));
}

}  // namespace lumbra2::widget
