/*
 * Turns palettes into sheets and editable maps, stores the user's colours and style rules, and
 * holds the advanced editor's component tables and the records' field lists. The hash maps have no
 * dependable order, so sheet order comes from kThemeKeys: append_root_block walks that table and
 * asks a callback for each value. A fixed palette becomes a custom theme through to_map, which
 * copies its texts, and later edits touch just that copy. The component tables are constant data
 * linked by spans, from properties to selectors to components.
 */
#include "dravik_quorin/theme_data/palette.hpp"

#include "quorin_common/models/wire_tables.hpp"

namespace dravik_quorin::theme_data {

namespace {

// Gives -1 for a non-digit so that hex_pair can tell it from '0'. Plain range checks also handle
// bytes above 0x7F, which are negative where char is signed.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Two bytes as one hex byte; 0 unless both are hex digits.
int hex_pair(char hi, char lo) {
  const int h = hex_digit(hi);
  const int l = hex_digit(lo);
  // One bad digit clears the whole pair: "BD" is 11 * 16 + 13 = 189, but "G5" is 0 and not 5.
  return h < 0 || l < 0 ? 0 : h * 16 + l;
}

}  // namespace

// A linear walk over the 39 rows, reading the field through the row's member pointer. The view
// refers to the palette's text and not to a copy.
std::optional<std::string_view> AppTheme::value_of(std::string_view key) const {
  for (const ThemeKey& k : kThemeKeys) {
    if (k.key == key) return this->*k.field;
  }
  return std::nullopt;
}

// Keys and values are copied into strings, so the map does not depend on the palette's lifetime.
// Reserving first avoids rehashing while the rows go in.
TextMap AppTheme::to_map() const {
  TextMap map;
  map.reserve(kThemeKeyCount);
  for (const ThemeKey& k : kThemeKeys) map.emplace(k.key, this->*k.field);
  return map;
}

// For "#313338" the bytes are 49, 51 and 56, a mean of about 0.20, so it is dark; "#F5F6FA" gives
// about 0.97 and is not. The channels are unweighted, so "#00FF00" has a mean of one third and
// counts as dark.
bool AppTheme::is_dark_hex(std::string_view color) {
  const auto start = color.find_first_not_of('#');
  // An empty text, or one of "#" alone, gives npos. Removing that many bytes would be undefined,
  // so the whole length is removed instead.
  color.remove_prefix(start == std::string_view::npos ? color.size() : start);
  // Guards the indexes 0 to 5 below. The short form "#FFF" leaves three bytes and is therefore
  // dark; bytes after the sixth are ignored.
  if (color.size() < 6) return true;
  const float r = static_cast<float>(hex_pair(color[0], color[1]));
  const float g = static_cast<float>(hex_pair(color[2], color[3]));
  const float b = static_cast<float>(hex_pair(color[4], color[5]));
  // In whole bytes the limit lies between sums of 382 (dark) and 383 (not dark), out of 765.
  return (r / 255.0f + g / 255.0f + b / 255.0f) / 3.0f < 0.5f;
}

// Appends to `out` without clearing it. The callback runs once per row in table order, and its
// view has to stay valid only until that row is written.
void append_root_block(std::string& out,
                       const std::function<std::optional<std::string_view>(const ThemeKey&)>& value_of) {
  out += ":root {\n";
  bool any = false;
  for (const ThemeKey& k : kThemeKeys) {
    const auto value = value_of(k);
    if (!value) continue;
    // The line feed goes before each line but the first, so the last line has none and the closing
    // text can supply it.
    if (any) out += '\n';
    any = true;
    out += "    --";
    out += k.key;
    out += ": ";
    out += *value;
    out += ';';
  }
  // This line feed is written even when no row had a value, which gives the empty block its blank
  // line. Nothing follows the brace, because kMapFilterBlock brings its own leading line feed.
  out += "\n}";
}

std::string AppTheme::to_zss() const {
  std::string out;
  // Only a size hint to save reallocations; a longer sheet still grows as needed.
  out.reserve(1600);
  // A palette has a field for each row, so the callback never returns none and all 39 lines
  // appear.
  append_root_block(out, [this](const ThemeKey& k) { return std::optional<std::string_view>(this->*k.field); });
  if (is_dark_hex(bg)) out += kMapFilterBlock;
  return out;
}

// `base` is stored without being compared to `palette`, so the caller must pass a name that fits
// the colours.
CustomTheme CustomTheme::from_app_theme(std::string_view base, const AppTheme& palette) {
  return CustomTheme{std::string(base), palette.to_map()};
}

// The view points into the stored string. Adding other keys leaves it valid, since unordered_map
// does not move its elements on a rehash, but setting the same key again can invalidate it.
std::optional<std::string_view> CustomTheme::get(std::string_view key) const {
  const auto it = colors.find(key);
  if (it == colors.end()) return std::nullopt;
  return it->second;
}

// Looks up by view first, so a key string is built only for a new entry. Keys outside kThemeKeys
// are stored as well; append_root_block never asks for them.
void CustomTheme::set(std::string_view key, std::string_view value) {
  const auto it = colors.find(key);
  if (it != colors.end()) {
    it->second = value;
  } else {
    colors.emplace(key, value);
  }
}

void ZssOverrides::set(std::string_view selector, std::string_view property, std::string_view value) {
  auto it = rules.find(selector);
  // The iterator has to be replaced by the inserted one, because the property lookup below goes
  // through it. Since a property is then always stored, a selector added here does not stay empty.
  if (it == rules.end()) it = rules.emplace(std::string(selector), TextMap()).first;
  const auto p = it->second.find(property);
  if (p != it->second.end()) {
    p->second = value;
  } else {
    it->second.emplace(property, value);
  }
}

// Not the same as rules.empty(): a map holding just ".a" with no properties has one entry, yet
// this returns true.
bool ZssOverrides::is_empty() const {
  for (const auto& [selector, properties] : rules) {
    if (!properties.empty()) return false;
  }
  return true;
}

std::string_view to_string(PropertyKind kind) {
  // There is no default case, so a compiler can warn when a new kind is missing here. The "?" is
  // reached just for a value outside the enumerators.
  switch (kind) {
    case PropertyKind::Color: return "c";
    case PropertyKind::Number: return "n";
    case PropertyKind::Text: return "t";
  }
  return "?";
}

namespace {

// Short names for the table rows below. The T inside the RecordTraits specialisations further down
// is a separate type alias.
constexpr PropertyKind C = PropertyKind::Color;
constexpr PropertyKind N = PropertyKind::Number;
constexpr PropertyKind T = PropertyKind::Text;

// Starting values are texts even for numbers, and they carry no unit. Most colours refer to a
// palette variable and so follow the theme; a name inside var() must match a kThemeKeys key.
constexpr ZssProperty kIconRail[] = {
    {"background", "var(--sidebar-bg)", C}, {"border-color", "var(--sidebar-border)", C}, {"width", "72", N}};
// The radius of 24 is half the 48 side, which rounds the square into a circle. The border is Text
// because its value combines a width, a style and a colour.
constexpr ZssProperty kIconBtn[] = {{"background", "var(--surface-light)", C},
                                    {"border", "1 solid var(--border)", T},
                                    {"border-radius", "24", N},
                                    {"width", "48", N},
                                    {"height", "48", N}};
// Width and height are not listed for the active state, so this selector offers no size of its
// own.
constexpr ZssProperty kIconBtnActive[] = {{"background", "var(--sidebar-active-bg)", C},
                                          {"border", "1 solid var(--primary-dark)", T},
                                          {"border-radius", "24", N}};
constexpr ZssProperty kTopAppBar[] = {{"background", "var(--header-bg)", C},
                                      {"color", "var(--header-text)", C},
                                      {"border-color", "var(--border)", C},
                                      {"height", "48", N},
                                      {"font-size", "16", N}};
constexpr ZssProperty kSearchField[] = {{"background", "var(--surface-light)", C},
                                        {"color", "var(--text)", C},
                                        {"border-color", "var(--border)", C},
                                        {"border-radius", "16", N},
                                        {"height", "32", N},
                                        {"width", "220", N},
                                        {"font-size", "13", N}};
constexpr ZssProperty kPageTitle[] = {
    {"color", "var(--text)", C}, {"font-size", "16", N}, {"font-weight", "bold", T}};
constexpr ZssProperty kChip[] = {{"background", "transparent", C},       {"color", "var(--text)", C},
                                 {"border-color", "var(--border)", C},   {"border-width", "1", N},
                                 {"border-radius", "16", N},             {"height", "32", N},
                                 {"font-size", "13", N},                 {"accent-color", "var(--primary)", C}};
constexpr ZssProperty kFloatingWindow[] = {{"background", "var(--surface)", C},
                                           {"color", "var(--text)", C},
                                           {"border-color", "var(--border)", C},
                                           {"border-radius", "12", N}};
constexpr ZssProperty kStatusBar[] = {
    {"background", "var(--header-bg)", C}, {"border-color", "var(--border)", C}, {"height", "36", N}};
constexpr ZssProperty kStatusBarText[] = {{"color", "var(--text-secondary)", C}, {"font-size", "12", N}};
constexpr ZssProperty kStatusBarIcon[] = {{"color", "var(--text-secondary)", C}};
// "20 24" holds two numbers, so padding is Text here, while single numbers are Number.
constexpr ZssProperty kStatCard[] = {{"background", "var(--surface)", C},
                                     {"border-radius", "8", N},
                                     {"padding", "20 24", T},
                                     {"border", "1 solid var(--border)", T},
                                     {"transition", "border-color 200ms ease", T}};
constexpr ZssProperty kStatCardValue[] = {
    {"font-size", "28", N}, {"font-weight", "bold", T}, {"color", "var(--text)", C}};
constexpr ZssProperty kStatCardLabel[] = {{"font-size", "13", N}, {"color", "var(--text-secondary)", C}};
constexpr ZssProperty kContentCard[] = {{"background", "var(--surface)", C},
                                        {"border-radius", "8", N},
                                        {"padding", "20 24", T},
                                        {"border", "1 solid var(--border)", T}};
// "header-bg" and "header-color" are properties of the table itself, not the palette's --header-bg
// and --header-text; their defaults come from other variables.
constexpr ZssProperty kTableView[] = {{"background", "var(--surface)", C},
                                      {"color", "var(--text)", C},
                                      {"border-color", "var(--border)", C},
                                      {"accent-color", "var(--primary)", C},
                                      {"header-bg", "var(--surface-light)", C},
                                      {"header-color", "var(--text-secondary)", C},
                                      {"header-font-size", "13", N},
                                      {"cell-font-size", "13", N},
                                      {"cell-padding", "12", N},
                                      {"row-padding", "8", N}};
// Shared by TextField and Dropdown, so a change here alters both. kAccentOnly is shared by Button
// and Toggle in the same way.
constexpr ZssProperty kInputField[] = {{"background", "var(--surface-light)", C},
                                       {"color", "var(--text)", C},
                                       {"border-color", "var(--border)", C},
                                       {"accent-color", "var(--primary)", C}};
constexpr ZssProperty kAccentOnly[] = {{"accent-color", "var(--primary)", C}};
constexpr ZssProperty kCheckbox[] = {{"background", "var(--surface-light)", C},
                                     {"border-color", "var(--border)", C},
                                     {"accent-color", "var(--primary)", C}};
constexpr ZssProperty kContentArea[] = {{"background", "var(--bg)", C}};
constexpr ZssProperty kSectionTitle[] = {
    {"color", "var(--text)", C}, {"font-size", "15", N}, {"font-weight", "bold", T}};
constexpr ZssProperty kStatusDotOnline[] = {{"background", "var(--success)", C},
                                            {"width", "8", N},
                                            {"height", "8", N},
                                            {"border-radius", "4", N}};

// Uses the selector text as its label too. The result keeps a span and not a copy, so the property
// array must have static lifetime, as the tables above do.
constexpr ZssSelector sel(std::string_view selector, std::span<const ZssProperty> properties) {
  return {selector, selector, properties};
}

constexpr ZssSelector kSidebarSelectors[] = {
    sel(".icon-rail", kIconRail), sel(".icon-btn", kIconBtn), sel(".icon-btn-active", kIconBtnActive)};
constexpr ZssSelector kHeaderSelectors[] = {
    sel("TopAppBar", kTopAppBar), sel(".search-field", kSearchField), sel(".page-title", kPageTitle)};
constexpr ZssSelector kChipSelectors[] = {sel("Chip", kChip)};
constexpr ZssSelector kFloatingWindowSelectors[] = {sel("FloatingWindow", kFloatingWindow)};
constexpr ZssSelector kStatusBarSelectors[] = {sel(".status-bar", kStatusBar), sel(".status-bar-text", kStatusBarText),
                                               sel(".status-bar-icon", kStatusBarIcon)};
constexpr ZssSelector kCardSelectors[] = {sel(".stat-card", kStatCard), sel(".stat-card .value", kStatCardValue),
                                          sel(".stat-card .label", kStatCardLabel),
                                          sel(".content-card", kContentCard)};
constexpr ZssSelector kTableSelectors[] = {sel("TableView", kTableView)};
constexpr ZssSelector kInputSelectors[] = {sel("TextField", kInputField), sel("Dropdown", kInputField),
                                           sel("Button", kAccentOnly),    sel("Toggle", kAccentOnly),
                                           sel("Checkbox", kCheckbox)};
constexpr ZssSelector kPageSelectors[] = {sel(".content-area", kContentArea), sel(".section-title", kSectionTitle),
                                          sel(".status-dot-online", kStatusDotOnline)};

}  // namespace

// Too many rows fail to compile, but too few would leave blank components at the end, so
// kZssComponentCount must change together with this list. The tables above are local to this
// source file and are reached from outside through these spans.
const std::array<ZssComponent, kZssComponentCount> kZssComponents = {{
    {"theme.comp.sidebar", 0xE1B1, kSidebarSelectors},
    {"theme.comp.header", 0xE88A, kHeaderSelectors},
    {"theme.comp.chip", 0xE871, kChipSelectors},
    {"theme.comp.floating_window", 0xE871, kFloatingWindowSelectors},
    {"theme.comp.statusbar", 0xE871, kStatusBarSelectors},
    {"theme.comp.cards", 0xE871, kCardSelectors},
    {"theme.comp.table", 0xE6E1, kTableSelectors},
    {"theme.comp.inputs", 0xE8B8, kInputSelectors},
    {"theme.comp.pages", 0xE40A, kPageSelectors},
}};

}  // namespace dravik_quorin::theme_data

