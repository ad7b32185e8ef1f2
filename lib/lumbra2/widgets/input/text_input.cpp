/*
 * Filters control characters out of inserted text and converts between character indices and byte
 * offsets in UTF-8.
 */
#include "lumbra2/widgets/input/text_input.hpp"

#include <algorithm>

#include "support/utf8.hpp"

namespace lumbra2::widgets::input {

std::string without_controls(std::string_view text, bool keep_lines) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const support::utf8::LossyStep step = support::utf8::decode_lossy(text, i);
    // An undecodable sequence is judged as U+FFFD, which is no control character, so its original
    // bytes are copied through unchanged.
    const char32_t c = step.code_point.value_or(0xFFFD);
    if (!is_control(c) || (keep_lines && (c == U'\n' || c == U'\t'))) out.append(text.substr(i, step.length));
    i += step.length;
  }
  return out;
}

std::size_t byte_of_char(std::string_view text, std::size_t index) {
  std::size_t byte = 0;
  for (std::size_t n = 0; n < index && byte < text.size(); ++n) byte = support::utf8::next_boundary(text, byte);
  return byte;
}

std::size_t chars_before(std::string_view text, std::size_t byte) {
  return support::utf8::char_count(text.substr(0, std::min(byte, text.size())));
}

}  // namespace lumbra2::widgets::input
