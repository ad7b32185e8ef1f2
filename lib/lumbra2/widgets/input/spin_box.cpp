/*
 * Turns button presses, arrow keys and typed text into one number, and paints it between a minus
 * and a plus button. Steps and committed text both end in set_value(), which clamps, stores and
 * reports; values from the builder arrive through the constructor and update() as they are.
 * handle() moves the editing, pressed and repeat state, and animate() advances the two timers that
 * repeat a held button and blink the caret. geometry() gives hit testing and painting the same
 * three areas. The edit text and its cursor carry meaning only between start_editing() and the end
 * of the edit.
 */
#include "lumbra2/widgets/input/spin_box.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "lumbra2/core/color.hpp"
#include "lumbra2/render/display_list/display_list.hpp"
#include "support/utf8.hpp"

namespace lumbra2::widgets::input {

namespace {

namespace dl = render::display_list;

// In seconds, from the press: a held button steps at 0, at 0.4, at 0.48, at 0.56 and so on.
constexpr float kRepeatDelay = 0.4f;
constexpr float kRepeatInterval = 0.08f;

// Moves each channel by `amount` of its remaining distance to 1, so it cannot overshoot: 0.5 with
// 0.10 becomes 0.55. Alpha stays.
core::Color toward_white(core::Color c, float amount) {
  return {c.r + (1 - c.r) * amount, c.g + (1 - c.g) * amount, c.b + (1 - c.b) * amount, c.a};
}

// The tick count is in nanoseconds; dividing as a double keeps the precision until the final
// narrowing.
float seconds(widget::TickDuration dt) {
  return static_cast<float>(static_cast<double>(dt.count()) / 1e9);
}

}  // namespace

// The inner braces take `decimals` as the precision. Exact ties go to the even digit: 2.5 with no
// decimals gives "2".
std::string format_fixed(double value, std::uint8_t decimals) { return fmt::format("{:.{}f}", value, decimals); }

// The setters work on a temporary and move it on, so that calls chain. None checks the value
// against the range, and the order of calls does not matter.
SpinBox SpinBox::value(double v) && {
  props.value = v;
  return std::move(*this);
}
SpinBox SpinBox::min(double v) && {
  props.min = v;
  return std::move(*this);
}
SpinBox SpinBox::max(double v) && {
  props.max = v;
  return std::move(*this);
}
SpinBox SpinBox::step(double v) && {
  props.step = v;
  return std::move(*this);
}
SpinBox SpinBox::decimals(std::uint8_t digits) && {
  props.decimals = digits;
  return std::move(*this);
}
SpinBox SpinBox::disabled(bool disabled) && {
  props.disabled = disabled;
  return std::move(*this);
}
SpinBox SpinBox::width(zss::Dimension width) && {
  props.width = width;
  return std::move(*this);
}

std::unique_ptr<widget::Element> SpinBox::create_element() const { return std::make_unique<SpinBoxElement>(*this); }

// Accepts the element type whose widget update() can downcast.
bool SpinBox::can_update(const widget::Element& element) const {
  return dynamic_cast<const SpinBoxElement*>(&element) != nullptr;
}

// The value is taken unclamped: 50 in a range of 1 to 10 stays 50 until the user steps, and then
// becomes 10 in either direction.
SpinBoxElement::SpinBoxElement(const SpinBox& s)
    : width_(s.props.width),
      value_(s.props.value),
      min_(s.props.min),
      max_(s.props.max),
      step_(s.props.step),
      on_change_(s.props.on_change),
      decimals_(s.props.decimals) {
  // An inherited member, which the initialiser list cannot name.
  disabled = s.props.disabled;
}

void SpinBoxElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const SpinBox* s = widget::downcast_widget<SpinBox>(widget);
  if (!s) return;
  // While editing the typed text stands for the value.
  if (!editing_) value_ = s->props.value;
  // The limits change even during an edit, so a later commit is clamped to the new range. The
  // stored value is not clamped again here.
  min_ = s->props.min;
  max_ = s->props.max;
  step_ = s->props.step;
  decimals_ = s->props.decimals;
  disabled = s->props.disabled;
  width_ = s->props.width;
  // Replaced on each update, so the next change reaches the newest builder's callback.
  on_change_ = s->props.on_change;
  mark_dirty(widget::kDirtyRender);
}

