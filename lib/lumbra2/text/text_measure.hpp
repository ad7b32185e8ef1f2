#pragma once
// The text measurer the elements and the style record ask.
#include <cstddef>
#include <optional>
#include <string_view>

namespace lumbra2::text {

// Text measuring in logical pixels; the font atlas implements it and locks
// itself on every call.
class TextMeasure {
 public:
  virtual ~TextMeasure() = default;
  // Width of at most `max_chars` leading characters.
  virtual float measure_text_width(std::string_view text, float font_size,
                                   std::size_t max_chars) = 0;
  virtual float measure_text_width_styled(std::string_view text, float font_size,
                                          std::size_t max_chars, bool bold,
                                          std::optional<std::string_view> family) = 0;
  // Index of the character boundary nearest to the x offset.
  virtual std::size_t hit_test_char(std::string_view text, float font_size, float x) = 0;
  virtual std::size_t hit_test_char_styled(std::string_view text, float font_size, float x,
                                           std::optional<std::string_view> family) = 0;
};

}  // namespace lumbra2::text
