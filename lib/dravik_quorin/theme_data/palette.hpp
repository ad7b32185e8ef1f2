#pragma once
// The 39 palette variables behind the client's look: the key table every
// generator walks, the two built-in palettes, the user's custom theme and
// style rules, the named themes of the gallery, and the components the
// advanced editor lists.
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "quorin_common/models/serde_decl.hpp"

namespace dravik_quorin::theme_data {

// Hash of texts that also finds a key by a view, without making a string.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
using TextMap = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;

// A palette: one constant text per ThemeKey row, named after its key.
struct AppTheme {
  std::string_view bg, surface, surface_light;
  std::string_view sidebar_bg, sidebar_panel_bg, sidebar_active_bg, sidebar_active_text, sidebar_text,
      sidebar_section, sidebar_header_bg, sidebar_hover_bg, sidebar_border;
  std::string_view header_bg, header_text;
  std::string_view primary, primary_light, primary_dark, accent, accent_light;
  std::string_view success, error, warning;
  std::string_view text, text_secondary, text_muted, on_primary;
  std::string_view border, hover_bg, radius;
  std::string_view res_heating, res_heating_light, res_cold_water, res_cold_water_light, res_hot_water,
      res_hot_water_light, res_electricity, res_electricity_light, res_automation, res_automation_light;

  // Every key of the table with this palette's value.
  [[nodiscard]] TextMap to_map() const;
  // The palette's own theme sheet: the `:root` block, and the map filter
  // when the background is dark.
  [[nodiscard]] std::string to_zss() const;
  // The plain mean of the first three hex pairs below one half. Leading "#"
  // are dropped; fewer than six bytes left is dark; a pair holding any
  // byte that is not a hex digit (a non-ASCII byte included, so no
  // character is split) reads as 0.
  [[nodiscard]] static bool is_dark_hex(std::string_view color);