void SpinBoxElement::set_value(double v) {
  // The maximum is applied last and wins when the limits are crossed: with min 10 and max 5 every
  // number ends as 5. std::clamp would be undefined for such limits.
  const double c = std::min(max_, std::max(min_, v));
  // NaN fails the test and is never stored.
  if (!(std::abs(c - value_) > std::numeric_limits<double>::epsilon())) return;
  // Stored before the call, so a callback that reads value() finds the new number. A step against
  // a limit never gets here: 10 + 1 clamps back to 10, and the difference is 0.
  value_ = c;
  call_if_set(on_change_, c);
}

// The edit begins with the digits on display, rounded to `decimals_`, and the cursor behind the
// last one. The cursor counts characters, not bytes.
void SpinBoxElement::start_editing() {
  editing_ = true;
  edit_text_ = format_fixed(value_, decimals_);
  edit_cursor_ = support::utf8::char_count(edit_text_);
  blink_timer_ = 0;
}

// Does nothing outside an edit, so callers need not check first.
void SpinBoxElement::commit_editing() {
  if (!editing_) return;
  // Cleared before set_value(), so a callback already finds editing() false.
  editing_ = false;
  double parsed = 0;
  const char* first = edit_text_.data();
  const char* last = first + edit_text_.size();
  // from_chars stops at the first character it cannot use, hence the test that it reached the end:
  // "5-." yields 5 but stops at the minus, and the old value stays. It does not depend on the
  // locale.
  const auto [end, error] = std::from_chars(first, last, parsed);
  if (error == std::errc() && end == last && !edit_text_.empty()) set_value(parsed);
}

// Walks `edit_cursor_` characters from the start; the size test ends the walk at the end of the
// text.
std::size_t SpinBoxElement::cursor_byte_pos() const {
  std::size_t byte = 0;
  for (std::size_t i = 0; i < edit_cursor_ && byte < edit_text_.size(); ++i) {
    byte = support::utf8::next_boundary(edit_text_, byte);
  }
  return byte;
}

// The left padding serves as the button width and the right padding as the gap beside the text. At
// 200 wide with the defaults, the text gets 200 - 56 - 12 = 132 from x = 34. In a box too narrow
// for both buttons the text width is held at 0.
SpinBoxElement::Geometry SpinBoxElement::geometry() const {
  const Rect& b = bounds_;
  const float bw = fields.padding_left.value_or(28);
  const float g = fields.padding_right.value_or(6);
  const float tw = std::max(b.width - 2 * bw - 2 * g, 0.0f);
  return {{b.x, b.y, bw, b.height}, {b.x + b.width - bw, b.y, bw, b.height}, {b.x + bw + g, b.y, tw, b.height}};
}

Size SpinBoxElement::layout(const layout::Constraints& c) {
  float width = c.max_width;
  if (width_) {
    if (width_->unit == zss::Dimension::Unit::Px) {
      // std::min would hand a NaN first argument through, so a NaN width falls back to the
      // available one.
      width = std::isnan(width_->value) ? c.max_width : std::min(width_->value, c.max_width);
    } else {
      // A percentage of an unbounded width has no meaning and gives 0.
      width = std::isfinite(c.max_width) ? std::min(width_->resolve(c.max_width), c.max_width) : 0;
    }
  }
  float height = 40;
  // A height in any unit but pixels gives 0, here and in explicit_dimensions().
  if (fields.height) height = fields.height->unit == zss::Dimension::Unit::Px ? fields.height->value : 0;
  return store_size({width, height});
}

widget::ExplicitDimensions SpinBoxElement::explicit_dimensions(float /*parent_width*/, float /*parent_height*/) const {
  widget::ExplicitDimensions out;
  if (width_) out.width = width_->unit == zss::Dimension::Unit::Px ? width_->value : 0;
  if (fields.height) out.height = fields.height->unit == zss::Dimension::Unit::Px ? fields.height->value : 0;
  return out;
}

