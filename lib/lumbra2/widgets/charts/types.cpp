/*
 * Picks a series colour by index from a fixed table, and measures a text or estimates its width
 * from its character count.
 */
#include "lumbra2/widgets/charts/types.hpp"

#include <array>

#include "support/utf8.hpp"

namespace lumbra2::widgets::charts {

core::Color palette_color(std::size_t index) {
  // The hex strings are parsed once, on the first call; later calls just index the table, so 13
  // gives entry 3.
  static const std::array<core::Color, 10> kPalette = {
      core::Color::from_hex("#5470c6"), core::Color::from_hex("#91cc75"), core::Color::from_hex("#fac858"),
      core::Color::from_hex("#ee6666"), core::Color::from_hex("#73c0de"), core::Color::from_hex("#3ba272"),
      core::Color::from_hex("#fc8452"), core::Color::from_hex("#9a60b4"), core::Color::from_hex("#ea7ccc"),
      core::Color::from_hex("#48b8d0")};
  return kPalette[index % kPalette.size()];
}

float estimate_text_width(std::string_view text, float font_size, const std::shared_ptr<text::TextMeasure>& measure) {
  const std::size_t chars = support::utf8::char_count(text);
  if (measure) return measure->measure_text_width(text, font_size, chars);
  return static_cast<float>(chars) * font_size * 0.6f;
}

}  // namespace lumbra2::widgets::charts