  // The value of `key`'s field, or none for a key no row has.
  [[nodiscard]] std::optional<std::string_view> value_of(std::string_view key) const;
};

// One custom property of the palette: its name without "--", the
// translation key of its label in the basic editor, its category (a
// heading "theme.cat.<category>") and the palette field holding it.
struct ThemeKey {
  std::string_view key;
  std::string_view label_key;
  std::string_view category;
  std::string_view AppTheme::*field;
};

inline constexpr std::size_t kThemeKeyCount = 39;
// The order of every generated `:root` block and of AppTheme's fields.
inline constexpr std::array<ThemeKey, kThemeKeyCount> kThemeKeys = {
    ThemeKey{"bg", "theme.color.bg", "layout", &AppTheme::bg},
    ThemeKey{"surface", "theme.color.surface", "layout", &AppTheme::surface},
    ThemeKey{"surface-light", "theme.color.surface_light", "layout", &AppTheme::surface_light},
    ThemeKey{"sidebar-bg", "theme.color.sidebar_bg", "sidebar", &AppTheme::sidebar_bg},
    ThemeKey{"sidebar-panel-bg", "theme.color.sidebar_panel_bg", "sidebar", &AppTheme::sidebar_panel_bg},
    ThemeKey{"sidebar-active-bg", "theme.color.sidebar_active_bg", "sidebar", &AppTheme::sidebar_active_bg},
    ThemeKey{"sidebar-active-text", "theme.color.sidebar_active_text", "sidebar", &AppTheme::sidebar_active_text},
    ThemeKey{"sidebar-text", "theme.color.sidebar_text", "sidebar", &AppTheme::sidebar_text},
    ThemeKey{"sidebar-section", "theme.color.sidebar_section", "sidebar", &AppTheme::sidebar_section},
    ThemeKey{"sidebar-header-bg", "theme.color.sidebar_header_bg", "sidebar", &AppTheme::sidebar_header_bg},
    ThemeKey{"sidebar-hover-bg", "theme.color.sidebar_hover_bg", "sidebar", &AppTheme::sidebar_hover_bg},
    ThemeKey{"sidebar-border", "theme.color.sidebar_border", "sidebar", &AppTheme::sidebar_border},
    ThemeKey{"header-bg", "theme.color.header_bg", "header", &AppTheme::header_bg},
    ThemeKey{"header-text", "theme.color.header_text", "header", &AppTheme::header_text},
    ThemeKey{"primary", "theme.color.primary", "semantic", &AppTheme::primary},
    ThemeKey{"primary-light", "theme.color.primary_light", "semantic", &AppTheme::primary_light},
    ThemeKey{"primary-dark", "theme.color.primary_dark", "semantic", &AppTheme::primary_dark},
    ThemeKey{"accent", "theme.color.accent", "semantic", &AppTheme::accent},
    ThemeKey{"accent-light", "theme.color.accent_light", "semantic", &AppTheme::accent_light},
    ThemeKey{"success", "theme.color.success", "status", &AppTheme::success},
    ThemeKey{"error", "theme.color.error", "status", &AppTheme::error},
    ThemeKey{"warning", "theme.color.warning", "status", &AppTheme::warning},
    ThemeKey{"text", "theme.color.text", "text", &AppTheme::text},
    ThemeKey{"text-secondary", "theme.color.text_secondary", "text", &AppTheme::text_secondary},
    ThemeKey{"text-muted", "theme.color.text_muted", "text", &AppTheme::text_muted},
    ThemeKey{"on-primary", "theme.color.on_primary", "text", &AppTheme::on_primary},
    ThemeKey{"border", "theme.color.border", "misc", &AppTheme::border},
    ThemeKey{"hover-bg", "theme.color.hover_bg", "misc", &AppTheme::hover_bg},
    ThemeKey{"radius", "theme.color.radius", "misc", &AppTheme::radius},
    ThemeKey{"res-heating", "theme.color.res_heating", "res_heating", &AppTheme::res_heating},
    ThemeKey{"res-heating-light", "theme.color.res_heating_light", "res_heating", &AppTheme::res_heating_light},
    ThemeKey{"res-cold-water", "theme.color.res_cold_water", "res_cold_water", &AppTheme::res_cold_water},
    ThemeKey{"res-cold-water-light", "theme.color.res_cold_water_light", "res_cold_water", &AppTheme::res_cold_water_light},
    ThemeKey{"res-hot-water", "theme.color.res_hot_water", "res_hot_water", &AppTheme::res_hot_water},
    ThemeKey{"res-hot-water-light", "theme.color.res_hot_water_light", "res_hot_water", &AppTheme::res_hot_water_light},
    ThemeKey{"res-electricity", "theme.color.res_electricity", "res_electricity", &AppTheme::res_electricity},
    ThemeKey{"res-electricity-light", "theme.color.res_electricity_light", "res_electricity", &AppTheme::res_electricity_light},
    ThemeKey{"res-automation", "theme.color.res_automation", "res_automation", &AppTheme::res_automation},
    ThemeKey{"res-automation-light", "theme.color.res_automation_light", "res_automation", &AppTheme::res_automation_light},
};

inline constexpr AppTheme kDarkTheme = {
    .bg = "#313338",
    .surface = "#2B2D31",
    .surface_light = "#383A40",
    .sidebar_bg = "#1E1F22",
    .sidebar_panel_bg = "#2B2D31",
    .sidebar_active_bg = "#404249",
    .sidebar_active_text = "#FFFFFF",
    .sidebar_text = "#949BA4",
    .sidebar_section = "#949BA4",
    .sidebar_header_bg = "#1E1F22",
    .sidebar_hover_bg = "#35373C",
    .sidebar_border = "#2B2D31",
    .header_bg = "#2B2D31",
    .header_text = "#F2F3F5",
    .primary = "#00B4D8",
    .primary_light = "#48CAE4",
    .primary_dark = "#0096B7",
    .accent = "#00B4D8",
    .accent_light = "#48CAE4",
    .success = "#23A55A",
    .error = "#F23F42",
    .warning = "#F0B232",
    .text = "#F2F3F5",
    .text_secondary = "#B5BAC1",
    .text_muted = "#949BA4",
    .on_primary = "#FFFFFF",
    .border = "#3F4147",
    .hover_bg = "#35373C",
    .radius = "8",
    .res_heating = "#EF6C00",
    .res_heating_light = "#FF9800",
    .res_cold_water = "#0288D1",
    .res_cold_water_light = "#03A9F4",
    .res_hot_water = "#D32F2F",
    .res_hot_water_light = "#F44336",
    .res_electricity = "#F9A825",
    .res_electricity_light = "#FDD835",
    .res_automation = "#2E7D32",
    .res_automation_light = "#4CAF50",
};

inline constexpr AppTheme kLightTheme = {
    .bg = "#F5F6FA",
    .surface = "#FFFFFF",
    .surface_light = "#EFF1F5",
    .sidebar_bg = "#EBEDF0",
    .sidebar_panel_bg = "#F0F1F5",
    .sidebar_active_bg = "#D6F0F7",
    .sidebar_active_text = "#0096B7",
    .sidebar_text = "#6B7280",
    .sidebar_section = "#9CA3AF",
    .sidebar_header_bg = "#EBEDF0",
    .sidebar_hover_bg = "#DFE1E5",
    .sidebar_border = "#D1D5DB",
    .header_bg = "#FFFFFF",
    .header_text = "#1F2937",
    .primary = "#00B4D8",
    .primary_light = "#48CAE4",
    .primary_dark = "#0096B7",
    .accent = "#00B4D8",
    .accent_light = "#48CAE4",
    .success = "#16A34A",
    .error = "#DC2626",
    .warning = "#D97706",
    .text = "#1F2937",
    .text_secondary = "#4B5563",
    .text_muted = "#9CA3AF",
    .on_primary = "#FFFFFF",
    .border = "#D1D5DB",
    .hover_bg = "#F3F4F6",
    .radius = "8",
    .res_heating = "#E65100",
    .res_heating_light = "#EF6C00",
    .res_cold_water = "#01579B",
    .res_cold_water_light = "#0288D1",
    .res_hot_water = "#B71C1C",
    .res_hot_water_light = "#D32F2F",
    .res_electricity = "#F57F17",
    .res_electricity_light = "#F9A825",
    .res_automation = "#1B5E20",
    .res_automation_light = "#2E7D32",
};

// The text ending a sheet whose background is dark: the map tiles are
// inverted so they sit in the dark look.
inline constexpr std::string_view kMapFilterBlock =
    "\nMapView {\n    filter: invert(1) hue-rotate(180deg) brightness(0.85) contrast(1.1);\n}\n";

// ":root {", a line per ThemeKey row that `value_of` gives a value for,
// "}" without a line feed; an empty block is ":root {\n\n}".
void append_root_block(std::string& out, const std::function<std::optional<std::string_view>(const ThemeKey&)>& value_of);

struct CustomTheme {
  std::string base;  // "dark" or "light"; anything but "light" counts as dark
  TextMap colors;

