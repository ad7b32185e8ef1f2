#pragma once
// Unicode character properties and full case mapping, locale-independent.
#include <string>
#include <string_view>

namespace support::unicode {

// The White_Space property.
bool is_whitespace(char32_t c);
// The Alphabetic property.
bool is_alphabetic(char32_t c);
// General category Nd, Nl or No.
bool is_numeric(char32_t c);

// Full case mapping of a UTF-8 text (one character may become several:
// "ß" -> "SS"), with the language-neutral rules; bytes that are not valid
// UTF-8 are copied unchanged.
std::string to_upper(std::string_view text);
std::string to_lower(std::string_view text);

}  // namespace support::unicode
