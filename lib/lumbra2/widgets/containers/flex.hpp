#pragma once
// Flex, the general flow container (horizontal or vertical, wrapping or
// not), and Stack, which layers its children in one area, later ones over
// earlier ones. Neither takes a size from style; their elements draw
// nothing and take no input.
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "lumbra2/layout/flex.hpp"
#include "lumbra2/widget/widget.hpp"
#include "lumbra2/widgets/containers/reactive.hpp"
#include "lumbra2/widgets/element_base.hpp"

namespace lumbra2::widgets::containers {

using layout::CrossAxisAlignment;
using layout::MainAxisAlignment;

class Flex final : public Widget {
 public:
  struct Props {
    std::vector<BoxedWidget> children;
    float gap = 0;  // also between wrapped lines
    bool vertical = false;
    bool wrap = false;
    CrossAxisAlignment align_items = CrossAxisAlignment::Center;
    MainAxisAlignment justify = MainAxisAlignment::Start;
  };

  // No children, gap 0, horizontal, not wrapping, centred across, packed
  // at the start, as a Row.
  Flex() = default;

  template <IntoWidget T>
  Flex child(T&& child) && {
    props.children.push_back(containers::into_widget(std::forward<T>(child)));
    return std::move(*this);
  }
  Flex children(std::vector<BoxedWidget> list) &&;
  Flex gap(float gap) &&;
  Flex vertical(bool vertical) &&;
  Flex wrap(bool wrap) &&;
  Flex align_items(CrossAxisAlignment align) &&;
  Flex justify(MainAxisAlignment justify) &&;

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;
  void mount(widget::ElementTree& tree, ElementId id) const override;
  std::vector<const Widget*> child_widgets() const override { return borrow(props.children); }

  Props props;
};

// A wrapping flow, else a column or a row. A style's gap replaces the
// builder's until the next update.
class FlexElement final : public WidgetElement {
 public:
  explicit FlexElement(const Flex& flex) { take(flex.props); }

  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  // The full maximum width; at least 40 high within the maximum.
  Size layout(const layout::Constraints& constraints) override;
  widget::LayoutHint layout_hint() const override;
  bool passthrough_hit_test() const override { return true; }
  std::string_view element_type_name() const override { return "Flex"; }

  [[nodiscard]] float stored_gap() const { return gap_; }

 protected:
  void style_applied(const zss::ComputedStyle& style) override;

 private:
  void take(const Flex::Props& props);

  float gap_ = 0;
  bool vertical_ = false;
  bool wrap_ = false;
  CrossAxisAlignment align_items_ = CrossAxisAlignment::Center;
  MainAxisAlignment justify_ = MainAxisAlignment::Start;
};

}  // namespace lumbra2::widgets::containers
