#pragma once
// Draggable: wraps a child and turns a press followed by a movement beyond
// a threshold into a drag of a typed payload, which the tree runs and
// hands to its drop targets. A press and release without movement is a
// click; with a double-click callback the click waits for a second one.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumbra2/widget/widget.hpp"
#include "lumbra2/widgets/containers/reactive.hpp"
#include "lumbra2/widgets/element_base.hpp"
#include "lumbra2/widgets/shared_callback.hpp"

namespace lumbra2::widgets::overlay {

// How long a click waits for a double click, in seconds.
inline constexpr float kDoubleClickWait = 0.25f;

class Draggable final : public Widget {
 public:
  struct Props {
    std::string drag_type;
    std::string payload;
    std::optional<std::string> label;  // shown with the drag image
    std::optional<SharedCallback<>> on_click;
    std::optional<SharedCallback<>> on_double_click;
    float threshold = 5;  // pixels the pointer moves, held, before a drag
  };

  Draggable(std::string drag_type, std::string payload) {
    props.drag_type = std::move(drag_type);
    props.payload = std::move(payload);
  }

  // Replaces an earlier child.
  template <containers::IntoWidget T>
  Draggable child(T&& child) && {
    child_ = containers::into_widget(std::forward<T>(child));
    return std::move(*this);
  }
  Draggable label(std::string label) && {
    props.label = std::move(label);
    return std::move(*this);
  }
  template <class F>
  Draggable on_click(F f) && {
    props.on_click.emplace(std::move(f));
    return std::move(*this);
  }
  template <class F>
  Draggable on_double_click(F f) && {
    props.on_double_click.emplace(std::move(f));
    return std::move(*this);
  }
  Draggable threshold(float pixels) && {
    props.threshold = pixels;
    return std::move(*this);
  }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;
  void mount(widget::ElementTree& tree, ElementId id) const override;
  std::vector<const Widget*> child_widgets() const override;

  Props props;

 private:
  containers::BoxedWidget child_;
};

class DraggableElement final : public WidgetElement {
 public:
  explicit DraggableElement(const Draggable& draggable) : props(draggable.props) {}

  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  // The constraints' maxima (0 when not finite); a child's size arrives
  // through set_content_size.
  Size layout(const layout::Constraints& constraints) override;
  EventResult handle(const ::lumbra2::input::Event& event, EventContext& ctx) override;
  // Fires a click that waited out its double-click time.
  bool animate(widget::TickDuration dt) override;
  bool needs_repaint() const override { return pending_click.has_value(); }
  widget::LayoutHint layout_hint() const override { return widget::LayoutHint::Padding{}; }
  void set_content_size(float width, float height) override {
    bounds_.width = width;
    bounds_.height = height;
  }
  std::string_view element_type_name() const override { return "Draggable"; }

  Draggable::Props props;
  std::optional<float> pending_click;  // seconds left before the click fires
  ::lumbra2::input::Point press_position;
  bool dragging = false;  // this press has turned into a drag

 private:
  EventResult press(::lumbra2::input::Point at, EventContext& ctx);
};

}  // namespace lumbra2::widgets::overlay
