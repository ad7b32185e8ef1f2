#pragma once
// The general scroll container: one child seen through the element's
// bounds, scrolled by wheel with momentum, by its thumbs, by touch with a
// fling and by keys, with overlay bars that fade when idle. The element
// translates its content's drawing itself; the tree adds the offset only to
// hit tests, event positions and culling.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumbra2/widget/styled.hpp"
#include "lumbra2/widgets/containers/reactive.hpp"
#include "lumbra2/widgets/element_base.hpp"
#include "lumbra2/zss/scrollbar.hpp"
#include "lumbra2/widgets/scroll/scroller.hpp"

namespace lumbra2::widgets::scroll {

// What the scrollers share of the wheel and the bars' look.
// A wheel step toward an end already reached becomes 0.
[[nodiscard]] float wheel_step(float step, float offset, float max);
// The style's "color", else a neutral grey.
[[nodiscard]] core::Color bar_foreground(const zss::ZssFields& fields);
// The sheet's bar style, with the scroller's own width (and half of it as
// radius) and policy where the sheet sets none.
[[nodiscard]] zss::ScrollbarStyle resolve_bar_style(const zss::ZssFields& fields, float width, zss::ScrollbarPolicy policy);

class ScrollView final : public Widget {
 public:
  struct Props {
    std::vector<std::string> classes;
    containers::BoxedWidget child;
    float scrollbar_width = 8;
    zss::ScrollDirection direction = zss::ScrollDirection::Vertical;
    zss::ScrollbarPolicy policy = zss::ScrollbarPolicy::Auto;
  };

  ScrollView() = default;

  // Replaces an earlier child.
  template <containers::IntoWidget T>
  ScrollView child(T&& child) && {
    props.child = containers::into_widget(std::forward<T>(child));
    return std::move(*this);
  }
  ScrollView direction(zss::ScrollDirection direction) && {
    props.direction = direction;
    return std::move(*this);
  }
  ScrollView policy(zss::ScrollbarPolicy policy) && {
    props.policy = policy;
    return std::move(*this);
  }
  ScrollView scrollbar_width(float width) && {
    props.scrollbar_width = width;
    return std::move(*this);
  }
  ScrollView class_(std::string_view names) && {
    widget::append_classes(props.classes, names);
    return std::move(*this);
  }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;
  void mount(widget::ElementTree& tree, ElementId id) const override;
  std::vector<const Widget*> child_widgets() const override;
  std::vector<std::string> widget_classes() const override { return props.classes; }

  Props props;
};

class ScrollViewElement final : public WidgetElement {
 public:
  explicit ScrollViewElement(const ScrollView& view);

  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  // Fills the space it is given.
  Size layout(const layout::Constraints& constraints) override;
  widget::LayoutHint layout_hint() const override;
  void build_display_list(render::DisplayList& list, const Rect& clip) override;
  void post_build_display_list(render::DisplayList& list, const Rect& clip) override;
  EventResult handle(const ::lumbra2::input::Event& event, EventContext& ctx) override;
  bool animate(widget::TickDuration dt) override;
  bool needs_repaint() const override;
  // Only lowers an offset beyond the new maximum.
  void set_content_size(float width, float height) override { scroller.set_content_size(width, height, bounds_); }
  widget::Point scroll_offset() const override { return scroller.offset; }
  bool is_scroll_container() const override { return true; }
  bool is_relayout_boundary() const override { return true; }
  bool ensure_visible(const Rect& area) override;
  std::optional<widget::AccessibilityInfo> accessibility_info() const override;
  std::string_view element_type_name() const override { return "ScrollView"; }

  // The bars' style as drawn.
  [[nodiscard]] zss::ScrollbarStyle bar_style() const;

  // The viewport is the element's own bounds.
  Scroller scroller;

 private:
  EventResult key(::lumbra2::input::Key key, EventContext& ctx);
};

}  // namespace lumbra2::widgets::scroll
