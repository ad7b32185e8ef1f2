/*
 * Turns a computed style into the typed fields of ZssFields and answers drawing questions from
 * them: colours, icon tint, corner radii, scrollbar look and transform. What a style yields is
 * worked out on first use and cached in that style's field_readings() slot, so elements that share
 * a style share the parsing. apply() copies fields by a 64-bit mask, while apply_transitions()
 * stores property maps that start_transition_to() and the effective colours read later.
 * setup_keyframe_animation() reads the animation_name that apply() fills, so it belongs after it.
 * reset() keeps base_props and a running keyframe animation, so the next restyle can continue from
 * them.
 */
#include "lumbra2/zss/fields.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <iterator>
#include <mutex>
#include <numbers>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <utility>

#include "lumbra2/core/text.hpp"
#include "lumbra2/zss/style_engine.hpp"
#include "support/fatal.hpp"
#include "support/log.hpp"

namespace lumbra2::zss {

// Everything the record derives from one style, each part made on its first
// use and kept with the style (see ComputedStyle::field_readings).
struct FieldReadings {
  // What apply() takes: each field's reading (empty when the style does not
  // give it or it does not read), and which of the fields assigned only
  // when their property is named were named.
  struct Style {
    StyleFields fields;
    // The name the "animation" shorthand gives, read once for
    // setup_keyframe_animation.
    std::optional<std::string> shorthand_animation;
    // A flag is raised by the property being present, not by its value reading well. An unknown
    // word for "mix-blend-mode" therefore empties the field instead of leaving the blend mode of
    // an earlier style.
    struct {
      bool line_height = false;
      bool mix_blend_mode = false;
      bool text_transform = false;
      bool text_shadow = false;
      bool scrollbar_policy = false;
      bool scrollbar_fade_delay = false;
    } assigns;
    // By style_field_bit: the fields that hold a value, and
    // those apply() assigns (the set ones, the ones always assigned, the
    // named ones of `assigns`, and the other half of colour or gradient).
    std::uint64_t set = 0;
    // Contains `set` as a subset. A bit here but not in `set` makes apply() copy an empty
    // optional, which is how a field gets cleared.
    std::uint64_t assigned = 0;
  };
  // What apply_transitions() takes.
  struct Transition {
    // Shared with the elements that use the style, so apply_transitions() can compare addresses
    // before it compares whole maps.
    std::shared_ptr<const animation::AnimatedPropertyMap> props;
    animation::TransitionState specs;  // nothing running
    // True when the map has a background, text or border colour. It feeds has_state_visuals,
    // without which start_transition_to() does nothing.
    bool colour_slot = false;
    // What a restyle onto this style starts from another style's map: the
    // specs with the started transitions, by that map, which the entry
    // holds so its address names it while cached. Every record restyled
    // alike starts the same, so it is worked out once per pair of styles.
    std::vector<std::pair<std::shared_ptr<const animation::AnimatedPropertyMap>, animation::TransitionState>> starts;
  };
  // The two halves fill independently: a style passed to apply_transitions() as a hover or focus
  // state gets its transition half without read_style() running for it.
  std::optional<Style> style;
  std::optional<Transition> transition;
};

namespace {

// One row of a word table: an enum value and its spelling in a style sheet.
template <class E>
struct Word {
  E value;
  std::string_view text;
};

// True when row i holds the enum value i. The to_string() functions index the tables by enum
// value, so a swapped row would return the wrong word.
template <class E, std::size_t N>
constexpr bool words_in_order(const Word<E> (&table)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    if (static_cast<std::size_t>(table[i].value) != i) return false;
  return true;
}

// Reverse lookup by exact, case-sensitive match: "uppercase" is found, "Uppercase" gives nothing.
template <class E, std::size_t N>
std::optional<E> find_word(const Word<E> (&table)[N], std::string_view text) {
  for (const auto& w : table)
    if (w.text == text) return w.value;
  return std::nullopt;
}

constexpr Word<TextTransform> kTextTransforms[] = {
    {TextTransform::None, "none"},
    {TextTransform::Uppercase, "uppercase"},
    {TextTransform::Lowercase, "lowercase"},
    {TextTransform::Capitalize, "capitalize"},
};
// The size check catches a missing row, which would let to_string() read past the table, and the
// order check catches a misplaced one.
static_assert(std::size(kTextTransforms) == kTextTransformCount && words_in_order(kTextTransforms));

// There is no row for "normal", so that word reads as nothing. Because read_style() still marks
// the property as named, writing "normal" clears a blend mode set earlier.
constexpr Word<BlendMode> kBlendModes[] = {
    {BlendMode::Multiply, "multiply"},      {BlendMode::Screen, "screen"},
    {BlendMode::Overlay, "overlay"},        {BlendMode::Darken, "darken"},
    {BlendMode::Lighten, "lighten"},        {BlendMode::ColorDodge, "color-dodge"},
    {BlendMode::ColorBurn, "color-burn"},   {BlendMode::SoftLight, "soft-light"},
    {BlendMode::HardLight, "hard-light"},   {BlendMode::Difference, "difference"},
    {BlendMode::Exclusion, "exclusion"},
};
static_assert(std::size(kBlendModes) == kBlendModeCount && words_in_order(kBlendModes));

constexpr Word<IconState> kIconStates[] = {
    {IconState::Normal, "normal"},
    {IconState::Hovered, "hovered"},
    {IconState::Selected, "selected"},
    {IconState::Disabled, "disabled"},
};
static_assert(std::size(kIconStates) == kIconStateCount && words_in_order(kIconStates));

// Replaces the alpha rather than multiplying it; the caller works out the final value.
core::Color with_alpha(core::Color c, float alpha) {
  c.a = alpha;
  return c;
}

constexpr std::string_view kLogTarget = "lumbra2::zss::fields";

// --- Readings of one style value ---------------------------------------

// A bare number, or a length in px.
std::optional<float> px(const StyleValue* v) {
  // Both 12 and 12px give 12. A length in another unit, a text or a colour gives nothing, and for
  // most fields that means apply() keeps the earlier value.
  if (!v) return std::nullopt;
  if (const float* n = std::get_if<float>(&v->value)) return *n;
  if (const auto* l = std::get_if<StyleValue::Length>(&v->value); l && l->unit == LengthUnit::Px) return l->value;
  return std::nullopt;
}

// For the style getters that already return an optional colour; it converts with the same function
// as colour(), so both routes give comparable values.
std::optional<core::Color> linear(const std::optional<Color>& c) {
  if (!c) return std::nullopt;
  return animation::zss_color_to_core(*c);
}

std::optional<core::Color> colour(const StyleValue* v) {
  if (!v) return std::nullopt;
  if (const Color* c = std::get_if<Color>(&v->value)) return animation::zss_color_to_core(*c);
  return std::nullopt;
}

// The pointer leads into the style's own value, so it must not outlive that value. Null covers
// both a missing property and one that is not stored as text.
const std::string* text(const StyleValue* v) { return v ? std::get_if<std::string>(&v->value) : nullptr; }

// An empty reading stays empty instead of becoming 0, so a missing property is still told apart
// from a given one: 1.5 becomes 1, nothing stays nothing.
std::optional<float> clamped01(std::optional<float> v) {
  if (v) *v = std::clamp(*v, 0.0f, 1.0f);
  return v;
}

// A negative size or delay is kept as 0 rather than dropped, so it still counts as given.
std::optional<float> non_negative(std::optional<float> v) {
  if (v) *v = std::max(*v, 0.0f);
  return v;
}

std::optional<animation::FilterChain> filter_chain(const StyleValue* v) {
  const std::string* t = text(v);
  if (!t) return std::nullopt;
  auto chain = effects::parse_filter_chain(*t);
  // A text without a usable filter counts as no value, so the field's bit stays clear and apply()
  // leaves the earlier filter in place.
  if (chain.empty()) return std::nullopt;
  return chain;
}

// Split at every comma, brackets or not: a glow colour is written without
// commas.
std::optional<core::Shadows> glow_list(const std::string& t) {
  core::Shadows out;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = t.find(',', start);
    // For "a, b" the first piece runs from 0 to the comma at 1. The second starts at 2 and runs to
    // the end of the text, since find() then returns npos. Trimming removes its leading space.
    std::string_view piece(t.data() + start, (comma == std::string::npos ? t.size() : comma) - start);
    // A piece that does not parse is skipped and the others still count.
    if (auto s = core::Shadow::parse(core::trim(piece))) out.items.push_back(*s);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (out.empty()) return std::nullopt;
  return out;
}

// --- Names no element reads ----------------------------------------------

constexpr std::string_view kKnownNames[] = {
    "background", "background-color", "background-gradient", "color", "border-color", "accent-color",
    "border-radius", "border-width", "border", "border-left-width", "border-top-width", "border-right-width",
    "border-bottom-width", "border-left-color", "border-top-color", "border-right-color", "border-bottom-color",
    "border-top-left-radius", "border-top-right-radius", "border-bottom-right-radius",
    "border-bottom-left-radius", "width", "height", "min-width", "max-width", "min-height", "max-height",
    "padding", "padding-left", "padding-right", "padding-top", "padding-bottom", "margin", "margin-left",
    "margin-top", "margin-right", "margin-bottom", "font-size", "font-weight", "font-family", "icon-size",
    "icon-color", "icon-color-selected", "icon-color-hover", "icon-color-disabled", "icon-opacity",
    "selection-color", "caret-color", "line-height", "transform", "transform-origin", "translate-x",
    "translate-y", "rotate", "scale", "scale-x", "scale-y", "opacity", "cursor", "box-shadow", "overflow",
    "text-align", "text-vertical-align", "text-decoration", "letter-spacing", "text-transform", "text-shadow",
    "line-clamp", "gap", "transition", "transition-property", "transition-duration",
    "transition-timing-function", "animation", "animation-name", "animation-duration",
    "animation-timing-function", "animation-iteration-count", "animation-delay", "animation-direction",
    "animation-fill-mode", "animation-play-state", "filter", "backdrop-filter", "mix-blend-mode", "outline",
    "outline-width", "outline-color", "outline-offset", "glow", "color-tint", "noise", "vignette",
    "gutter-color", "flex-grow", "grid-color", "axis-color", "axis-font-size", "title-font-size",
    "legend-font-size", "tooltip-background", "tooltip-border-color", "label-color", "label-font-size",
    "value-font-size", "track-color", "needle-color", "point-size", "divider-thickness", "scrollbar-width",
    "scrollbar-color", "scrollbar-thumb-hover-color", "scrollbar-track-color", "scrollbar-radius",
    "scrollbar-policy", "scrollbar-fade-delay", "editor-bg", "editor-fg", "editor-gutter-bg",
    "editor-gutter-fg", "editor-cursor", "editor-selection", "editor-current-line", "editor-bracket-match",
    "editor-whitespace", "editor-find-match", "editor-find-current", "token-keyword", "token-keyword-control",
    "token-type", "token-type-builtin", "token-function", "token-function-macro", "token-constant",
    "token-constant-builtin", "token-string", "token-string-special", "token-number", "token-comment",
    "token-operator", "token-punctuation", "token-variable", "token-property", "token-attribute", "token-tag",
    "token-namespace",
    // Read by widgets from their computed style themselves.
    "segment-padding", "elevation", "shadow-color", "item-height", "header-bg", "header-color",
    "header-font-size", "header-padding", "row-hover-bg", "row-selected-bg", "row-striped-bg", "row-padding",
    "row-padding-left", "row-padding-top", "row-padding-right", "row-padding-bottom", "cell-font-size",
    "cell-padding", "cell-min-width", "cell-max-width", "grid-alpha",
};

// Length first, so most names are told apart without comparing text.
bool shorter_first(std::string_view a, std::string_view b) {
  // Orders "gap" before "color" because 3 is less than 5, and compares text just between names of
  // equal length. Sorting and searching must use this same order, or the binary search misses
  // names.
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

bool is_known_name(std::string_view name) {
  // Sorted on the first call and kept for the rest of the run. The views point at string literals,
  // so they stay valid.
  static const auto sorted = [] {
    std::vector<std::string_view> v(std::begin(kKnownNames), std::end(kKnownNames));
    std::ranges::sort(v, shorter_first);
    return v;
  }();
  // Names starting with "--" are custom properties chosen by the style author, so they cannot be
  // listed and are accepted as they are.
  return name.starts_with("--") || std::ranges::binary_search(sorted, name, shorter_first);
}

// Owns copies of the names, because a view into a style's property name could dangle once that
// style is gone.
struct WarnedNames {
  std::mutex mutex;
  std::unordered_set<std::string> names;
};

void warn_unsupported(std::string_view name) {
  static WarnedNames warned;
  bool first;
  {
    // The lock covers just the insertion; logging happens after it is released, so a slow log does
    // not hold up other threads. The second part of emplace()'s result is true for a new name
    // alone.
    std::lock_guard lock(warned.mutex);
    first = warned.names.emplace(name).second;
  }
  // Entered even when warnings are filtered out: each name once per run.
  if (first) support::log::warn(kLogTarget, "[ZSS] Свойство '{}' не поддерживается и будет проигнорировано", name);
}

// --- Transition half -------------------------------------------------------

template <class T>
bool hover_differs(const HeapOptional<T>& hover, const HeapOptional<T>& base) {
  // No hover value means hovering changes nothing, so that is no difference. A hover value with no
  // base value is one.
  return hover && (!base || *base != *hover);
}

// The masks are built by shifting a 64-bit one by the field's index, and a shift by 64 or more is
// undefined.
static_assert(kStyleFieldCount <= 64, "a style field's bit must fit the record's mask");

// Per style field by its bit: empty it, or copy it from another record.
// Tables, so a mask of a few fields costs a few calls and reads nothing of
// the others.
template <std::size_t I>
void clear_field(StyleFields& s) {
  (s.*std::get<I>(kStyleMembers).member).reset();
}
template <std::size_t I>
void copy_field(StyleFields& to, const StyleFields& from) {
  constexpr auto member = std::get<I>(kStyleMembers).member;
  // Copies an empty optional too, so one table serves both setting and clearing in apply().
  to.*member = from.*member;
}
template <std::size_t... I>
constexpr auto clear_table(std::index_sequence<I...>) {
  return std::array<void (*)(StyleFields&), sizeof...(I)>{&clear_field<I>...};
}
template <std::size_t... I>
constexpr auto copy_table(std::index_sequence<I...>) {
  return std::array<void (*)(StyleFields&, const StyleFields&), sizeof...(I)>{&copy_field<I>...};
}
// Indexed by bit number. The order of kStyleMembers, the order in which for_each_style_member()
// visits and the bits of style_field_bit() must agree, or a mask would clear or copy the wrong
// field.
constexpr auto kClearField = clear_table(std::make_index_sequence<kStyleFieldCount>{});
constexpr auto kCopyField = copy_table(std::make_index_sequence<kStyleFieldCount>{});

// Reads the values first and derives the masks at the end from what the fields then hold, so a new
// field has to be filled before the mask loop. Callers go through style_reading(), which keeps the
// result.
FieldReadings::Style read_style(const ComputedStyle& style) {
  FieldReadings::Style r;
  StyleFields& f = r.fields;
  // A colour and a gradient are never both set by one style.
  if (const core::Gradient* g = style.background_gradient()) {
    // The gradient is asked for first and wins; the colour is looked at when there is none.
    f.background_gradient = *g;
  } else if (auto c = style.background_color()) {
    f.background_color = animation::zss_color_to_core(*c);
  }
  f.color = linear(style.color());
  f.border_color = linear(style.border_color());
  f.accent_color = linear(style.accent_color());
  f.border_radius = style.border_radius_dimensions();

  // Left, top, right, bottom: border_widths keeps this order.
  std::optional<float> sides[4] = {px(style.get("border-left-width")), px(style.get("border-top-width")),
                                   px(style.get("border-right-width")), px(style.get("border-bottom-width"))};
  // One given side is enough, and the others count as 0: a lone "border-left-width" of 2px gives
  // {2, 0, 0, 0}.
  if (sides[0] || sides[1] || sides[2] || sides[3]) {
    f.border_widths = std::array<float, 4>{sides[0].value_or(0), sides[1].value_or(0), sides[2].value_or(0),
                                         sides[3].value_or(0)};
    // The single width is filled when all four sides are given and equal. Four sides of 1px give
    // border_widths {1, 1, 1, 1} and border_width 1; with three sides given, just the array is
    // filled.
    if (sides[0] && sides[1] && sides[2] && sides[3] && *sides[0] == *sides[1] && *sides[0] == *sides[2] &&
        *sides[0] == *sides[3])
      f.border_width = *sides[0];
  }

  f.width = style.width();
  f.height = style.height();
  f.min_width = style.min_width();
  f.max_width = style.max_width();
  f.min_height = style.min_height();
  f.max_height = style.max_height();

  // Paddings are always assigned: a style without a side empties it.
  f.padding_left = px(style.get("padding-left"));
  f.padding_right = px(style.get("padding-right"));
  f.padding_top = px(style.get("padding-top"));
  f.padding_bottom = px(style.get("padding-bottom"));

  f.font_size = px(style.get("font-size"));
  f.font_weight = style.font_weight();
  if (auto family = style.font_family()) f.font_family = std::string(*family);

  f.icon_size = px(style.get("icon-size"));
  f.icon_color = colour(style.get("icon-color"));
  f.icon_color_selected = colour(style.get("icon-color-selected"));
  f.icon_color_hover = colour(style.get("icon-color-hover"));
  f.icon_color_disabled = colour(style.get("icon-color-disabled"));
  f.icon_opacity = clamped01(px(style.get("icon-opacity")));
  f.selection_color = colour(style.get("selection-color"));
  f.caret_color = colour(style.get("caret-color"));
  if (const StyleValue* v = style.get("line-height")) {
    // Raised before the value is examined. 1.5 becomes a number and 24px a pixel height, while
    // another unit leaves the field empty but assigned, which clears an earlier line height.
    r.assigns.line_height = true;
    if (const float* n = std::get_if<float>(&v->value)) f.line_height = LineHeight::number(*n);
    else if (const auto* l = std::get_if<StyleValue::Length>(&v->value); l && l->unit == LengthUnit::Px)
      f.line_height = LineHeight::px(l->value);
  }
  // One length or number is stored as such, not as text, and is ignored.
  if (const std::string* t = text(style.get("transform-origin")))
    f.transform_origin = parser::TransformOrigin::parse(*t);

  f.opacity = style.opacity();
  f.cursor = style.cursor();
  f.box_shadow = style.box_shadow();
  f.overflow = style.overflow();

  f.filter = filter_chain(style.get("filter"));
  f.backdrop_filter = filter_chain(style.get("backdrop-filter"));
  f.outline_width = px(style.get("outline-width"));
  f.outline_color = colour(style.get("outline-color"));
  f.outline_offset = px(style.get("outline-offset"));
  f.gutter_color = colour(style.get("gutter-color"));
  if (const std::string* t = text(style.get("glow"))) f.glow = glow_list(*t);
  f.color_tint = colour(style.get("color-tint"));
  f.noise = clamped01(px(style.get("noise")));
  f.vignette = clamped01(px(style.get("vignette")));
  if (const std::string* t = text(style.get("mix-blend-mode"))) {
    // Raised for a text value alone; a value of another type leaves the element's blend mode
    // untouched.
    r.assigns.mix_blend_mode = true;
    f.mix_blend_mode = parse_blend_mode(*t);
  }

  f.text_align = style.text_align();
  f.text_decoration = style.text_decoration();

  f.letter_spacing = px(style.get("letter-spacing"));
  if (const std::string* t = text(style.get("text-transform"))) {
    r.assigns.text_transform = true;
    f.text_transform = parse_text_transform(*t);
  }
  if (const std::string* t = text(style.get("text-shadow"))) {
    r.assigns.text_shadow = true;
    // A text that gives no shadow leaves the field empty but assigned, so it removes a shadow from
    // an earlier style.
    f.text_shadow = parse_text_shadow(*t);
  }
  f.gap = px(style.get("gap"));
  f.flex_grow = non_negative(px(style.get("flex-grow")));
  f.divider_thickness = non_negative(px(style.get("divider-thickness")));
  f.scrollbar_width = non_negative(px(style.get("scrollbar-width")));
  f.scrollbar_color = colour(style.get("scrollbar-color"));
  f.scrollbar_thumb_hover_color = colour(style.get("scrollbar-thumb-hover-color"));
  f.scrollbar_track_color = colour(style.get("scrollbar-track-color"));
  f.scrollbar_radius = non_negative(px(style.get("scrollbar-radius")));
  if (const std::string* t = text(style.get("scrollbar-policy"))) {
    r.assigns.scrollbar_policy = true;
    // A word the parser does not know clears the policy, and scrollbar_style() then stays with its
    // default.
    f.scrollbar_policy = parse_scrollbar_policy(*t);
  }
  if (const StyleValue* v = style.get("scrollbar-fade-delay")) {
    // Unlike the policy, a value of any type raises this flag, so a delay in a unit px() cannot
    // read empties the field.
    r.assigns.scrollbar_fade_delay = true;
    f.scrollbar_fade_delay = non_negative(px(v));
  }

  // Kept apart from the shorthand's name because setup_keyframe_animation() prefers this one when
  // both are given.
  if (auto name = style.animation_name()) f.animation_name = std::string(*name);
  if (const std::string* t = text(style.get("animation")))
    r.shorthand_animation = animation::AnimationShorthand::parse(*t).name;

  // Once per style: the names are warned about once per process anyway.
  for (const auto& entry : style.properties())
    if (!is_known_name(entry.first)) warn_unsupported(entry.first);

  // Counts along with the visit, so bit i stands for the i-th member. The 64-bit one matters:
  // shifting a plain int would overflow for the higher fields.
  std::size_t i = 0;
  for_each_style_member([&](std::string_view, auto member) {
    if (f.*member) r.set |= std::uint64_t{1} << i;
    ++i;
  });
  auto bit = [](auto member) { return style_field_bit(member); };
  // The paddings are added whether set or not, so a style without "padding-left" clears the one an
  // earlier style gave.
  r.assigned = r.set | bit(&StyleFields::padding_left) | bit(&StyleFields::padding_right) |
               bit(&StyleFields::padding_top) | bit(&StyleFields::padding_bottom);
  // A gradient removes an earlier colour and a colour removes an earlier gradient. A style with
  // neither adds no bit, so the element keeps the background it has.
  if (f.background_gradient) r.assigned |= bit(&StyleFields::background_color);
  else if (f.background_color) r.assigned |= bit(&StyleFields::background_gradient);
  // These bits change something when a property was named but did not read; otherwise `set`
  // already holds them.
  if (r.assigns.line_height) r.assigned |= bit(&StyleFields::line_height);
  if (r.assigns.mix_blend_mode) r.assigned |= bit(&StyleFields::mix_blend_mode);
  if (r.assigns.text_transform) r.assigned |= bit(&StyleFields::text_transform);
  if (r.assigns.text_shadow) r.assigned |= bit(&StyleFields::text_shadow);
  if (r.assigns.scrollbar_policy) r.assigned |= bit(&StyleFields::scrollbar_policy);
  if (r.assigns.scrollbar_fade_delay) r.assigned |= bit(&StyleFields::scrollbar_fade_delay);
  return r;
}

// The slot belongs to the style and can be filled through a const reference, since it is a cache
// and not part of the style's meaning.
FieldReadings& readings_of(const ComputedStyle& style) {
  std::shared_ptr<FieldReadings>& slot = style.field_readings();
  if (!slot) slot = std::make_shared<FieldReadings>();
  return *slot;
}

// Runs read_style(), with its warnings about unknown names, on the first request; later calls
// return the stored result. The reference lives as long as the style's slot.
const FieldReadings::Style& style_reading(const ComputedStyle& style) {
  FieldReadings& r = readings_of(style);
  if (!r.style) r.style = read_style(style);
  return *r.style;
}

// The transitions a restyle from `from` onto the style of `read` starts,
// nothing running before.
const animation::TransitionState& started_from(FieldReadings::Transition& read,
                                               const std::shared_ptr<const animation::AnimatedPropertyMap>& from) {
  // Bounds the cache to eight earlier styles per target style. The ninth pushes out the oldest
  // entry, whose start state is simply worked out again if it is needed.
  constexpr std::size_t kKept = 8;
  for (const auto& [map, state] : read.starts)
    if (map == from) return state;
  if (read.starts.size() >= kKept) read.starts.erase(read.starts.begin());
  // Starts from a copy so that read.specs itself stays without running transitions for the next
  // pair.
  animation::TransitionState state = read.specs;
  state.start_transition(*from, *read.props);
  // The reference may dangle after the next call on the same reading, as the vector can erase or
  // reallocate. The caller uses it at once.
  return read.starts.emplace_back(from, std::move(state)).second;
}

FieldReadings::Transition& transition_reading(const ComputedStyle& style) {
  FieldReadings& r = readings_of(style);
  if (!r.transition) {
    FieldReadings::Transition t{
        std::make_shared<const animation::AnimatedPropertyMap>(animation::AnimatedPropertyMap::from_style(style)),
        animation::TransitionState::parse_from_style(style), false, {}};
    // These are the three properties that effective_bg(), effective_fg() and
    // effective_border_color() look up.
    t.colour_slot = t.props->get_color("background-color") || t.props->get_color("color") ||
                    t.props->get_color("border-color");
    r.transition = std::move(t);
  }
  return *r.transition;
}


}  // namespace

std::string_view to_string(TextTransform transform) {
  // Indexing by enum value is valid because the static_assert on the table proves row i holds
  // value i.
  return kTextTransforms[static_cast<std::size_t>(transform)].text;
}
std::optional<TextTransform> parse_text_transform(std::string_view text) { return find_word(kTextTransforms, text); }

std::string_view to_string(BlendMode mode) { return kBlendModes[static_cast<std::size_t>(mode)].text; }
std::optional<BlendMode> parse_blend_mode(std::string_view text) { return find_word(kBlendModes, text); }

std::optional<ScrollbarPolicy> parse_scrollbar_policy(std::string_view text) {
  if (text == "auto") return ScrollbarPolicy::Auto;
  if (text == "always") return ScrollbarPolicy::Always;
  // Three spellings mean the same policy. Other unknown words give nothing rather than a default,
  // so the caller decides what that means.
  if (text == "never" || text == "none" || text == "hidden") return ScrollbarPolicy::Never;
  return std::nullopt;
}

std::string_view to_string(IconState state) { return kIconStates[static_cast<std::size_t>(state)].text; }
std::optional<IconState> parse_icon_state(std::string_view text) { return find_word(kIconStates, text); }

core::Color icon_color(const ZssFields& f, IconState state, const core::Color& fallback) {
  // Points at the general icon colour until a state offers a better one. It may point at an empty
  // optional, which the value_or() chain below handles.
  const std::optional<core::Color>* candidate = &f.icon_color;
  switch (state) {
    case IconState::Normal: break;
    case IconState::Hovered:
      if (f.icon_color_hover) candidate = &f.icon_color_hover;
      break;
    case IconState::Selected:
      // A selected icon without its own colour takes the accent colour even when icon_color is
      // given.
      if (f.icon_color_selected) candidate = &f.icon_color_selected;
      else if (f.accent_color) candidate = &f.accent_color;
      break;
    case IconState::Disabled:
      if (f.icon_color_disabled) candidate = &f.icon_color_disabled;
      break;
  }
  core::Color c = candidate->value_or(f.color.value_or(fallback));
  // Dims a colour borrowed from another state. A given disabled colour is used with its own alpha,
  // so it is not faded twice.
  if (state == IconState::Disabled && !f.icon_color_disabled) c.a *= 0.38f;
  // The style reading is already clamped; clamping here covers a value that reached the field
  // another way.
  if (f.icon_opacity) c.a *= std::clamp(*f.icon_opacity, 0.0f, 1.0f);
  return c;
}

void ZssFields::apply(const ComputedStyle& style) {
  const FieldReadings::Style& r = style_reading(style);
  const StyleFields& given = r.fields;
  // Most fields keep their value when the style does not give one; the
  // paddings, the named fields of `assigns` and the other half of colour or
  // gradient are assigned even when empty.
  const std::uint64_t assigned = r.assigned;
  // Visits the set bits from the lowest up: countr_zero() gives the index and bits & (bits - 1)
  // drops that bit. For 0b1010 it copies field 1, then field 3, and stops.
  for (std::uint64_t bits = assigned; bits; bits &= bits - 1) kCopyField[std::countr_zero(bits)](*this, given);
  // Assigned bits take their new state and the rest keep theirs. With style_set_ 0b0110, assigned
  // 0b0011 and set 0b0001 the result is 0b0101: field 0 became set, field 1 was emptied, field 2
  // was kept.
  style_set_ = (style_set_ & ~assigned) | r.set;
}

void ZssFields::reset() {
  // In place: a new record to copy over this one would be as large again.
  // Only what may be set is written, or read: the record spans many cache
  // lines, most of them unset.
  check_style_set();
  // Relies on the mask naming every field that holds a value, which is why the check runs first; a
  // field without its bit would survive the reset.
  for (std::uint64_t bits = style_set_; bits; bits &= bits - 1) kClearField[std::countr_zero(bits)](*this);
  style_set_ = 0;
  // These lists are not style fields and have no bits, so they are cleared by hand. base_props is
  // left alone, because apply_transitions() compares the new style against it.
  base_filter.reset();
  hover_filter.reset();
  base_box_shadow.reset();
  hover_box_shadow.reset();
  base_glow.reset();
  hover_glow.reset();
  if (keyframe_animation) {
    // Set aside rather than dropped, so setup_keyframe_animation() can carry it on if the new
    // style names the same animation. Otherwise each restyle would start it from the beginning.
    set_aside_animation_ = std::move(keyframe_animation);
    // Makes the field plainly empty, whatever the move left in it.
    keyframe_animation.reset();
  }
  has_state_visuals = false;
}

// Checks one direction: a held value must have its bit, while a bit without a value passes and
// costs one needless clear. Without assertions the body is empty.
void ZssFields::check_style_set() const {
#if !defined(NDEBUG) || defined(_GLIBCXX_ASSERTIONS)
  // A field written past apply() and set_style_field() would outlive the
  // restyle.
  std::size_t i = 0;
  for_each_style_member([&](std::string_view, auto member) {
    QUORIN_CHECK(((style_set_ >> i++) & 1) || !(this->*member), "style field written outside apply()");
  });
#endif
}

// Takes null for a state that has no style of its own and empties that state's map. The decision
// to start transitions is made against the previous base_props, so the steps must keep their
// order.
void ZssFields::apply_transitions(const ComputedStyle& base, const ComputedStyle* hover, const ComputedStyle* active,
                                  const ComputedStyle* focus, const ComputedStyle* selected) {
  FieldReadings::Transition& read = transition_reading(base);
  const animation::AnimatedPropertyMap& next = *read.props;
  // The first styling (nothing previous) animates nothing, and neither does
  // a restyle that leaves every value as it was.
  if (!read.specs.specs().empty() && base_props && base_props.shared() != read.props && *base_props != next) {
    // The start state depends just on the two styles, so it comes from the cache kept with the new
    // one instead of being computed for every element.
    transitions.assign(started_from(read, base_props.shared()));
  } else {
    transitions.restart_with_specs_of(read.specs);
  }
  // A target already equal to the new base is kept.
  if (transition_target.shared() != read.props && transition_target != next) set_transition_target(read.props);
  // Replaced only now, after the comparison with the old map. Done earlier, the two would be equal
  // and no restyle would animate.
  base_props = read.props;
  // Starts from the base's own colours; the states below can raise the flag but not lower it.
  has_state_visuals = read.colour_slot;
  auto take = [&](SharedOptional<animation::AnimatedPropertyMap>& into, const ComputedStyle* style) {
    if (!style) {
      into.reset();
      return;
    }
    const FieldReadings::Transition& state = transition_reading(*style);
    // Shares the cached map instead of copying it.
    into = state.props;
    has_state_visuals = has_state_visuals || state.colour_slot;
  };
  take(hover_props, hover);
  take(active_props, active);
  take(focus_props, focus);
  take(selected_props, selected);

  // The maps read "filter", "box-shadow" and "glow" texts with the same
  // readers as the style does (an empty chain or list is no value), so
  // their slots are those lists without parsing them again.
  base_filter = base_props->filter();
  hover_filter = hover_props ? hover_props->filter() : std::nullopt;
  base_box_shadow = base_props->box_shadow();
  hover_box_shadow = hover_props ? hover_props->box_shadow() : std::nullopt;
  base_glow = base_props->glow();
  hover_glow = hover_props ? hover_props->glow() : std::nullopt;
  // A style whose hover changes just a shadow, filter or glow may have no colour in its maps.
  // Without this the flag would stay false and start_transition_to() would return early.
  if (hover_differs(hover_filter, base_filter) || hover_differs(hover_box_shadow, base_box_shadow) ||
      hover_differs(hover_glow, base_glow))
    has_state_visuals = true;
}

void ZssFields::start_transition_to(bool hovered, bool active, bool focused, bool selected) {
  // Leaves before the target is touched, so an element with no transition specs or no state
  // visuals keeps the target it had.
  if (!has_state_visuals || transitions.specs().empty()) return;
  // Start from what is drawn now, not from the resting values.
  animation::AnimatedPropertyMap current = base_props ? *base_props : animation::AnimatedPropertyMap{};
  if (base_props) {
    // Overlays the running values on the base values. If a hover fade is reversed halfway, the way
    // back begins at the halfway colour instead of jumping. Names missing from base_props are not
    // looked up.
    base_props->for_each([&](std::string_view name, const animation::AnimatedValue&) {
      if (auto now = transitions.get_animated_value(name); now && !now->is_none()) current.set(name, std::move(*now));
    });
  }
  // Refers to one of the state maps or to a static empty map, not to transition_target, so it
  // stays valid after the target is replaced on the next line.
  const animation::AnimatedPropertyMap& target = target_props(hovered, active, focused, selected);
  set_transition_target(target);
  transitions.start_transition(current, target);

  // Filter, box shadow and glow follow the hover flag alone.
  const animation::FilterChain no_filter;
  const animation::FilterChain& filter_from = base_filter ? *base_filter : no_filter;
  transitions.start_filter_transition(filter_from, hovered && hover_filter ? *hover_filter : filter_from);

  const core::Shadows none;
  // Begins at the list now running, or else at the resting list, and heads for the hover list when
  // hovered and one is given. Otherwise it heads back to the resting list, which is empty when the
  // style has none.
  auto shadows = [&](std::string_view property, std::optional<core::Shadows> running,
                     const HeapOptional<core::Shadows>& base, const HeapOptional<core::Shadows>& hover) {
    const core::Shadows& resting = base ? *base : none;
    const core::Shadows& to = hovered && hover ? *hover : resting;
    transitions.start_shadow_transition(property, running ? *running : resting, to);
  };
  shadows("box-shadow", transitions.box_shadow(), base_box_shadow, hover_box_shadow);
  shadows("glow", transitions.glow(), base_glow, hover_glow);
}

void ZssFields::setup_keyframe_animation(const ComputedStyle& base, const StyleEngine& engine) {
  // The name animation-name gives, else the one the "animation" shorthand
  // gives: the animation is made from either.
  const std::optional<std::string>& name = animation_name ? animation_name : style_reading(base).shorthand_animation;
  if (!name) {
    // A style without an animation ends the one reset() set aside.
    set_aside_animation_.reset();
    return;
  }
  // Brings the old animation back before names are compared, so the test below sees it and can
  // keep it running.
  if (!keyframe_animation && set_aside_animation_) {
    keyframe_animation = std::move(set_aside_animation_);
    set_aside_animation_.reset();
  }
  if (!keyframe_animation) {
    // Nothing to continue, so whatever from_style() yields is taken, including nothing.
    keyframe_animation = animation::KeyframeAnimation::from_style(base, engine.stylesheet);
    return;
  }
  // The same animation still in progress is left alone, so a restyle does not restart it. A
  // finished one, or one with another name, is built anew.
  if (keyframe_animation->name == *name && keyframe_animation->is_running()) return;
  // A name without @keyframes keeps the old animation.
  if (auto fresh = animation::KeyframeAnimation::from_style(base, engine.stylesheet))
    keyframe_animation = std::move(fresh);
}

constexpr std::string_view kTransformNames[6] = {"translate-x", "translate-y", "rotate", "scale", "scale-x", "scale-y"};

// Each overload ends in keep_resting_transform(). Writing transition_target directly would leave
// resting_ describing the old target.
void ZssFields::set_transition_target(std::optional<animation::AnimatedPropertyMap> target) {
  if (target) {
    transition_target = *target;
  } else {
    transition_target.reset();
  }
  keep_resting_transform();
}

// Takes a share of the map, which suits the cached maps of a style; apply_transitions() uses this
// one.
void ZssFields::set_transition_target(std::shared_ptr<const animation::AnimatedPropertyMap> target) {
  transition_target = std::move(target);
  keep_resting_transform();
}

void ZssFields::set_transition_target(const animation::AnimatedPropertyMap& target) {
  transition_target = target;
  keep_resting_transform();
}

void ZssFields::keep_resting_transform() {
  // Starts from defaults, so transforms of the previous target do not linger when the new one
  // names fewer of them or is empty.
  resting_ = Resting{};
  // Read once per target change, so compute_active_transform() needs no map lookups for an element
  // at rest.
  if (transition_target) resting_.any = transition_target->read_transform(resting_.values);
}

// Gives nothing when the element needs no transform, which callers must tell apart from a matrix.
// The pivot is worked out from `rect`, so the result holds for that rectangle alone.
std::optional<core::Transform> ZssFields::compute_active_transform(const core::Rect& rect) const {
  const bool animating = keyframe_animation && keyframe_animation->is_running();
  const bool moving = !transitions.running().empty();
  // The common case: nothing set, nothing running.
  if (!animating && !moving && !resting_.any) return std::nullopt;

  // By rising priority: resting value, running transition, keyframe.
  std::array<float, 6> v = resting_.values;
  // A layer overrides just the names it has a value for. With a resting scale of 1.1 and a
  // transition now at 1.05, v[3] becomes 1.05 while a resting rotation stays.
  if (moving) {
    for (std::size_t i = 0; i < 6; ++i)
      if (auto t = transitions.get_animated_float(kTransformNames[i])) v[i] = *t;
  }
  if (animating) {
    // Sampled once, so the six values belong to the same moment of the animation.
    const animation::AnimatedPropertyMap frame = keyframe_animation->current_values();
    for (std::size_t i = 0; i < 6; ++i)
      if (auto k = frame.get_float(kTransformNames[i])) v[i] = *k;
  }
  const float tx = v[0];
  const float ty = v[1];
  const float rotation = v[2];
  // The common scale multiplies the one per axis: "scale" 2 with "scale-x" 0.5 and "scale-y" 1
  // gives sx 1 and sy 2.
  const float sx = v[3] * v[4];
  const float sy = v[3] * v[5];

  // The distance from 1 to the next larger float, so a scale that misses 1 by one rounding step
  // still counts as none.
  constexpr float kEpsilon = 1.1920929e-7f;
  // Written so that a NaN anywhere fails the identity test.
  if (tx == 0 && ty == 0 && rotation == 0 && std::abs(sx - 1) <= kEpsilon && std::abs(sy - 1) <= kEpsilon)
    return std::nullopt;

  const bool scaled = sx != 1 || sy != 1;
  const bool rotated = rotation != 0;
  // A pure move does not depend on the pivot, so the pivot and the trigonometry are skipped.
  if (!scaled && !rotated) return core::Transform::translate(tx, ty);

  // Without a transform origin the pivot is the centre of the rectangle.
  float px = rect.x + rect.width * 0.5f;
  float py = rect.y + rect.height * 0.5f;
  if (transform_origin) {
    auto along = [](const parser::OriginAxis& a, float size) {
      // A relative origin is a fraction here, so 0.5 is the middle, unlike Dimension, where 50 is
      // half.
      return a.unit == parser::OriginAxis::Unit::Px ? a.value : a.value * size;
    };
    px = rect.x + along(transform_origin->x, rect.width);
    py = rect.y + along(transform_origin->y, rect.height);
  }
  float cos_t = 1;
  float sin_t = 0;
  if (rotated) {
    // The style gives degrees; std::cos and std::sin take radians.
    const float theta = rotation * std::numbers::pi_v<float> / 180.0f;
    cos_t = std::cos(theta);
    sin_t = std::sin(theta);
  }
  // p' = R·S·(p − pivot) + pivot + t
  core::Transform m;
  // A point is mapped as x' = m11*x + m21*y + m31 and y' = m12*x + m22*y + m32, so the scale is
  // applied before the rotation.
  m.m11 = cos_t * sx;
  m.m12 = sin_t * sx;
  m.m21 = -sin_t * sy;
  m.m22 = cos_t * sy;
  // Chosen so that the pivot lands on itself plus the move. With a pivot x of 50, a scale of 2 and
  // no rotation or move, m31 is 50 - 100 = -50, and 2 * 50 - 50 is 50 again.
  m.m31 = px + tx - (m.m11 * px + m.m21 * py);
  m.m32 = py + ty - (m.m12 * px + m.m22 * py);
  return m;
}

core::Color ZssFields::effective_color(std::string_view property, const animation::AnimatedPropertyMap& state,
                                       const core::Color& fallback) const {
  // A running transition beats the state's own colour, or the fade would not be seen. Next come
  // the state's map, the base map for a state that does not name the property, and the caller's
  // fallback.
  if (auto c = transitions.get_animated_color(property)) return *c;
  if (auto c = state.get_color(property)) return *c;
  if (base_props)
    if (auto c = base_props->get_color(property)) return *c;
  return fallback;
}

core::Color ZssFields::effective_bg(const animation::AnimatedPropertyMap& state, const core::Color& fallback) const {
  return effective_color("background-color", state, fallback);
}
core::Color ZssFields::effective_fg(const animation::AnimatedPropertyMap& state, const core::Color& fallback) const {
  return effective_color("color", state, fallback);
}
core::Color ZssFields::effective_border_color(const animation::AnimatedPropertyMap& state,
                                              const core::Color& fallback) const {
  return effective_color("border-color", state, fallback);
}

const animation::AnimatedPropertyMap& ZssFields::target_props(bool hovered, bool active, bool focused,
                                                              bool selected) const {
  // Active beats selected, then focused, then hovered. A flag whose state has no map is passed
  // over: pressed and hovered without an active style gives the hover map.
  if (active && active_props) return *active_props;
  if (selected && selected_props) return *selected_props;
  if (focused && focus_props) return *focus_props;
  if (hovered && hover_props) return *hover_props;
  if (base_props) return *base_props;
  // Static, so the returned reference stays valid for an element that has not been styled yet.
  static const animation::AnimatedPropertyMap kEmpty;
  return kEmpty;
}

// Pixel radii for the four corners. The fallback applies when no radius is given at all, not
// corner by corner.
std::array<float, 4> ZssFields::border_radius_resolved(float reference, float fallback) const {
  if (!border_radius) return {fallback, fallback, fallback, fallback};
  std::array<float, 4> out{};
  for (std::size_t i = 0; i < 4; ++i) {
    const Dimension& d = (*border_radius)[i];
    // Pixels pass through. A percentage is taken of the reference, so 50 with a reference of 40
    // gives 20. With an infinite or NaN reference it becomes 0, which keeps such values out of the
    // result.
    if (d.unit == Dimension::Unit::Px) out[i] = d.value;
    else out[i] = std::isfinite(reference) ? d.value * reference / 100.0f : 0.0f;
  }
  return out;
}

zss::ScrollbarStyle ZssFields::scrollbar_style(const core::Color& content) const {
  // Begins with a complete style derived from the content colour; the fields below override just
  // the parts they give.
  auto s = zss::ScrollbarStyle::with_foreground(content);
  float default_radius = s.radius;
  if (scrollbar_width) {
    s.width = *scrollbar_width;
    // Half the width gives fully rounded ends: a width of 8 gives a radius of 4. An explicit
    // radius still wins below.
    default_radius = *scrollbar_width / 2;
  }
  if (scrollbar_color) {
    s.thumb_color = *scrollbar_color;
    // Without a hover colour the thumb colour is made more opaque: an alpha of 0.4 becomes 0.68,
    // and 0.8 is capped at 1.
    s.thumb_hover_color = scrollbar_thumb_hover_color
                              ? *scrollbar_thumb_hover_color
                              : with_alpha(*scrollbar_color, std::min(scrollbar_color->a * 1.7f, 1.0f));
  } else if (scrollbar_thumb_hover_color) {
    // The hover colour alone is given, so the resting thumb keeps its default colour.
    s.thumb_hover_color = *scrollbar_thumb_hover_color;
  }
  if (scrollbar_track_color) s.track_color = *scrollbar_track_color;
  // Comes after the width, since the width may have changed the default radius.
  s.radius = scrollbar_radius.value_or(default_radius);
  if (scrollbar_policy) s.policy = *scrollbar_policy;
  if (scrollbar_fade_delay) s.fade_delay = *scrollbar_fade_delay;
  return s;
}

}  // namespace lumbra2::zss
