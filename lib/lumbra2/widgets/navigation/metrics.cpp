/*
 * Helpers without state that turn texts, style lengths and pointer positions into the numbers the
 * navigation widgets lay out and hit-test with.
 */
#include "lumbra2/widgets/navigation/metrics.hpp"

#include <cmath>
#include <limits>
#include <variant>

#include "support/utf8.hpp"

namespace lumbra2::widgets::navigation {

float text_width(text::TextMeasure* measure, std::string_view text, float size, bool bold,
                 const std::optional<std::string>& family, float per_char) {
  // The estimate ignores size, weight and family: 9 characters at 9.5 each give 85.5, whatever the
  // font.
  if (!measure) return static_cast<float>(support::utf8::char_count(text)) * per_char;
  if (text.empty()) return 0;
  // The family is passed as a view into the caller's string, so no copy is made.
  return measure->measure_text_width_styled(text, size, std::numeric_limits<std::size_t>::max(), bold,
                                            family ? std::optional<std::string_view>(*family) : std::nullopt);
}

float resolve_length(const zss::Dimension& length, float available) {
  // Every unit other than percent passes through unchanged. 25% of 800 gives 200.
  if (length.unit != zss::Dimension::Unit::Percent) return length.value;
  return std::isfinite(available) ? length.value * available / 100 : 0;
}

std::optional<float> style_pixels(const zss::ComputedStyle& style, std::string_view name) {
  const zss::StyleValue* v = style.get(name);
  if (!v) return std::nullopt;
  if (const float* n = std::get_if<float>(&v->value)) return *n;
  if (const auto* l = std::get_if<zss::StyleValue::Length>(&v->value); l && l->unit == zss::LengthUnit::Px) {
    return l->value;
  }
  // A length in another unit counts as absent, so the caller can fall back to its default.
  return std::nullopt;
}

std::optional<std::size_t> index_at(const std::vector<core::Rect>& rects, const core::Rect& bounds, float x,
                                    float y) {
  // Rectangles may reach past the bounds, and this test keeps such an overhang from being hit.
  if (!bounds.contains(x, y)) return std::nullopt;
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const core::Rect r{bounds.x + rects[i].x, bounds.y + rects[i].y, rects[i].width, rects[i].height};
    if (r.contains(x, y)) return i;
  }
  return std::nullopt;
}

}  // namespace lumbra2::widgets::navigation
