#pragma once
// Walking UTF-8 text by characters. Positions are byte offsets; a boundary is
// the start of a character or the end of the text. The walkers treat every
// byte that is not a continuation byte (10xxxxxx) as the start of a character,
// so they stay in bounds and terminate on any bytes, valid or not.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace support::utf8 {

inline constexpr bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// True for 0, for text.size() and for every offset of a non-continuation
// byte; false beyond the end.
bool is_char_boundary(std::string_view text, std::size_t index);

// The first boundary after `index`; text.size() when there is none
// (also for an index at or beyond the end).
std::size_t next_boundary(std::string_view text, std::size_t index);
// The last boundary before `index`; 0 when there is none. An index beyond the
// end counts as text.size().
std::size_t prev_boundary(std::string_view text, std::size_t index);
// The greatest boundary not above `index` (clamped to text.size()).
std::size_t floor_boundary(std::string_view text, std::size_t index);
// The least boundary not below `index` (text.size() when index is beyond it).
std::size_t ceil_boundary(std::string_view text, std::size_t index);

// Number of characters (non-continuation bytes).
std::size_t char_count(std::string_view text);

// One strictly decoded character: no overlong forms, no surrogates, nothing
// above U+10FFFF, no truncated sequence.
struct Decoded {
  char32_t code_point = 0;
  std::size_t length = 0;  // bytes, 1..4
};
std::optional<Decoded> decode(std::string_view text, std::size_t index);

// True when the whole text decodes strictly.
bool is_valid(std::string_view text);

// Appends the encoding of `code_point`; a surrogate or a value above U+10FFFF
// appends U+FFFD instead.
void append(std::string& out, char32_t code_point);

// The longest prefix of at most `max_bytes` bytes that ends on a boundary.
std::string_view truncate(std::string_view text, std::size_t max_bytes);

}  // namespace support::utf8
