/*
 * Turns input events into edits of a single line of UTF-8 text and draws the result. `handle`
 * sorts the events: keys go to `key` for Ctrl commands and on to `plain_key`, while typed, pasted
 * and committed text goes through `insert` and then `edited`. The caret and the selection anchor
 * are byte offsets into `text`, kept on character boundaries, and for a password they are mapped
 * onto a row of bullets. Layout must run before drawing or hit tests, because it stores the bounds
 * and affix widths from which the text area is worked out.
 */
#include "lumbra2/widgets/input/text_field.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widget/styled.hpp"
#include "lumbra2/widgets/input/text_input.hpp"
#include "lumbra2/widgets/visual/icon.hpp"
#include "lumbra2/zss/computed_style.hpp"
#include "support/utf8.hpp"

namespace lumbra2::widgets::input {
namespace {

namespace utf8 = support::utf8;
using core::Color;
using lumbra2::input::Key;

constexpr float kInset = 12;
constexpr float kGap = 6;
constexpr float kMargin = 2;
// Three bytes in UTF-8, so offsets into a password's shown text are multiples of 3.
constexpr std::string_view kBullet = "\u2022";

// Parsed once, on the first call, and returned by reference from then on.
const Color& text_default() {
  static const Color c = Color::from_hex("#374151");
  return c;
}
const Color& accent_default() {
  static const Color c = Color::from_hex("#3B82F6");
  return c;
}

// Asks for drawing without layout, which is enough because the field's size does not depend on its
// text.
void repaint(widget::EventContext& ctx) { ctx.dirty |= widget::kDirtyRender; }

Color with_alpha(Color c, float a) {
  c.a = a;
  return c;
}

}  // namespace

// Callable on a temporary only, so it can stand in a builder chain. The 16 is an inline style of
// the icon, which an icon size on the field overrides in `style_affix`.
TextField TextField::prefix_icon(std::string glyph) && {
  prefix = std::make_shared<widget::StyledWidget<visual::Icon>>(
      widget::styled(visual::Icon(std::move(glyph))).style("icon-size", 16.0f));
  return std::move(*this);
}

std::unique_ptr<widget::Element> TextField::create_element() const {
  return std::make_unique<TextFieldElement>(*this);
}

bool TextField::can_update(const widget::Element& element) const {
  return dynamic_cast<const TextFieldElement*>(&element) != nullptr;
}

// The caret starts after the last character. Its offset comes from `field`, so the order in which
// the members are initialised does not matter.
TextFieldElement::TextFieldElement(const TextField& field) : text(field.text), cursor(field.text.size()) {
  take(field);
}

// Copies everything but the text, whose change needs the caret care in `update`. An affix element
// and its widget are set together here, and later code relies on that when it finds an element and
// dereferences the widget.
void TextFieldElement::take(const TextField& field) {
  placeholder = field.placeholder_;
  width = field.width_;
  disabled = field.disabled_;
  read_only = field.read_only_;
  password = field.password_;
  submit_on_focus_loss = field.submit_on_focus_loss_;
  prefix_widget = field.prefix;
  suffix_widget = field.suffix_;
  // The affixes are built anew on each update and so come unstyled and without a size, which is
  // one reason why `update` asks for a full pass.
  prefix = prefix_widget ? prefix_widget->create_element() : nullptr;
  suffix = suffix_widget ? suffix_widget->create_element() : nullptr;
  on_change = field.on_change_;
  on_submit = field.on_submit_;
}

void TextFieldElement::update(const widget::Widget& widget, widget::UpdateContext& /*ctx*/) {
  const TextField* field = widget::downcast_widget<TextField>(widget);
  if (!field) return;
  // When the owner passes back the text just typed, caret and selection are left where they are.
  if (field->text != text) {
    text = field->text;
    // An old offset may lie past the new end or inside a character. With caret 2 and new text
    // "né", byte 2 is the middle of "é", so the caret goes back to 1.
    cursor = utf8::floor_boundary(text, std::min(cursor, text.size()));
    selection.anchor.reset();
    selection.dragging = false;
  }
  take(*field);
  mark_dirty(widget::kDirtyAll);
}

// --- Geometry -----------------------------------------------------------------

std::string TextFieldElement::display_text() const {
  if (!password) return text;
  std::string shown;
  // One bullet per character, not per byte: "a€" has 4 bytes and shows 2 bullets, so character
  // indexes agree between `text` and the shown text.
  const std::size_t n = utf8::char_count(text);
  shown.reserve(n * kBullet.size());
  for (std::size_t i = 0; i < n; ++i) shown += kBullet;
  return shown;
}

// In a password "a€b", byte 4 has two characters before it and maps to 2 * 3 = 6 in the row of
// bullets.
std::size_t TextFieldElement::display_offset(std::size_t byte) const {
  return password ? chars_before(text, byte) * kBullet.size() : byte;
}

// The gap counts only beside an affix that has a width. With x = 0 and a prefix 16 wide the text
// starts at 12 + 16 + 6 = 34.
float TextFieldElement::text_start() const {
  return bounds_.x + kInset + (prefix_width > 0 ? prefix_width + kGap : 0);
}

float TextFieldElement::visible_width() const {
  const float pre = prefix_width > 0 ? prefix_width + kGap : 0;
  const float post = suffix_width > 0 ? suffix_width + kGap : 0;
  // A field 200 wide with that prefix alone leaves 200 - 24 - 22 = 154. The floor of 0 covers a
  // field narrower than its insets.
  return std::max(bounds_.width - 2 * kInset - pre - post, 0.0f);
}

// Adding the scroll turns a window position into one along the whole text. A point before the
// text's start counts as 0.
float TextFieldElement::local_x(float px) const { return std::max(px - text_start() + scroll_x, 0.0f); }

std::size_t TextFieldElement::hit_test_cursor(float x) const {
  const std::string shown = display_text();
  const float fs = font_size();
  const std::size_t chars = utf8::char_count(text);
  std::size_t i;
  if (text_measure) {
    // The measurer sees the bullets of a password, but its result is a character index, so it can
    // be applied to `text` below.
    i = text_measure->hit_test_char_styled(shown, fs, x, fields.font_family);
  } else {
    const float estimate = std::round(x / (0.6f * fs));
    // Guesses 0.6 of the font size per character: at size 14 that is 8.4, so x = 30 rounds from
    // 3.57 to character 4. Testing for a positive estimate first keeps a negative value out of the
    // unsigned cast.
    i = estimate > 0 ? std::min(static_cast<std::size_t>(estimate), chars) : 0;
  }
  return byte_of_char(text, i);
}

float TextFieldElement::measure_prefix(std::size_t chars) const {
  const float fs = font_size();
  // The same guess as in `hit_test_cursor`, so that a press and the scroll position agree without
  // a measurer.
  if (!text_measure) return 0.6f * fs * static_cast<float>(chars);
  const bool bold = fields.font_weight.value_or(400) >= 700;
  return text_measure->measure_text_width_styled(display_text(), fs, chars, bold, fields.font_family);
}

// Scrolls just far enough to keep the caret kMargin inside the text area. With 100 visible and the
// caret at 150 the scroll becomes 52, and the caret is seen at 98. Moving back to 40 makes it 38,
// with the caret at 2. The left edge is checked last and so wins in an area too narrow for both
// margins.
void TextFieldElement::ensure_cursor_visible() {
  const float cx = measure_prefix(chars_before(text, cursor));
  const float vw = visible_width();
  if (cx - scroll_x > vw - kMargin) scroll_x = cx - vw + kMargin;
  if (cx - scroll_x < kMargin) scroll_x = std::max(cx - kMargin, 0.0f);
}

// Steps over a whole character, so the caret stays on a boundary and does nothing at the ends of
// the text.
void TextFieldElement::move_cursor_left() {
  if (cursor > 0) cursor = utf8::prev_boundary(text, cursor);
}

void TextFieldElement::move_cursor_right() {
  if (cursor < text.size()) cursor = utf8::next_boundary(text, cursor);
}

// Hands out a view of `text` without copying it, so the view is good only while `text` is
// unchanged.
void TextFieldElement::trigger_change() { call_if_set(on_change, std::string_view(text)); }

// --- Events -----------------------------------------------------------------

void TextFieldElement::insert(std::string_view s) {
  // An anchor at the caret selects nothing, and must not select the insertion.
  if (!selection.has_selection(cursor)) selection.anchor.reset();
  selection.replace_selection(text, cursor, s);
  selection.anchor.reset();
  selection.dragging = false;
}

// The common end of an insertion or a cut. The caret must already be at its new place, as the
// scroll is worked out from it.
void TextFieldElement::edited(widget::EventContext& ctx) {
  trigger_change();
  ensure_cursor_visible();
  repaint(ctx);
}

EventResult TextFieldElement::handle(const lumbra2::input::Event& event, widget::EventContext& ctx) {
  const auto drop_focus = [&] {
    focused = false;
    selection.anchor.reset();
    selection.dragging = false;
    repaint(ctx);
  };
  if (const auto* move = std::get_if<lumbra2::input::MouseMove>(&event)) {
    const bool inside = hit_test(move->position.x, move->position.y);
    if (inside) ctx.cursor = widget::CursorKind::Text;
    // Repaints when the pointer crosses the edge, not on each move inside.
    if (inside != hovered) {
      set_pseudo_states(inside, false, focused, false);
      repaint(ctx);
    }
    // A drag goes on outside the bounds: the anchor stays, the caret follows the pointer, and the
    // text scrolls to show it.
    if (selection.dragging && focused) {
      cursor = hit_test_cursor(local_x(move->position.x));
      ensure_cursor_visible();
      repaint(ctx);
      return EventResult::Handled;
    }
    return inside ? EventResult::Handled : EventResult::Ignored;
  }
  if (const auto* down = std::get_if<lumbra2::input::MouseDown>(&event)) {
    // A press outside, or with another button even inside, ends the focus but is reported as
    // ignored, leaving it to others.
    if (down->button != lumbra2::input::MouseButton::Left || !hit_test(down->position.x, down->position.y)) {
      if (focused) drop_focus();
      return EventResult::Ignored;
    }
    focused = true;
    const std::size_t c = hit_test_cursor(local_x(down->position.x));
    if (ctx.modifiers.shift) {
      // The old caret becomes the anchor and must be saved before the caret moves: with caret 2, a
      // shift press at 7 selects 2 to 7. An existing anchor is kept, so the selection is extended.
      if (!selection.anchor) selection.anchor = cursor;
      cursor = c;
    } else {
      cursor = c;
      // Anchor and caret coincide, which selects nothing until the drag moves the caret.
      selection.anchor = c;
      selection.dragging = true;
    }
    repaint(ctx);
    return EventResult::Handled;
  }
  if (const auto* up = std::get_if<lumbra2::input::MouseUp>(&event)) {
    if (up->button != lumbra2::input::MouseButton::Left || !selection.dragging) return EventResult::Ignored;
    selection.dragging = false;
    // A click without a drag leaves an empty selection, whose anchor would otherwise be the start
    // of a later shift selection.
    if (selection.anchor == cursor) selection.anchor.reset();
    return EventResult::Handled;
  }
  if (const auto* dbl = std::get_if<lumbra2::input::DoubleClick>(&event)) {
    if (dbl->button != lumbra2::input::MouseButton::Left || !hit_test(dbl->position.x, dbl->position.y)) {
      return EventResult::Ignored;
    }
    focused = true;
    if (password) {
      // The words of a hidden text are not shown by selecting one.
      selection.anchor = 0;
      cursor = text.size();
    } else {
      const auto [s, e] = widget::find_word_boundaries(text, hit_test_cursor(local_x(dbl->position.x)));
      // The caret goes to the word's end, so a following shift move extends or shrinks it from
      // there.
      selection.anchor = s;
      cursor = e;
    }
    repaint(ctx);
    return EventResult::Handled;
  }
  if (std::holds_alternative<lumbra2::input::FocusGained>(event)) {
    set_pseudo_states(hovered, false, true, false);
    // A password stays out of the input method and the focused-text slot.
    ctx.ime_allowed = !password;
    if (!password) ctx.focused_text = text;
    repaint(ctx);
    return EventResult::Handled;
  }
  if (std::holds_alternative<lumbra2::input::FocusLost>(event)) {
    set_pseudo_states(hovered, false, false, false);
    ctx.ime_allowed = false;
    // The selection ends with the focus, whereas `text` and the caret stay for the next time.
    selection.anchor.reset();
    selection.dragging = false;
    // Called whether or not the text was edited since the focus came.
    if (submit_on_focus_loss) call_if_set(on_submit, std::string_view(text));
    repaint(ctx);
    return EventResult::Handled;
  }
  if (const auto* key_down = std::get_if<lumbra2::input::KeyDown>(&event)) {
    return focused ? key(key_down->key, ctx) : EventResult::Ignored;
  }
  if (const auto* ch = std::get_if<lumbra2::input::CharInput>(&event)) {
    // Ctrl with a letter is a command taken at key down, so its character must not be typed as
    // well. Control characters are likewise left to the key events.
    if (!focused || read_only || is_control(ch->ch) || ctx.modifiers.ctrl) return EventResult::Ignored;
    composition.reset();
    std::string s;
    utf8::append(s, ch->ch);
    insert(s);
    edited(ctx);
    return EventResult::Handled;
  }
  if (const auto* pre = std::get_if<lumbra2::input::ImePreedit>(&event)) {
    if (!focused) return EventResult::Ignored;
    // Text being composed is held apart from `text` and changes it only on commit, so `on_change`
    // is not called here. An empty preedit ends the composition.
    if (pre->text.empty()) composition.reset();
    else composition = pre->text;
    repaint(ctx);
    return EventResult::Handled;
  }
  if (const auto* commit = std::get_if<lumbra2::input::ImeCommit>(&event)) {
    if (!focused || read_only) return EventResult::Ignored;
    composition.reset();
    insert(without_controls(commit->text, false));
    edited(ctx);
    return EventResult::Handled;
  }
  if (std::holds_alternative<lumbra2::input::ImeEnabled>(event) || std::holds_alternative<lumbra2::input::ImeDisabled>(event)) {
    return focused ? EventResult::Handled : EventResult::Ignored;
  }
  if (const auto* replace = std::get_if<lumbra2::input::ImeReplace>(&event)) {
    if (!focused || read_only) return EventResult::Ignored;
    // Replaces the whole text without going through `insert`, so the caret, the selection and the
    // composition have to be set here.
    text = without_controls(replace->text, false);
    cursor = text.size();
    selection.anchor.reset();
    selection.dragging = false;
    composition.reset();
    edited(ctx);
    return EventResult::Handled;
  }
  return EventResult::Ignored;
}

// Commands left with `break`, such as a cut in a read-only field, and Ctrl with other keys go on
// to `plain_key`. Ctrl+Left therefore moves like Left.
EventResult TextFieldElement::key(Key key, widget::EventContext& ctx) {
  if (ctx.modifiers.ctrl) {
    switch (key.name) {
      case Key::A:
        selection.anchor = 0;
        cursor = text.size();
        ensure_cursor_visible();
        repaint(ctx);
        return EventResult::Handled;
      case Key::C:
        // A hidden text does not reach the clipboard, but the key still counts as handled.
        if (!password) {
          if (const auto selected = selection.selected_text(text, cursor)) ctx.copy_to_clipboard(*selected);
        }
        return EventResult::Handled;
      case Key::X:
        if (read_only) break;
        if (!password) {
          if (const auto selected = selection.selected_text(text, cursor)) ctx.copy_to_clipboard(*selected);
        }
        // A password's selection is cut without being copied. With nothing selected, `on_change`
        // is not called.
        if (selection.delete_selection(text, cursor)) edited(ctx);
        return EventResult::Handled;
      case Key::V: {
        if (read_only) break;
        const std::optional<std::string> pasted = ctx.paste_from_clipboard();
        if (!pasted) return EventResult::Handled;
        std::string line;
        line.reserve(pasted->size());
        // Folds the paste into one line: "a\r\nb" becomes "a b". Going byte by byte is fine,
        // because no byte of a multibyte UTF-8 character equals either break. It comes before the
        // control characters are stripped, so the breaks are already spaces.
        for (const char c : *pasted) {
          if (c == '\n') line += ' ';
          else if (c != '\r') line += c;
        }
        insert(without_controls(line, false));
        edited(ctx);
        return EventResult::Handled;
      }
      default: break;
    }
  }
  return plain_key(key, ctx);
}

EventResult TextFieldElement::plain_key(Key key, widget::EventContext& ctx) {
  const bool shift = ctx.modifiers.shift;
  // Has to run before the caret moves, since with shift the old caret becomes the anchor.
  const auto begin_selection = [&] {
    if (shift) {
      if (!selection.anchor) selection.anchor = cursor;
    } else {
      selection.anchor.reset();
      selection.dragging = false;
    }
  };
  switch (key.name) {
    case Key::Home:
    case Key::End:
      begin_selection();
      cursor = key.name == Key::Home ? 0 : text.size();
      ensure_cursor_visible();
      repaint(ctx);
      return EventResult::Handled;
    case Key::Left:
    case Key::Right: {
      const bool left = key.name == Key::Left;
      if (shift) {
        if (!selection.anchor) selection.anchor = cursor;
        left ? move_cursor_left() : move_cursor_right();
      } else if (const auto range = selection.range(cursor)) {
        // Without shift, an arrow collapses the selection to its side and takes no further step:
        // with 2 to 5 selected, Left goes to 2 and Right to 5.
        cursor = left ? range->first : range->second;
        selection.anchor.reset();
        selection.dragging = false;
      } else {
        left ? move_cursor_left() : move_cursor_right();
        selection.anchor.reset();
      }
      ensure_cursor_visible();
      repaint(ctx);
      return EventResult::Handled;
    }
    default: break;
  }
  // Movement and selection above work in a read-only field. From here on it ignores the key, Enter
  // and Escape included.
  if (read_only) return EventResult::Ignored;
  switch (key.name) {
    case Key::Escape:
      focused = false;
      selection.anchor.reset();
      selection.dragging = false;
      repaint(ctx);
      return EventResult::Handled;
    case Key::Enter:
      call_if_set(on_submit, std::string_view(text));
      return EventResult::Handled;
    case Key::Backspace:
      if (selection.delete_selection(text, cursor)) {
        trigger_change();
      } else if (cursor > 0) {
        // Removes a whole character: in "aé" with the caret at 3, the start is 1 and two bytes go.
        // The caret is set before the callback runs. At the start of the text nothing changes and
        // no callback is made.
        const std::size_t start = utf8::prev_boundary(text, cursor);
        text.erase(start, cursor - start);
        cursor = start;
        trigger_change();
      }
      ensure_cursor_visible();
      repaint(ctx);
      return EventResult::Handled;
    case Key::Delete:
      if (selection.delete_selection(text, cursor)) {
        trigger_change();
      } else if (cursor < text.size()) {
        // The caret stays, since the bytes removed lie after it.
        text.erase(cursor, utf8::next_boundary(text, cursor) - cursor);
        trigger_change();
      }
      ensure_cursor_visible();
      repaint(ctx);
      return EventResult::Handled;
    default: return EventResult::Ignored;
  }
}

// --- Layout and drawing ---------------------------------------------------------

// The prefix and suffix are no tree nodes: the field styles them itself.
void TextFieldElement::style_affix(widget::Element& e, const widget::Widget& made) const {
  zss::ComputedStyle style;
  // The affix's own inline styles go in first, so the field's colour and icon size set below win
  // over them.
  for (const auto& [name, value] : made.widget_inline_styles()) style.set(name, value);
  style.set("color", widget::style_value(with_alpha(fields.color.value_or(text_default()), 0.6f)));
  if (fields.icon_size) {
    style.set("icon-size", widget::style_value(*fields.icon_size));
    style.set("font-size", widget::style_value(*fields.icon_size));
  }
  // The same element is styled again on each restyle and layout, so the earlier values are cleared
  // first.
  e.reset_zss_styles();
  e.apply_computed_style(style);
}

// A restyle that changes only colours is drawn without a new layout: the
// affixes take the field's colour here as well.
void TextFieldElement::style_applied(const zss::ComputedStyle& /*style*/) {
  if (prefix) style_affix(*prefix, *prefix_widget);
  if (suffix) style_affix(*suffix, *suffix_widget);
}

widget::Size TextFieldElement::layout(const layout::Constraints& c) {
  float h = 40;
  if (fields.height) {
    // A height in another unit is taken as a share of the maximum. Against an unbounded maximum it
    // has no meaning and becomes 0, which the minimum can then raise.
    h = fields.height->unit == zss::Dimension::Unit::Px
            ? fields.height->value
            : (std::isfinite(c.max_height) ? fields.height->resolve(c.max_height) : 0.0f);
  } else {
    h = std::max(h, c.min_height);
  }
  // The maximum is applied last and wins: the default 40 under a maximum of 30 gives 30, even if
  // the minimum is larger.
  h = std::min(c.max_height, std::max(c.min_height, h));
  float w = c.max_width;
  // A width set on the widget outranks the one from the style. With neither, the field fills the
  // maximum width.
  const std::optional<zss::Dimension> wanted = width ? width : fields.width;
  if (wanted) {
    w = wanted->unit == zss::Dimension::Unit::Px ? wanted->value
                                                 : (std::isfinite(c.max_width) ? wanted->resolve(c.max_width) : 0.0f);
  }
  w = std::min(c.max_width, std::max(c.min_width, w));

  const auto measure = [&](widget::Element* e, const widget::Widget* made) {
    // A missing affix measures 0, which also drops its gap in `text_start` and `visible_width`.
    // Styling precedes layout because the icon size decides the width.
    if (!e) return 0.0f;
    style_affix(*e, *made);
    return e->layout({h, h, 0, h, 0, h}).width;
  };
  prefix_width = measure(prefix.get(), prefix_widget.get());
  suffix_width = measure(suffix.get(), suffix_widget.get());
  return store_size({w, h});
}

void TextFieldElement::build_display_list(render::DisplayList& list, const widget::Rect& clip) {
  const auto [x, y, w, h] = bounds_;
  const float fs = font_size();
  const std::uint16_t weight = fields.font_weight.value_or(400);
  const float r = fields.border_radius_resolved(std::min(w, h), 6.0f)[0];
  Color bg;
  Color fg;
  Color border;
  float bw = fields.border_width.value_or(1.0f);
  // Focus thickens a thin or absent border to 2 and leaves a thicker one as it is.
  if (focused) bw = std::max(bw, 2.0f);
  if (fields.has_state_visuals) {
    const auto& state = fields.target_props(hovered, false, focused, false);
    bg = fields.effective_bg(state, Color{1, 1, 1, 1});
    fg = fields.effective_fg(state, text_default());
    border = fields.effective_border_color(state, Color{0, 0, 0, 0});
    if (disabled) {
      bg.a *= 0.5f;
      fg.a *= 0.5f;
      border.a *= 0.5f;
    }
  } else {
    bg = fields.background_color.value_or(Color{1, 1, 1, 1});
    fg = fields.color.value_or(text_default());
    // The grey border appears only when the style sets none of the three colours. Setting a
    // background alone, for example, leaves the border transparent.
    const bool none = !fields.background_color && !fields.color && !fields.border_color;
    border = fields.border_color.value_or(none ? Color::from_hex("#D1D5DB") : Color{0, 0, 0, 0});
    if (disabled) {
      bg.r *= 0.9f;
      bg.g *= 0.9f;
      bg.b *= 0.9f;
    } else if (focused) {
      const Color a = fields.accent_color.value_or(accent_default());
      if (border.a < 0.01f) {
        border = a;
      } else if (a.a < 0.001f) {
        border.a *= 0.3f;
      } else {
        // Blends 70% accent with 30% of the border's own colour: an accent red of 0.2 and a border
        // red of 0.8 give 0.38.
        border = {a.r + (border.r - a.r) * 0.3f, a.g + (border.g - a.g) * 0.3f, a.b + (border.b - a.b) * 0.3f,
                  a.a + (border.a - a.a) * 0.3f};
      }
    }
  }
  const render::display_list::Radii radii{r, r, r, r};
  if (bw > 0 && border.a > 0.01f) {
    list.push_rect_bordered(bounds_, bg, radii, {border, bw});
  } else {
    list.push_rect(bounds_, bg, radii);
  }
  if (prefix) {
    // The affix draws from its own origin, so a transform puts it in place, centred vertically: an
    // icon 16 high in a field of 40 sits 12 down.
    list.push_transform(core::Transform::translate(x + kInset, y + (h - prefix->bounds().height) / 2));
    prefix->build_display_list(list, clip);
    list.pop_transform();
  }
  if (suffix) {
    list.push_transform(
        core::Transform::translate(x + w - kInset - suffix_width, y + (h - suffix->bounds().height) / 2));
    suffix->build_display_list(list, clip);
    list.pop_transform();
  }
  const float tx = text_start();
  const float vw = visible_width();
  // Centres a line of the font size plus 4: at size 14 in a height of 40 it starts 11 down.
  const float ly = y + (h - (fs + 4)) / 2;
  // Keeps scrolled text off the affixes and the insets. Both ways out of the function below must
  // pop it.
  list.push_clip({tx, y, vw, h});
  const Color run_colour = disabled ? with_alpha(fg, 0.5f) : fg;
  const auto align = render::display_list::TextAlign{};
  const auto none = render::display_list::TextDecoration::None;
  if (text.empty() && !focused) {
    list.push_text_styled(placeholder, {tx, ly, vw, fs + 4}, with_alpha(fg, 0.5f), fs, align, none, weight,
                          fields.font_family);
    list.pop_clip();
    return;
  }
  std::string shown = display_text();
  const float ox = tx - scroll_x;
  // Pushed before the text so that the highlight lies beneath it, with the ends converted to
  // offsets in the shown text.
  if (const auto range = selection.range(cursor)) {
    list.push_text_selection_styled(shown, display_offset(range->first), display_offset(range->second), ox, ly - 1,
                                    fs + 6, fs, fields.selection_color.value_or(Color{0.231f, 0.51f, 0.965f, 0.3f}),
                                    fields.font_family);
  }
  // The bound matters for the insertion below, as `std::string::insert` throws for a position past
  // the end.
  const std::size_t at = std::min(display_offset(cursor), shown.size());
  const bool composing = composition && !password;
  std::string drawn = shown;
  // Goes into the drawn copy alone. `shown` stays as it is, because the caret is placed by `at`
  // within it.
  if (composing) drawn.insert(at, *composition);
  // The infinite width keeps a long text on one line, and the clip cuts off what does not fit.
  list.push_text_styled(drawn, {ox, ly, std::numeric_limits<float>::infinity(), fs + 4}, run_colour, fs, align, none,
                        weight, fields.font_family);
  if (composing && text_measure) {
    const float before = text_measure->measure_text_width(drawn, fs, utf8::char_count(shown.substr(0, at)));
    const float width_c =
        text_measure->measure_text_width(*composition, fs, utf8::char_count(*composition));
    list.push_rect({ox + before, ly + fs + 4 - 1, width_c, 1}, run_colour, {0, 0, 0, 0});
  }
  if (focused && !disabled) {
    // The first colour set wins: caret, then accent, then text, and last the default accent.
    const Color caret = fields.caret_color
                            ? *fields.caret_color
                            : (fields.accent_color ? *fields.accent_color : fields.color.value_or(accent_default()));
    list.push_text_cursor_styled(shown, at, ox, ly - 1, fs + 6, fs, weight, caret, fields.font_family);
  }
  list.pop_clip();
}

std::optional<widget::AccessibilityInfo> TextFieldElement::accessibility_info() const {
  widget::AccessibilityInfo info;
  info.role = widget::A11yRole::TextInput;
  // A password's value is withheld from assistive tools, while its role, placeholder and states
  // are still reported.
  if (!text.empty() && !password) info.value = text;
  if (!placeholder.empty()) info.placeholder = placeholder;
  info.disabled = disabled;
  info.focused = focused;
  return info;
}

}  // namespace lumbra2::widgets::input
