/*
 * Stores one element's resolved properties by name and converts them to typed values when asked. A
 * typed reader looks its property up with get() and passes the result to a shared helper (px_of,
 * dimension_of, color_of, millis_of, as_text), which turns an absent value or a wrong kind into
 * "none". The reader then applies its own default, clamp or keyword table. Only set() changes a
 * style that already exists, and it also drops the cached field readings. The drawn-only name
 * table lets layout_part() cut a style down to what layout may depend on.
 */
#include "lumbra2/zss/computed_style.hpp"

#include <algorithm>
#include <cmath>

#include "lumbra2/core/color.hpp"
#include "lumbra2/core/cursor_kind.hpp"
#include "lumbra2/core/shadow.hpp"
#include "lumbra2/render/display_list/text_style.hpp"
#include "support/number_text.hpp"

namespace lumbra2::zss {

namespace {

using render::display_list::TextAlign;
using render::display_list::TextDecoration;
using core::CursorKind;

// One table serves both directions, to_string() and parse_overflow(), so the two cannot disagree
// on a spelling.
struct OverflowName {
  Overflow value;
  std::string_view name;
};
constexpr OverflowName kOverflowNames[] = {
    {Overflow::Visible, "visible"},
    {Overflow::Hidden, "hidden"},
    {Overflow::Scroll, "scroll"},
};
// Catches a missing or extra row, but not a wrong pairing, since only the count is compared.
static_assert(std::size(kOverflowNames) == kOverflowCount);

struct CursorName {
  std::string_view name;
  CursorKind kind;
};
// Names match exactly and in lower case. "auto" and "default" share one kind, and a name without a
// row, such as "n-resize", gives no cursor.
constexpr CursorName kCursorNames[] = {
    {"auto", CursorKind::Default},        {"default", CursorKind::Default},
    {"pointer", CursorKind::Pointer},     {"text", CursorKind::Text},
    {"grab", CursorKind::Grab},           {"grabbing", CursorKind::Grabbing},
    {"move", CursorKind::Move},           {"not-allowed", CursorKind::NotAllowed},
    {"crosshair", CursorKind::Crosshair}, {"col-resize", CursorKind::ColResize},
    {"row-resize", CursorKind::RowResize},
};

// Read only by drawing code (build_display_list and its helpers), the
// transition and cursor machinery, never by layout, layout_hint, the size
// queries or the position calls. Sorted for the binary search.
constexpr std::string_view kDrawnOnly[] = {
    "accent-color", "backdrop-filter", "background", "background-color", "background-gradient",
    "border-bottom-color", "border-bottom-left-radius", "border-bottom-right-radius", "border-color",
    "border-left-color", "border-radius", "border-right-color", "border-top-color", "border-top-left-radius",
    "border-top-right-radius", "box-shadow", "caret-color", "color", "color-tint", "cursor", "filter", "glow",
    "gutter-color", "icon-color", "icon-color-disabled", "icon-color-hover", "icon-color-selected", "icon-opacity",
    "mix-blend-mode", "noise", "opacity", "outline", "outline-color", "outline-offset", "outline-width",
    "scrollbar-color", "scrollbar-thumb-hover-color", "scrollbar-track-color", "selection-color", "text-decoration",
    "text-shadow", "transition", "transition-delay", "transition-duration", "transition-property",
    "transition-timing-function", "vignette",
};
// A binary search over an unsorted table would miss names, and layout_part() would then keep them.
// A misplaced entry stops the build instead.
static_assert(std::ranges::is_sorted(kDrawnOnly));

// The pointer refers to the string inside the style's map, so views made from it last only as long
// as that stored value does.
const std::string* as_text(const StyleValue* v) { return v ? std::get_if<std::string>(&v->value) : nullptr; }

// A length in pixels: `Length` in px, or a bare number.
std::optional<float> px_of(const StyleValue* v) {
  if (!v) return std::nullopt;
  if (const auto* len = std::get_if<StyleValue::Length>(&v->value)) {
    // A length in another unit is not converted but gives none, so "font-size: 1.2em" ends at the
    // reader's default of 16.
    if (len->unit == LengthUnit::Px) return len->value;
    return std::nullopt;
  }
  if (const auto* n = std::get_if<float>(&v->value)) return *n;
  return std::nullopt;
}

// Like px_of(), but percentages survive as percentages: 50% stays Dimension::percent(50) and a
// bare 120 becomes 120 px. Any other unit, such as em, gives none.
std::optional<Dimension> dimension_of(const StyleValue* v) {
  if (!v) return std::nullopt;
  if (const auto* len = std::get_if<StyleValue::Length>(&v->value)) {
    if (len->unit == LengthUnit::Px) return Dimension::px(len->value);
    if (len->unit == LengthUnit::Percent) return Dimension::percent(len->value);
    return std::nullopt;
  }
  if (const auto* n = std::get_if<float>(&v->value)) return Dimension::px(*n);
  return std::nullopt;
}

std::optional<Color> color_of(const StyleValue* v) {
  if (!v) return std::nullopt;
  if (const auto* c = std::get_if<Color>(&v->value)) return *c;
  return std::nullopt;
}

// Digits with an optional leading "+", as an unsigned integer up to `max`.
std::optional<std::uint64_t> parse_unsigned(std::string_view text, std::uint64_t max) {
  // One plus sign at most is dropped; a second one fails the digit test below, as does any minus
  // sign.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checking after each digit keeps the sum from wrapping. With a limit of 4294967295 the next
    // step reaches at most 42949672959, far below the 64-bit range.
    if (value > max) return std::nullopt;
  }
  return value;
}

std::optional<std::uint32_t> millis_of(const StyleValue* v) {
  if (!v) return std::nullopt;
  // A bare number is already in milliseconds. Out-of-range values stop at the ends of the type: -3
  // gives 0 and 5e9 gives 4294967295.
  if (const auto* n = std::get_if<float>(&v->value)) return support::saturating_cast<std::uint32_t>(*n);
  if (const auto* text = std::get_if<std::string>(&v->value)) return parse_duration(*text);
  return std::nullopt;
}

// The range from '\t' to '\r' takes in tab, line feed, vertical tab, form feed and carriage
// return, whatever the locale.
constexpr bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Word `index` (0-based) of a text split at white space.
std::optional<std::string_view> word_at(std::string_view text, std::size_t index) {
  std::size_t i = 0;
  // Each pass skips blanks and then takes one word, so index 1 of "all 0.3s ease" is "0.3s".
  // Commas do not split, so they stay attached to their word.
  for (std::size_t n = 0;; ++n) {
    while (i < text.size() && is_ascii_space(text[i])) ++i;
    // The text ran out before the wanted word. Empty and all-blank texts end here on the first
    // pass.
    if (i == text.size()) return std::nullopt;
    std::size_t start = i;
    while (i < text.size() && !is_ascii_space(text[i])) ++i;
    if (n == index) return text.substr(start, i - start);
  }
}

// Removes each leading and trailing run of the quote character separately, with no check that the
// two ends match.
std::string_view trim_quotes(std::string_view text, char q) {
  while (!text.empty() && text.front() == q) text.remove_prefix(1);
  while (!text.empty() && text.back() == q) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string_view to_string(Overflow overflow) {
  for (const auto& n : kOverflowNames)
    if (n.value == overflow) return n.name;
  // Reached only by a value that has no row in the table, such as an integer cast to the enum.
  return "visible";
}

std::optional<Overflow> parse_overflow(std::string_view text) {
  for (const auto& n : kOverflowNames)
    if (n.name == text) return n.value;
  return std::nullopt;
}

std::optional<std::uint32_t> parse_duration(std::string_view text) {
  constexpr std::uint64_t kMax = 0xFFFFFFFFu;
  // This test must come before the one for "s", because "250ms" ends in "s" too and would
  // otherwise be handled as seconds.
  if (text.size() >= 2 && text.ends_with("ms")) {
    while (text.ends_with("ms")) text.remove_suffix(2);
    // All trailing "ms" pairs are gone by now, so "5msms" reads as 5, while a lone "ms" leaves an
    // empty text and gives none. Only whole numbers pass, so "1.5ms" gives none.
    auto v = parse_unsigned(text, kMax);
    if (!v) return std::nullopt;
    return static_cast<std::uint32_t>(*v);
  }
  if (text.ends_with('s')) {
    while (text.ends_with('s')) text.remove_suffix(1);
    auto secs = support::parse_f32_text(text);
    if (!secs) return std::nullopt;
    // Seconds may have a fraction or a sign: "0.3s" gives 300, "-1s" is held at 0 and "1e10s" at
    // the largest 32-bit value.
    return support::saturating_cast<std::uint32_t>(*secs * 1000.0f);
  }
  // Without a unit the text counts as whole milliseconds. Unlike seconds, a value over the limit
  // is refused rather than clamped, so "4294967296" gives none.
  auto v = parse_unsigned(text, kMax);
  if (!v) return std::nullopt;
  return static_cast<std::uint32_t>(*v);
}

// The match is exact, so custom properties and unknown names are not found and count as layout
// properties.
bool is_drawn_only(std::string_view property) { return std::ranges::binary_search(kDrawnOnly, property); }

ComputedStyle ComputedStyle::layout_part() const {
  // The result starts without cached readings, so those made for the full style are not carried
  // over to the reduced one. Filling the map directly is enough here, as the names are already
  // unique.
  ComputedStyle out;
  out.reserve(map_.size());
  for (const auto& [name, value] : map_)
    if (!is_drawn_only(name)) out.map_.emplace(name, value);
  return out;
}

ComputedStyle ComputedStyle::with_color(const core::Color& color) {
  // A channel of 0.5 becomes 127.5 and is cut to 127; 2.0 stops at 255 and -1.0 at 0.
  auto channel = [](float c) { return support::saturating_cast<std::uint8_t>(c * 255.0f); };
  ComputedStyle style;
  style.set("color", StyleValue{Color{channel(color.r), channel(color.g), channel(color.b), channel(color.a)}});
  return style;
}

// Returns null for an absent name. The pointer leads into the map, so a later set() of the same
// name changes the value behind it.
const StyleValue* ComputedStyle::get(std::string_view name) const {
  auto it = map_.find(name);
  return it == map_.end() ? nullptr : &it->second;
}

void ComputedStyle::set(std::string_view name, StyleValue value) {
  // Readings made from the old values would now be stale. Copies share them through the pointer,
  // and the reset gives up this style's hold only, so an unchanged copy keeps readings that still
  // fit it.
  readings_.reset();
  auto it = map_.find(name);
  if (it != map_.end()) {
    // Replaces the value in place, so a key string is built only for a name that is new to the
    // map.
    it->second = std::move(value);
  } else {
    map_.emplace(std::string(name), std::move(value));
  }
}

std::optional<Color> ComputedStyle::color() const { return color_of(get("color")); }
std::optional<Color> ComputedStyle::border_color() const { return color_of(get("border-color")); }
std::optional<Color> ComputedStyle::accent_color() const { return color_of(get("accent-color")); }

std::optional<Color> ComputedStyle::background_color() const {
  // Returns even when the value is no colour: with "background: linear-gradient(red, blue);
  // background-color: blue" there is no background colour, and the blue is not used as a fallback.
  if (const StyleValue* bg = get("background")) return color_of(bg);
  return color_of(get("background-color"));
}

const core::Gradient* ComputedStyle::background_gradient() const {
  for (std::string_view name : {"background-gradient", "background", "background-color"}) {
    // The first name present ends the search whatever it holds. A plain colour in
    // background-gradient therefore gives null and hides a gradient stored under background.
    if (const StyleValue* v = get(name)) return std::get_if<core::Gradient>(&v->value);
  }
  return nullptr;
}

std::optional<Dimension> ComputedStyle::width() const { return dimension_of(get("width")); }
std::optional<Dimension> ComputedStyle::height() const { return dimension_of(get("height")); }
std::optional<Dimension> ComputedStyle::min_width() const { return dimension_of(get("min-width")); }
std::optional<Dimension> ComputedStyle::max_width() const { return dimension_of(get("max-width")); }
std::optional<Dimension> ComputedStyle::min_height() const { return dimension_of(get("min-height")); }
std::optional<Dimension> ComputedStyle::max_height() const { return dimension_of(get("max-height")); }

float ComputedStyle::font_size() const { return px_of(get("font-size")).value_or(16.0f); }

std::optional<float> ComputedStyle::flex_grow() const {
  // Going through px_of() means that a length in pixels counts the same as a bare number.
  auto v = px_of(get("flex-grow"));
  if (!v) return std::nullopt;
  return std::max(*v, 0.0f);
}

std::optional<float> ComputedStyle::opacity() const {
  const StyleValue* v = get("opacity");
  if (!v) return std::nullopt;
  std::optional<float> number;
  // The value may be stored as a number or as text, so both are read before the common clamp: 1.5
  // becomes 1 and "-0.2" becomes 0.
  if (const auto* n = std::get_if<float>(&v->value)) {
    number = *n;
  } else if (const auto* text = std::get_if<std::string>(&v->value)) {
    number = support::parse_f32_text(*text);
  }
  if (!number) return std::nullopt;
  return std::clamp(*number, 0.0f, 1.0f);
}

float ComputedStyle::padding() const { return px_of(get("padding-top")).value_or(0.0f); }

std::array<float, 4> ComputedStyle::margin() const {
  // Index 0 is the left side, unlike the CSS shorthand, which starts at the top.
  return {px_of(get("margin-left")).value_or(0.0f), px_of(get("margin-top")).value_or(0.0f),
          px_of(get("margin-right")).value_or(0.0f), px_of(get("margin-bottom")).value_or(0.0f)};
}

bool ComputedStyle::has_margin() const {
  // Tests presence only: "margin-left: auto" makes this true although margin() reports 0 for that
  // side.
  return get("margin-left") || get("margin-top") || get("margin-right") || get("margin-bottom");
}

std::optional<std::array<Dimension, 4>> ComputedStyle::border_radius_dimensions() const {
  // This order fixes the meaning of the result's indices, clockwise from the top left.
  static constexpr std::string_view kCorners[] = {"border-top-left-radius", "border-top-right-radius",
                                                  "border-bottom-right-radius", "border-bottom-left-radius"};
  std::array<Dimension, 4> out{};
  bool any = false;
  for (std::size_t i = 0; i < 4; ++i) {
    if (auto d = dimension_of(get(kCorners[i]))) {
      out[i] = *d;
      any = true;
    }
  }
  // The flag tells "no usable corner" apart from corners explicitly set to 0 px, which do return
  // an array.
  if (!any) return std::nullopt;
  return out;
}

std::optional<std::string_view> ComputedStyle::font_family() const {
  const std::string* text = as_text(get("font-family"));
  if (!text) return std::nullopt;
  // Double quotes go first, so a single-quoted name inside double quotes is fully unwrapped; with
  // the nesting reversed, the inner double quotes stay. The view points into the stored text.
  return trim_quotes(trim_quotes(*text, '"'), '\'');
}

std::optional<std::uint16_t> ComputedStyle::font_weight() const {
  const StyleValue* v = get("font-weight");
  if (!v) return std::nullopt;
  // A number saturates, so 70000 gives 65535, whereas the text "70000" fails the limit further
  // down and gives none.
  if (const auto* n = std::get_if<float>(&v->value)) return support::saturating_cast<std::uint16_t>(*n);
  const auto* text = std::get_if<std::string>(&v->value);
  if (!text) return std::nullopt;
  if (*text == "normal") return 400;
  if (*text == "bold") return 700;
  // The relative keywords map to fixed weights; no parent weight is consulted.
  if (*text == "bolder") return 800;
  if (*text == "lighter") return 300;
  auto w = parse_unsigned(*text, 0xFFFF);
  if (!w) return std::nullopt;
  return static_cast<std::uint16_t>(*w);
}

std::optional<TextAlign> ComputedStyle::text_align() const {
  // The two axes are read separately and joined at the end, so an unknown word on one axis does
  // not discard the other.
  std::optional<std::uint8_t> h;
  std::optional<std::uint8_t> v;
  if (const std::string* text = as_text(get("text-align"))) {
    if (*text == "left") h = TextAlign::kLeft;
    else if (*text == "center") h = TextAlign::kCenter;
    else if (*text == "right") h = TextAlign::kRight;
  }
  if (const std::string* text = as_text(get("text-vertical-align"))) {
    if (*text == "top") v = TextAlign::kTop;
    else if (*text == "center") v = TextAlign::kMiddle;
    else if (*text == "bottom") v = TextAlign::kBottom;
  }
  if (!h && !v) return std::nullopt;
  // One usable axis is enough, and the other defaults to left or middle: "text-align: right" alone
  // gives right and middle.
  return TextAlign::make(h.value_or(TextAlign::kLeft), v.value_or(TextAlign::kMiddle));
}

std::optional<TextDecoration> ComputedStyle::text_decoration() const {
  const std::string* text = as_text(get("text-decoration"));
  if (!text) return std::nullopt;
  // The whole text must equal one keyword, so a combination of several decorations gives none.
  if (*text == "none") return TextDecoration::None;
  if (*text == "underline") return TextDecoration::Underline;
  if (*text == "line-through") return TextDecoration::LineThrough;
  return std::nullopt;
}

std::optional<CursorKind> ComputedStyle::cursor() const {
  const std::string* text = as_text(get("cursor"));
  if (!text) return std::nullopt;
  for (const auto& n : kCursorNames)
    if (n.name == *text) return n.kind;
  return std::nullopt;
}

std::optional<Overflow> ComputedStyle::overflow() const {
  const std::string* text = as_text(get("overflow"));
  if (!text) return std::nullopt;
  return parse_overflow(*text);
}

std::optional<core::Shadows> ComputedStyle::box_shadow() const {
  const std::string* text = as_text(get("box-shadow"));
  if (!text) return std::nullopt;
  // The text is parsed again on every call; nothing is stored in the style.
  return core::Shadows::parse(*text);
}

std::optional<std::string_view> ComputedStyle::animation_name() const {
  const std::string* text = as_text(get("animation-name"));
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

std::optional<std::uint32_t> ComputedStyle::animation_duration_ms() const {
  // Only the longhand is consulted; there is no fallback to a shorthand, unlike the transition
  // readers.
  return millis_of(get("animation-duration"));
}

std::optional<std::uint32_t> ComputedStyle::animation_delay_ms() const { return millis_of(get("animation-delay")); }

std::optional<std::string_view> ComputedStyle::transition_property() const {
  if (const std::string* text = as_text(get("transition-property"))) return std::string_view(*text);
  if (const std::string* text = as_text(get("transition"))) return word_at(*text, 0);
  return std::nullopt;
}

std::optional<std::uint32_t> ComputedStyle::transition_duration_ms() const {
  // A longhand that does not read as a time falls through: "transition-duration: fast; transition:
  // all 200ms" gives 200.
  if (auto ms = millis_of(get("transition-duration"))) return ms;
  if (const std::string* text = as_text(get("transition"))) {
    // In a list such as "color 1s, opacity 2s" the second word is "1s,", which parse_duration()
    // refuses because of its comma.
    if (auto word = word_at(*text, 1)) return parse_duration(*word);
  }
  return std::nullopt;
}

std::optional<std::string_view> ComputedStyle::transition_easing() const {
  if (const std::string* text = as_text(get("transition-timing-function"))) return std::string_view(*text);
  if (const std::string* text = as_text(get("transition"))) return word_at(*text, 2);
  return std::nullopt;
}

}  // namespace lumbra2::zss
