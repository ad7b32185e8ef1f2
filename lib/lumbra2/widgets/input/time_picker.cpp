/*
 * Shows a chosen time in a field and lets the user change it in an overlay popup with hour and
 * minute spinners. Arrow presses, held arrows and typed digits work on `spin_hour_` and
 * `spin_minute_`; just the OK button copies these into `value_` and reports the change. Typed
 * digits wait in `edit_text_` until `commit_edit()` moves them into a spinner, which is why
 * presses commit before they act. `press()` starts a held arrow and `animate()` repeats it until
 * the button is released. Drawing and hit testing share the same rectangles, all measured from
 * `popup_rect()`.
 */
#include "lumbra2/widgets/input/time_picker.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "lumbra2/core/color.hpp"
#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widgets/input/picker_common.hpp"

namespace lumbra2::widgets::input {

namespace {

namespace dl = render::display_list;

// Seconds an arrow must be held before it starts to repeat, counted from the press, which already
// made one step.
constexpr float kRepeatDelay = 0.4f;
constexpr float kRepeatInterval = 0.08f;
constexpr float kAutomaticWidth = 200;
// The popup's distance from the field's top: field, gap, popup.
constexpr float kAbove = 184;
// Height of the overlay area requested in `press()`. It runs from the field's top y to y + 224
// when opening downward, and from y - 184 to y + 40 when opening upward.
constexpr float kClaimed = 224;

// Hours 0 and 12 both read as 12, and 13 to 23 become 1 to 11.
std::uint32_t hour_12(std::uint32_t hour) {
  if (hour == 0) return 12;
  return hour <= 12 ? hour : hour - 12;
}

// An optional "+", then only digits, within 32 bits.
std::optional<std::uint32_t> parse_unsigned(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  // The conversion stops at the first character that is no digit without calling it an error, so
  // the end must be checked too: "7x" is refused here, as is a number too large for 32 bits.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

}  // namespace

// Values out of range are clamped, not wrapped: 24 and 75 give 23:59.
Time Time::new_(std::uint32_t hour, std::uint32_t minute) { return {std::min(hour, 23u), std::min(minute, 59u)}; }

std::string Time::format() const { return fmt::format("{:02}:{:02}", hour, minute); }

// The hour has no leading zero, the minute has: 0:05 gives "12:05 AM" and 13:07 gives "1:07 PM".
std::string format_12_hour(const Time& t) {
  return fmt::format("{}:{:02} {}", hour_12(t.hour), t.minute, t.hour >= 12 ? "PM" : "AM");
}

TimePicker TimePicker::value(std::optional<Time> time) && {
  props.value = time;
  return std::move(*this);
}
TimePicker TimePicker::placeholder(std::string text) && {
  props.placeholder = std::move(text);
  return std::move(*this);
}
TimePicker TimePicker::width(zss::Dimension width) && {
  props.width = width;
  return std::move(*this);
}
TimePicker TimePicker::twenty_four_hour(bool on) && {
  props.twenty_four_hour = on;
  return std::move(*this);
}

std::unique_ptr<widget::Element> TimePicker::create_element() const {
  return std::make_unique<TimePickerElement>(*this);
}

// Any picker element can take over a new picker's properties, whatever they are, so the element
// and its open popup survive a rebuild through `update()`.
bool TimePicker::can_update(const widget::Element& element) const {
  return dynamic_cast<const TimePickerElement*>(&element) != nullptr;
}

TimePickerElement::TimePickerElement(const TimePicker& p)
    : placeholder_(p.props.placeholder),
      width_(p.props.width),
      on_change_(p.props.on_change),
      value_(p.props.value),
      twenty_four_hour_(p.props.twenty_four_hour) {
  // Without a value the spinners keep their initial numbers, and OK would then choose those.
  if (value_) {
    spin_hour_ = value_->hour;
    spin_minute_ = value_->minute;
  }
}

// Leaves the open popup, a running edit and a held arrow as they are. A value sets the spinners to
// it; without one they keep their numbers.
void TimePickerElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const TimePicker* p = widget::downcast_widget<TimePicker>(widget);
  if (!p) return;
  value_ = p->props.value;
  placeholder_ = p->props.placeholder;
  on_change_ = p->props.on_change;
  width_ = p->props.width;
  twenty_four_hour_ = p->props.twenty_four_hour;
  if (value_) {
    spin_hour_ = value_->hour;
    spin_minute_ = value_->minute;
  }
  mark_dirty(widget::kDirtyLayout | widget::kDirtyRender);
}

void TimePickerElement::style_applied(const zss::ComputedStyle& /*style*/) {
  // Kept apart from `width_`, so that an update can replace the builder's width without losing the
  // style's.
  if (fields.width) style_width_ = fields.width;
}

Size TimePickerElement::layout(const layout::Constraints& c) {
  // With no finite limit to fill, the field falls back to 200 px.
  const float automatic = std::isfinite(c.max_width) ? c.max_width : kAutomaticWidth;
  // A width a style gave stands over the builder's, also after an update.
  return store_size({picker::field_width(style_width_ ? style_width_ : width_, c.max_width, automatic), kFieldHeight});
}

// Commits first because the two boxes share one text: going straight from the hour to the minute
// would otherwise lose the typed hour.
void TimePickerElement::start_edit(TimeBox box) {
  commit_edit();
  edit_target_ = box;
  // The hour is edited in its 24-hour form even when the popup shows 12 hours, so a box reading
  // "3" in the afternoon turns into "15". The text starts with both digits filled, so a new digit
  // is taken only after a Backspace.
  edit_text_ = fmt::format("{:02}", box == TimeBox::Hour ? spin_hour_ : spin_minute_);
  caret_time_ = 0;
}

void TimePickerElement::commit_edit() {
  if (!edit_target_) return;
  // Clears the target before parsing, so the edit ends whether or not the text is a number, and a
  // second call does nothing. Emptied text leaves the spinner as it was; "99" becomes 23 or 59.
  const TimeBox box = *std::exchange(edit_target_, std::nullopt);
  if (const std::optional<std::uint32_t> n = parse_unsigned(edit_text_)) {
    if (box == TimeBox::Hour) {
      spin_hour_ = std::min(*n, 23u);
    } else {
      spin_minute_ = std::min(*n, 59u);
    }
  }
}

// Each spinner wraps on its own without a carry: one minute up from 10:59 gives 10:00.
void TimePickerElement::apply_spinner_step(TimePickerPart part) {
  switch (part) {
    case TimePickerPart::HourUp: spin_hour_ = spin_hour_ >= 23 ? 0 : spin_hour_ + 1; break;
    case TimePickerPart::HourDown: spin_hour_ = spin_hour_ == 0 ? 23 : spin_hour_ - 1; break;
    case TimePickerPart::MinuteUp: spin_minute_ = spin_minute_ >= 59 ? 0 : spin_minute_ + 1; break;
    case TimePickerPart::MinuteDown: spin_minute_ = spin_minute_ == 0 ? 59 : spin_minute_ - 1; break;
    case TimePickerPart::Ok: break;
  }
}

void TimePickerElement::fire_change() { call_if_set(on_change_, value_); }

// Follows the direction chosen when the popup was opened, and moves with `bounds_`.
Rect TimePickerElement::popup_rect() const {
  const float top = open_upward_ ? bounds_.y - kAbove : bounds_.y + kFieldHeight + 4;
  return {bounds_.x, top, kPopupWidth, kPopupHeight};
}

// Two columns 72 px wide start at 16 and 108. In each, an arrow 32 px high sits above and below a
// gap of 48 px, which `box_rect()` fills: 32 + 48 = 80, the lower arrow's offset. A change here
// needs the same change there.
Rect TimePickerElement::part_rect(TimePickerPart part) const {
  const Rect p = popup_rect();
  const float x = p.x;
  const float t = p.y + 12;
  switch (part) {
    case TimePickerPart::HourUp: return {x + 16, t, 72, 32};
    case TimePickerPart::HourDown: return {x + 16, t + 80, 72, 32};
    case TimePickerPart::MinuteUp: return {x + 108, t, 72, 32};
    case TimePickerPart::MinuteDown: return {x + 108, t + 80, 72, 32};
    case TimePickerPart::Ok: return {x + 16, t + 128, 168, 32};
  }
  return {};
}

Rect TimePickerElement::box_rect(TimeBox box) const {
  const Rect p = popup_rect();
  return {p.x + (box == TimeBox::Hour ? 16.0f : 108.0f), p.y + 12 + 32, 72, 48};
}

std::string TimePickerElement::spinner_text(TimeBox box) const {
  if (box == TimeBox::Minute) return fmt::format("{:02}", spin_minute_);
  return twenty_four_hour_ ? fmt::format("{:02}", spin_hour_) : std::to_string(hour_12(spin_hour_));
}

std::string TimePickerElement::display_text() const {
  if (!value_) return {};
  return twenty_four_hour_ ? value_->format() : format_12_hour(*value_);
}

// The rectangles do not overlap, so the order of the search does not matter. Hovering and pressing
// both use it.
std::optional<TimePickerPart> TimePickerElement::part_at(float x, float y) const {
  for (const TimePickerPart part : {TimePickerPart::HourUp, TimePickerPart::HourDown, TimePickerPart::MinuteUp,
                                    TimePickerPart::MinuteDown, TimePickerPart::Ok}) {
    if (part_rect(part).contains(x, y)) return part;
  }
  return std::nullopt;
}

// Leaves `value_` alone, so closing by any way but OK keeps the old time, while the spinners hold
// their numbers for the next opening.
void TimePickerElement::close(EventContext& ctx) {
  open_ = false;
  ctx.close_overlay = true;
}

EventResult TimePickerElement::press(ev::Point p, EventContext& ctx) {
  const auto repaint = [&ctx] { ctx.dirty |= widget::kDirtyRender; };
  if (hit_test(p.x, p.y)) {
    // A press on the field toggles the popup; committing first keeps digits that were just typed
    // in the spinner.
    commit_edit();
    if (open_) {
      close(ctx);
    } else {
      open_ = true;
      // Opens upward only if the room below is too small and there is enough above. In a viewport
      // 600 high, a field at y = 400 needs 624 and goes up; at y = 376 it needs exactly 600 and
      // goes down. With less than 184 px above, it goes down regardless.
      open_upward_ = bounds_.y >= kAbove && ctx.viewport.height < bounds_.y + kClaimed;
      picker::request_overlay(ctx, {bounds_.x, open_upward_ ? bounds_.y - kAbove : bounds_.y, kPopupWidth, kClaimed});
    }
    repaint();
    return EventResult::Handled;
  }
  if (!open_) return EventResult::Ignored;
  // A press outside closes the popup and counts as handled. The typed number goes to the spinner,
  // not to `value_`.
  if (!popup_rect().contains(p.x, p.y)) {
    commit_edit();
    close(ctx);
    repaint();
    return EventResult::Handled;
  }
  for (const TimeBox box : {TimeBox::Hour, TimeBox::Minute}) {
    if (box_rect(box).contains(p.x, p.y)) {
      start_edit(box);
      repaint();
      return EventResult::Handled;
    }
  }
  // A press anywhere else in the popup ends an edit too.
  const bool was_editing = edit_target_.has_value();
  // Must come before the part is acted on, so that an arrow steps from the typed number and OK
  // takes it: "07" in the hour box followed by the up arrow gives 8.
  commit_edit();
  const std::optional<TimePickerPart> part = part_at(p.x, p.y);
  if (!part) {
    if (was_editing) repaint();
    return EventResult::Handled;
  }
  if (*part == TimePickerPart::Ok) {
    // The value is stored before `fire_change()`, which passes on whatever `value_` holds at that
    // moment.
    value_ = Time::new_(spin_hour_, spin_minute_);
    close(ctx);
    fire_change();
  } else {
    // The first step happens at the press itself. The hold state is then reset, or time left from
    // an earlier hold would make the repeat start too soon.
    apply_spinner_step(*part);
    pressed_part_ = part;
    hold_time_ = 0;
    repeating_ = false;
  }
  repaint();
  return EventResult::Handled;
}

// Called only while a box is being edited. Unlisted keys are still reported as handled, so they do
// not act elsewhere during an edit. Enter and Tab both just commit; Tab does not go on to the
// other box.
EventResult TimePickerElement::key(ev::Key key, EventContext& ctx) {
  switch (key.name) {
    case ev::Key::Enter:
    case ev::Key::Tab:
      commit_edit();
      break;
    case ev::Key::Backspace:
      if (!edit_text_.empty()) edit_text_.pop_back();
      // Restarting the blink keeps the caret visible right after a keystroke.
      caret_time_ = 0;
      break;
    case ev::Key::Escape:
      // Drops the typed text without committing it, so the spinner shows its former number again;
      // the popup stays open.
      edit_target_.reset();
      break;
    default:
      return EventResult::Handled;
  }
  ctx.dirty |= widget::kDirtyRender;
  return EventResult::Handled;
}

EventResult TimePickerElement::handle(const ev::Event& event, EventContext& ctx) {
  if (const auto* move = std::get_if<ev::MouseMove>(&event)) {
    const ev::Point p = move->position;
    if (hit_test(p.x, p.y)) {
      ctx.cursor = widget::CursorKind::Pointer;
      return EventResult::Handled;
    }
    if (!open_ || !popup_rect().contains(p.x, p.y)) return EventResult::Ignored;
    const std::optional<TimePickerPart> part = part_at(p.x, p.y);
    // Repaints only when the part under the pointer changes, not for each movement within it.
    if (part != hovered_part_) {
      hovered_part_ = part;
      ctx.dirty |= widget::kDirtyRender;
    }
    const bool over_box = box_rect(TimeBox::Hour).contains(p.x, p.y) || box_rect(TimeBox::Minute).contains(p.x, p.y);
    ctx.cursor = over_box ? widget::CursorKind::Text : widget::CursorKind::Pointer;
    return EventResult::Handled;
  }
  if (const auto* down = std::get_if<ev::MouseDown>(&event)) {
    if (down->button != ev::MouseButton::Left) return EventResult::Ignored;
    return press(down->position, ctx);
  }
  // The second press of a quick pair arrives as this instead of a press.
  if (const auto* dbl = std::get_if<ev::DoubleClick>(&event)) {
    if (dbl->button != ev::MouseButton::Left) return EventResult::Ignored;
    return press(dbl->position, ctx);
  }
  if (const auto* up = std::get_if<ev::MouseUp>(&event)) {
    // Any left release ends the hold, wherever the pointer is by then; without a held arrow the
    // event is left to others.
    if (up->button != ev::MouseButton::Left || !pressed_part_) return EventResult::Ignored;
    pressed_part_.reset();
    ctx.dirty |= widget::kDirtyRender;
    return EventResult::Handled;
  }
  if (const auto* down = std::get_if<ev::KeyDown>(&event)) {
    if (!edit_target_) return EventResult::Ignored;
    return key(down->key, ctx);
  }
  if (const auto* ch = std::get_if<ev::CharInput>(&event)) {
    if (!edit_target_) return EventResult::Ignored;
    // Two digits at most, and range is not checked until the commit. Characters that are not
    // accepted are still handled, so they do not leak out of the edit.
    if (ch->ch >= U'0' && ch->ch <= U'9' && edit_text_.size() < 2) {
      edit_text_.push_back(static_cast<char>(ch->ch));
      caret_time_ = 0;
      ctx.dirty |= widget::kDirtyRender;
    }
    return EventResult::Handled;
  }
  return EventResult::Ignored;
}

bool TimePickerElement::animate(widget::TickDuration dt) {
  const float s = picker::seconds(dt);
  if (pressed_part_) {
    hold_time_ += s;
    if (!repeating_ && hold_time_ >= kRepeatDelay) {
      repeating_ = true;
      // Subtracts the delay instead of zeroing the time, so the excess counts toward the next
      // repeat. A single frame of 0.6 s steps once here and leaves 0.2 s, enough for two more
      // steps below, with 0.04 s carried over.
      hold_time_ -= kRepeatDelay;
      apply_spinner_step(*pressed_part_);
    }
    // A long frame catches up with every step it held.
    while (repeating_ && hold_time_ >= kRepeatInterval) {
      hold_time_ -= kRepeatInterval;
      apply_spinner_step(*pressed_part_);
    }
    mark_dirty(widget::kDirtyRender);
  }
  if (edit_target_) {
    caret_time_ += s;
    mark_dirty(widget::kDirtyRender);
  }
  return needs_repaint();
}

void TimePickerElement::build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  using picker::scale_rgb;
  using picker::with_alpha;
  // The field shows `value_`, not the spinners, so it does not change until OK. Without a value it
  // is given no text and the placeholder instead.
  picker::draw_field(list, fields, bounds_, open_, value_ ? std::optional(display_text()) : std::nullopt,
                     placeholder_, "\uE8B5");
  if (!open_) return;

