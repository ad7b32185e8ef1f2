#pragma once
// Small UTF-8 helpers for texts that arrive from the platform as bytes.
#include <optional>
#include <string>
#include <string_view>

namespace lumbra2::input {

// One decoded scalar value and the number of bytes it took. An invalid
// sequence yields no value and the length of its maximal invalid prefix
// (at least 1), so a lossy decoder replaces each such run by one U+FFFD.
struct Utf8Step {
  std::optional<char32_t> value;
  std::size_t length = 0;
};

// Decodes the sequence that starts at `text[pos]`; `pos` must be in range.
Utf8Step decode_utf8_at(std::string_view text, std::size_t pos);

bool is_valid_utf8(std::string_view text);

// Copies `text`, replacing every invalid sequence by U+FFFD.
std::string utf8_lossy(std::string_view text);

void append_utf8(std::string& out, char32_t c);

}  // namespace lumbra2::input
