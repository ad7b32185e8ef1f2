#pragma once
// DatePicker: a date field that opens a one-month calendar below or above
// itself; a click on a day picks it. Also the Date value the pages keep.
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

struct Date {
  std::int32_t year = 0;
  std::uint32_t month = 1;  // 1 = January
  std::uint32_t day = 1;

  // YYYY-MM-DD, the year zero-padded to at least four digits.
  [[nodiscard]] std::string to_string() const;
  friend bool operator==(const Date&, const Date&) = default;
};

// Gregorian calendar arithmetic; months 1..12.
[[nodiscard]] bool is_leap_year(std::int32_t year);
[[nodiscard]] std::uint32_t days_in_month(std::int32_t year, std::uint32_t month);
// 0 = Monday … 6 = Sunday, of the month's first day.
[[nodiscard]] std::uint32_t first_weekday(std::int32_t year, std::uint32_t month);
// The calendar's height for that month: its week rows × 36 + 76.
[[nodiscard]] float calendar_height(std::int32_t year, std::uint32_t month);

class DatePicker final : public Widget {
 public:
  struct Props {
    std::string placeholder = "Select date...";
    std::optional<Date> value;
    std::optional<zss::Dimension> width;  // absent: automatic
    std::optional<SharedCallback<std::optional<Date>>> on_change;
  };

  // "Select date...", no value, automatic width.
  DatePicker() = default;

  DatePicker value(std::optional<Date> date) &&;
  DatePicker placeholder(std::string text) &&;
  DatePicker width(zss::Dimension width) &&;
  template <class F>
  DatePicker on_change(F f) && {
    props.on_change.emplace(std::move(f));
    return std::move(*this);
  }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;

  Props props;
};

class DatePickerElement final : public WidgetElement {
 public:
  static constexpr float kCalendarWidth = 280;
  static constexpr float kFieldHeight = 40;

  explicit DatePickerElement(const DatePicker& picker);

  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  Size layout(const layout::Constraints& constraints) override;
  void build_display_list(render::DisplayList& list, const Rect& clip) override;
  EventResult handle(const ev::Event& event, EventContext& ctx) override;
  std::string_view element_type_name() const override { return "DatePicker"; }

  // Calls on_change with the value.
  void fire_change();

  // The calendar's rectangle in window coordinates, by the stored direction.
  [[nodiscard]] Rect calendar_rect() const;

  [[nodiscard]] const std::optional<Date>& value() const { return value_; }
  [[nodiscard]] std::int32_t view_year() const { return view_year_; }
  [[nodiscard]] std::uint32_t view_month() const { return view_month_; }
  [[nodiscard]] bool open() const { return open_; }
  [[nodiscard]] bool open_upward() const { return open_upward_; }
  [[nodiscard]] std::optional<std::uint32_t> hovered_day() const { return hovered_day_; }
  [[nodiscard]] std::uint8_t hovered_arrow() const { return hovered_arrow_; }

 private:
  // Moves the view to the month of `date`, clamped into the calendar's range.
  void show_month_of(const Date& date);
  void step_month(int direction);
  void place_and_request(EventContext& ctx);
  // The day whose cell holds the point, inside the open calendar.
  [[nodiscard]] std::optional<std::uint32_t> day_at(float x, float y) const;
  EventResult press(ev::Point p, EventContext& ctx);

  std::string placeholder_;
  std::optional<Date> value_;
  std::optional<std::uint32_t> hovered_day_;
  std::optional<zss::Dimension> width_;
  std::optional<SharedCallback<std::optional<Date>>> on_change_;
  std::int32_t view_year_ = 2026;
  std::uint32_t view_month_ = 3;
  bool open_ = false;
  bool open_upward_ = false;
  std::uint8_t hovered_arrow_ = 0;  // 1 previous, 2 next
};

}  // namespace lumbra2::widgets::input
