#pragma once
// Sizes the navigation widgets read alike: a text's width, measured or
// estimated per character; a style length against an available extent;
// a number or pixel length read by name from a computed style.
#include <cstddef>
#include <optional>
#include <vector>
#include <string>
#include <string_view>

#include "lumbra2/core/color.hpp"
#include "lumbra2/core/types.hpp"
#include "lumbra2/text/text_measure.hpp"
#include "lumbra2/zss/computed_style.hpp"
#include "lumbra2/zss/dimension.hpp"

namespace lumbra2::widgets::navigation {

// The measured width of the whole text; without a measure, `per_char`
// pixels for each character.
[[nodiscard]] float text_width(text::TextMeasure* measure, std::string_view text, float size, bool bold,
                               const std::optional<std::string>& family, float per_char);

// Pixels as they are; a percentage of `available`, 0 when that is not
// finite.
[[nodiscard]] float resolve_length(const zss::Dimension& length, float available);

// A plain number or a px length of that name; none for any other value.
[[nodiscard]] std::optional<float> style_pixels(const zss::ComputedStyle& style, std::string_view name);

// The colour with its alpha replaced.
[[nodiscard]] constexpr core::Color with_alpha(core::Color c, float a) {
  c.a = a;
  return c;
}

// The first of `rects` (relative to the origin of `bounds`) holding the
// window point, when the point lies in `bounds`; all half-open.
[[nodiscard]] std::optional<std::size_t> index_at(const std::vector<core::Rect>& rects, const core::Rect& bounds,
                                                  float x, float y);

}  // namespace lumbra2::widgets::navigation