EventResult SpinBoxElement::press(ev::Point p, EventContext& ctx) {
  const Geometry g = geometry();
  const bool minus = g.minus.contains(p.x, p.y);
  if (minus || g.plus.contains(p.x, p.y)) {
    // Typed text is committed before the step, so the step starts from it: "12" and a press on
    // plus give 13 with step 1. The callback may then run twice, for 12 and for 13.
    commit_editing();
    (minus ? pressed_minus_ : pressed_plus_) = true;
    step_by(minus ? -1 : 1);
    // A fresh press waits the full delay again, whatever an earlier hold left in the timer.
    repeat_active_ = true;
    repeat_direction_ = minus ? -1 : 1;
    repeat_timer_ = 0;
    repeat_started_ = false;
    ctx.dirty |= widget::kDirtyRender;
    return EventResult::Handled;
  }
  if (g.text.contains(p.x, p.y)) {
    // A press into text already being edited must not restart the edit, or the typed digits would
    // be lost.
    if (!editing_) start_editing();
    ctx.dirty |= widget::kDirtyRender;
    return EventResult::Handled;
  }
  // Reached from outside the box and from the gaps between the areas. The press ends the edit but
  // is still reported as ignored.
  if (editing_) {
    commit_editing();
    ctx.dirty |= widget::kDirtyRender;
  }
  return EventResult::Ignored;
}

// Called only while editing, and answers Handled for every key, so unused keys are swallowed too.
EventResult SpinBoxElement::key(ev::Key key) {
  using K = ev::Key;
  // Counted before the switch; End and Right, which use it, leave the text unchanged.
  const std::size_t count = support::utf8::char_count(edit_text_);
  bool moved = true;
  switch (key.name) {
    case K::Escape:
      // Leaves the edit without reading the text, so the value stays and nothing is reported.
      editing_ = false;
      break;
    case K::Enter:
      commit_editing();
      break;
    case K::Backspace:
      if (edit_cursor_ == 0) return EventResult::Handled;
      // Stepping back first puts the cursor on the character to remove: in "57" it goes from 2 to
      // 1, and byte 1, the 7, is erased.
      --edit_cursor_;
      {
        const std::size_t at = cursor_byte_pos();
        edit_text_.erase(at, support::utf8::next_boundary(edit_text_, at) - at);
      }
      break;
    case K::Delete: {
      const std::size_t at = cursor_byte_pos();
      if (at >= edit_text_.size()) return EventResult::Handled;
      edit_text_.erase(at, support::utf8::next_boundary(edit_text_, at) - at);
      break;
    }
    case K::Home:
      edit_cursor_ = 0;
      break;
    case K::End:
      edit_cursor_ = count;
      break;
    case K::Left:
      if (edit_cursor_ == 0) return EventResult::Handled;
      --edit_cursor_;
      break;
    case K::Right:
      if (edit_cursor_ >= count) return EventResult::Handled;
      ++edit_cursor_;
      break;
    default:
      moved = false;
  }
  // Restarts the blink in its visible half, so the caret shows while it moves.
  if (moved) blink_timer_ = 0;
  return EventResult::Handled;
}

