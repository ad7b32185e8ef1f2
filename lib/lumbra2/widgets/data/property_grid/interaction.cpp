// How the property grid answers input: hover, value edits, toggles and
// cycles, the add row with its completions, removal, the colour picker and
// the wheel.
#include <algorithm>
#include <cmath>

#include "lumbra2/widgets/data/property_grid/element.hpp"
#include "support/unicode.hpp"
#include "support/utf8.hpp"

namespace lumbra2::widgets::data::property_grid {

namespace {

// Press and hover both divide the distance from the list's top by this to find the offer: 60 px
// down gives floor(60 / 28) = 2, the third one.
constexpr float kCompletionRow = 28;
// Far smaller than one 8-bit step (1/255, about 0.0039), so on channels rounded by byte_round it
// separates equal from different.
constexpr float kHueEpsilon = 0.000001f;

bool inside(const widget::Rect& r, float x, float y) { return r.contains(x, y); }

// Snaps a channel to the nearest of the 256 byte levels, holding it to 0..1: 0.5 becomes 127.5,
// rounds to 128 and returns 128/255.
float byte_round(float c) { return std::clamp(std::round(c * 255.0f), 0.0f, 255.0f) / 255.0f; }

// Control characters (below 0x20, and 0x7F to 0x9F) are refused, so an Enter or Backspace that
// also arrives as a character adds nothing to the text; those keys act through KeyDown. Ctrl
// combinations are refused too.
bool typeable(char32_t ch, const lumbra2::input::Modifiers& mods) {
  if (mods.ctrl) return false;
  return ch >= 0x20 && !(ch >= 0x7F && ch <= 0x9F);
}

// The caret is a byte offset, not a character count. It moves by the encoded length, so after a
// two-byte character such as é it still stands on a character boundary, which the erase and move
// helpers rely on.
void insert_char(std::string& text, std::size_t& cursor, char32_t ch) {
  std::string encoded;
  support::utf8::append(encoded, ch);
  text.insert(cursor, encoded);
  cursor += encoded.size();
}

// Backspace: the character before the caret. False at the start.
bool erase_before(std::string& text, std::size_t& cursor) {
  if (cursor == 0) return false;
  const std::size_t start = support::utf8::prev_boundary(text, cursor);
  text.erase(start, cursor - start);
  cursor = start;
  return true;
}

// The caret stays where it is, because the text after it moves up. False at the end of the text.
bool erase_at(std::string& text, std::size_t cursor) {
  if (cursor >= text.size()) return false;
  text.erase(cursor, support::utf8::next_boundary(text, cursor) - cursor);
  return true;
}

bool move_left(const std::string& text, std::size_t& cursor) {
  if (cursor == 0) return false;
  cursor = support::utf8::prev_boundary(text, cursor);
  return true;
}

bool move_right(const std::string& text, std::size_t& cursor) {
  if (cursor >= text.size()) return false;
  cursor = support::utf8::next_boundary(text, cursor);
  return true;
}

// Strips ASCII blanks at both ends and keeps those inside: " a b " becomes "a b".
std::string trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

// Starts from the displayed text with the caret at its end. It overwrites whatever edit was open,
// so a caller that wants the old text taken calls commit_edit first. A row out of range leaves the
// current edit untouched.
void PropertyGridElement::start_edit(std::size_t row) {
  if (row >= props.properties.size()) return;
  editing_row = row;
  edit_text = props.properties[row].value.display();
  edit_cursor = edit_text.size();
}

bool PropertyGridElement::commit_edit() {
  // The edit survives an update that replaces the rows, so its row may no longer exist; the edit
  // is then dropped without a callback.
  if (!editing_row || *editing_row >= props.properties.size()) {
    editing_row.reset();
    return false;
  }
  const std::size_t row = *editing_row;
  std::optional<PropertyValue> value = convert_edit(props.properties[row].value, edit_text);
  // editing_row stays set, so the user can go on correcting the same text.
  if (!value) return false;
  // The callback runs before the value is stored, so a listener that looks at the row still finds
  // the old value. The index is checked again afterwards in case the rows changed during the call.
  fire_change(row, *value);
  if (row < props.properties.size()) props.properties[row].value = std::move(*value);
  editing_row.reset();
  return true;
}

// Rebuilds the offers as indices into props.suggestions: those containing the typed text, ignoring
// case, whose name is not already a row. Runs after each change of add_text made by a key or
// character.
void PropertyGridElement::filter_suggestions() {
  const std::string query = support::unicode::to_lower(add_text);
  std::vector<std::string> names;
  names.reserve(props.properties.size());
  for (const Property& p : props.properties) names.push_back(support::unicode::to_lower(p.name));
  filtered_suggestions.clear();
  for (std::size_t i = 0; i < props.suggestions.size(); ++i) {
    const std::string lower = support::unicode::to_lower(props.suggestions[i]);
    if (lower.find(query) == std::string::npos) continue;
    if (std::find(names.begin(), names.end(), lower) != names.end()) continue;
    filtered_suggestions.push_back(i);
  }
  // An empty query is found in every suggestion, so the list must be kept closed explicitly while
  // nothing is typed.
  suggestions_open = !filtered_suggestions.empty() && !add_text.empty();
  // The highlight is a position in the filtered list, not a particular suggestion. When the list
  // shrinks it moves to the last offer: position 4 of a list now holding 2 becomes 1.
  if (highlighted_suggestion && *highlighted_suggestion >= filtered_suggestions.size()) {
    if (filtered_suggestions.empty()) {
      highlighted_suggestion.reset();
    } else {
      highlighted_suggestion = filtered_suggestions.size() - 1;
    }
  }
}

// Enter without a highlighted offer. A name that is blank after trimming leaves the add row
// without adding; the text left behind is cleared by the next press that opens the add row.
void PropertyGridElement::commit_add() {
  const std::string name = trimmed(add_text);
  if (name.empty()) {
    adding = false;
    return;
  }
  add_row(name);
}

// offer counts within the filtered list, so it goes through filtered_suggestions to reach the
// name. An offer out of range adds nothing but still leaves the add row.
void PropertyGridElement::select_suggestion(std::size_t offer) {
  if (offer < filtered_suggestions.size() && filtered_suggestions[offer] < props.suggestions.size()) {
    add_row(props.suggestions[filtered_suggestions[offer]]);
  } else {
    add_row(std::nullopt);
  }
}

void PropertyGridElement::add_row(std::optional<std::string> name) {
  if (name) {
    const PropertyValue empty = PropertyValue::text("");
    // The callback reads the name before it is moved into the new row; swapping these two lines
    // would hand it a moved-from string.
    fire_add(*name, empty);
    props.properties.push_back({std::move(*name), empty});
  }
  add_text.clear();
  add_cursor = 0;
  adding = false;
  suggestions_open = false;
}

// Loads the picker's hue, saturation and value from the row's colour. A row that is out of range
// or not a colour leaves the picker state as it was. For (1, 0.5, 0) the green channel becomes
// 128/255, d is 1 and the hue is 60 × 128/255, about 30.1.
void PropertyGridElement::cp_open(std::size_t row) {
  if (row >= props.properties.size()) return;
  const auto* colour = std::get_if<PropertyValue::Color>(&props.properties[row].value.kind);
  if (!colour) return;
  const float r = byte_round(colour->value.r), g = byte_round(colour->value.g), b = byte_round(colour->value.b);
  const float max = std::max({r, g, b}), min = std::min({r, g, b}), d = max - min;
  float hue = 0;
  // A grey has no spread between its channels, so dividing by d would be meaningless; its hue
  // stays 0.
  if (d >= kHueEpsilon) {
    if (std::fabs(max - r) < kHueEpsilon) {
      hue = 60 * std::fmod((g - b) / d, 6.0f);
    } else if (std::fabs(max - g) < kHueEpsilon) {
      hue = 60 * ((b - r) / d + 2);
    } else {
      hue = 60 * ((r - g) / d + 4);
    }
    // Reds leaning to blue come out negative: (1, 0, 128/255) gives about -30.1, which becomes
    // 329.9.
    if (hue < 0) hue += 360;
  }
  picker_hue = hue;
  // Black has max 0, and the test avoids dividing by it.
  picker_saturation = max < kHueEpsilon ? 0 : d / max;
  picker_value = max;
  picker_row = row;
}

void PropertyGridElement::cp_update_color() {
  if (!picker_row || *picker_row >= props.properties.size()) return;
  core::Color colour = hsv_to_color(picker_hue, picker_saturation, picker_value);
  // The picker changes hue, saturation and value, never the transparency.
  if (const auto* current = std::get_if<PropertyValue::Color>(&props.properties[*picker_row].value.kind)) {
    colour.a = current->value.a;
  }
  const PropertyValue value = PropertyValue::color(colour);
  // As in commit_edit, the callback comes before the store. This runs for each step of a drag, so
  // one drag can report many changes.
  fire_change(*picker_row, value);
  if (*picker_row < props.properties.size()) props.properties[*picker_row].value = value;
}

// Maps a point to picker values by what is being dragged. Clamping lets the pointer leave the
// square or the bar while the value rests at the edge.
void PropertyGridElement::update_picker_from(float px, float py) {
  if (picker_drag == 1) {
    const widget::Rect sq = picker_square();
    picker_saturation = std::clamp((px - sq.x) / sq.width, 0.0f, 1.0f);
    // Window y grows downwards while value grows upwards, hence the 1 minus: the top edge is 1,
    // the bottom edge 0.
    picker_value = std::clamp(1 - (py - sq.y) / sq.height, 0.0f, 1.0f);
  } else if (picker_drag == 2) {
    const widget::Rect bar = picker_bar();
    picker_hue = std::clamp((py - bar.y) / bar.height, 0.0f, 1.0f) * 360.0f;
  }
}

void PropertyGridElement::close_picker(widget::EventContext& ctx) {
  picker_row.reset();
  picker_drag = 0;
  ctx.close_overlay = true;
}

void PropertyGridElement::open_picker(std::size_t row, widget::EventContext& ctx) {
  cp_open(row);
  // press closes an open picker before it gets here, so an empty picker_row means cp_open did not
  // accept the row.
  if (!picker_row) return;
  // The panel lies below the grid: an area from the value column down to
  // its bottom lets its presses reach the grid. It replaces any earlier one.
  const widget::Rect panel = picker_panel();
  // Takes back the close request that close_picker made earlier in the same press, when one colour
  // cell is pressed while another row's picker is open.
  ctx.close_overlay = false;
  ctx.open_overlay = false;
  ctx.overlay_position = {value_x(), bounds_.y};
  ctx.overlay_size = {panel.width, panel.y + panel.height - bounds_.y};
}

// Tests the targets from the topmost down: completion list, remove button and add row, picker,
// then the cells. The order matters because the popups lie over rows, and a press they take must
// not reach the row beneath.
EventResult PropertyGridElement::press(float px, float py, widget::EventContext& ctx) {
  ctx.dirty |= widget::kDirtyRender;
  // 1. The completion list.
  if (suggestions_open) {
    const widget::Rect l = completion_list();
    if (inside(l, px, py)) {
      const auto j = static_cast<std::size_t>(std::floor((py - l.y) / kCompletionRow));
      if (j < filtered_suggestions.size()) {
        select_suggestion(j);
        ctx.dirty |= widget::kDirtyLayout;
      }
      // A press inside the list but beyond its last offer is swallowed as well.
      return EventResult::Handled;
    }
    // A press elsewhere closes the list and goes on to act on what it hit.
    suggestions_open = false;
  }
  // 2. Removing and the add row.
  if (props.allow_add_remove) {
    // The button is tested for the hovered row alone, so a mouse move over the row has to come
    // before the press.
    if (hovered_row && *hovered_row < props.properties.size() && inside(remove_button(*hovered_row), px, py)) {
      const std::size_t row = *hovered_row;
      // The callback gets a view of the name, so it is given a copy that does not depend on the
      // row staying in place.
      const std::string name = props.properties[row].name;
      fire_remove(row, name);
      if (row < props.properties.size()) props.properties.erase(props.properties.begin() + static_cast<long>(row));
      // After the erase the same index would mean the following row, so the hover waits for the
      // next move.
      hovered_row.reset();
      ctx.dirty |= widget::kDirtyLayout;
      return EventResult::Handled;
    }
    const float top = add_row_top();
    if (px >= bounds_.x && px < bounds_.x + bounds_.width && py >= top && py < top + props.row_height) {
      // Pressing the add row again while typing keeps the text and the caret.
      if (!adding) {
        adding = true;
        add_text.clear();
        add_cursor = 0;
        filtered_suggestions.clear();
        highlighted_suggestion.reset();
      }
      return EventResult::Handled;
    }
  }
  // 3. The open picker.
  if (picker_row) {
    if (inside(picker_square(), px, py) || inside(picker_bar(), px, py)) {
      picker_drag = inside(picker_square(), px, py) ? 1 : 2;
      update_picker_from(px, py);
      cp_update_color();
      return EventResult::Handled;
    }
    // The panel's margins take the press without changing the colour or closing the picker.
    if (inside(picker_panel(), px, py)) return EventResult::Handled;
    // No return here: the press that closes the picker also acts on the cell under it, and may
    // open another picker.
    close_picker(ctx);
  }
  // 4. Outside the grid.
  if (!hit_test(px, py)) {
    // Leaving the cell takes the edit, yet the press is reported as ignored because it did not
    // land on the grid.
    if (editing_row) commit_edit();
    return EventResult::Ignored;
  }
  // 5. No row, or the name column.
  const std::optional<std::size_t> row = row_at(px, py);
  if (!row || px < value_x()) {
    if (editing_row) commit_edit();
    return EventResult::Handled;
  }
  // 6. A value cell.
  PropertyValue& value = props.properties[*row].value;
  if (std::holds_alternative<PropertyValue::Color>(value.kind)) {
    open_picker(*row, ctx);
  } else if (std::holds_alternative<PropertyValue::Text>(value.kind) ||
             std::holds_alternative<PropertyValue::Number>(value.kind)) {
    // start_edit replaces the edit state whatever commit_edit returned, so a text that did not
    // convert is discarded here.
    if (editing_row) commit_edit();
    start_edit(*row);
  } else if (const auto* b = std::get_if<PropertyValue::Bool>(&value.kind)) {
    const PropertyValue next = PropertyValue::boolean(!b->value);
    fire_change(*row, next);
    if (*row < props.properties.size()) props.properties[*row].value = next;
  } else if (const auto* c = std::get_if<PropertyValue::Choice>(&value.kind); c && !c->options.empty()) {
    const PropertyValue next = PropertyValue::choice(c->options, (c->selected + 1) % c->options.size());
    fire_change(*row, next);
    if (*row < props.properties.size()) props.properties[*row].value = next;
  }
  return EventResult::Handled;
}

EventResult PropertyGridElement::add_row_key(lumbra2::input::Key key) {
  switch (key.name) {
    case lumbra2::input::Key::Escape:
      adding = false;
      suggestions_open = false;
      return EventResult::Handled;
    case lumbra2::input::Key::Enter:
      // A highlighted offer wins over the typed text.
      if (highlighted_suggestion) {
        select_suggestion(*highlighted_suggestion);
      } else {
        commit_add();
      }
      return EventResult::Handled;
    case lumbra2::input::Key::Backspace:
      // Refiltering is needed only when a character was really removed; at the start of the text
      // the key is still handled.
      if (erase_before(add_text, add_cursor)) filter_suggestions();
      return EventResult::Handled;
    case lumbra2::input::Key::Left:
      move_left(add_text, add_cursor);
      return EventResult::Handled;
    case lumbra2::input::Key::Right:
      move_right(add_text, add_cursor);
      return EventResult::Handled;
    case lumbra2::input::Key::Up:
      if (suggestions_open && highlighted_suggestion && *highlighted_suggestion > 0) --*highlighted_suggestion;
      return EventResult::Handled;
    case lumbra2::input::Key::Down:
      if (suggestions_open && !filtered_suggestions.empty()) {
        // The first Down highlights offer 0; later ones stop at the last offer instead of
        // wrapping.
        highlighted_suggestion =
            highlighted_suggestion ? std::min(*highlighted_suggestion + 1, filtered_suggestions.size() - 1) : 0;
      }
      return EventResult::Handled;
    default:
      return EventResult::Ignored;
  }
}

EventResult PropertyGridElement::edit_key(lumbra2::input::Key key) {
  switch (key.name) {
    case lumbra2::input::Key::Escape:
      editing_row.reset();
      return EventResult::Handled;
    case lumbra2::input::Key::Enter:
      // The result is not needed: when the text does not convert, the edit simply stays open and
      // the key still counts as handled.
      commit_edit();
      return EventResult::Handled;
    case lumbra2::input::Key::Backspace:
      erase_before(edit_text, edit_cursor);
      return EventResult::Handled;
    case lumbra2::input::Key::Delete:
      erase_at(edit_text, edit_cursor);
      return EventResult::Handled;
    case lumbra2::input::Key::Home:
      edit_cursor = 0;
      return EventResult::Handled;
    case lumbra2::input::Key::End:
      edit_cursor = edit_text.size();
      return EventResult::Handled;
    case lumbra2::input::Key::Left:
      move_left(edit_text, edit_cursor);
      return EventResult::Handled;
    case lumbra2::input::Key::Right:
      move_right(edit_text, edit_cursor);
      return EventResult::Handled;
    default:
      return EventResult::Ignored;
  }
}

EventResult PropertyGridElement::handle(const lumbra2::input::Event& event, widget::EventContext& ctx) {
  namespace ev = input;
  if (const auto* move = std::get_if<ev::MouseMove>(&event)) {
    const float px = move->position.x, py = move->position.y;
    // A drag takes every move, wherever the pointer is, until the left button is released or the
    // picker closes.
    if (picker_row && (picker_drag == 1 || picker_drag == 2)) {
      update_picker_from(px, py);
      cp_update_color();
      ctx.dirty |= widget::kDirtyRender;
      return EventResult::Handled;
    }
    // Over the panel the hovered row is left alone, so the rows underneath do not light up.
    if (picker_row && inside(picker_panel(), px, py)) {
      ctx.cursor = core::CursorKind::Crosshair;
      return EventResult::Handled;
    }
    if (suggestions_open && inside(completion_list(), px, py)) {
      const auto j = static_cast<std::size_t>(std::floor((py - completion_list().y) / kCompletionRow));
      const std::optional<std::size_t> next =
          j < filtered_suggestions.size() ? std::optional<std::size_t>(j) : std::nullopt;
      if (next != highlighted_suggestion) ctx.dirty |= widget::kDirtyRender;
      highlighted_suggestion = next;
      ctx.cursor = core::CursorKind::Pointer;
      return EventResult::Handled;
    }
    if (hit_test(px, py)) {
      const std::optional<std::size_t> row = row_at(px, py);
      if (row != hovered_row) ctx.dirty |= widget::kDirtyRender;
      hovered_row = row;
      ctx.cursor = core::CursorKind::Pointer;
      return EventResult::Handled;
    }
    // The first move outside clears the hover and is handled; further ones are ignored.
    if (hovered_row) {
      hovered_row.reset();
      ctx.dirty |= widget::kDirtyRender;
      return EventResult::Handled;
    }
    return EventResult::Ignored;
  }
  if (const auto* down = std::get_if<ev::MouseDown>(&event)) {
    if (down->button != ev::MouseButton::Left) return EventResult::Ignored;
    return press(down->position.x, down->position.y, ctx);
  }
  if (const auto* up = std::get_if<ev::MouseUp>(&event)) {
    if (up->button == ev::MouseButton::Left && (picker_drag == 1 || picker_drag == 2)) {
      picker_drag = 0;
      return EventResult::Handled;
    }
    return EventResult::Ignored;
  }
  if (const auto* wheel = std::get_if<ev::MouseWheel>(&event)) {
    if (!hit_test(wheel->position.x, wheel->position.y)) return EventResult::Ignored;
    // A positive delta scrolls towards the top. The result is held between 0 and max_scroll().
    const float next = std::min(std::max(scroll_offset - wheel->delta, 0.0f), max_scroll());
    // At either end the offset cannot move, and the event is reported as ignored.
    if (std::fabs(next - scroll_offset) <= 0.01f) return EventResult::Ignored;
    scroll_offset = next;
    ctx.dirty |= widget::kDirtyRender;
    return EventResult::Handled;
  }
  if (const auto* key = std::get_if<ev::KeyDown>(&event)) {
    EventResult result = EventResult::Ignored;
    // The add row takes the keyboard ahead of a value edit that is still open; CharInput below
    // follows the same order.
    if (adding) {
      result = add_row_key(key->key);
    } else if (editing_row) {
      result = edit_key(key->key);
    }
    // Enter can add a row and so change the content height, hence the layout flag beside the
    // render one.
    if (result != EventResult::Ignored) ctx.dirty |= widget::kDirtyRender | widget::kDirtyLayout;
    return result;
  }
  if (const auto* ch = std::get_if<ev::CharInput>(&event)) {
    if (!typeable(ch->ch, ctx.modifiers)) return EventResult::Ignored;
    if (adding) {
      insert_char(add_text, add_cursor, ch->ch);
      filter_suggestions();
    } else if (editing_row) {
      insert_char(edit_text, edit_cursor, ch->ch);
    } else {
      return EventResult::Ignored;
    }
    ctx.dirty |= widget::kDirtyRender;
    return EventResult::Handled;
  }
  if (std::holds_alternative<ev::FocusLost>(event)) {
    // A text that does not convert keeps its edit open through the loss of focus. The add row is
    // not touched.
    if (editing_row) commit_edit();
    if (picker_row) close_picker(ctx);
    ctx.dirty |= widget::kDirtyRender;
    return EventResult::Handled;
  }
  return EventResult::Ignored;
}

}  // namespace lumbra2::widgets::data::property_grid
