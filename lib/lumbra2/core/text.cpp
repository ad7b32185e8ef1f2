/*
 * Trims, lowers, splits and reads small pieces of UTF-8 text. Trimming and splitting return views
 * into the caller's text and copy no characters, so that text must outlive them. Bytes below 0x80
 * are handled directly, and the Unicode helpers are called on only for others.
 */
#include "lumbra2/core/text.hpp"

#include <algorithm>

#include "support/number_text.hpp"
#include "support/unicode.hpp"
#include "support/utf8.hpp"

namespace lumbra2::core {

namespace {

// The range 0x09 to 0x0D is tab, line feed, vertical tab, form feed and carriage return.
bool is_ascii_space(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

}  // namespace

std::string_view detail::trim_start_slow(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (!is_ascii_space(c)) break;
      ++i;
      continue;
    }
    auto d = support::utf8::decode(text, i);
    // A sequence that does not decode counts as text and ends the trimming.
    if (!d || !support::unicode::is_whitespace(d->code_point)) break;
    i += d->length;
  }
  return text.substr(i);
}

std::string_view detail::trim_end_slow(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    auto c = static_cast<unsigned char>(text[end - 1]);
    if (c < 0x80) {
      if (!is_ascii_space(c)) break;
      --end;
      continue;
    }
    std::size_t start = support::utf8::prev_boundary(text, end);
    auto d = support::utf8::decode(text, start);
    // The character must end exactly at `end`; otherwise stray bytes behind a shorter character
    // would be cut off with it.
    if (!d || start + d->length != end || !support::unicode::is_whitespace(d->code_point)) break;
    end = start;
  }
  return text.substr(0, end);
}

std::string to_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Drops the partial result and lowers the whole text again, since a lowered character may take
    // a different number of bytes and cannot be replaced in place.
    if (static_cast<unsigned char>(c) >= 0x80) return support::unicode::to_lower(text);
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return out;
}

bool strip_suffix(std::string_view& text, std::string_view suffix) {
  if (!text.ends_with(suffix)) return false;
  text.remove_suffix(suffix.size());
  return true;
}

std::optional<std::uint8_t> parse_channel_byte(std::string_view text) {
  // One leading plus is allowed, so "+255" gives 255, while "256" is refused below.
  if (text.starts_with('+')) text.remove_prefix(1);
  auto v = support::parse_u64(text);
  if (!v || *v > 255) return std::nullopt;
  return static_cast<std::uint8_t>(*v);
}

// With ',' the text "rgba(0,0,0,1),x" gives two parts, as commas inside brackets do not count.
std::vector<std::string_view> split_top_level(std::string_view text, char sep) {
  // Sized once: every separator byte, nested or not, bounds the count (a
  // list grown piece by piece reallocates for each of the first few).
  std::vector<std::string_view> parts;
  parts.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), sep)) + 1);
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      // A stray ')' must not take the depth below zero, or later separators would no longer split:
      // "a),b" still gives "a)" and "b".
      if (depth > 0) --depth;
    } else if (c == sep && depth == 0) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  // The rest is added even when empty, so there is at least one part: "" gives one empty part and
  // "a," gives "a" and an empty one.
  parts.push_back(text.substr(start));
  return parts;
}

std::vector<std::string_view> split_words_top_level(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> words;
  for_each_word_top_level(text, separators, [&](std::string_view w) {
    words.push_back(w);
    return true;
  });
  return words;
}

}  // namespace lumbra2::core
