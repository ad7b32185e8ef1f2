#pragma once
// Button: a text label with an optional icon glyph, styled by the sheets
// under "Button" and its classes, with hover, pressed, focus and selected
// looks, click callbacks for the mouse and the keyboard, and an optional
// binding to an index signal that marks it selected (a row of buttons over
// one signal acts as a tab selector).
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumbra2/widget/styled.hpp"
#include "lumbra2/widget/widget.hpp"
#include "lumbra2/widgets/element_base.hpp"
#include "lumbra2/widgets/shared_callback.hpp"
#include "support/function_ref.hpp"

namespace lumbra2::widgets::buttons {

class Button final : public Widget {
 public:
  struct Props {
    std::optional<SelectionBinding> selection;
    std::string label;
    std::vector<std::string> classes;
    std::optional<std::string> icon;
    std::optional<SharedCallback<>> on_click;
    std::optional<SharedCallback<::lumbra2::input::Point>> on_click_at;
    bool disabled = false;
    bool icon_trailing = false;
  };

  explicit Button(std::string label) { props.label = std::move(label); }

  // Appends each white-space separated name not yet in the list.
  Button class_(std::string_view names) && {
    widget::append_classes(props.classes, names);
    return std::move(*this);
  }
  // Keeps the icon's side.
  Button icon(std::string icon) && {
    props.icon = std::move(icon);
    return std::move(*this);
  }
  // The icon before the label.
  Button leading_icon(std::string icon) && {
    props.icon = std::move(icon);
    props.icon_trailing = false;
    return std::move(*this);
  }
  template <class F>
  Button on_click(F f) && {
    props.on_click.emplace(std::move(f));
    return std::move(*this);
  }
  // Called after on_click with the release point, or the centre for a key.
  template <class F>
  Button on_click_at(F f) && {
    props.on_click_at.emplace(std::move(f));
    return std::move(*this);
  }
  Button disabled(bool disabled) && {
    props.disabled = disabled;
    return std::move(*this);
  }
  Button icon_trailing(bool trailing) && {
    props.icon_trailing = trailing;
    return std::move(*this);
  }
  // Selected while `signal` holds `value`.
  Button selected_when(signal::RwSignal<std::size_t> signal, std::size_t value) && {
    props.selection = SelectionBinding{signal, value};
    return std::move(*this);
  }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;
  std::vector<std::string> widget_classes() const override { return props.classes; }

  Props props;
};

class ButtonElement final : public WidgetElement {
 public:
  explicit ButtonElement(const Button& button);

  // Takes the configuration and the binding (subscribing to a new signal);
  // marks RENDER only.
  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  Size layout(const layout::Constraints& constraints) override;
  void build_display_list(render::DisplayList& list, const Rect& clip) override;
  bool animate(widget::TickDuration dt) override { return animate_style(dt); }
  bool needs_repaint() const override { return fields.transitions.is_running(); }
  std::optional<widget::AccessibilityInfo> accessibility_info() const override;
  std::string_view element_type_name() const override { return "Button"; }

  EventResult handle(const ::lumbra2::input::Event& event, EventContext& ctx) override;

  [[nodiscard]] const Button::Props& props() const { return props_; }

 protected:
  void style_applied(const zss::ComputedStyle& style) override;

 private:
  // Starts the transition when a flag changed, and asks for a repaint.
  EventResult change(bool hovered, bool pressed, bool focused, EventContext& ctx);

  Button::Props props_;
};

// The pointer half Button and ToolButton share: hover while inside (asking
// for the pointer cursor), press on a left press inside, and on the left
// release after it a click when inside. `change(hovered, pressed)` starts
// the transition and asks for a repaint; `click(at)` runs the callbacks.
// Absent for events other than moves, presses and releases.
[[nodiscard]] std::optional<EventResult> handle_pointer(const WidgetElement& e, const ::lumbra2::input::Event& event,
                                                        EventContext& ctx,
                                                        support::FunctionRef<EventResult(bool, bool)> change,
                                                        support::FunctionRef<void(::lumbra2::input::Point)> click);

// Calls on_click, then on_click_at with `at`.
void click(const std::optional<SharedCallback<>>& on_click,
           const std::optional<SharedCallback<::lumbra2::input::Point>>& on_click_at, ::lumbra2::input::Point at);
// Where a key activation clicks.
[[nodiscard]] inline ::lumbra2::input::Point centre(const Rect& r) {
  return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
}

// A label's width: measured when there is a measure, else `per_char` ×
// font size for each character. Counted by the profiler when `count`.
[[nodiscard]] float label_width(widget::TextMeasure* measure, std::string_view text, float font_size, bool bold,
                                const std::optional<std::string>& family, float per_char, bool count);
// The one radius of the buttons: the style's top-left corner, a percentage
// of the shorter side of `bounds`; `fallback` without one.
[[nodiscard]] float corner_radius(const zss::ZssFields& fields, const Rect& bounds, float fallback);

}  // namespace lumbra2::widgets::buttons
