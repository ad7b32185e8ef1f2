/*
 * Turns texts and single characters into a quoted, printable form. debug_quote() decodes UTF-8
 * step by step and debug_char() takes one code point; both leave the choice of escape to
 * append_debug_char(), which asks is_debug_escaped() about what has no short form.
 */
#include "support/debug_text.hpp"

#include <unicode/uchar.h>

#include "support/utf8.hpp"

namespace support {

bool is_debug_escaped(char32_t c) {
  // The blank is itself a space separator, so it has to leave before the switch.
  if (c == U' ') return false;
  const auto u = static_cast<UChar32>(c);
  switch (u_charType(u)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return true;
    default:
      return u_hasBinaryProperty(u, UCHAR_GRAPHEME_EXTEND) != 0;
  }
}

void append_debug_char(std::string& out, char32_t c, char quote) {
  switch (c) {
    case U'\\': out += "\\\\"; return;
    case U'\t': out += "\\t"; return;
    case U'\r': out += "\\r"; return;
    case U'\n': out += "\\n"; return;
    case U'\0': out += "\\0"; return;
    default: break;
  }
  if (c == static_cast<char32_t>(quote)) {
    out += '\\';
    out += quote;
    return;
  }
  if (is_debug_escaped(c)) {
    static constexpr char kHex[] = "0123456789abcdef";
    char digits[8];
    int n = 0;
    auto v = static_cast<std::uint32_t>(c);
    do {
      digits[n++] = kHex[v & 0xF];
      v >>= 4;
    } while (v != 0);
    out += "\\u{";
    while (n > 0) out += digits[--n];
    out += '}';
    return;
  }
  utf8::append(out, c);
}

std::string debug_quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    auto d = utf8::decode(text, i);
    if (!d) {
      // These three bytes are U+FFFD in UTF-8; decoding resumes at the next boundary.
      out += "\xEF\xBF\xBD";
      i = utf8::next_boundary(text, i);
      continue;
    }
    append_debug_char(out, d->code_point, '"');
    i += d->length;
  }
  out += '"';
  return out;
}

std::string debug_char(char32_t c) {
  std::string out = "'";
  append_debug_char(out, c, '\'');
  out += '\'';
  return out;
}

}  // namespace support