template <>
struct quorin_common::wire::RecordTraits<dravik_quorin::theme_data::CustomTheme> {
  using T = dravik_quorin::theme_data::CustomTheme;
  static constexpr std::string_view name = "CustomTheme";
  // Each quoted name is text separate from the member it is paired with, so renaming a C++ member
  // does not change it.
  static constexpr auto fields = std::make_tuple(required("base", &T::base), required("colors", &T::colors));
};

template <>
struct quorin_common::wire::RecordTraits<dravik_quorin::theme_data::ZssOverrides> {
  using T = dravik_quorin::theme_data::ZssOverrides;
  static constexpr std::string_view name = "ZssOverrides";
  // The nested map is the whole record: selectors, each with its own property map.
  static constexpr auto fields = std::make_tuple(required("rules", &T::rules));
};

template <>
struct quorin_common::wire::RecordTraits<dravik_quorin::theme_data::NamedTheme> {
  using T = dravik_quorin::theme_data::NamedTheme;
  static constexpr std::string_view name = "NamedTheme";
  // "theme" and "overrides" are records themselves and rely on the two specialisations above.
  static constexpr auto fields =
      std::make_tuple(required("id", &T::id), required("name", &T::name), required("builtin", &T::builtin),
                      required("theme", &T::theme), required("overrides", &T::overrides));
};

// These match the QUORIN_DECLARE_SERDE lines in the header, so a new record needs an entry in both
// places. They stay below the traits, since a specialisation must be declared before the first use
// that would instantiate it.
QUORIN_DEFINE_RECORD_SERDE(dravik_quorin::theme_data::CustomTheme)
QUORIN_DEFINE_RECORD_SERDE(dravik_quorin::theme_data::ZssOverrides)
QUORIN_DEFINE_RECORD_SERDE(dravik_quorin::theme_data::NamedTheme)
