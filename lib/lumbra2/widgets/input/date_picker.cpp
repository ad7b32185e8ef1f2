/*
 * Draws a date field with a pop-up month grid, turns pointer presses into month steps or a picked
 * day, and does the Gregorian arithmetic behind the grid. The widget only carries props; its
 * element copies them and keeps the shown month, the open flag and the opening direction.
 * Painting, hover and presses all take their geometry from calendar_rect and cell, so what is
 * drawn and what is hit agree. The direction is settled when the calendar opens, and calendar_rect
 * goes by it from then on.
 */
#include "lumbra2/widgets/input/date_picker.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

#include "lumbra2/core/color.hpp"
#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widgets/input/picker_common.hpp"

namespace lumbra2::widgets::input {

namespace {

namespace chr = std::chrono;

constexpr std::array<std::string_view, 12> kMonthNames = {"January", "February", "March",     "April",
                                                          "May",     "June",     "July",      "August",
                                                          "September", "October", "November", "December"};
constexpr std::array<std::string_view, 7> kWeekdays = {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};

// The years std::chrono::year can hold.
constexpr std::int32_t kMinYear = -32767;
constexpr std::int32_t kMaxYear = 32767;

constexpr float kGap = 4;
// Columns step by 38 under 36-wide cells, which leaves a 2-wide strip between them that belongs to
// no day. Rows step by the full cell height, so they touch.
constexpr float kCellStep = 38;
constexpr float kRowStep = 36;
constexpr float kCell = 36;

const Rect kPrevious{8, 8, 28, 28};
const Rect kNext{244, 8, 28, 28};
const Rect kTitle{40, 12, 200, 20};

Rect offset(const Rect& r, float x, float y) { return {r.x + x, r.y + y, r.width, r.height}; }

// Cell p of the grid, relative to the calendar.
Rect cell(std::uint32_t p) {
  // Cells count from the Monday of the first row, so day d sits at p = first weekday + d - 1.
  // March 2026 starts on a Sunday (6), which puts day 5 at p = 10: column 3, row 1, x 120, y 104.
  return {6 + kCellStep * static_cast<float>(p % 7), 68 + kRowStep * static_cast<float>(p / 7), kCell, kCell};
}

std::uint32_t rows(std::int32_t year, std::uint32_t month) {
  // Adding 6 rounds the leading blanks plus the days up to whole weeks: March 2026 gives (31 + 6 +
  // 6) / 7 = 6, February 2021 gives (28 + 0 + 6) / 7 = 4.
  return (days_in_month(year, month) + first_weekday(year, month) + 6) / 7;
}

}  // namespace

// Prints the fields as they stand, without checking them: Date{40000, 13, 40} becomes 40000-13-40.
std::string Date::to_string() const { return fmt::format("{:04}-{:02}-{:02}", year, month, day); }

bool is_leap_year(std::int32_t year) { return chr::year{year}.is_leap(); }

std::uint32_t days_in_month(std::int32_t year, std::uint32_t month) {
  // Needs a month of 1 to 12 and a year within kMinYear to kMaxYear; outside that chrono leaves
  // the result unspecified, so the shown month is kept clamped.
  const chr::year_month_day_last last{chr::year{year}, chr::month_day_last{chr::month{month}}};
  return static_cast<unsigned>(last.day());
}

std::uint32_t first_weekday(std::int32_t year, std::uint32_t month) {
  const chr::weekday w{chr::sys_days{chr::year{year} / chr::month{month} / chr::day{1}}};
  // ISO numbers run from Monday 1 to Sunday 7; one less is the grid column.
  return w.iso_encoding() - 1;
}

float calendar_height(std::int32_t year, std::uint32_t month) {
  // The 76 is the 68 above the first row of cells plus 8 below the last.
  return static_cast<float>(rows(year, month)) * kRowStep + 76;
}

// The builder methods take an rvalue and move the props on, so a named picker has to go through
// std::move and be assigned back.
DatePicker DatePicker::value(std::optional<Date> date) && {
  props.value = date;
  return std::move(*this);
}
DatePicker DatePicker::placeholder(std::string text) && {
  props.placeholder = std::move(text);
  return std::move(*this);
}
DatePicker DatePicker::width(zss::Dimension width) && {
  props.width = width;
  return std::move(*this);
}

std::unique_ptr<widget::Element> DatePicker::create_element() const {
  return std::make_unique<DatePickerElement>(*this);
}

bool DatePicker::can_update(const widget::Element& element) const {
  return dynamic_cast<const DatePickerElement*>(&element) != nullptr;
}

DatePickerElement::DatePickerElement(const DatePicker& p)
    : placeholder_(p.props.placeholder), value_(p.props.value), width_(p.props.width), on_change_(p.props.on_change) {
  // Without a value the view keeps the month its members start with, March 2026.
  if (value_) show_month_of(*value_);
}

// Clamps the view only; value_ keeps the date as given. The index into kMonthNames and the chrono
// calls rely on this range.
void DatePickerElement::show_month_of(const Date& date) {
  // A date from outside the calendar's range shows the nearest month in it.
  view_year_ = std::clamp(date.year, kMinYear, kMaxYear);
  view_month_ = std::clamp(date.month, 1u, 12u);
}

void DatePickerElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const DatePicker* p = widget::downcast_widget<DatePicker>(widget);
  if (!p) return;
  // An empty value is taken over too, so a picked day survives an update only if the new widget
  // carries it.
  value_ = p->props.value;
  placeholder_ = p->props.placeholder;
  on_change_ = p->props.on_change;
  width_ = p->props.width;
  // An empty value leaves the browsed month alone. The open flag and direction are not touched
  // either, so an open calendar stays open.
  if (value_) show_month_of(*value_);
  mark_dirty(widget::kDirtyLayout | widget::kDirtyRender);
}