  const core::Color white{1, 1, 1, 1};
  const core::Color background = fields.background_color.value_or(white);
  const core::Color accent = fields.accent_color.value_or(core::Color::from_hex("#3B82F6"));
  const core::Color value_colour = fields.color.value_or(core::Color::from_hex("#111827"));
  const core::Color glyph = fields.color ? with_alpha(*fields.color, 0.7f) : core::Color::from_hex("#374151");
  // A styled background yields the hover and box shades by slight darkening, so they follow the
  // theme; the fixed greys serve when no background is set.
  const core::Color hover =
      fields.background_color ? scale_rgb(*fields.background_color, 0.95f) : core::Color::from_hex("#F3F4F6");
  const core::Color box_fill =
      fields.background_color ? scale_rgb(*fields.background_color, 0.98f) : core::Color::from_hex("#F8FAFC");
  const core::Color popup_border = fields.border_color.value_or(core::Color::from_hex("#E5E7EB"));
  const core::Color transparent{0, 0, 0, 0};

  // Everything up to `end_overlay()` belongs to the popup. The return for a closed popup comes
  // earlier, so the two calls stay paired.
  list.begin_overlay();
  const Rect popup = popup_rect();
  picker::draw_popup_frame(list, popup, background, popup_border);
  for (const TimePickerPart part :
       {TimePickerPart::HourUp, TimePickerPart::HourDown, TimePickerPart::MinuteUp, TimePickerPart::MinuteDown}) {
    const Rect r = part_rect(part);
    list.push_rect(r, hovered_part_ == part ? hover : transparent, {6, 6, 6, 6});
    const bool up = part == TimePickerPart::HourUp || part == TimePickerPart::MinuteUp;
    list.push_text_centered(up ? "\uE316" : "\uE313", r, glyph, 14);
  }
  for (const TimeBox box : {TimeBox::Hour, TimeBox::Minute}) {
    const Rect r = box_rect(box);
    if (edit_target_ == box) {
      list.push_rect_bordered(r, background, {8, 8, 8, 8}, {accent, 2});
      list.push_text_centered(edit_text_, r, value_colour, 28);
      // Visible for the first half of each second: at 0.3 s the remainder is 0.6 and the caret
      // shows, at 0.6 s it is 1.2 and it does not.
      if (std::fmod(2 * caret_time_, 2.0f) < 1) {
        // The text is centred in a box 72 px wide, so its right end is estimated from the middle,
        // 36, plus 8 px per digit: 52 for two digits, 36 when empty.
        list.push_rect({r.x + 36 + 8 * static_cast<float>(edit_text_.size()), r.y + 10, 1.5f, 28}, accent,
                       {0, 0, 0, 0});
      }
    } else {
      list.push_rect(r, box_fill, {8, 8, 8, 8});
      list.push_text_centered(spinner_text(box), r, value_colour, 28);
    }
  }
  const float t = popup.y + 12;
  list.push_text_centered(":", {popup.x + 88, t + 32, 20, 48}, value_colour, 28);
  if (!twenty_four_hour_) {
    // Taken from the 24-hour spinner, so stepping the hour from 11 to 12 turns AM into PM without
    // a separate switch. A typed hour affects it once committed.
    list.push_text_centered(spin_hour_ >= 12 ? "PM" : "AM", {popup.x + 184, t + 32, 32, 48}, glyph, 14);
  }
  const Rect ok = part_rect(TimePickerPart::Ok);
  list.push_rect(ok, hovered_part_ == TimePickerPart::Ok ? scale_rgb(accent, 0.9f) : accent, {6, 6, 6, 6});
  list.push_text_centered("OK", ok, white, 14);
  list.end_overlay();
}

}  // namespace lumbra2::widgets::input
