/*
 * Turns the current state of a widget element into one line of words, such as "hovered focused",
 * for printing. state_words looks up the element's exact dynamic type in a static table and runs
 * the reader found there; a type without an entry gives an empty string. Readers come in two
 * forms: some put a blank before every word and are registered through led_words_of_type, which
 * cuts the first blank, while the others place blanks only between words and use words_of_type
 * directly. A reader that changes its form must change its registration too. The readers take
 * their elements as const and only report.
 */
#include "state_words.hpp"

#include <fmt/format.h>

#include <charconv>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "lumbra2/widgets/buttons/button.hpp"
#include "lumbra2/widgets/buttons/segmented_button.hpp"
#include "lumbra2/widgets/buttons/tool_button.hpp"
#include "lumbra2/widgets/charts/pie_chart.hpp"
#include "lumbra2/widgets/containers/animated_size.hpp"
#include "lumbra2/widgets/containers/decorated_box.hpp"
#include "lumbra2/widgets/containers/gesture_detector.hpp"
#include "lumbra2/widgets/containers/page/element.hpp"
#include "lumbra2/widgets/containers/virtual_flex.hpp"
#include "lumbra2/widgets/data/list_view.hpp"
#include "lumbra2/widgets/data/property_grid.hpp"
#include "lumbra2/widgets/data/property_grid/element.hpp"
#include "lumbra2/widgets/data/table_view/element.hpp"
#include "lumbra2/widgets/feedback/tooltip.hpp"
#include "lumbra2/widgets/input/checkbox.hpp"
#include "lumbra2/widgets/input/color_picker.hpp"
#include "lumbra2/widgets/input/combobox.hpp"
#include "lumbra2/widgets/input/date_picker.hpp"
#include "lumbra2/widgets/input/dropdown.hpp"
#include "lumbra2/widgets/input/multiline_edit/element.hpp"
#include "lumbra2/widgets/input/multiselect.hpp"
#include "lumbra2/widgets/input/spin_box.hpp"
#include "lumbra2/widgets/input/text_field.hpp"
#include "lumbra2/widgets/input/time_picker.hpp"
#include "lumbra2/widgets/input/toggle.hpp"
#include "lumbra2/widgets/navigation/breadcrumb.hpp"
#include "lumbra2/widgets/navigation/router.hpp"
#include "lumbra2/widgets/navigation/stepper.hpp"
#include "lumbra2/widgets/navigation/tab.hpp"
#include "lumbra2/widgets/navigation/tab_bar.hpp"
#include "lumbra2/widgets/overlay/dialog.hpp"
#include "lumbra2/widgets/overlay/draggable.hpp"
#include "lumbra2/widgets/overlay/drop_area.hpp"
#include "lumbra2/widgets/overlay/floating_window.hpp"
#include "lumbra2/widgets/overlay/menu.hpp"
#include "lumbra2/widgets/overlay/popup_panel.hpp"
#include "lumbra2/widgets/overlay/portal.hpp"
#include "lumbra2/widgets/scroll/scroll_view.hpp"
#include "lumbra2/widgets/visual/chip.hpp"
#include "lumbra2/widgets/visual/image.hpp"
#include "lumbra2/widgets/visual/map_view.hpp"
#include "lumbra2/widgets/visual/progress_bar.hpp"
#include "lumbra2/widgets/visual/rich_text.hpp"