EventResult SpinBoxElement::handle(const ev::Event& event, EventContext& ctx) {
  // Compared at the end, so each way into or out of an edit is covered in one place: press, Enter,
  // Escape and lost focus.
  const bool was_editing = editing_;
  EventResult result = EventResult::Ignored;
  const auto repaint = [&ctx] { ctx.dirty |= widget::kDirtyRender; };
  if (const auto* move = std::get_if<ev::MouseMove>(&event)) {
    const ev::Point p = move->position;
    const Geometry g = geometry();
    const bool minus = g.minus.contains(p.x, p.y);
    const bool plus = g.plus.contains(p.x, p.y);
    if (minus || plus) ctx.cursor = widget::CursorKind::Pointer;
    else if (g.text.contains(p.x, p.y)) ctx.cursor = widget::CursorKind::Text;
    // Leaving a button counts as a change as well, so the move that clears the highlight is
    // handled even outside the box.
    if (minus != hover_minus_ || plus != hover_plus_) {
      hover_minus_ = minus;
      hover_plus_ = plus;
      repaint();
      result = EventResult::Handled;
    } else {
      result = hit_test(p.x, p.y) ? EventResult::Handled : EventResult::Ignored;
    }
  } else if (const auto* down = std::get_if<ev::MouseDown>(&event)) {
    if (down->button == ev::MouseButton::Left) result = press(down->position, ctx);
  } else if (const auto* dbl = std::get_if<ev::DoubleClick>(&event)) {
    // The second press of a quick pair arrives as this instead of a press.
    if (dbl->button == ev::MouseButton::Left) result = press(dbl->position, ctx);
  } else if (const auto* up = std::get_if<ev::MouseUp>(&event)) {
    if (up->button == ev::MouseButton::Left) {
      // Stops before any look at the position, so a release far from the button ends the repeat.
      repeat_active_ = false;
      if (pressed_minus_ || pressed_plus_) {
        pressed_minus_ = pressed_plus_ = false;
        repaint();
        result = EventResult::Handled;
      }
    }
  } else if (const auto* key_down = std::get_if<ev::KeyDown>(&event)) {
    // During an edit Left and Right move the cursor; otherwise they step the value.
    if (editing_) {
      result = key(key_down->key);
      repaint();
    } else if (key_down->key == ev::Key::Up || key_down->key == ev::Key::Right) {
      step_by(1);
      repaint();
      result = EventResult::Handled;
    } else if (key_down->key == ev::Key::Down || key_down->key == ev::Key::Left) {
      step_by(-1);
      repaint();
      result = EventResult::Handled;
    }
  } else if (const auto* ch = std::get_if<ev::CharInput>(&event)) {
    const char32_t c = ch->ch;
    // Control characters stay ignored. Any other character is consumed, but only digits, minus and
    // point enter the text; whether they form a number is decided at commit.
    if (editing_ && c >= 0x20 && !(c >= 0x7F && c <= 0x9F)) {
      result = EventResult::Handled;
      if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
        edit_text_.insert(cursor_byte_pos(), 1, static_cast<char>(c));
        ++edit_cursor_;
        blink_timer_ = 0;
        repaint();
      }
    }
  } else if (std::holds_alternative<ev::FocusGained>(event)) {
    result = EventResult::Handled;
  } else if (std::holds_alternative<ev::FocusLost>(event)) {
    commit_editing();
    hover_minus_ = hover_plus_ = false;
    repeat_active_ = false;
    repaint();
    result = EventResult::Handled;
  }
  // While editing the box holds an overlay area over itself, so that a
  // press anywhere else reaches it first and ends the edit.
  if (editing_ != was_editing) {
    if (editing_) {
      ctx.open_overlay = false;
      ctx.overlay_position = {bounds_.x, bounds_.y};
      ctx.overlay_size = {bounds_.width, bounds_.height};
    } else {
      ctx.close_overlay = true;
    }
  }
  return result;
}

bool SpinBoxElement::animate(widget::TickDuration dt) {
  if (!repeat_active_ && !editing_) return false;
  const float s = seconds(dt);
  if (repeat_active_) {
    repeat_timer_ += s;
    if (repeat_started_) {
      // A long frame makes up its missed steps: 0.25 s gives three and leaves 0.01 s for the next
      // frame.
      while (repeat_timer_ >= kRepeatInterval) {
        repeat_timer_ -= kRepeatInterval;
        step_by(repeat_direction_);
      }
    } else if (repeat_timer_ >= kRepeatDelay) {
      repeat_started_ = true;
      // The overrun is kept, so a late frame does not shift later steps. The first repeat makes
      // one step per call, however long the frame was.
      repeat_timer_ -= kRepeatDelay;
      step_by(repeat_direction_);
    }
    mark_dirty(widget::kDirtyRender);
  }
  if (editing_) {
    blink_timer_ += s;
    mark_dirty(widget::kDirtyRender);
  }
  // True as long as a held button or a blinking caret needs more ticks.
  return repeat_active_ || editing_;
}

