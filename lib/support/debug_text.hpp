#pragma once
// The debug form of texts and characters shown to users and developers:
// quoted, with the quote, the backslash, tab, CR, LF and NUL as two-character
// escapes and every other non-printable or combining character as
// \u{hex} (lower case). Letters of any script, digits, punctuation and the
// blank stay as they are.
#include <string>
#include <string_view>

namespace support {

// True for characters written as \u{hex}: control, format, surrogate,
// private-use, unassigned, line/paragraph/space separators (but the blank)
// and grapheme extenders (combining marks).
bool is_debug_escaped(char32_t c);

// Appends `c` in debug form inside a text quoted by `quote` ('"' or '\'');
// only that quote character is escaped.
void append_debug_char(std::string& out, char32_t c, char quote);

// "text" in debug form; bytes that are not UTF-8 show as U+FFFD.
std::string debug_quote(std::string_view text);
// 'c' in debug form.
std::string debug_char(char32_t c);

}  // namespace support
