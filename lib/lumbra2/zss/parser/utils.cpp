/*
 * Supplies the cursor's slower paths: characters past ASCII, a look one character ahead, and
 * comments. The inline peek and advance come here only after finding a byte of 0x80 or above
 * inside the text, so the multibyte methods dereference the decoded character without a check.
 */
#include "lumbra2/zss/parser/utils.hpp"

#include "support/utf8.hpp"

namespace lumbra2::zss::parser {

namespace {

struct Char {
  char32_t c;
  std::size_t length;
};

std::optional<Char> char_at(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return std::nullopt;
  auto b = static_cast<unsigned char>(text[pos]);
  if (b < 0x80) return Char{b, 1};
  if (auto d = support::utf8::decode(text, pos)) return Char{d->code_point, d->length};
  return Char{U'\uFFFD', support::utf8::next_boundary(text, pos) - pos};
}

}  // namespace

char32_t ParserCursor::peek_multibyte() const { return char_at(text, pos)->c; }

void ParserCursor::advance_multibyte() { pos += char_at(text, pos)->length; }

std::optional<char32_t> ParserCursor::peek_next() const {
  auto c = char_at(text, pos);
  if (!c) return std::nullopt;
  auto n = char_at(text, pos + c->length);
  if (!n) return std::nullopt;
  return n->c;
}

void ParserCursor::consume(std::string_view expected) {
  std::size_t i = 0;
  while (i < expected.size()) {
    auto want = char_at(expected, i);
    if (peek() == want->c) advance();
    i += want->length;
  }
}

void ParserCursor::skip_comment() {
  if (!starts_with("/*")) return;
  pos += 2;
  while (pos < text.size()) {
    if (text[pos] == '*' && pos + 1 < text.size() && text[pos + 1] == '/') {
      pos += 2;
      return;
    }
    // Going through advance keeps the line count right across a comment of several lines.
    advance();
  }
}

}  // namespace lumbra2::zss::parser
