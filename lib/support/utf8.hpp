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

// The strict decoder itself, inline for scanners' hot paths: the character
// starting at `p` (p < end), or length 0 when the bytes there are not one.
inline Decoded decode_at(const unsigned char* p, const unsigned char* end) {
  const unsigned char b0 = *p;
  if (b0 < 0x80) return {b0, 1};
  std::size_t len;
  char32_t cp;
  char32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return {};  // continuation byte, C0/C1 or F5..FF
  }
  if (static_cast<std::size_t>(end - p) < len) return {};
  for (std::size_t k = 1; k < len; ++k) {
    if (!is_continuation(p[k])) return {};
    cp = (cp << 6) | (p[k] & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
  return {cp, len};
}

// True when the whole text decodes strictly.
bool is_valid(std::string_view text);

// Appends the encoding of `code_point`; a surrogate or a value above U+10FFFF
// appends U+FFFD instead.
void append(std::string& out, char32_t code_point);

// The longest prefix of at most `max_bytes` bytes that ends on a boundary.
std::string_view truncate(std::string_view text, std::size_t max_bytes);

// One step of a lossy walk over bytes that may not be UTF-8: the character
// at `index` (index < text.size()) when one starts there; otherwise no code
// point and the length of the longest start of a valid sequence found there
// (at least 1). Replacing each such run by one U+FFFD gives the usual lossy
// reading: "\xE2\x82" is one replacement, "\xED\xA0\x80" (a surrogate) three.
struct LossyStep {
  std::optional<char32_t> code_point;
  std::size_t length = 0;
};
LossyStep decode_lossy(std::string_view text, std::size_t index);

// A copy of `text` with every invalid run replaced by U+FFFD.
std::string to_valid_lossy(std::string_view text);

}  // namespace support::utf8