namespace lumbra2_inspect {
namespace {

using lumbra2::widget::Element;
using support::format_f32;
namespace bt = lumbra2::widgets::buttons;
namespace ct = lumbra2::widgets::containers;
namespace da = lumbra2::widgets::data;
namespace in = lumbra2::widgets::input;
namespace nav = lumbra2::widgets::navigation;
namespace ov = lumbra2::widgets::overlay;
namespace sc = lumbra2::widgets::scroll;
namespace vi = lumbra2::widgets::visual;

// "a b" of the names whose flag is set, in order.
std::string flag_words(std::initializer_list<std::pair<std::string_view, bool>> flags) {
  std::string words;
  // The order of the list is the order of the output: with hovered and focused set but pressed
  // clear, the result is "hovered focused". No flag set gives an empty string.
  for (const auto& [name, set] : flags) {
    if (!set) continue;
    if (!words.empty()) words += ' ';
    words += name;
  }
  return words;
}

// " WORD" when set: the form of the readers that lead each word by a blank.
std::string flag_word(bool set, std::string_view word) { return set ? " " + std::string(word) : std::string(); }

// --- Buttons -------------------------------------------------------------------

std::string button_words(const bt::ButtonElement& b) {
  return flag_words({{"hovered", b.hovered},
                     {"pressed", b.pressed},
                     {"focused", b.focused},
                     {"selected", b.selected},
                     {"disabled", b.disabled}});
}

// The value word is unconditional, so this never returns an empty string, unlike button_words.
std::string segmented_button_words(const bt::SegmentedButtonElement& s) {
  std::string words;
  // Puts the blank in front only when something is already there, so callers need not know which
  // word turns out to be first.
  const auto add = [&](const std::string& word) { words += (words.empty() ? "" : " ") + word; };
  // The test is for presence, not for a nonzero index, so the first segment prints as hovered=0.
  // The other optional indices in these readers work the same way.
  if (s.hovered_index()) add("hovered=" + std::to_string(*s.hovered_index()));
  if (s.pressed_index()) add("pressed=" + std::to_string(*s.pressed_index()));
  // The flags go in as one piece, and the emptiness test matters because add would append a lone
  // blank for an empty string.
  if (const std::string flags = flag_words({{"focused", s.focused}, {"disabled", s.disabled}}); !flags.empty()) {
    add(flags);
  }
  add("value=" + std::to_string(s.selected_index()));
  return words;
}

std::string tool_button_words(const bt::ToolButtonElement& t) {
  return flag_words({{"hovered", t.hovered},
                     {"pressed", t.pressed},
                     {"focused", t.focused},
                     {"disabled", t.disabled},
                     {"active", t.active()}});
}

// --- Charts --------------------------------------------------------------------

std::string pie_chart_words(const lumbra2::widgets::charts::PieChartElement& p) {
  std::string words;
  if (p.hovered) words = "hovered=" + std::to_string(*p.hovered);
  // Lists what is switched off, not what is on: visible flags of true, false, true, false give the
  // indices 1 and 3. When everything is visible the word is left out.
  std::vector<std::size_t> hidden;
  for (std::size_t i = 0; i < p.animation.visible.size(); ++i) {
    if (!p.animation.visible[i]) hidden.push_back(i);
  }
  // The std::string around "hidden=" is needed, since without it two character pointers would be
  // added, which does not compile.
  if (!hidden.empty()) words += (words.empty() ? "" : " ") + std::string("hidden=") + arg_form(hidden);
  return words;
}

// --- Containers ----------------------------------------------------------------

std::string decorated_box_words(const ct::DecoratedBoxElement& box) { return flag_words({{"hovered", box.hovered}}); }

// Both words carry their own leading blank, so the sum is "", " hovered", " pressed" or " hovered
// pressed" without any joining logic.
std::string gesture_detector_words(const ct::GestureDetectorElement& gd) {
  return flag_word(gd.hovered, "hovered") + flag_word(gd.pressed, "pressed");
}

std::string animated_size_words(const ct::AnimatedSizeElement& as) {
  const lumbra2::widget::Size shown = as.current_size();
  std::string s = " size=" + arg_form(shown.width) + "," + arg_form(shown.height);
  // There is no separate animation flag here; a pending repaint is what counts as animating.
  if (as.needs_repaint()) s += " animating";
  return s;
}

// --- Scrolling containers --------------------------------------------------------

// `scroll=X,Y content=WxH bar=O`, then `momentum` (and for a page
// `bouncing`, `gliding`), `dragging`, `hover-bar`, `hover-thumb`.
std::string scroller_words(const sc::Scroller& s, std::string_view motion) {
  // The motion text is pasted in as it stands between momentum and dragging, so it must be empty
  // or begin with a blank.
  return " scroll=" + format_f32(s.offset.x) + "," + format_f32(s.offset.y) +
         " content=" + format_f32(s.content_size.width) + "x" + format_f32(s.content_size.height) +
         " bar=" + format_f32(s.bar_opacity()) + flag_word(s.momentum, "momentum") + std::string(motion) +
         flag_word(s.dragging(), "dragging") + flag_word(s.hover_scrollbar, "hover-bar") +
         flag_word(s.hover_vertical_thumb || s.hover_horizontal_thumb, "hover-thumb");
}

// A plain scroll view has no motion words beyond momentum, hence the empty text.
std::string scroll_view_words(const sc::ScrollViewElement& view) { return scroller_words(view.scroller, ""); }

std::string page_words(const ct::page::PageElement& page) {
  // The two flags are independent, so a page may add both words, " bouncing gliding", in that
  // order.
  return scroller_words(page.scroller, flag_word(page.bouncing, "bouncing") + flag_word(page.gliding(), "gliding"));
}

std::string virtual_flex_words(const ct::VirtualFlexElement& list) {
  using lumbra2::zss::ScrollbarPolicy;
  // Always and Never fix the bar at 1 or 0 whatever the fade holds; the fade's opacity shows only
  // under a different policy.
  const float bar = list.props.policy == ScrollbarPolicy::Always ? 1
                    : list.props.policy == ScrollbarPolicy::Never ? 0
                                                                   : list.fade.opacity;
  // The x part is a literal 0, which keeps the scroll word in the same X,Y shape as that of
  // scroller_words although only one offset is read.
  return " scroll=0," + format_f32(list.offset) + " rows=" + std::to_string(list.first_row) + ".." +
         std::to_string(list.end_row) + " columns=" + std::to_string(list.effective_columns()) +
         " row-height=" + format_f32(list.row_height) + " bar=" + format_f32(bar) +
         flag_word(list.momentum, "momentum") + flag_word(list.dragging, "dragging") +
         flag_word(list.hover_scrollbar, "hover-bar") + flag_word(list.hover_thumb, "hover-thumb");
}

// --- Data ------------------------------------------------------------------------

// scroll=0,Y widths=[W,…], then cursor=R,C selected=[R,…] hover_row=R
// sort=C,DIR edit=R,C,"BUF" focused resizing=C dragging when set, then
// band=A..B cached=N for virtual rows and built=A..B in component mode.
std::string table_view_words(const da::table_view::TableViewElement& t) {
  std::string s = " scroll=0," + format_f32(t.scroll_y) + " widths=[";
  // The comma goes before each width except the first, so no columns at all give "widths=[]".
  for (std::size_t i = 0; i < t.column_widths.size(); ++i) s += (i ? "," : "") + format_f32(t.column_widths[i]);
  s += "]";
  if (t.cursor) s += " cursor=" + std::to_string(t.cursor->row) + "," + std::to_string(t.cursor->column);
  if (!t.selected_rows.empty()) s += " selected=" + arg_form(t.selected_rows);
  if (t.hover_row) s += " hover_row=" + std::to_string(*t.hover_row);
  if (t.sort_column) s += " sort=" + std::to_string(*t.sort_column) + "," + std::string(to_string(t.sort_direction));
  if (t.edit) {
    // The buffer is free text that may hold blanks and commas, so it is quoted to keep it apart
    // from the words around it.
    s += " edit=" + std::to_string(t.edit->row) + "," + std::to_string(t.edit->column) + "," +
         support::debug_quote(t.edit->buffer);
  }
  if (t.focused) s += " focused";
  if (t.resize_drag) s += " resizing=" + std::to_string(t.resize_drag->column);
  if (t.scrollbar_dragging) s += " dragging";
  // The band and the cache size are reported for virtual rows only. The component mode test below
  // is separate, so one table can print both band= and built=.
  if (t.rows.is_virtual()) {
    s += " band=" + std::to_string(t.cached_band.start) + ".." + std::to_string(t.cached_band.end) +
         " cached=" + std::to_string(t.row_cache.size());
  }
  if (t.component_mode) {
    s += " built=" + std::to_string(t.built_range.start) + ".." + std::to_string(t.built_range.end);
  }
  return s;
}

std::string list_view_words(const da::ListViewElement& l) {
  // This word is always present and has no leading blank, so each later word can bring its own
  // blank without testing for an empty string. That is why the table registers this reader with
  // words_of_type.
  std::string words = "scroll=0," + arg_form(l.scroll_y);
  if (l.hovered) words += " hovered=" + std::to_string(*l.hovered);
  // Reads the selection through effective_selected and keeps the result in a local, so the test
  // and the printed list come from the same call.
  if (const std::vector<std::size_t> chosen = l.effective_selected(); !chosen.empty()) {
    words += " selected=" + arg_form(chosen);
  }
  if (l.scrollbar_dragging) words += " dragging";
  if (l.items.virtual_source()) {
    words += " band=" + std::to_string(l.cached_range.start) + ".." + std::to_string(l.cached_range.end) +
             " cached=" + std::to_string(l.item_cache.size());
  }
  return words;
}

// An empty list gives "[]". Used for the suggestions on offer in a property grid and for the
// options of a Choice value.
std::string texts_form(const std::vector<std::string>& texts) {
  std::string s = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) s += (i ? "," : "") + support::debug_quote(texts[i]);
  return s + "]";
}

std::string property_grid_words(const da::property_grid::PropertyGridElement& g) {
  std::string s = " scroll=0," + support::format_f32(g.scroll_offset) + " rows=[";
  // Each row reads name=Kind(value), for instance a property called visible holding true gives
  // visible=Bool(true). The names are written unquoted, the values through property_value_form at
  // the end of the file.
  for (std::size_t i = 0; i < g.props.properties.size(); ++i) {
    s += (i ? "," : "") + g.props.properties[i].name + "=" + property_value_form(g.props.properties[i].value);
  }
  s += "]";
  if (g.hovered_row) s += " hovered_row=" + std::to_string(*g.hovered_row);
  // The text and caret belong to the edit in progress, so they appear only with an editing row.
  // The state of adding a property has its own text and caret and is tested separately.
  if (g.editing_row) {
    s += " editing=" + std::to_string(*g.editing_row) + " text=" + support::debug_quote(g.edit_text) +
         " caret=" + std::to_string(g.edit_cursor);
  }
  if (g.adding) {
    s += " adding add_text=" + support::debug_quote(g.add_text) + " add_caret=" + std::to_string(g.add_cursor);
  }
  if (g.suggestions_open) {
    std::vector<std::string> offers;
    // filtered_suggestions holds indices into props.suggestions, and they must be in range because
    // the access is unchecked. With suggestions a, b, c and the filter 2, 0 the offers are c and
    // then a.
    for (std::size_t i : g.filtered_suggestions) offers.push_back(g.props.suggestions[i]);
    s += " offers=" + texts_form(offers);
  }
  // Not tied to suggestions_open: the word appears whenever a highlight is set.
  if (g.highlighted_suggestion) s += " highlight=" + std::to_string(*g.highlighted_suggestion);
  if (g.picker_row) {
    s += " picker=" + std::to_string(*g.picker_row) + " hsv=" + support::format_f32(g.picker_hue) + "," +
         support::format_f32(g.picker_saturation) + "," + support::format_f32(g.picker_value);
  }
  // Zero stands for no drag and prints nothing; another value is shown as its number.
  if (g.picker_drag) s += " picker_drag=" + std::to_string(g.picker_drag);
  return s;
}

// --- Feedback --------------------------------------------------------------------

std::string tooltip_words(const lumbra2::widgets::feedback::TooltipElement& tip) {
  std::string s;
  if (tip.hovered) s += " hovered";
  // Being hovered and being shown are separate states, so either word can appear alone. The box
  // comes from the rich or the text variant, whichever the tooltip uses.
  if (tip.shown()) {
    s += " shown box=" + arg_form(tip.rich() ? tip.rich_box() : tip.text_box());
  }
  return s;
}

// --- Inputs ----------------------------------------------------------------------

// The shortest text that reads back as the value.
std::string shortest(double v) {
  // The longest output has 24 characters, as in -2.2250738585072014e-308, so 32 bytes are enough.
  // to_chars writes no terminating null, which is why the string is built from buffer and end.
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return error == std::errc() ? std::string(buffer, end) : std::string("?");
}

std::string spin_box_words(const in::SpinBoxElement& sb) {
  std::string s = " value=" + shortest(sb.value());
  if (sb.editing()) {
    s += " editing text=" + support::debug_quote(sb.edit_text()) + " caret=" + std::to_string(sb.edit_cursor());
  }
  // If both flags were set, minus would win. The outer test guarantees that the other branch
  // really means plus.
  if (sb.hover_minus() || sb.hover_plus()) s += sb.hover_minus() ? " hovered=minus" : " hovered=plus";
  if (sb.pressed_minus() || sb.pressed_plus()) s += sb.pressed_minus() ? " pressed=minus" : " pressed=plus";
  if (sb.repeat_active()) s += " repeat";
  if (sb.disabled) s += " disabled";
  return s;
}

// checked, hovered, focused, disabled: what both switches show.
std::string switch_words(const in::SwitchElement& e) {
  std::string s;
  if (e.checked()) s += " checked";
  if (e.hovered) s += " hovered";
  if (e.focused) s += " focused";
  if (e.disabled) s += " disabled";
  return s;
}

std::string checkbox_words(const in::CheckboxElement& cb) {
  // The progress word is always added, so a checkbox never yields an empty string, whereas a
  // toggle, which uses switch_words alone, can.
  return switch_words(cb) + " progress=" + arg_form(cb.check_progress());
}

std::string selection_word(const lumbra2::widget::TextSelectionState& s, std::size_t cursor) {
  // The selection state does not know the caret, so the caller has to pass it. Without a range the
  // word is left out.
  const auto range = s.range(cursor);
  return range ? " selection=" + std::to_string(range->first) + ".." + std::to_string(range->second) : "";
}

std::string text_field_words(const in::TextFieldElement& f) {
  // The text and caret words are unconditional, so the line tells an empty field from an element
  // that has no reader.
  std::string s = flag_word(f.hovered, "hovered") + flag_word(f.focused, "focused") +
                  flag_word(f.disabled, "disabled") + " text=" + support::debug_quote(f.text) +
                  " caret=" + std::to_string(f.cursor) + selection_word(f.selection, f.cursor);
  if (f.composition) s += " composition=" + support::debug_quote(*f.composition);
  // The offset is the x part here, the reverse of the lists, which print 0 first and their offset
  // second.
  return s + " scroll=" + support::format_f32(f.scroll_x) + ",0";
}

std::string multiline_edit_words(const in::multiline_edit::MultilineTextEditElement& e) {
  // Taken once and used for both the caret and the selection, so the two are measured from the
  // same byte offset.
  const std::size_t caret = e.cursor_byte_offset();
  return flag_word(e.hovered, "hovered") + flag_word(e.focused, "focused") +
         " text=" + support::debug_quote(e.text()) + " caret=" + std::to_string(caret) +
         selection_word(e.selection, caret) + " lines=" + std::to_string(e.line_count()) +
         " rows=" + std::to_string(e.visual_line_count()) + " scroll_row=" + std::to_string(e.scroll_row);
}

// The words every open list adds: its side and highlight.
std::string open_words(bool open, bool upward, std::optional<std::size_t> highlight) {
  // A closed list reports nothing, even if a direction or highlight is still stored in the
  // element.
  if (!open) return {};
  std::string s = " open";
  if (upward) s += " upward";
  if (highlight) s += " highlight=" + std::to_string(*highlight);
  return s;
}
std::string scroll_word(float scroll) { return " scroll=0," + arg_form(scroll); }
// The rectangle is printed only while the list is open, so a closed one leaves no stale position
// in the output.
std::string list_word(bool open, const lumbra2::core::Rect& list) { return open ? " list=" + arg_form(list) : ""; }

std::string dropdown_words(const in::DropdownElement& d) {
  std::string s;
  if (d.hovered) s += " hovered";
  if (d.focused) s += " focused";
  if (d.disabled) s += " disabled";
  // The scroll word sits outside open_words and is printed for a closed list too, so this reader
  // never returns an empty string.
  s += open_words(d.open(), d.open_upward(), d.highlighted()) + scroll_word(d.list_scroll());
  // Holding the value in a local means that the test and the quoted text use the same reading of
  // the selection.
  if (const std::optional<std::string> value = d.selection().get()) s += " value=" + support::debug_quote(*value);
  return s + list_word(d.open(), d.list_rect());
}

std::string combobox_words(const in::ComboboxElement& c) {
  std::string s;
  if (c.focused) s += " focused";
  s += " text=" + support::debug_quote(c.text()) + " caret=" + std::to_string(c.caret());
  s += open_words(c.open(), c.open_upward(), c.highlighted()) + scroll_word(c.list_scroll());
  // Printed whether the list is open or not, unlike the highlight and the list rectangle.
  s += " filtered=" + arg_form(c.filtered());
  return s + list_word(c.open(), c.dropdown_rect());
}

std::string multiselect_words(const in::MultiselectElement& m) {
  std::string s;
  // open_words is not used because the selection and the query come between the open word and the
  // highlight. The open test therefore has to be repeated for the highlight further down.
  if (m.open()) s += m.open_upward() ? " open upward" : " open";
  s += " selected=" + arg_form(m.selected_items());
  if (m.searchable()) s += " query=" + support::debug_quote(m.query());
  if (m.open() && m.highlighted()) s += " highlight=" + std::to_string(*m.highlighted());
  s += scroll_word(m.list_scroll());
  // The indices on display are given only for an open list, while the selected items above are
  // always given.
  if (m.open()) s += " shown=" + arg_form(m.display_indices());
  return s + list_word(m.open(), m.dropdown_rect());
}

std::string picker_flags(bool open, bool upward) {
  // Unlike open_words, this does not tie the direction to the open state: a closed picker whose
  // direction is upward still prints " upward".
  return (open ? " open" : "") + std::string(upward ? " upward" : "");
}

std::string date_picker_words(const in::DatePickerElement& e) {
  std::string s = picker_flags(e.open(), e.open_upward());
  if (e.value()) s += " value=" + e.value()->to_string();
  // Padded to four and two digits, so year 2024 and month 3 give 2024-03. The month in view is
  // always printed, while the value above it may be absent.
  s += fmt::format(" view={:04}-{:02}", e.view_year(), e.view_month());
  if (e.open()) s += " calendar=" + arg_form(e.calendar_rect());
  return s;
}

std::string time_picker_words(const in::TimePickerElement& e) {
  std::string s = picker_flags(e.open(), e.open_upward());
  if (e.value()) s += " value=" + e.value()->format();
  // The two spin numbers are wrapped in a Time so that they are written by the same format call as
  // the value. They are shown even when no value is set.
  s += " spin=" + in::Time{e.spin_hour(), e.spin_minute()}.format();
  if (e.edit_target()) {
    // Only Hour is compared, so any other target prints as minute.
    s += std::string(" edit=") + (*e.edit_target() == in::TimeBox::Hour ? "hour" : "minute") +
         " edit_text=" + support::debug_quote(e.edit_text());
  }
  if (e.open()) s += " popup=" + arg_form(e.popup_rect());
  return s;
}

std::string color_picker_words(const in::ColorPickerElement& e) {
  const in::ColorValue& c = e.color();
  std::string s = picker_flags(e.open(), e.open_upward());
  s += fmt::format(" color={},{},{},{}", c.r, c.g, c.b, c.a);
  s += " hsv=" + arg_form(e.hsv().hue) + "," + arg_form(e.hsv().saturation) + "," + arg_form(e.hsv().value);
  s += " hex=" + support::debug_quote(e.hex_text());
  if (e.drag() != in::ColorPickerElement::Drag::None) {
    // None was ruled out above, so whatever is not Square is reported as hue.
    s += e.drag() == in::ColorPickerElement::Drag::Square ? " drag=square" : " drag=hue";
  }
  if (e.open()) s += " panel=" + arg_form(e.panel_rect());
  return s;
}

// --- Navigation --------------------------------------------------------------------

// The words that are not empty, blank-separated.
std::string joined(std::initializer_list<std::string> words) {
  std::string s;
  // Skipping empty entries lets a caller pass "" for a word that does not apply: "a", "", "b"
  // gives "a b" with a single blank.
  for (const std::string& w : words) {
    if (!w.empty()) s += (s.empty() ? "" : " ") + w;
  }
  return s;
}

std::string router_view_words(const nav::RouterViewElement& view) {
  // The lock must last until the return value is built, because r refers into the shared router
  // state. The view needs a router here, as the pointer is dereferenced without a test.
  std::lock_guard lock(view.router()->mutex);
  const nav::Router& r = view.router()->router;
  return "path=" + arg_form(r.current_path()) + " history=" + arg_form(r.history()) +
         " index=" + std::to_string(r.history_index());
}

std::string tab_words(const nav::TabElement& tab) {
  return flag_words({{"selected", tab.selected},
                     {"hovered", tab.hovered},
                     {"close_hovered", tab.close_hovered()},
                     {"focused", tab.has_focus()},
                     {"disabled", tab.disabled}});
}

std::string tab_bar_words(const nav::TabBarElement& bar) { return flag_words({{"equal", bar.equal_width()}}); }

std::string breadcrumb_words(const nav::BreadcrumbElement& crumb) {
  return crumb.hovered_item() ? "hovered=" + std::to_string(*crumb.hovered_item()) : std::string();
}

std::string stepper_words(const nav::StepperElement& stepper) {
  std::string steps;
  // One state name per step, in step order and separated by commas. With no steps the word is just
  // "steps=", which joined keeps because it is not empty.
  for (std::size_t i = 0; i < stepper.props().steps.size(); ++i) {
    steps += (i ? "," : "") + std::string(to_string(stepper.state_of(i)));
  }
  // Without a hovered step the last entry is empty and joined drops it, so no trailing blank is
  // left.
  return joined({"variant=" + std::string(to_string(stepper.detected_variant())), "steps=" + steps,
                 stepper.hovered_step() ? "hovered=" + std::to_string(*stepper.hovered_step()) : ""});
}

// --- Overlays ----------------------------------------------------------------------

std::string rect_word(std::string_view word, const lumbra2::core::Rect& r) {
  // Supplies the leading blank itself, so the result can be appended directly after " open".
  return " " + std::string(word) + "=" + arg_form(r);
}

std::string floating_window_words(const ov::FloatingWindowElement& w) {
  // A closed window returns before its rectangle or any of its flags is read, so the output is
  // either empty or starts with open. The dialog and the popup menu follow the same pattern.
  if (!w.is_open()) return {};
  std::string s = " open" + rect_word("window", w.window_rect());
  if (w.moving()) s += " moving";
  if (w.resize_edge()) s += " resizing=" + std::string(ov::to_string(*w.resize_edge()));
  if (w.close_hovered()) s += " close_hovered";
  if (w.title_hovered()) s += " title_hovered";
  if (w.user_sized()) s += " user_sized";
  return s;
}

std::string dialog_words(const ov::DialogElement& d) {
  if (!d.is_open()) return {};
  std::string s = " open" + rect_word("box", d.box());
  // The index is that of the action under the pointer, and it can appear only after the open word
  // and the box.
  if (d.hovered_action()) s += " hovered=" + std::to_string(*d.hovered_action());
  return s;
}

std::string popup_menu_words(const ov::PopupMenuElement& m) {
  if (!m.is_open()) return {};
  std::string s = " open" + rect_word("menu", m.menu_rect());
  if (m.highlighted()) s += " highlighted=" + std::to_string(*m.highlighted());
  return s;
}

std::string popup_panel_words(const ov::PopupPanelElement& p) {
  // The rectangle is asked for only when the panel is open; portal_words does the same with its
  // content.
  return p.is_open() ? " open" + rect_word("panel", p.panel_rect()) : std::string();
}

std::string portal_words(const ov::PortalElement& p) {
  return p.is_open() ? " open" + rect_word("content", p.content_rect()) : std::string();
}

std::string draggable_words(const ov::DraggableElement& d) {
  // pending reports merely that a click is stored, not what it holds.
  return flag_words({{"pressed", d.pressed}, {"dragging", d.dragging}, {"pending", d.pending_click.has_value()}});
}

std::string drop_area_words(const ov::DropAreaElement& d) {
  std::string words = flag_words({{"hovering", d.hovering}});
  // The blank depends on whether hovering was written, so a drop area that only has dropped items
  // starts directly with "dropped=".
  if (!d.dropped.empty()) words += (words.empty() ? "" : " ") + std::string("dropped=") + arg_form(d.dropped);
  return words;
}

// --- Visual ------------------------------------------------------------------------

std::string chip_words(const vi::ChipElement& c) {
  return flag_words({{"hovered", c.hovered},
                     {"pressed", c.pressed},
                     {"close_hovered", c.close_hovered},
                     {"selected", c.props.selected},
                     {"disabled", c.props.disabled}});
}

std::string progress_bar_words(const vi::ProgressBarElement& p) {
  // The value is printed even for an indeterminate bar, and the phase always follows, so both are
  // there to compare in either mode.
  std::string words = "value=" + support::format_f32(p.props.value);
  if (p.props.indeterminate) words += " indeterminate";
  return words + " phase=" + support::format_f32(p.phase);
}

std::string image_words(const vi::ImageElement& i) {
  // loading is the fallback for any state other than Ready and Failed. One of the three words is
  // always present.
  std::string words = i.state == lumbra2::gpu::ImageLoadState::Ready    ? "ready"
                      : i.state == lumbra2::gpu::ImageLoadState::Failed ? "failed"
                                                                        : "loading";
  // Both dimensions must be known. The test does not look at the load state, so the size is
  // printed whenever the element has it.
  if (i.natural_width && i.natural_height) {
    words += " natural=" + std::to_string(*i.natural_width) + "x" + std::to_string(*i.natural_height);
  }
  return words;
}

// `center=LAT,LON zoom=Z [dragging] [pinching] [flying] wheel=A`.
std::string map_view_words(const vi::MapViewElement& m) {
  // The coordinates go through the 64-bit formatter, while the wheel amount below goes through the
  // 32-bit one.
  std::string s = " center=" + support::format_f64(m.lat()) + "," + support::format_f64(m.lon()) +
                  " zoom=" + std::to_string(m.zoom());
  if (m.dragging()) s += " dragging";
  if (m.pinching()) s += " pinching";
  if (m.flying()) s += " flying";
  return s + " wheel=" + support::format_f32(m.wheel());
}

// " lines=0,1|2": the run indices of each line at the laid-out width.
std::string rich_text_words(const vi::RichTextElement& rich) {
  std::string s = " lines=";
  // The lines are computed afresh for the current width of the bounds, so the element must have
  // been laid out for the result to mean anything.
  const auto lines = rich.compute_lines(rich.bounds().width);
  // A dash stands for no lines, so the word never ends in a bare equals sign in that case.
  if (lines.empty()) return s + "-";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) s += "|";
    // Lines with several pieces of one run repeat its index, since each piece writes the run it
    // belongs to.
    for (std::size_t j = 0; j < lines[i].size(); ++j) s += (j ? "," : "") + std::to_string(lines[i][j].run);
  }
  return s;
}

