#pragma once
// What the dropdown, the combobox and the multi-select share about their
// popup list: rows of 36 with a gap of 4 under (or over) the field, the
// list height between the style's limits, the up-or-down decision taken at
// opening, the overlay over field, gap and list, the "--popup-" style
// variables, and the arithmetic of rows (no row rectangles are kept: row i
// lies at top + 36 i, so a point's row and the visible rows are divisions).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "lumbra2/core/color.hpp"
#include "lumbra2/widget/context.hpp"

namespace lumbra2::zss {
class ComputedStyle;
struct ZssFields;
struct Dimension;
}

namespace lumbra2::widgets::input {

using widget::Rect;

inline constexpr float kPopupRowHeight = 36;
inline constexpr float kPopupGap = 4;
inline constexpr float kPopupMaxHeight = 200;

enum class PopupColor : std::uint8_t {
  Background,
  Color,
  Accent,
  Border,
  HoverBackground,
  HoverColor,
  SelectedBackground,
  SelectedColor,
};
inline constexpr std::size_t kPopupColorCount = 8;
// "--popup-background" … "--popup-selected-color".
[[nodiscard]] std::string_view popup_variable(PopupColor color);

// The popup values a style sets. A variable the style does not carry keeps
// what an earlier style set.
struct PopupStyle {
  std::array<std::optional<core::Color>, kPopupColorCount> colors;
  std::optional<float> max_height;
  std::optional<float> min_height;

  // Reads the colours named in `read` and both height limits.
  void apply(const zss::ComputedStyle& style, std::span<const PopupColor> read);
  [[nodiscard]] const std::optional<core::Color>& color(PopupColor c) const {
    return colors[static_cast<std::size_t>(c)];
  }
  // min(content, largest) and then at least the smallest; the style's
  // limits win over `fallback_max` and 0.
  [[nodiscard]] float list_height(float content, float fallback_max) const;
};

// Up only when the list does not fit below the field inside the window and
// does fit above it.
[[nodiscard]] bool opens_upward(const Rect& field, float list_height, float window_height);
// The list beside the field, `kPopupGap` away.
[[nodiscard]] Rect popup_list_rect(const Rect& field, float list_height, bool upward);
// Field, gap and list together.
[[nodiscard]] Rect popup_overlay_rect(const Rect& field, float list_height, bool upward);
// Claims `area` as the element's non-modal overlay (replacing an earlier
// claim), or releases it.
void request_popup_overlay(widget::EventContext& ctx, const Rect& area);
void close_popup_overlay(widget::EventContext& ctx);

// Rows of `kPopupRowHeight` from `top` on, `count` of them.
struct PopupRows {
  float top = 0;
  std::size_t count = 0;

  [[nodiscard]] float row_top(std::size_t i) const { return top + kPopupRowHeight * static_cast<float>(i); }
  // The row whose band [top + 36 i, top + 36 (i + 1)) holds y.
  [[nodiscard]] std::optional<std::size_t> at(float y) const;
  // The rows that reach below `from` and start above `to` (with `inclusive`,
  // also those that touch either edge): [first, end).
  struct Range {
    std::size_t first = 0;
    std::size_t end = 0;
    [[nodiscard]] bool empty() const { return first >= end; }
  };
  [[nodiscard]] Range visible(float from, float to, bool inclusive = false) const;
};

// The largest list scroll: the rows' height above the list's.
[[nodiscard]] float popup_max_scroll(float content_height, float list_height);

// The field's colours from its style: background (else white), text (else
// `default_text`), border and accent, and the text at half alpha.
struct FieldPalette {
  core::Color background, text, border, accent, muted;
  [[nodiscard]] static FieldPalette of(const zss::ZssFields& fields, std::string_view default_text);
};

// A builder's width: pixels up to the available width, a percentage of it
// (0 when it is not finite); the available width when absent.
[[nodiscard]] float field_width(const std::optional<zss::Dimension>& width, float available);
// The size the measure pass sees: pixels as they are, a percentage of a
// 1000-pixel reference.
[[nodiscard]] std::optional<float> reported_size(const std::optional<zss::Dimension>& width);

// A colour with its alpha replaced, or its red, green and blue scaled.
[[nodiscard]] core::Color with_alpha(core::Color c, float alpha);
[[nodiscard]] core::Color shaded(core::Color c, float factor);

}  // namespace lumbra2::widgets::input
