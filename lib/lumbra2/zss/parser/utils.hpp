#pragma once
// The text cursor every reader of style text works on.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace lumbra2::zss::parser {

// A position in UTF-8 text: `pos` is a byte offset on a character
// boundary, `line` counts the line feeds passed, from 1. The text is not
// owned; it outlives the cursor.
struct ParserCursor {
  std::string_view text;
  std::size_t pos = 0;
  std::uint32_t line = 1;

  explicit ParserCursor(std::string_view input) : text(input) {}

  bool at_end() const { return pos >= text.size(); }
  std::string_view rest() const { return text.substr(pos); }

  // The current character, or nullopt at the end. Bytes that are not UTF-8
  // read as U+FFFD, one character up to the next boundary.
  std::optional<char32_t> peek() const {
    if (pos >= text.size()) return std::nullopt;
    auto b = static_cast<unsigned char>(text[pos]);
    if (b < 0x80) return b;
    return peek_multibyte();
  }
  std::optional<char32_t> peek_next() const;
  // Moves past the current character, counting a line feed.
  void advance() {
    if (pos >= text.size()) return;
    auto b = static_cast<unsigned char>(text[pos]);
    if (b >= 0x80) return advance_multibyte();
    if (b == '\n') ++line;
    ++pos;
  }
  // For each character of `expected` in turn, moves past it when it is the
  // current one (callers check that the text is there first).
  void consume(std::string_view expected);
  bool starts_with(std::string_view prefix) const { return rest().starts_with(prefix); }
  // Space, tab, line feed and carriage return only. Inline: the readers
  // call it between every two tokens, mostly where there is nothing to skip.
  void skip_whitespace() {
    while (pos < text.size()) {
      const auto c = static_cast<unsigned char>(text[pos]);
      // Mostly the first byte is visible: one comparison ends the skip.
      if (c > ' ') return;
      if (c == '\n') {
        ++line;
      } else if (c != ' ' && c != '\t' && c != '\r') {
        return;
      }
      ++pos;
    }
  }
  // At "/*": past the next "*/", or to the end when it never comes.
  void skip_comment();

 private:
  char32_t peek_multibyte() const;
  void advance_multibyte();
};

}  // namespace lumbra2::zss::parser
