#pragma once
// SpinBox: one number within a range, stepped by a minus and a plus button
// (repeating while held) and the arrow keys, or typed into the middle.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lumbra2/widget/widget.hpp"
#include "lumbra2/widgets/element_base.hpp"
#include "lumbra2/widgets/shared_callback.hpp"
#include "lumbra2/zss/dimension.hpp"

namespace lumbra2::widgets::input {

// This namespace hides the one of the input events.
namespace ev = ::lumbra2::input;

class SpinBox final : public Widget {
 public:
  struct Props {
    std::optional<zss::Dimension> width;  // absent: the available width
    double value = 0;
    double min = 0;
    double max = 100;
    double step = 1;
    std::optional<SharedCallback<double>> on_change;
    bool disabled = false;
    std::uint8_t decimals = 0;
  };

  // 0 in 0..100, step 1, no decimals.
  SpinBox() = default;

  SpinBox value(double v) &&;
  SpinBox min(double v) &&;
  SpinBox max(double v) &&;
  SpinBox step(double v) &&;
  SpinBox decimals(std::uint8_t digits) &&;
  SpinBox disabled(bool disabled) &&;
  SpinBox width(zss::Dimension width) &&;
  template <class F>
  SpinBox on_change(F f) && {
    props.on_change.emplace(std::move(f));
    return std::move(*this);
  }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;

  Props props;
};

// `value` with exactly `decimals` digits after the point (none for 0).
[[nodiscard]] std::string format_fixed(double value, std::uint8_t decimals);

class SpinBoxElement final : public WidgetElement {
 public:
  explicit SpinBoxElement(const SpinBox& spin_box);

  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  Size layout(const layout::Constraints& constraints) override;
  void build_display_list(render::DisplayList& list, const Rect& clip) override;
  EventResult handle(const ev::Event& event, EventContext& ctx) override;
  bool animate(widget::TickDuration dt) override;
  bool needs_repaint() const override { return editing_ || repeat_active_; }
  widget::ExplicitDimensions explicit_dimensions(float parent_width, float parent_height) const override;
  std::optional<widget::AccessibilityInfo> accessibility_info() const override;
  std::string_view element_type_name() const override { return "SpinBox"; }

  // Clamps a user change into the range and reports it when it changed.
  void set_value(double v);
  void start_editing();
  // Takes the typed number when the whole text reads as one.
  void commit_editing();
  [[nodiscard]] std::size_t cursor_byte_pos() const;

  [[nodiscard]] double value() const { return value_; }
  [[nodiscard]] bool editing() const { return editing_; }
  [[nodiscard]] const std::string& edit_text() const { return edit_text_; }
  [[nodiscard]] std::size_t edit_cursor() const { return edit_cursor_; }
  [[nodiscard]] bool hover_minus() const { return hover_minus_; }
  [[nodiscard]] bool hover_plus() const { return hover_plus_; }
  [[nodiscard]] bool pressed_minus() const { return pressed_minus_; }
  [[nodiscard]] bool pressed_plus() const { return pressed_plus_; }
  [[nodiscard]] bool repeat_active() const { return repeat_active_; }

 private:
  struct Geometry {
    Rect minus, plus, text;
  };
  [[nodiscard]] Geometry geometry() const;
  [[nodiscard]] float font_size() const { return fields.font_size.value_or(14); }
  EventResult press(ev::Point p, EventContext& ctx);
  EventResult key(ev::Key key);
  void step_by(int direction) { set_value(value_ + direction * step_); }

  std::string edit_text_;
  std::optional<zss::Dimension> width_;
  double value_, min_, max_, step_;
  std::optional<SharedCallback<double>> on_change_;
  std::size_t edit_cursor_ = 0;
  float repeat_timer_ = 0;
  float blink_timer_ = 0;
  bool repeat_active_ = false;
  std::int8_t repeat_direction_ = 1;
  bool hover_minus_ = false, hover_plus_ = false;
  bool pressed_minus_ = false, pressed_plus_ = false;
  bool repeat_started_ = false;
  bool editing_ = false;
  std::uint8_t decimals_;
};

}  // namespace lumbra2::widgets::input