  [[nodiscard]] static CustomTheme from_app_theme(std::string_view base, const AppTheme& palette);
  // No fallback to the base palette.
  [[nodiscard]] std::optional<std::string_view> get(std::string_view key) const;
  void set(std::string_view key, std::string_view value);

  friend bool operator==(const CustomTheme&, const CustomTheme&) = default;
};

struct ZssOverrides {
  // Selector text -> property name -> value text.
  std::unordered_map<std::string, TextMap, TextHash, std::equal_to<>> rules;

  void set(std::string_view selector, std::string_view property, std::string_view value);
  // No selector has a property (a selector with an empty map does not count).
  [[nodiscard]] bool is_empty() const;

  friend bool operator==(const ZssOverrides&, const ZssOverrides&) = default;
};

struct NamedTheme {
  std::string id;
  std::string name;
  bool builtin = false;
  CustomTheme theme;
  ZssOverrides overrides;

  friend bool operator==(const NamedTheme&, const NamedTheme&) = default;
};

// The advanced editor's components: each lists selectors with the
// properties it edits, their starting values and kinds.
enum class PropertyKind { Color, Number, Text };
// "c", "n", "t".
std::string_view to_string(PropertyKind kind);

struct ZssProperty {
  std::string_view name;
  std::string_view default_;
  PropertyKind kind;
};
struct ZssSelector {
  std::string_view selector;
  std::string_view label;
  std::span<const ZssProperty> properties;
};
struct ZssComponent {
  std::string_view label_key;
  char32_t icon;  // a code point of the "Material Icons" font
  std::span<const ZssSelector> selectors;
};
inline constexpr std::size_t kZssComponentCount = 9;
extern const std::array<ZssComponent, kZssComponentCount> kZssComponents;

}  // namespace dravik_quorin::theme_data

QUORIN_DECLARE_SERDE(dravik_quorin::theme_data::CustomTheme);
QUORIN_DECLARE_SERDE(dravik_quorin::theme_data::ZssOverrides);
QUORIN_DECLARE_SERDE(dravik_quorin::theme_data::NamedTheme);
