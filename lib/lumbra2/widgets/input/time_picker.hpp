#pragma once
// TimePicker: a time-of-day field whose popup holds an hour and a minute
// spinner (buttons that repeat while held, boxes that take typed digits)
// and an OK button that takes the spinners as the new time. Also the Time
// value the pages keep.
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

namespace ev = ::lumbra2::input;

struct Time {
  std::uint32_t hour = 0;    // 0..23
  std::uint32_t minute = 0;  // 0..59

  // Hour and minute clamped to 23 and 59.
  [[nodiscard]] static Time new_(std::uint32_t hour, std::uint32_t minute);
  // HH:MM, both zero-padded.
  [[nodiscard]] std::string format() const;
  friend bool operator==(const Time&, const Time&) = default;
};

// "1:30 PM": the hour 1..12 unpadded, the minute padded, AM or PM.
[[nodiscard]] std::string format_12_hour(const Time& time);

enum class TimePickerPart : std::uint8_t { HourUp, HourDown, MinuteUp, MinuteDown, Ok };
enum class TimeBox : std::uint8_t { Hour, Minute };

class TimePicker final : public Widget {
 public:
  struct Props {
    std::string placeholder = "Select time...";
    std::optional<zss::Dimension> width;  // absent: automatic
    std::optional<SharedCallback<std::optional<Time>>> on_change;
    std::optional<Time> value;
    bool twenty_four_hour = true;
  };

  // "Select time...", no value, 24-hour display, automatic width.
  TimePicker() = default;

  TimePicker value(std::optional<Time> time) &&;
  TimePicker placeholder(std::string text) &&;
  TimePicker width(zss::Dimension width) &&;
  TimePicker twenty_four_hour(bool on) &&;
  template <class F>
  TimePicker on_change(F f) && {
    props.on_change.emplace(std::move(f));
    return std::move(*this);
  }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;

  Props props;
};

class TimePickerElement final : public WidgetElement {
 public:
  static constexpr float kFieldHeight = 40;
  static constexpr float kPopupWidth = 200;
  static constexpr float kPopupHeight = 180;

  explicit TimePickerElement(const TimePicker& picker);

  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  Size layout(const layout::Constraints& constraints) override;
  void build_display_list(render::DisplayList& list, const Rect& clip) override;
  EventResult handle(const ev::Event& event, EventContext& ctx) override;
  bool animate(widget::TickDuration dt) override;
  bool needs_repaint() const override { return edit_target_.has_value() || pressed_part_.has_value(); }
  std::string_view element_type_name() const override { return "TimePicker"; }

  // Ends a running edit, then fills the box with its spinner's two digits.
  void start_edit(TimeBox box);
  // Ends a running edit, taking its number when the text reads as one.
  void commit_edit();
  // One step of a spinner button, wrapping around.
  void apply_spinner_step(TimePickerPart part);
  void fire_change();

  // The popup's rectangle in window coordinates, by the stored direction.
  [[nodiscard]] Rect popup_rect() const;
  [[nodiscard]] Rect part_rect(TimePickerPart part) const;
  [[nodiscard]] Rect box_rect(TimeBox box) const;
  // The text a box shows while not edited.
  [[nodiscard]] std::string spinner_text(TimeBox box) const;
  // The closed field's text: the value in the chosen display, else empty.
  [[nodiscard]] std::string display_text() const;

  [[nodiscard]] const std::optional<Time>& value() const { return value_; }
  [[nodiscard]] std::uint32_t spin_hour() const { return spin_hour_; }
  [[nodiscard]] std::uint32_t spin_minute() const { return spin_minute_; }
  [[nodiscard]] const std::string& edit_text() const { return edit_text_; }
  [[nodiscard]] std::optional<TimeBox> edit_target() const { return edit_target_; }
  [[nodiscard]] std::optional<TimePickerPart> hovered_part() const { return hovered_part_; }
  [[nodiscard]] std::optional<TimePickerPart> pressed_part() const { return pressed_part_; }
  [[nodiscard]] bool open() const { return open_; }
  [[nodiscard]] bool open_upward() const { return open_upward_; }
  [[nodiscard]] bool repeating() const { return repeating_; }

 private:
  void style_applied(const zss::ComputedStyle& style) override;
  [[nodiscard]] std::optional<TimePickerPart> part_at(float x, float y) const;
  EventResult press(ev::Point p, EventContext& ctx);
  EventResult key(ev::Key key, EventContext& ctx);
  void close(EventContext& ctx);

  std::string placeholder_;
  std::string edit_text_;
  std::optional<zss::Dimension> width_;
  std::optional<zss::Dimension> style_width_;  // the last a style set; kept after styles without one
  std::optional<SharedCallback<std::optional<Time>>> on_change_;
  std::optional<Time> value_;
  std::uint32_t spin_hour_ = 12;
  std::uint32_t spin_minute_ = 0;
  float hold_time_ = 0;
  float caret_time_ = 0;
  bool twenty_four_hour_ = true;
  bool open_ = false;
  bool open_upward_ = false;
  bool repeating_ = false;
  std::optional<TimeBox> edit_target_;
  std::optional<TimePickerPart> hovered_part_;
  std::optional<TimePickerPart> pressed_part_;  // a spinner button only
};

}  // namespace lumbra2::widgets::input
