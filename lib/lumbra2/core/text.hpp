#pragma once
// Small text helpers shared by the paint and style readers: trimming by the
// Unicode White_Space property, lower-casing for keyword comparison, and
// splitting at separators that stand outside parentheses.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumbra2::core {

namespace detail {
std::string_view trim_start_slow(std::string_view text);
std::string_view trim_end_slow(std::string_view text);
// A byte that may begin or end white space (ASCII space or control, or
// part of a multi-byte character).
constexpr bool maybe_space(char c) {
  auto b = static_cast<unsigned char>(c);
  return b <= ' ' || b >= 0x80;
}
}  // namespace detail

// `text` without White_Space characters at either end. Text that already
// starts and ends with a visible ASCII character returns at once.
inline std::string_view trim_start(std::string_view text) {
  if (text.empty() || !detail::maybe_space(text.front())) return text;
  return detail::trim_start_slow(text);
}
inline std::string_view trim_end(std::string_view text) {
  if (text.empty() || !detail::maybe_space(text.back())) return text;
  return detail::trim_end_slow(text);
}
inline std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

// The lower-case form used for keywords (ASCII fast path; full Unicode
// mapping when the text holds other characters).
std::string to_lower(std::string_view text);

// Removes one `suffix` from the end; false when it is not there.
bool strip_suffix(std::string_view& text, std::string_view suffix);

// Splits at `sep` where the parenthesis depth is 0 ("(" raises it, ")"
// lowers it while above 0). Every piece is kept, empty ones included.
std::vector<std::string_view> split_top_level(std::string_view text, char sep);

// A set of bytes, tested by one bit lookup (separator lists are searched
// once per byte of the text they split).
class ByteSet {
 public:
  constexpr ByteSet(std::string_view bytes) {
    for (char c : bytes) {
      const auto b = static_cast<unsigned char>(c);
      bits_[b >> 6] |= std::uint64_t{1} << (b & 63);
      if (b > max_) max_ = b;
    }
  }
  constexpr bool contains(char c) const {
    const auto b = static_cast<unsigned char>(c);
    return (bits_[b >> 6] >> (b & 63)) & 1;
  }
  // The highest byte in the set (0 when it is empty).
  constexpr unsigned char max() const { return max_; }

 private:
  std::uint64_t bits_[4] = {};
  unsigned char max_ = 0;
};

// Calls `f(piece)` for each piece between any of `separators` outside
// parentheses, trimmed, empty ones dropped; stops early when `f` returns
// false. Returns false when it stopped early.
template <typename F>
bool for_each_word_top_level(std::string_view text, const ByteSet& separators, F&& f) {
  // Bytes above both the parentheses and every separator (most of a text
  // split at white space) are passed over by one comparison.
  const unsigned char limit = separators.max() > ')' ? separators.max() : ')';
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    bool end = i == text.size();
    if (!end) {
      char c = text[i];
      if (static_cast<unsigned char>(c) > limit) continue;
      if (c == '(') {
        ++depth;
        continue;
      }
      if (c == ')') {
        if (depth > 0) --depth;
        continue;
      }
      if (depth != 0 || !separators.contains(c)) continue;
    }
    auto w = trim(text.substr(start, i - start));
    if (!w.empty() && !f(w)) return false;
    start = i + 1;
  }
  return true;
}
template <typename F>
bool for_each_word_top_level(std::string_view text, std::string_view separators, F&& f) {
  return for_each_word_top_level(text, ByteSet(separators), std::forward<F>(f));
}

// The pieces of for_each_word_top_level as a list.
std::vector<std::string_view> split_words_top_level(std::string_view text, std::string_view separators = " \t");

// A decimal integer 0..255 with an optional leading "+" (colour channels
// of rgb() and rgba()).
std::optional<std::uint8_t> parse_channel_byte(std::string_view text);

namespace detail {
// The value of each ASCII hex digit, -1 for every other byte.
inline constexpr auto kHexValues = [] {
  std::array<signed char, 256> t{};
  for (auto& v : t) v = -1;
  for (int c = 0; c < 10; ++c) t['0' + c] = static_cast<signed char>(c);
  for (int c = 0; c < 6; ++c) {
    t['a' + c] = static_cast<signed char>(10 + c);
    t['A' + c] = static_cast<signed char>(10 + c);
  }
  return t;
}();
}  // namespace detail

// True for the ASCII digits and letters a-f, A-F.
constexpr bool is_hex_digit(char c) { return detail::kHexValues[static_cast<unsigned char>(c)] >= 0; }
// The value of a hex digit (is_hex_digit(c) holds).
constexpr int hex_value(char c) { return detail::kHexValues[static_cast<unsigned char>(c)]; }
// Two ASCII hex digits at text[i], text[i+1]; -1 when they are not there.
constexpr int hex_pair(std::string_view text, std::size_t i) {
  if (i >= text.size() || text.size() - i < 2) return -1;
  int hi = hex_value(text[i]);
  int lo = hex_value(text[i + 1]);
  if ((hi | lo) < 0) return -1;
  return hi * 16 + lo;
}

}  // namespace lumbra2::core
