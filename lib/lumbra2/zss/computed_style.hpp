#pragma once
// The resolved style of one element and state: property name to value, with
// the typed readers widgets and the style record use. Part of the style
// engine's module; kept in its own header so the element interface can hold
// it without the sheet types.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "lumbra2/zss/dimension.hpp"
#include "lumbra2/zss/style_value.hpp"

namespace lumbra2::core {
struct Color;
struct Shadows;
enum class CursorKind : std::uint8_t;
}  // namespace lumbra2::core

namespace lumbra2::render::display_list {
struct TextAlign;
enum class TextDecoration : std::uint8_t;
}  // namespace lumbra2::render::display_list

namespace lumbra2::zss {

// What the typed style record reads from a style (fields.cpp).
struct FieldReadings;

enum class Overflow : std::uint8_t { Visible, Hidden, Scroll };
inline constexpr std::size_t kOverflowCount = 3;
// "visible", "hidden", "scroll".
[[nodiscard]] std::string_view to_string(Overflow overflow);
// The exact, case-sensitive text of a value.
[[nodiscard]] std::optional<Overflow> parse_overflow(std::string_view text);

// Milliseconds of "250ms", "0.3s" or "300"; none for texts those forms do not
// cover (a fraction or a sign before "ms", an empty text).
[[nodiscard]] std::optional<std::uint32_t> parse_duration(std::string_view text);

// Whether only drawing reads the property: no element measures or places
// itself by it, so a restyle that changes nothing else leaves every size and
// position as it was. Any other name, a custom property included, may be read
// by layout.
[[nodiscard]] bool is_drawn_only(std::string_view property);

class ComputedStyle {
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };

 public:
  using Map = std::unordered_map<std::string, StyleValue, NameHash, std::equal_to<>>;

  ComputedStyle() = default;

  // Only `color`, each channel of the linear colour times 255, clamped and
  // truncated (no sRGB encoding).
  [[nodiscard]] static ComputedStyle with_color(const core::Color& color);

  [[nodiscard]] const StyleValue* get(std::string_view name) const;
  void set(std::string_view name, StyleValue value);
  // Every entry, in no defined order.
  [[nodiscard]] const Map& properties() const { return map_; }
  [[nodiscard]] std::size_t size() const { return map_.size(); }
  [[nodiscard]] bool empty() const { return map_.empty(); }
  void reserve(std::size_t n) { map_.reserve(n); }

  // Same names with equal values.
  friend bool operator==(const ComputedStyle& a, const ComputedStyle& b) { return a.map_ == b.map_; }

  // Where the typed style record keeps its readings of this style: made on
  // first use, shared by copies, dropped by set(). Elements that share one
  // cascade result so convert it once. Styles live on the UI thread, and so
  // does this.
  [[nodiscard]] std::shared_ptr<FieldReadings>& field_readings() const { return readings_; }

  // The same style without its drawn-only properties: all that layout may
  // read of it. Two styles whose parts are equal lay out alike.
  [[nodiscard]] ComputedStyle layout_part() const;

  // --- Colours ---------------------------------------------------------------
  [[nodiscard]] std::optional<Color> color() const;
  [[nodiscard]] std::optional<Color> border_color() const;
  [[nodiscard]] std::optional<Color> accent_color() const;
  // `background` decides alone when present; `background-color` otherwise.
  [[nodiscard]] std::optional<Color> background_color() const;
  // The first present of background-gradient, background, background-color.
  [[nodiscard]] const core::Gradient* background_gradient() const;

  // --- Sizes and numbers -----------------------------------------------------
  [[nodiscard]] std::optional<Dimension> width() const;
  [[nodiscard]] std::optional<Dimension> height() const;
  [[nodiscard]] std::optional<Dimension> min_width() const;
  [[nodiscard]] std::optional<Dimension> max_width() const;
  [[nodiscard]] std::optional<Dimension> min_height() const;
  [[nodiscard]] std::optional<Dimension> max_height() const;
  // 16 unless set in pixels.
  [[nodiscard]] float font_size() const;
  // Never negative.
  [[nodiscard]] std::optional<float> flex_grow() const;
  // Clamped to 0..1; a number, or a text that reads as one.
  [[nodiscard]] std::optional<float> opacity() const;
  // padding-top alone.
  [[nodiscard]] float padding() const;
  // Left, top, right, bottom; 0 for each side not set in pixels.
  [[nodiscard]] std::array<float, 4> margin() const;
  // Any margin side present, whatever its value.
  [[nodiscard]] bool has_margin() const;
  // Top-left, top-right, bottom-right, bottom-left; unusable corners are
  // 0 px; none when no corner is usable.
  [[nodiscard]] std::optional<std::array<Dimension, 4>> border_radius_dimensions() const;

  // --- Text ------------------------------------------------------------------
  // Without surrounding double, then single, quotes.
  [[nodiscard]] std::optional<std::string_view> font_family() const;
  [[nodiscard]] std::optional<std::uint16_t> font_weight() const;
  [[nodiscard]] std::optional<render::display_list::TextAlign> text_align() const;
  [[nodiscard]] std::optional<render::display_list::TextDecoration> text_decoration() const;

  // --- Interaction and effects -----------------------------------------------
  [[nodiscard]] std::optional<core::CursorKind> cursor() const;
  [[nodiscard]] std::optional<Overflow> overflow() const;
  [[nodiscard]] std::optional<core::Shadows> box_shadow() const;

  // --- Animation and transition settings -------------------------------------
  [[nodiscard]] std::optional<std::string_view> animation_name() const;
  [[nodiscard]] std::optional<std::uint32_t> animation_duration_ms() const;
  [[nodiscard]] std::optional<std::uint32_t> animation_delay_ms() const;
  // The longhand when it is a text, else the matching word of `transition`
  // (property first, duration second, easing third; the first transition of
  // a list only).
  [[nodiscard]] std::optional<std::string_view> transition_property() const;
  [[nodiscard]] std::optional<std::uint32_t> transition_duration_ms() const;
  [[nodiscard]] std::optional<std::string_view> transition_easing() const;

 private:
  Map map_;
  mutable std::shared_ptr<FieldReadings> readings_;
};

}  // namespace lumbra2::zss