// --- The table -----------------------------------------------------------------------

// For an F that leads each word by a blank (" a b").
template <class E, auto F>
std::string without_lead(const E& e) {
  // Cuts the first character without looking at it, so F has to return either an empty string or
  // one that starts with a blank. " open upward" becomes "open upward", but a reader returning
  // "ready" would come out as "eady".
  std::string words = F(e);
  return words.empty() ? words : words.substr(1);
}
template <class E, auto F>
auto led_words_of_type() {
  // F is a template argument, so without_lead<E, F> is an ordinary function and can be registered
  // just as button_words is.
  return words_of_type<E, without_lead<E, F>>();
}

// Every type here is final.
const std::unordered_map<std::type_index, ElementWords>& readers() {
  // Built once, on the first call, and then shared by later lookups; the language makes that first
  // construction safe across threads. Each type may appear once, as a map built from a list
  // ignores a second entry with an equal key. To add a type, choose between the two registration
  // forms by whether its reader starts with a blank.
  static const std::unordered_map<std::type_index, ElementWords> table{
      words_of_type<bt::ButtonElement, button_words>(),
      words_of_type<bt::SegmentedButtonElement, segmented_button_words>(),
      words_of_type<bt::ToolButtonElement, tool_button_words>(),
      words_of_type<lumbra2::widgets::charts::PieChartElement, pie_chart_words>(),
      words_of_type<ct::DecoratedBoxElement, decorated_box_words>(),
      led_words_of_type<ct::GestureDetectorElement, gesture_detector_words>(),
      led_words_of_type<ct::AnimatedSizeElement, animated_size_words>(),
      led_words_of_type<sc::ScrollViewElement, scroll_view_words>(),
      led_words_of_type<ct::page::PageElement, page_words>(),
      led_words_of_type<ct::VirtualFlexElement, virtual_flex_words>(),
      led_words_of_type<da::table_view::TableViewElement, table_view_words>(),
      words_of_type<da::ListViewElement, list_view_words>(),
      led_words_of_type<da::property_grid::PropertyGridElement, property_grid_words>(),
      led_words_of_type<lumbra2::widgets::feedback::TooltipElement, tooltip_words>(),
      led_words_of_type<in::SpinBoxElement, spin_box_words>(),
      led_words_of_type<in::CheckboxElement, checkbox_words>(),
      led_words_of_type<in::ToggleElement, switch_words>(),
      led_words_of_type<in::TextFieldElement, text_field_words>(),
      led_words_of_type<in::multiline_edit::MultilineTextEditElement, multiline_edit_words>(),
      led_words_of_type<in::DropdownElement, dropdown_words>(),
      led_words_of_type<in::ComboboxElement, combobox_words>(),
      led_words_of_type<in::MultiselectElement, multiselect_words>(),
      led_words_of_type<in::DatePickerElement, date_picker_words>(),
      led_words_of_type<in::TimePickerElement, time_picker_words>(),
      led_words_of_type<in::ColorPickerElement, color_picker_words>(),
      words_of_type<nav::RouterViewElement, router_view_words>(),
      words_of_type<nav::TabElement, tab_words>(),
      words_of_type<nav::TabBarElement, tab_bar_words>(),
      words_of_type<nav::BreadcrumbElement, breadcrumb_words>(),
      words_of_type<nav::StepperElement, stepper_words>(),
      led_words_of_type<ov::FloatingWindowElement, floating_window_words>(),
      led_words_of_type<ov::DialogElement, dialog_words>(),
      led_words_of_type<ov::PopupMenuElement, popup_menu_words>(),
      led_words_of_type<ov::PopupPanelElement, popup_panel_words>(),
      led_words_of_type<ov::PortalElement, portal_words>(),
      words_of_type<ov::DraggableElement, draggable_words>(),
      words_of_type<ov::DropAreaElement, drop_area_words>(),
      words_of_type<vi::ChipElement, chip_words>(),
      words_of_type<vi::ProgressBarElement, progress_bar_words>(),
      words_of_type<vi::ImageElement, image_words>(),
      led_words_of_type<vi::MapViewElement, map_view_words>(),
      led_words_of_type<vi::RichTextElement, rich_text_words>(),
  };
  return table;
}

}  // namespace

