/*
 * Answers character property questions and maps the case of UTF-8 text through ICU. The property
 * functions first check the code point's range; to_upper and to_lower share map_case and differ
 * only in the ICU function they pass to it.
 */
#include "support/unicode.hpp"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/stringpiece.h>
#include <unicode/uchar.h>

#include <cstdint>
#include <limits>

#include "support/fatal.hpp"
#include "support/utf8.hpp"

namespace support::unicode {

namespace {

// Keeps larger values from turning negative or meaningless in the cast to the signed UChar32.
bool in_range(char32_t c) { return c <= 0x10FFFF; }

using MapFn = void (*)(const char*, std::uint32_t, icu::StringPiece, icu::ByteSink&, icu::Edits*, UErrorCode&);

// The sink appends to out, so the mapped pieces join up in order. The reserve is only a first
// guess, since mapping can change the length.
std::string map_case(std::string_view text, MapFn fn) {
  std::string out;
  out.reserve(text.size());
  icu::StringByteSink<std::string> sink(&out);
  // ICU measures texts in int32_t; longer texts go in pieces cut on boundaries.
  constexpr std::size_t kPiece = std::numeric_limits<std::int32_t>::max() / 2;
  while (!text.empty()) {
    std::string_view piece = text.size() > kPiece ? utf8::truncate(text, kPiece) : text;
    // An empty piece would remove nothing and loop forever, so raw bytes are taken instead.
    if (piece.empty()) piece = text.substr(0, kPiece);
    // Reset for each piece, because ICU functions do nothing when handed a failed status.
    UErrorCode status = U_ZERO_ERROR;
    // "" is the root locale: no Turkish or Lithuanian special cases.
    fn("", 0, icu::StringPiece(piece.data(), static_cast<std::int32_t>(piece.size())), sink, nullptr, status);
    if (U_FAILURE(status)) fatal("case mapping failed");
    text.remove_prefix(piece.size());
  }
  return out;
}

}  // namespace

bool is_whitespace(char32_t c) {
  return in_range(c) && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

bool is_alphabetic(char32_t c) {
  return in_range(c) && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool is_numeric(char32_t c) {
  if (!in_range(c)) return false;
  auto type = u_charType(static_cast<UChar32>(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

std::string to_upper(std::string_view text) { return map_case(text, &icu::CaseMap::utf8ToUpper); }

std::string to_lower(std::string_view text) { return map_case(text, &icu::CaseMap::utf8ToLower); }

}  // namespace support::unicode