void SpinBoxElement::build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  const Rect& b = bounds_;
  const Geometry g = geometry();
  const float fs = font_size();
  core::Color background = fields.background_color.value_or(core::Color{1, 1, 1, 1});
  core::Color text = fields.color.value_or(core::Color::from_hex("#1F2937"));
  const core::Color border = fields.border_color.value_or(core::Color::from_hex("#D1D5DB"));
  // Border and dividers share the style's border colour and differ only in their defaults.
  const core::Color divider = fields.border_color.value_or(core::Color::from_hex("#E5E7EB"));
  const core::Color hover_fill =
      fields.background_color ? toward_white(*fields.background_color, 0.10f) : core::Color::from_hex("#F3F4F6");
  const core::Color pressed_fill =
      fields.background_color ? toward_white(*fields.background_color, 0.15f) : core::Color::from_hex("#E5E7EB");
  const core::Color accent = fields.accent_color.value_or(core::Color::from_hex("#3B82F6"));
  if (disabled) {
    background = {background.r * 0.95f, background.g * 0.95f, background.b * 0.95f, background.a};
    text.a = 0.5f;
  }
  const float bw = fields.border_width.value_or(1);
  // The first corner's radius is used for all four, with percentages taken of the shorter side.
  const float r = fields.border_radius ? (*fields.border_radius)[0].resolve(std::min(b.width, b.height)) : 8;
  list.push_rect_bordered(b, background, {r, r, r, r},
                          editing_ ? dl::Border{accent, 2} : dl::Border{border, bw});
  if (!disabled) {
    // The fill lies inside the border, so its outer corners are tighter by the border's width: 8
    // with a border of 1 gives 7. The corners at the dividers stay square.
    const float inner = std::max(r - bw, 0.0f);
    const Rect minus{b.x + bw, b.y + bw, g.minus.width - bw, b.height - 2 * bw};
    const Rect plus{b.x + b.width - g.plus.width, b.y + bw, g.plus.width - bw, b.height - 2 * bw};
    if (pressed_minus_ || hover_minus_) {
      list.push_rect(minus, pressed_minus_ ? pressed_fill : hover_fill, {inner, 0, 0, inner});
    }
    if (pressed_plus_ || hover_plus_) list.push_rect(plus, pressed_plus_ ? pressed_fill : hover_fill, {0, inner, inner, 0});
  }
  list.push_rect({b.x + g.minus.width, b.y, 1, b.height}, divider, {0, 0, 0, 0});
  list.push_rect({b.x + b.width - g.plus.width, b.y, 1, b.height}, divider, {0, 0, 0, 0});
  list.push_text_centered("\u2212", g.minus, text, fs + 2);
  list.push_text_centered("+", g.plus, text, fs + 2);
  if (editing_) {
    const Rect edit{g.text.x + 2, b.y + (b.height - fs) / 2, g.text.width - 4, fs + 2};
    list.push_text_aligned(edit_text_, edit, text, fs, dl::TextAlign::make(dl::TextAlign::kLeft, dl::TextAlign::kMiddle),
                           dl::TextDecoration::None, 400);
    // Visible in the first half of every second: 0.3 s gives 0.6 and shows the caret, 0.7 s gives
    // 1.4 and hides it.
    if (std::fmod(2 * blink_timer_, 2.0f) < 1) {
      // The position is an estimate of 0.6 of the font size per character, not a measurement: at
      // size 14 and cursor 2 the caret stands 16.8 after the text's start.
      list.push_rect({g.text.x + 2 + 0.6f * fs * static_cast<float>(edit_cursor_), edit.y, 1.5f, fs}, accent,
                     {0, 0, 0, 0});
    }
  } else {
    list.push_text_centered(format_fixed(value_, decimals_), g.text, text, fs);
  }
}

std::optional<widget::AccessibilityInfo> SpinBoxElement::accessibility_info() const {
  widget::AccessibilityInfo info;
  // The label carries the rounded number on display, while `value` below carries the shortest text
  // that reads back as the same double. During an edit both still give the last stored number.
  info.label = "SpinBox: " + format_fixed(value_, decimals_);
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value_);
  if (error == std::errc()) info.value = std::string(buffer, end);
  info.role = widget::A11yRole::SpinButton;
  info.disabled = disabled;
  return info;
}

}  // namespace lumbra2::widgets::input