Size DatePickerElement::layout(const layout::Constraints& c) {
  // An unbounded width cannot be filled, so the automatic field is then as wide as its calendar.
  const float automatic = std::isfinite(c.max_width) ? c.max_width : kCalendarWidth;
  // The style's width stands over the builder's, also after an update.
  return store_size({picker::field_width(fields.width ? fields.width : width_, c.max_width, automatic), kFieldHeight});
}

void DatePickerElement::fire_change() { call_if_set(on_change_, value_); }

Rect DatePickerElement::calendar_rect() const {
  const float h = calendar_height(view_year_, view_month_);
  // Upward, the bottom edge stays 4 above the field and a taller month moves the top: a field at y
  // 600 with a height of 292 puts it at 304.
  const float y0 = open_upward_ ? bounds_.y - h - kGap : bounds_.y + kFieldHeight + kGap;
  return {bounds_.x, y0, kCalendarWidth, h};
}

// At January of the first year and December of the last, a further step changes nothing.
void DatePickerElement::step_month(int direction) {
  if (direction < 0) {
    if (view_month_ > 1) {
      --view_month_;
    } else if (view_year_ > kMinYear) {
      view_month_ = 12;
      --view_year_;
    }
  } else if (view_month_ < 12) {
    ++view_month_;
  } else if (view_year_ < kMaxYear) {
    view_month_ = 1;
    ++view_year_;
  }
}

void DatePickerElement::place_and_request(EventContext& ctx) {
  const Rect cal = calendar_rect();
  // One rectangle spans field, gap and calendar, so its top is whichever of the two lies higher.
  // It reads the view and open_upward_, which must be set before the call.
  const float top = open_upward_ ? cal.y : bounds_.y;
  picker::request_overlay(ctx, {bounds_.x, top, kCalendarWidth, cal.height + kFieldHeight + kGap});
}

std::optional<std::uint32_t> DatePickerElement::day_at(float x, float y) const {
  const Rect cal = calendar_rect();
  const std::uint32_t first = first_weekday(view_year_, view_month_);
  const std::uint32_t days = days_in_month(view_year_, view_month_);
  for (std::uint32_t d = 1; d <= days; ++d) {
    if (offset(cell(first + d - 1), cal.x, cal.y).contains(x, y)) return d;
  }
  return std::nullopt;
}

EventResult DatePickerElement::press(ev::Point p, EventContext& ctx) {
  const auto repaint = [&ctx] { ctx.dirty |= widget::kDirtyRender; };
  if (hit_test(p.x, p.y)) {
    open_ = !open_;
    if (open_) {
      const float h = calendar_height(view_year_, view_month_);
      // Upward takes both no room below and enough room above. At y 290 in a window 500 high, a
      // calendar of 292 fits neither way (626 > 500, 290 < 296) and opens downward.
      open_upward_ = ctx.viewport.height < bounds_.y + kFieldHeight + kGap + h && bounds_.y >= h + kGap;
      place_and_request(ctx);
    } else {
      ctx.close_overlay = true;
    }
    repaint();
    return EventResult::Handled;
  }
  if (!open_) return EventResult::Ignored;
  const Rect cal = calendar_rect();
  if (!cal.contains(p.x, p.y)) {
    open_ = false;
    ctx.close_overlay = true;
    repaint();
    return EventResult::Handled;
  }
  const bool previous = offset(kPrevious, cal.x, cal.y).contains(p.x, p.y);
  if (previous || offset(kNext, cal.x, cal.y).contains(p.x, p.y)) {
    step_month(previous ? -1 : 1);
    // A month with another number of weeks changes the calendar's height:
    // the claimed area follows, so no press on it falls through.
    place_and_request(ctx);
    repaint();
    return EventResult::Handled;
  }
  if (const std::optional<std::uint32_t> d = day_at(p.x, p.y)) {
    // The day comes from the shown month, so a picked date exists. Value and open flag are set
    // before fire_change, so the callback finds the element already closed with its new value.
    value_ = Date{view_year_, view_month_, *d};
    open_ = false;
    ctx.close_overlay = true;
    fire_change();
    repaint();
  }
  // The title, the weekday names and the blank cells land here: the press is consumed and the
  // calendar stays open.
  return EventResult::Handled;
}

