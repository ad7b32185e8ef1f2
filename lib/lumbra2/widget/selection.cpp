/*
 * Finds words in UTF-8 text and reads, deletes or replaces a selection, all in byte offsets. The
 * state keeps the anchor, while the caller owns the cursor and passes it to each call that needs
 * the selected range. The reading and editing calls get their ends from range() and check them
 * before touching the text.
 */
#include "lumbra2/widget/selection.hpp"

#include <algorithm>

#include "support/fatal.hpp"
#include "support/unicode.hpp"
#include "support/utf8.hpp"

namespace lumbra2::widget {

namespace {

namespace utf8 = support::utf8;

void check_offset(std::string_view text, std::size_t offset) {
  QUORIN_CHECK(offset <= text.size(), "text selection: offset past the end of the text");
  QUORIN_CHECK(utf8::is_char_boundary(text, offset), "text selection: offset inside a character");
}

// The character starting at `at`; bytes that do not decode count as one
// character that is not a word character.
struct Char {
  char32_t code_point = 0;
  std::size_t length = 1;
  bool valid = false;
};

Char char_at(std::string_view text, std::size_t at) {
  if (const auto d = utf8::decode(text, at)) return {d->code_point, d->length, true};
  // The length runs to the next boundary, so a scan still moves forward over bytes that do not
  // decode.
  return {0, utf8::next_boundary(text, at) - at, false};
}

bool word_at(std::string_view text, std::size_t at) {
  const Char c = char_at(text, at);
  return c.valid && is_word_char(c.code_point);
}

}  // namespace

bool is_word_char(char32_t c) {
  if (c < 0x80) return c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return support::unicode::is_alphabetic(c) || support::unicode::is_numeric(c);
}

ByteRange find_word_boundaries(std::string_view text, std::size_t position) {
  if (text.empty()) return {0, 0};
  const std::size_t p = utf8::floor_boundary(text, std::min(position, text.size()));
  // No character starts at the end, so the last one alone is taken, even inside a word: "ab cd" at
  // 5 gives {4, 5}, while 4 gives {3, 5}.
  if (p == text.size()) return {utf8::prev_boundary(text, p), p};
  if (!word_at(text, p)) return {p, p + char_at(text, p).length};
  std::size_t start = p;
  while (start > 0) {
    const std::size_t before = utf8::prev_boundary(text, start);
    if (!word_at(text, before)) break;
    start = before;
  }
  std::size_t end = p;
  while (end < text.size() && word_at(text, end)) end += char_at(text, end).length;
  return {start, end};
}

std::optional<ByteRange> TextSelectionState::range(std::size_t cursor) const {
  // An anchor level with the cursor selects nothing, so deleting returns false and replacing
  // becomes a plain insert.
  if (!anchor || *anchor == cursor) return std::nullopt;
  return ByteRange{std::min(*anchor, cursor), std::max(*anchor, cursor)};
}

std::optional<std::string_view> TextSelectionState::selected_text(std::string_view text, std::size_t cursor) const {
  const auto r = range(cursor);
  if (!r) return std::nullopt;
  check_offset(text, r->first);
  check_offset(text, r->second);
  // The view points into the caller's text and is good only until that text changes.
  return text.substr(r->first, r->second - r->first);
}

bool TextSelectionState::delete_selection(std::string& text, std::size_t& cursor) {
  const auto r = range(cursor);
  if (!r) return false;
  check_offset(text, r->first);
  check_offset(text, r->second);
  text.erase(r->first, r->second - r->first);
  cursor = r->first;
  anchor.reset();
  dragging = false;
  return true;
}

void TextSelectionState::replace_selection(std::string& text, std::size_t& cursor, std::string_view replacement) {
  if (const auto r = range(cursor)) {
    check_offset(text, r->first);
    check_offset(text, r->second);
    text.replace(r->first, r->second - r->first, replacement);
    // With "hello", anchor 1 and cursor 4, inserting "XY" gives "hXYo" and cursor 3.
    cursor = r->first + replacement.size();
    anchor.reset();
    dragging = false;
    return;
  }
  check_offset(text, cursor);
  text.insert(cursor, replacement);
  cursor += replacement.size();
}

std::size_t TextSelectionState::select_word(std::string_view text, std::size_t position) {
  const auto [start, end] = find_word_boundaries(text, position);
  anchor = start;
  // The caller must store this as its cursor, or the word is not what range() reports.
  return end;
}

}  // namespace lumbra2::widget
