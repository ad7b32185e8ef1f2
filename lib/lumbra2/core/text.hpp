#pragma once
// Small text helpers shared by the paint and style readers: trimming by the
// Unicode White_Space property, lower-casing for keyword comparison, and
// splitting at separators that stand outside parentheses.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumbra2::core {

// `text` without White_Space characters at either end.
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);

// The lower-case form used for keywords (ASCII fast path; full Unicode
// mapping when the text holds other characters).
std::string to_lower(std::string_view text);

// Removes one `suffix` from the end; false when it is not there.
bool strip_suffix(std::string_view& text, std::string_view suffix);

// Splits at `sep` where the parenthesis depth is 0 ("(" raises it, ")"
// lowers it while above 0). Every piece is kept, empty ones included.
std::vector<std::string_view> split_top_level(std::string_view text, char sep);

// Splits at any of `separators` outside parentheses; pieces are trimmed and
// empty ones dropped.
std::vector<std::string_view> split_words_top_level(std::string_view text, std::string_view separators = " \t");

// A decimal integer 0..255 with an optional leading "+" (colour channels
// of rgb() and rgba()).
std::optional<std::uint8_t> parse_channel_byte(std::string_view text);

// True for the ASCII digits and letters a-f, A-F.
constexpr bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
constexpr int hex_value(char c) {
  return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}
// Two ASCII hex digits at text[i], text[i+1]; -1 when they are not there.
constexpr int hex_pair(std::string_view text, std::size_t i) {
  if (i >= text.size() || text.size() - i < 2 || !is_hex_digit(text[i]) || !is_hex_digit(text[i + 1])) return -1;
  return hex_value(text[i]) * 16 + hex_value(text[i + 1]);
}

}  // namespace lumbra2::core
