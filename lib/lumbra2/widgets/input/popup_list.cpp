/*
 * Gives the popup lists of input widgets their styling, placement and row arithmetic. A PopupStyle
 * takes colours and height limits from the computed style and turns a content height into a list
 * height; that height decides the opening direction, and both together give the list and overlay
 * rectangles. PopupRows maps between vertical positions and row indices for hit testing and
 * drawing. The direction passed to the rectangle functions must be the same for both, or the
 * claimed overlay would not cover the drawn list.
 */
#include "lumbra2/widgets/input/popup_list.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "lumbra2/zss/color.hpp"
#include "lumbra2/zss/computed_style.hpp"
#include "lumbra2/zss/dimension.hpp"
#include "lumbra2/zss/fields.hpp"

namespace lumbra2::widgets::input {
namespace {

struct PopupColorName {
  PopupColor color;
  std::string_view variable;
};
// popup_variable indexes this table by the enum's value, so the rows must stand in the order of
// PopupColor.
constexpr PopupColorName kPopupColorNames[] = {
    {PopupColor::Background, "--popup-background"},
    {PopupColor::Color, "--popup-color"},
    {PopupColor::Accent, "--popup-accent"},
    {PopupColor::Border, "--popup-border"},
    {PopupColor::HoverBackground, "--popup-hover-background"},
    {PopupColor::HoverColor, "--popup-hover-color"},
    {PopupColor::SelectedBackground, "--popup-selected-background"},
    {PopupColor::SelectedColor, "--popup-selected-color"},
};
// Compares only the number of rows; two rows in the wrong order would still compile.
static_assert(std::size(kPopupColorNames) == kPopupColorCount);

// A plain number or pixels as they are, a percentage of a 1000-pixel
// reference; other kinds and units are no height.
std::optional<float> height_value(const zss::StyleValue* value) {
  if (!value) return std::nullopt;
  if (const float* n = std::get_if<float>(&value->value)) return *n;
  if (const auto* l = std::get_if<zss::StyleValue::Length>(&value->value)) {
    if (l->unit == zss::LengthUnit::Px) return l->value;
    // 25 percent becomes 250, whatever the window's size.
    if (l->unit == zss::LengthUnit::Percent) return l->value * 1000 / 100;
  }
  return std::nullopt;
}

}  // namespace

std::string_view popup_variable(PopupColor color) {
  return kPopupColorNames[static_cast<std::size_t>(color)].variable;
}

// Only overwrites: a variable that is missing or not a colour leaves the earlier value in place,
// so a second call does not bring back defaults. Colours are limited to those in `read`, while
// both heights are looked up on every call.
void PopupStyle::apply(const zss::ComputedStyle& style, std::span<const PopupColor> read) {
  for (const PopupColor c : read) {
    const zss::StyleValue* value = style.get(popup_variable(c));
    if (!value) continue;
    if (const auto* colour = std::get_if<zss::Color>(&value->value)) {
      colors[static_cast<std::size_t>(c)] = colour->to_linear();
    }
  }
  if (const std::optional<float> h = height_value(style.get("--popup-max-height"))) max_height = h;
  if (const std::optional<float> h = height_value(style.get("--popup-min-height"))) min_height = h;
}

float PopupStyle::list_height(float content, float fallback_max) const {
  // The minimum is applied last and so beats the maximum: content 500, maximum 200 and minimum 300
  // give 300.
  return std::max(std::min(content, max_height.value_or(fallback_max)), min_height.value_or(0));
}

bool opens_upward(const Rect& field, float list_height, float window_height) {
  // Upward needs both room above and too little room below; if neither side fits, the list goes
  // down. With a gap of 4, a field at y 300, 40 high, and a list of 108 in a window of 400 would
  // end at 452 below but needs just 112 above, so it opens upward.
  return list_height + kPopupGap <= field.y && window_height < field.y + field.height + list_height + kPopupGap;
}

Rect popup_list_rect(const Rect& field, float list_height, bool upward) {
  const float y = upward ? field.y - list_height - kPopupGap : field.y + field.height + kPopupGap;
  return {field.x, y, field.width, list_height};
}

Rect popup_overlay_rect(const Rect& field, float list_height, bool upward) {
  // The height is the same either way; only the top moves, to the list when it is above and to the
  // field otherwise.
  const float y = upward ? field.y - list_height - kPopupGap : field.y;
  return {field.x, y, field.width, field.height + kPopupGap + list_height};
}

void request_popup_overlay(widget::EventContext& ctx, const Rect& area) {
  ctx.open_overlay = false;  // not modal
  ctx.overlay_position = {area.x, area.y};
  ctx.overlay_size = {area.width, area.height};
  // Withdraws a close asked for earlier on the same context, as close_popup_overlay withdraws an
  // open, so the later call wins.
  ctx.close_overlay = false;
}

void close_popup_overlay(widget::EventContext& ctx) {
  ctx.open_overlay.reset();
  ctx.close_overlay = true;
}

std::optional<std::size_t> PopupRows::at(float y) const {
  // Written as a negated comparison so that a NaN position is refused as well.
  if (count == 0 || !(y >= top)) return std::nullopt;
  std::size_t i = static_cast<std::size_t>(std::floor((y - top) / kPopupRowHeight));
  // The division may round across a band's edge; the bands decide.
  if (i > 0 && y < row_top(i)) --i;
  // A position right on an edge belongs to the row below it. Both corrections come before the
  // check against `count`, so a last row that was rounded up is not lost.
  if (y >= row_top(i + 1)) ++i;
  if (i >= count) return std::nullopt;
  return i;
}

// Returns a half-open range. With top 0, rows of 36 and a span from 36 to 72, it is {1, 2};
// `inclusive` also takes the rows that merely touch the span, giving {0, 3}.
PopupRows::Range PopupRows::visible(float from, float to, bool inclusive) const {
  if (count == 0 || !(to >= from)) return {};
  const auto reaches = [&](std::size_t i) {
    const float bottom = row_top(i) + kPopupRowHeight;
    return inclusive ? bottom >= from : bottom > from;
  };
  const auto starts_before = [&](std::size_t i) { return inclusive ? row_top(i) <= to : row_top(i) < to; };
  const float n = static_cast<float>(count);
  // Starts a row early, and `end` below starts late, so the exact tests only have to trim.
  // Clamping comes before the cast because a negative float has no defined conversion to an
  // unsigned index.
  std::size_t first = static_cast<std::size_t>(std::clamp(std::floor((from - top) / kPopupRowHeight) - 1, 0.0f, n));
  while (first < count && !reaches(first)) ++first;
  std::size_t end = static_cast<std::size_t>(std::clamp(std::floor((to - top) / kPopupRowHeight) + 2, 0.0f, n));
  while (end > first && !starts_before(end - 1)) --end;
  // An empty result must not come out with its end before its start.
  return {first, std::max(first, end)};
}

float popup_max_scroll(float content_height, float list_height) { return std::max(0.0f, content_height - list_height); }

FieldPalette FieldPalette::of(const zss::ZssFields& fields, std::string_view default_text) {
  FieldPalette p;
  p.background = fields.background_color.value_or(core::Color{1, 1, 1, 1});
  p.text = fields.color.value_or(core::Color::from_hex(default_text));
  p.border = fields.border_color.value_or(core::Color::from_hex("#D1D5DB"));
  p.accent = fields.accent_color.value_or(core::Color::from_hex("#3B82F6"));
  // Derived from the text colour chosen above, so it follows the style or the default alike.
  p.muted = with_alpha(p.text, 0.5f);
  return p;
}

float field_width(const std::optional<zss::Dimension>& width, float available) {
  // Without a width the field takes all that is available, even if that is infinite; a percentage
  // of infinity yields 0 instead.
  if (!width) return available;
  if (width->unit == zss::Dimension::Unit::Px) return std::min(available, width->value);
  return std::isfinite(available) ? std::min(available, width->value * available / 100) : 0;
}

std::optional<float> reported_size(const std::optional<zss::Dimension>& width) {
  if (!width) return std::nullopt;
  // Percentages use a fixed reference of 1000, so 50 reports 500, and nothing is capped here,
  // unlike in field_width.
  return width->unit == zss::Dimension::Unit::Px ? width->value : width->value * 1000 / 100;
}

core::Color with_alpha(core::Color c, float alpha) {
  c.a = alpha;
  return c;
}

// Results are not clamped: a factor above 1 can push a channel past 1.
core::Color shaded(core::Color c, float factor) { return {c.r * factor, c.g * factor, c.b * factor, c.a}; }

}  // namespace lumbra2::widgets::input
