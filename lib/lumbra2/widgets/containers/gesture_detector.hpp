/*
 * Collects callbacks and a cursor in a widget, then answers pointer and back events from an
 * element that holds its own copies of them. The chained setters fill Props and the element's
 * constructor copies from it, so events never go back to the widget. When the widget is rebuilt,
 * update() hands the new callbacks to the same element, which is how a press can outlive a
 * rebuild.
 */
#pragma once
// GestureDetector: makes one child clickable. Pointer input over its own
// rectangle becomes callbacks; it draws nothing and gives the child its
// whole size.
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "lumbra2/core/cursor_kind.hpp"
#include "lumbra2/widget/widget.hpp"
#include "lumbra2/widgets/containers/reactive.hpp"
#include "lumbra2/widgets/element_base.hpp"
#include "lumbra2/widgets/shared_callback.hpp"

namespace lumbra2::widgets::containers {

class GestureDetector final : public Widget {
 public:
  // An empty optional means that nobody listens. A left press and release inside run on_press,
  // on_release, on_click, on_click_at and on_click_with_bounds, in that order.
  struct Callbacks {
    std::optional<SharedCallback<>> on_click;
    std::optional<SharedCallback<::lumbra2::input::Point>> on_click_at;
    std::optional<SharedCallback<::lumbra2::input::Point, Rect>> on_click_with_bounds;
    std::optional<SharedCallback<>> on_double_click;
    // Gets true once on entering and false on leaving; moves within the rectangle don't repeat it.
    std::optional<SharedCallback<bool>> on_hover;
    std::optional<SharedCallback<::lumbra2::input::Point>> on_press;
    // Also runs when a press that began inside is released outside, where no click follows.
    std::optional<SharedCallback<::lumbra2::input::Point>> on_release;
    // Answers whether the back action was consumed.
    std::optional<SharedCallback<bool&>> on_back;
  };
  struct Props {
    BoxedWidget child;
    Callbacks callbacks;
    widget::CursorKind cursor = widget::CursorKind::Pointer;
  };

  // No child, no callbacks, the pointer cursor.
  GestureDetector() = default;

  // Replaces an earlier child.
  template <IntoWidget T>
  GestureDetector child(T&& child) && {
    // Like the other setters, this moves the whole Props into a new object, so a named detector
    // must be assigned from the result to stay usable.
    props.child = containers::into_widget(std::forward<T>(child));
    return std::move(*this);
  }
  template <class F>
  GestureDetector on_click(F f) && {
    // emplace destroys an earlier callback, so the last call of a setter wins.
    props.callbacks.on_click.emplace(std::move(f));
    return std::move(*this);
  }
  template <class F>
  GestureDetector on_click_at(F f) && {
    props.callbacks.on_click_at.emplace(std::move(f));
    return std::move(*this);
  }
  template <class F>
  GestureDetector on_click_with_bounds(F f) && {
    props.callbacks.on_click_with_bounds.emplace(std::move(f));
    return std::move(*this);
  }
  template <class F>
  GestureDetector on_double_click(F f) && {
    props.callbacks.on_double_click.emplace(std::move(f));
    return std::move(*this);
  }
  template <class F>
  GestureDetector on_hover(F f) && {
    props.callbacks.on_hover.emplace(std::move(f));
    return std::move(*this);
  }
  template <class F>
  GestureDetector on_press(F f) && {
    props.callbacks.on_press.emplace(std::move(f));
    return std::move(*this);
  }
  template <class F>
  GestureDetector on_release(F f) && {
    props.callbacks.on_release.emplace(std::move(f));
    return std::move(*this);
  }
  // `f` answers true when it consumed the back action.
  template <class F>
  GestureDetector on_back(F f) && {
    // The callback type passes its answer through a reference, so this wrapper turns the return
    // value of `f` into an assignment. If `f` throws, the assignment doesn't happen and `consumed`
    // keeps the caller's value. The lambda is mutable so that `f` may change its own state.
    props.callbacks.on_back.emplace([f = std::move(f)](bool& consumed) mutable { consumed = f(); });
    return std::move(*this);
  }
  GestureDetector cursor(widget::CursorKind cursor) && {
    props.cursor = cursor;
    return std::move(*this);
  }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;
  void mount(widget::ElementTree& tree, ElementId id) const override;
  std::vector<const Widget*> child_widgets() const override;

  Props props;
};

class GestureDetectorElement final : public WidgetElement {
 public:
  explicit GestureDetectorElement(const GestureDetector& detector)
      : callbacks_(detector.props.callbacks), cursor_(detector.props.cursor) {}

  // Keeps a press in progress: a release after the update runs the new on_click.
  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  // The whole finite maximum, else 0 on that axis.
  Size layout(const layout::Constraints& constraints) override;
  // Zero insets give the child the same bounds as the detector.
  widget::LayoutHint layout_hint() const override { return widget::LayoutHint::Padding{}; }
  EventResult handle(const ::lumbra2::input::Event& event, EventContext& ctx) override;
  std::string_view element_type_name() const override { return "GestureDetector"; }

  [[nodiscard]] widget::CursorKind cursor() const { return cursor_; }

 protected:
  // A "cursor" rule in the style replaces the widget's cursor while hovering.
  void style_applied(const zss::ComputedStyle& style) override;

 private:
  GestureDetector::Callbacks callbacks_;
  widget::CursorKind cursor_;
};

}  // namespace lumbra2::widgets::containers
