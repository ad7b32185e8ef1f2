/*
 * Lays out, hit-tests and draws the property grid, and turns typed text back into values. layout
 * settles a size from the props, the style and the widest value; after that the geometry helpers
 * work from bounds_, row_height and scroll_offset, so rows, remove button, completion list and
 * picker move together when the grid scrolls. build_display_list draws the visible rows inside a
 * clip and then calls draw_overlays for the popups. Drawing reads the hover, editing and picker
 * state without changing it; what it does keep is the picker's cached cells. convert_edit
 * preserves the kind of the value being edited and returns nothing for a number or colour it
 * cannot read.
 */
#include "lumbra2/widgets/data/property_grid/element.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "lumbra2/render/display_list/display_list.hpp"
#include "support/utf8.hpp"

namespace lumbra2::widgets::data::property_grid {

namespace dl = render::display_list;

namespace {

constexpr float kMaxHeight = 400;
constexpr float kCompletionRow = 28;
constexpr std::size_t kCompletionsShown = 6;
// The panel is the sum of its parts: 12 + 140 + 8 + 16 + 12 = 188 wide for padding, square, gap,
// hue bar and padding, and 12 + 140 + 12 = 164 high. picker_square and picker_bar place their
// parts by the same numbers, so change them together.
constexpr float kPanelWidth = 188, kPanelHeight = 164;
constexpr float kSquare = 140;

// Replaces the alpha instead of multiplying it, so a style colour's own transparency is dropped
// wherever this is used.
core::Color with_alpha(core::Color c, float a) {
  c.a = a;
  return c;
}
core::Color scaled_rgb(core::Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

// Snaps a channel to the nearest 255th, the steps a #RRGGBB text can express. 0.5 becomes 127.5,
// rounds to 128 and returns 128/255.
float byte_round(float c) { return std::clamp(std::round(c * 255.0f), 0.0f, 255.0f) / 255.0f; }

// A percentage of an unbounded maximum counts as 0.
float resolve(const zss::Dimension& d, float max) {
  if (d.unit == zss::Dimension::Unit::Percent && !std::isfinite(max)) return 0;
  return d.resolve(max);
}

std::optional<double> read_number(std::string_view text) {
  // The standard reading takes one leading plus sign; from_chars does not.
  if (!text.empty() && text[0] == '+') {
    text.remove_prefix(1);
    // Without this test "+-5" would be read as -5 once the plus is gone.
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) return std::nullopt;
  }
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be consumed, so "12px" is refused rather than read as 12. A lone "+" is
  // empty by now and is refused too.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return v;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Two characters by the unsigned base-16 reading: two digits, or a plus
// sign and one digit.
std::optional<int> read_pair(char a, char b) {
  const int low = hex_digit(b);
  if (low < 0) return std::nullopt;
  // "+A" reads as 10, and "1F" as 1 * 16 + 15 = 31. A plus sign in second place is refused by the
  // test on the low digit.
  if (a == '+') return low;
  const int high = hex_digit(a);
  if (high < 0) return std::nullopt;
  return high * 16 + low;
}

// The grid's colours: the style's, else the defaults (read from their
// texts once, not on every frame).
struct Palette {
  core::Color background, border, text, accent;
};
Palette palette(const zss::ZssFields& fields) {
  static const core::Color border = core::Color::from_hex("#E5E7EB");
  static const core::Color text = core::Color::from_hex("#374151");
  static const core::Color accent = core::Color::from_hex("#3B82F6");
  return {fields.background_color.value_or(core::Color{1, 1, 1, 1}), fields.border_color.value_or(border),
          fields.color.value_or(text), fields.accent_color.value_or(accent)};
}

}  // namespace

// Hue is in degrees, saturation and value run from 0 to 1. c is the spread between the strongest
// and weakest channel, x the middle channel's share, and m lifts all three so that the strongest
// equals value. Hue 90 at full saturation and value gives c = 1, x = 0.5, m = 0, so red is about
// half and green full. Hue 360 lands in the last branch with x = 0 and gives the same red as hue
// 0.
core::Color hsv_to_color(float hue, float saturation, float value) {
  const float c = value * saturation;
  const float x = c * (1 - std::fabs(std::fmod(hue / 60.0f, 2.0f) - 1));
  const float m = value - c;
  float r = 0, g = 0, b = 0;
  if (hue < 60) {
    r = c, g = x;
  } else if (hue < 120) {
    r = x, g = c;
  } else if (hue < 180) {
    g = c, b = x;
  } else if (hue < 240) {
    g = x, b = c;
  } else if (hue < 300) {
    r = x, b = c;
  } else {
    r = c, b = x;
  }
  return {byte_round(r + m), byte_round(g + m), byte_round(b + m), 1.0f};
}

// Reads text as a new value of the same kind as current. Only numbers and colours can fail, which
// returns nullopt; for text, booleans and choices every input yields a value.
std::optional<PropertyValue> convert_edit(const PropertyValue& current, std::string_view text) {
  if (std::holds_alternative<PropertyValue::Text>(current.kind)) return PropertyValue::text(std::string(text));
  if (std::holds_alternative<PropertyValue::Number>(current.kind)) {
    const auto v = read_number(text);
    if (!v) return std::nullopt;
    return PropertyValue::number(*v);
  }
  if (std::holds_alternative<PropertyValue::Bool>(current.kind)) {
    // The match is exact and case-sensitive: any other text, "True" included, means false.
    return PropertyValue::boolean(text == "1" || text == "yes" || text == "true");
  }
  if (const auto* colour = std::get_if<PropertyValue::Color>(&current.kind)) {
    while (!text.empty() && text[0] == '#') text.remove_prefix(1);
    // Any number of leading '#' signs is gone by now, so exactly six characters must remain;
    // three-digit short forms are refused.
    if (text.size() != 6) return std::nullopt;
    float channels[3];
    for (int i = 0; i < 3; ++i) {
      const auto v = read_pair(text[2 * i], text[2 * i + 1]);
      if (!v) return std::nullopt;
      channels[i] = static_cast<float>(*v) / 255.0f;
    }
    // A typed colour keeps the row's transparency.
    return PropertyValue::color({channels[0], channels[1], channels[2], colour->value.a});
  }
  const auto& choice = std::get<PropertyValue::Choice>(current.kind);
  const auto it = std::find(choice.options.begin(), choice.options.end(), text);
  // Text that matches no option selects the first one. With duplicate options the earliest match
  // wins.
  const std::size_t index = it == choice.options.end() ? 0 : static_cast<std::size_t>(it - choice.options.begin());
  return PropertyValue::choice(choice.options, index);
}

PropertyGridElement::PropertyGridElement(const PropertyGrid& grid) : props(grid.props) {}

void PropertyGridElement::update(const widget::Widget& widget, widget::UpdateContext& /*ctx*/) {
  const PropertyGrid* grid = widget::downcast_widget<PropertyGrid>(widget);
  if (!grid) return;
  // The whole props are replaced, rows included, so a row changed only in the element's copy is
  // lost unless the new widget carries the change. Scroll, hover, editing and picker state are not
  // reset here and can refer to rows that no longer exist.
  props = grid->props;
  mark_dirty(widget::kDirtyLayout | widget::kDirtyRender);
}

// Style sizes are written into props itself, so layout has one place to read. update copies the
// widget's own sizes over them again.
void PropertyGridElement::style_applied(const zss::ComputedStyle& /*style*/) {
  if (fields.width) props.width = fields.width;
  if (fields.height) props.height = fields.height;
}

float PropertyGridElement::text_width(std::string_view text) const {
  const float size = fields.font_size.value_or(12.0f);
  const std::size_t chars = support::utf8::char_count(text);
  if (text_measure) return text_measure->measure_text_width(text, size, chars);
  // Without a text measurer each character counts as 0.6 of the font size: ten characters at size
  // 12 make 72.
  return static_cast<float>(chars) * size * 0.6f;
}

// Counts the add row as a slot. Row indices and hit tests use properties.size() instead, so the
// add row takes up space without being a property.
std::size_t PropertyGridElement::row_slots() const {
  return props.properties.size() + (props.allow_add_remove ? 1 : 0);
}

widget::Size PropertyGridElement::layout(const layout::Constraints& c) {
  const float min_width = fields.min_width ? resolve(*fields.min_width, c.max_width) : 300.0f;
  const float max_width =
      fields.max_width ? resolve(*fields.max_width, c.max_width) : std::numeric_limits<float>::infinity();
  float width = 0;
  if (props.width) {
    width = resolve(*props.width, c.max_width);
  } else {
    float widest = 0;
    for (const Property& p : props.properties) widest = std::max(widest, text_width(p.value.display()));
    // Without a set width, the name column, widest value and 40 of padding are added up, and the
    // minimum applies: 120 + 100 + 40 = 260 becomes 300.
    width = std::max(props.name_width.value_or(120.0f) + widest + 40, min_width);
  }
  // When the minimum passes the maximum, the maximum wins.
  width = std::min(std::max(width, min_width), max_width);
  // Only the automatic height is capped: 6 slots of 32 give 192, while 13 would give 416 and are
  // held to 400, leaving the rest to scrolling. An explicit height may exceed the cap.
  const float height = props.height ? resolve(*props.height, c.max_height)
                                    : std::min(static_cast<float>(row_slots()) * props.row_height, kMaxHeight);
  widget::Size size{std::min(c.max_width, width), std::min(c.max_height, height)};
  if (std::isnan(size.width)) size.width = c.max_width;
  if (std::isnan(size.height)) size.height = c.max_height;
  return store_size(size);
}

// Without a set width the names take 40% of the actual width, so at the default minimum of 300 the
// column is the 120 that layout assumed.
float PropertyGridElement::name_column() const { return props.name_width.value_or(0.4f * bounds_.width); }
float PropertyGridElement::value_x() const { return bounds_.x + name_column(); }

float PropertyGridElement::row_top(std::size_t row) const {
  // The grid's top is rounded before the row offset is added and the sum is rounded again, which
  // keeps row edges on whole units even at fractional scroll offsets.
  return std::round(static_cast<float>(row) * props.row_height + std::round(bounds_.y) - scroll_offset);
}

// The place row_top would give to an index one past the last property.
float PropertyGridElement::add_row_top() const {
  return std::round(std::round(bounds_.y) + static_cast<float>(props.properties.size()) * props.row_height -
                    scroll_offset);
}

// Maps a point to a property row, or to nothing outside the grid and over the add row or the empty
// space below. With bounds at y 10 and a scroll of 20, a point at y 100 has offset 110, and 110 /
// 32 rounds down to row 3. row_height is a divisor and has to be above 0.
std::optional<std::size_t> PropertyGridElement::row_at(float x, float y) const {
  if (!hit_test(x, y)) return std::nullopt;
  const float offset = y - bounds_.y + scroll_offset;
  if (offset < 0) return std::nullopt;
  const auto row = static_cast<std::size_t>(std::floor(offset / props.row_height));
  if (row >= props.properties.size()) return std::nullopt;
  return row;
}

// Returns a half-open range, counting partly visible rows. A scroll of 40 in a height of 100 with
// rows of 32 gives first = 1 and last = 4 + 1, so rows 1 to 4 are drawn. first is not held to the
// row count and may reach end or pass it, so loop with i < end.
std::pair<std::size_t, std::size_t> PropertyGridElement::visible_rows() const {
  const auto first = static_cast<std::size_t>(std::max(0.0f, std::floor(scroll_offset / props.row_height)));
  const auto last = static_cast<std::size_t>(
      std::max(0.0f, std::floor((scroll_offset + bounds_.height) / props.row_height) + 1));
  return {first, std::min(props.properties.size(), last)};
}

widget::Rect PropertyGridElement::remove_button(std::size_t row) const {
  return {bounds_.x + bounds_.width - 24, row_top(row) + (props.row_height - 16) / 2, 16, 16};
}

widget::Rect PropertyGridElement::completion_list() const {
  const float count = static_cast<float>(filtered_suggestions.size());
  // One line of 28 per match, up to six: three matches give 84, and ten stop at 168.
  return {bounds_.x, add_row_top() + props.row_height, bounds_.width,
          std::min(std::min(count, static_cast<float>(kCompletionsShown)) * kCompletionRow, 168.0f)};
}

widget::Rect PropertyGridElement::picker_panel() const {
  // With no picker open this falls back to row 0, so the result means something only while
  // picker_row is set.
  const float row = static_cast<float>(picker_row.value_or(0));
  const float top = row * props.row_height + bounds_.y - scroll_offset;
  return {value_x(), top + props.row_height + 2, kPanelWidth, kPanelHeight};
}

widget::Rect PropertyGridElement::picker_square() const {
  const widget::Rect p = picker_panel();
  return {p.x + 12, p.y + 12, kSquare, kSquare};
}

widget::Rect PropertyGridElement::picker_bar() const {
  const widget::Rect p = picker_panel();
  return {p.x + 12 + kSquare + 8, p.y + 12, 16, kSquare};
}

float PropertyGridElement::content_height() const { return static_cast<float>(row_slots()) * props.row_height; }
float PropertyGridElement::max_scroll() const { return std::max(content_height() - bounds_.height, 0.0f); }

// The three fire functions only report: they are const and leave the rows alone, so applying a
// change is up to the caller. An unset callback is skipped.
void PropertyGridElement::fire_add(std::string_view name, const PropertyValue& value) const {
  call_if_set(props.on_add, name, value);
}
void PropertyGridElement::fire_change(std::size_t row, const PropertyValue& value) const {
  call_if_set(props.on_change, row, value);
}
void PropertyGridElement::fire_remove(std::size_t row, std::string_view name) const {
  call_if_set(props.on_remove, row, name);
}

void PropertyGridElement::build_display_list(render::DisplayList& list, const widget::Rect& /*clip*/) {
  const auto [background, border, text, accent] = palette(fields);
  const float x = bounds_.x, w = bounds_.width, h = bounds_.height, rh = props.row_height;
  const float rx = std::round(x), n = name_column();

  list.push_rect_bordered(bounds_, background, {8, 8, 8, 8}, {border, 1});
  list.push_clip(bounds_);
  const auto [first, end] = visible_rows();
  for (std::size_t i = first; i < end; ++i) {
    // An empty optional never equals an index, so with no hovered row this goes on to the
    // striping. Hover takes precedence over the darker odd rows.
    const core::Color fill = hovered_row == i ? scaled_rgb(background, 0.97f)
                             : i % 2 == 1     ? scaled_rgb(background, 0.985f)
                                              : background;
    list.push_rect({rx, row_top(i), w, rh}, fill, {0, 0, 0, 0});
  }
  // A second pass, because each row's separator lies on the top edge of the next row. Drawn in the
  // first loop, it would be covered by that row's fill.
  for (std::size_t i = first; i < end; ++i) {
    const float top = row_top(i);
    if (i + 1 < props.properties.size()) list.push_rect({rx, row_top(i + 1), w, 1}, border, {0, 0, 0, 0});
    list.push_rect({std::round(rx + n), top, 1, rh}, border, {0, 0, 0, 0});
    list.push_text(props.properties[i].name, {x + 12, top + (rh - 13) / 2, n - 20, 14}, with_alpha(text, 0.5f), 12);
    draw_value(list, i, top);
  }
  if (props.allow_add_remove) {
    // hovered_row can outlive its row when update brings in a shorter list, so it is checked
    // before use.
    if (hovered_row && *hovered_row < props.properties.size()) {
      const widget::Rect button = remove_button(*hovered_row);
      list.push_rect(button, with_alpha(text, 0.08f), {3, 3, 3, 3});
      list.push_text_centered("\ue5cd", {x + w - 22, button.y + 1, 12, 14}, with_alpha(text, 0.4f), 10);
    }
    const float top = add_row_top();
    list.push_rect({rx, top, w, 1}, border, {0, 0, 0, 0});
    const widget::Rect label{rx + 12, top + (rh - 13) / 2, w - 24, 14};
    if (!adding) {
      list.push_text("+", label, with_alpha(text, 0.3f), 12);
    } else {
      list.push_rect_bordered({rx + 2, top + 2, w - 4, rh - 4}, background, {4, 4, 4, 4}, {accent, 2});
      list.push_text(add_text, label, text, 12);
      list.push_text_cursor_styled(add_text, add_cursor, rx + 12, top + 6, rh - 12, 12,
                                   fields.font_weight.value_or(400), accent, fields.font_family);
    }
  }
  const float content = content_height();
  if (content > h) {
    // The thumb's share of the track equals the visible share of the content, but is at least 20.
    // With h = 400 and content = 800 it is 200 long, and a scroll of 100 out of 400 moves it down
    // 200 * 100 / 400 = 50.
    const float length = std::max(h / content * h, 20.0f);
    const float max = max_scroll();
    const float top = max == 0 ? bounds_.y : bounds_.y + (h - length) * scroll_offset / max;
    list.push_rect({x + w - 6, top, 4, length}, with_alpha(text, 0.2f), {2, 2, 2, 2});
  }
  list.pop_clip();
  // The outline is drawn again with a clear fill, since the row fills have painted over its inner
  // edge. Both this and the overlays come after pop_clip, which lets the popups reach beyond the
  // grid.
  list.push_rect_bordered(bounds_, core::Color{0, 0, 0, 0}, {8, 8, 8, 8}, {border, 1});
  draw_overlays(list);
}

// row must be a valid property index; it is not checked here.
void PropertyGridElement::draw_value(render::DisplayList& list, std::size_t row, float top) const {
  const auto [background, border, text, accent] = palette(fields);
  const float n = name_column(), v = value_x(), w = bounds_.width, rh = props.row_height;
  const float text_top = top + (rh - 13) / 2;
  const PropertyValue& value = props.properties[row].value;
  // The cell being edited shows edit_text and its cursor in place of the stored value, whatever
  // its kind, so the check box or colour swatch disappears meanwhile.
  if (editing_row == row) {
    list.push_rect_bordered({v + 2, top + 2, w - n - 4, rh - 4}, background, {4, 4, 4, 4}, {accent, 2});
    list.push_text(edit_text, {v + 8, text_top, w - n - 16, 14}, text, 12);
    list.push_text_cursor_styled(edit_text, edit_cursor, v + 8, top + 6, rh - 12, 12, fields.font_weight.value_or(400),
                                 accent, fields.font_family);
    return;
  }
  const widget::Rect box{v + 8, top + (rh - 16) / 2, 16, 16};
  const widget::Rect after_box{v + 30, text_top, w - n - 38, 14};
  if (const auto* b = std::get_if<PropertyValue::Bool>(&value.kind)) {
    list.push_rect_bordered(box, b->value ? accent : background, {3, 3, 3, 3}, {border, 1});
    if (b->value) list.push_text_centered("\u2713", box, background, 11);
    list.push_text(b->value ? "true" : "false", after_box, text, 12);
  } else if (const auto* c = std::get_if<PropertyValue::Color>(&value.kind)) {
    // The swatch is drawn with the colour's alpha, which the text beside it leaves out.
    list.push_rect(box, c->value, {3, 3, 3, 3});
    list.push_text(value.display(), after_box, text, 12);
  } else {
    list.push_text(value.display(), {v + 8, text_top, w - n - 16, 14}, text, 12);
  }
}

void PropertyGridElement::draw_overlays(render::DisplayList& list) {
  const auto [background, border, text, accent] = palette(fields);
  const core::Color clear{0, 0, 0, 0};
  if (suggestions_open && !filtered_suggestions.empty()) {
    const widget::Rect l = completion_list();
    list.begin_overlay();
    list.push_shadow(l, {0, 0, 0, 0.1f}, 8, 0, 2, {6, 6, 6, 6});
    list.push_rect_bordered(l, background, {6, 6, 6, 6}, {border, 1});
    const std::size_t shown = std::min(filtered_suggestions.size(), kCompletionsShown);
    for (std::size_t j = 0; j < shown; ++j) {
      const float top = l.y + kCompletionRow * static_cast<float>(j);
      const bool lit = highlighted_suggestion == j;
      if (lit) list.push_rect({l.x, top, l.width, kCompletionRow}, with_alpha(accent, 0.1f), {0, 0, 0, 0});
      // filtered_suggestions holds indices into props.suggestions, not texts; j is the position in
      // the filtered list, and highlighted_suggestion counts the same way.
      list.push_text(props.suggestions[filtered_suggestions[j]], {l.x + 12, top + 7.5f, l.width - 24, 14},
                     lit ? accent : text, 12);
    }
    list.end_overlay();
  }
  if (picker_row) {
    const widget::Rect p = picker_panel(), sq = picker_square(), bar = picker_bar();
    list.begin_overlay();
    list.push_shadow(p, {0, 0, 0, 0.15f}, 12, 0, 4, {8, 8, 8, 8});
    list.push_rect_bordered(p, background, {8, 8, 8, 8}, {border, 1});
    list.push_rect_bordered(sq, clear, {4, 4, 4, 4}, {border, 1});
    // A drag in the square keeps the hue: the cells are made again only
    // when it changes.
    if (!(cell_hue_ == picker_hue)) {
      for (int j = 0; j < 14; ++j) {
        for (int k = 0; k < 14; ++k) {
          // Each cell takes the colour at its centre, saturation growing to the right and value
          // falling downwards. The top left cell has saturation 0.5 / 14, about 0.036, and value
          // about 0.964.
          cells_[static_cast<std::size_t>(j * 14 + k)] = hsv_to_color(
              picker_hue, (static_cast<float>(k) + 0.5f) / 14.0f, 1 - (static_cast<float>(j) + 0.5f) / 14.0f);
        }
      }
      cell_hue_ = picker_hue;
    }
    for (int j = 0; j < 14; ++j) {
      for (int k = 0; k < 14; ++k) {
        // Cells are 10 apart but 10.5 in size, so neighbours overlap and no gap shows between
        // them.
        list.push_rect({sq.x + 10.0f * static_cast<float>(k), sq.y + 10.0f * static_cast<float>(j), 10.5f, 10.5f},
                       cells_[static_cast<std::size_t>(j * 14 + k)], {0, 0, 0, 0});
      }
    }
    // The 10-wide ring is centred on the chosen point, hence the - 5. Saturation 0.5 and value 1
    // put its centre at 70 across, on the top edge.
    const widget::Rect marker{sq.x + picker_saturation * kSquare - 5, sq.y + (1 - picker_value) * kSquare - 5, 10, 10};
    list.push_rect_bordered(marker, clear, {5, 5, 5, 5}, {core::Color{1, 1, 1, 1}, 2});
    list.push_rect_bordered(marker, clear, {5, 5, 5, 5}, {core::Color{0, 0, 0, 0.3f}, 1});
    list.push_rect_bordered(bar, clear, {4, 4, 4, 4}, {border, 1});
    // The bar's colours depend on nothing that changes, so they are made once: twelve hues 30
    // degrees apart at full saturation and value.
    static const std::array<core::Color, 12> bands = [] {
      std::array<core::Color, 12> out;
      for (std::size_t k = 0; k < out.size(); ++k) out[k] = hsv_to_color(30.0f * static_cast<float>(k), 1, 1);
      return out;
    }();
    for (int k = 0; k < 12; ++k) {
      // Twelve steps of 11.666667 fill the bar's 140; the extra half unit of height again hides
      // the seams.
      list.push_rect({bar.x, bar.y + 11.666667f * static_cast<float>(k), 16, 12.166667f},
                     bands[static_cast<std::size_t>(k)], {0, 0, 0, 0});
    }
    // Drawn after the bands so that it stays on top. Hue 180 lies at 0.5 * 140 = 70, and the - 2
    // centres the 4-high marker there.
    list.push_rect_bordered({bar.x - 1, bar.y + picker_hue / 360.0f * kSquare - 2, 18, 4}, clear, {2, 2, 2, 2},
                            {core::Color{1, 1, 1, 1}, 2});
    list.end_overlay();
  }
}

}  // namespace lumbra2::widgets::data::property_grid