std::string state_words(const Element& element) {
  const auto& table = readers();
  // typeid on a reference gives the dynamic type of the object, and the lookup needs an exact
  // match: an element deriving from a listed type would not be found. This match is also what lets
  // an entry treat the element as its own type.
  const auto it = table.find(typeid(element));
  return it == table.end() ? std::string() : it->second(element);
}

std::string property_value_form(const da::PropertyValue& value) {
  // One overload for each kind of value. std::visit requires that every alternative can be called,
  // so a new kind without a matching overload stops the build instead of being printed wrongly.
  struct Form {
    std::string operator()(const da::PropertyValue::Text& t) const {
      return "Text(" + support::debug_quote(t.value) + ")";
    }
    std::string operator()(const da::PropertyValue::Number& n) const {
      return "Number(" + support::format_f64(n.value) + ")";
    }
    std::string operator()(const da::PropertyValue::Bool& b) const { return b.value ? "Bool(true)" : "Bool(false)"; }
    std::string operator()(const da::PropertyValue::Color& c) const {
      // The channels are written in the order red, green, blue, alpha, each as the stored float.
      return "Color(" + support::format_f32(c.value.r) + "," + support::format_f32(c.value.g) + "," +
             support::format_f32(c.value.b) + "," + support::format_f32(c.value.a) + ")";
    }
    std::string operator()(const da::PropertyValue::Choice& c) const {
      // The selected index comes first and the options after it. The index is written as stored,
      // without a check against the number of options.
      return "Choice(" + std::to_string(c.selected) + "," + texts_form(c.options) + ")";
    }
  };
  return std::visit(Form{}, value.kind);
}

}  // namespace lumbra2_inspect