EventResult DatePickerElement::handle(const ev::Event& event, EventContext& ctx) {
  if (const auto* move = std::get_if<ev::MouseMove>(&event)) {
    const ev::Point p = move->position;
    if (hit_test(p.x, p.y)) {
      ctx.cursor = widget::CursorKind::Pointer;
      return EventResult::Handled;
    }
    if (!open_) return EventResult::Ignored;
    const Rect cal = calendar_rect();
    if (!cal.contains(p.x, p.y)) return EventResult::Ignored;
    const std::uint8_t arrow = offset(kPrevious, cal.x, cal.y).contains(p.x, p.y) ? 1
                               : offset(kNext, cal.x, cal.y).contains(p.x, p.y)   ? 2
                                                                                  : 0;
    const std::optional<std::uint32_t> day = day_at(p.x, p.y);
    // Repaints only when the marked arrow or day differs, so moving within one cell costs no
    // redraw.
    if (arrow != hovered_arrow_ || day != hovered_day_) {
      hovered_arrow_ = arrow;
      hovered_day_ = day;
      ctx.dirty |= widget::kDirtyRender;
    }
    ctx.cursor = widget::CursorKind::Pointer;
    return EventResult::Handled;
  }
  if (const auto* down = std::get_if<ev::MouseDown>(&event)) {
    if (down->button == ev::MouseButton::Left) return press(down->position, ctx);
  }
  // The second press of a quick pair arrives as this instead of a press.
  if (const auto* dbl = std::get_if<ev::DoubleClick>(&event)) {
    if (dbl->button == ev::MouseButton::Left) return press(dbl->position, ctx);
  }
  return EventResult::Ignored;
}

void DatePickerElement::build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  using picker::scale_rgb;
  using picker::with_alpha;
  picker::draw_field(list, fields, bounds_, open_, value_ ? std::optional(value_->to_string()) : std::nullopt,
                     placeholder_, "\uE935");
  if (!open_) return;

  const core::Color white{1, 1, 1, 1};
  const core::Color text = fields.color.value_or(core::Color::from_hex("#1F2937"));
  const core::Color accent = fields.accent_color.value_or(core::Color::from_hex("#3B82F6"));
  const core::Color cal_background = fields.background_color.value_or(white);
  const core::Color cal_border = fields.border_color.value_or(core::Color::from_hex("#E5E7EB"));
  const core::Color arrow = fields.color.value_or(core::Color::from_hex("#374151"));
  const core::Color weekday = fields.color ? with_alpha(*fields.color, 0.5f) : core::Color::from_hex("#9CA3AF");
  const core::Color hover =
      fields.background_color ? scale_rgb(*fields.background_color, 0.95f) : core::Color::from_hex("#F3F4F6");
  const core::Color transparent{0, 0, 0, 0};

  // The calendar's commands go to an overlay, apart from the field's own; end_overlay must close
  // it.
  list.begin_overlay();
  const Rect cal = calendar_rect();
  picker::draw_popup_frame(list, cal, cal_background, cal_border);
  list.push_rect(offset(kPrevious, cal.x, cal.y), hovered_arrow_ == 1 ? hover : transparent, {6, 6, 6, 6});
  list.push_text_centered("\uE5CB", offset(kPrevious, cal.x, cal.y), arrow, 18);
  list.push_rect(offset(kNext, cal.x, cal.y), hovered_arrow_ == 2 ? hover : transparent, {6, 6, 6, 6});
  list.push_text_centered("\uE5CC", offset(kNext, cal.x, cal.y), arrow, 18);
  list.push_text_centered(fmt::format("{} {}", kMonthNames[view_month_ - 1], view_year_),
                          offset(kTitle, cal.x, cal.y), text, 14);
  for (std::size_t k = 0; k < kWeekdays.size(); ++k) {
    list.push_text_centered(kWeekdays[k], {cal.x + 6 + kCellStep * static_cast<float>(k), cal.y + 40, 36, 28},
                            weekday, 11);
  }
  const std::uint32_t first = first_weekday(view_year_, view_month_);
  const std::uint32_t days = days_in_month(view_year_, view_month_);
  for (std::uint32_t d = 1; d <= days; ++d) {
    const Rect r = offset(cell(first + d - 1), cal.x, cal.y);
    // Year and month count as well, so the same day number in another month is not marked. A value
    // clamped for the view, such as month 13, marks no cell.
    const bool chosen = value_ && value_->year == view_year_ && value_->month == view_month_ && value_->day == d;
    if (chosen) {
      // A radius of 18 is half the 36-wide cell and makes the fill a circle.
      list.push_rect(r, accent, {18, 18, 18, 18});
    } else if (hovered_day_ == d) {
      list.push_rect(r, with_alpha(accent, 0.1f), {18, 18, 18, 18});
    }
    list.push_text_centered(std::to_string(d), r, chosen ? white : text, 13);
  }
  list.end_overlay();
}

}  // namespace lumbra2::widgets::input
