#include "support/utf8.hpp"

namespace support::utf8 {

namespace {

unsigned char byte_at(std::string_view text, std::size_t i) { return static_cast<unsigned char>(text[i]); }

}  // namespace

bool is_char_boundary(std::string_view text, std::size_t index) {
  if (index == 0 || index == text.size()) return true;
  if (index > text.size()) return false;
  return !is_continuation(byte_at(text, index));
}

std::size_t next_boundary(std::string_view text, std::size_t index) {
  if (index >= text.size()) return text.size();
  std::size_t i = index + 1;
  while (i < text.size() && is_continuation(byte_at(text, i))) ++i;
  return i;
}

std::size_t prev_boundary(std::string_view text, std::size_t index) {
  if (index > text.size()) index = text.size();
  if (index == 0) return 0;
  std::size_t i = index - 1;
  while (i > 0 && is_continuation(byte_at(text, i))) --i;
  return i;
}

std::size_t floor_boundary(std::string_view text, std::size_t index) {
  if (index >= text.size()) return text.size();
  while (index > 0 && is_continuation(byte_at(text, index))) --index;
  return index;
}

std::size_t ceil_boundary(std::string_view text, std::size_t index) {
  if (index >= text.size()) return text.size();
  while (index < text.size() && is_continuation(byte_at(text, index))) ++index;
  return index;
}

std::size_t char_count(std::string_view text) {
  std::size_t n = 0;
  for (char c : text) n += is_continuation(static_cast<unsigned char>(c)) ? 0 : 1;
  return n;
}

std::optional<Decoded> decode(std::string_view text, std::size_t index) {
  if (index >= text.size()) return std::nullopt;
  unsigned char b0 = byte_at(text, index);
  if (b0 < 0x80) return Decoded{b0, 1};
  std::size_t len;
  char32_t cp;
  char32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return std::nullopt;  // continuation byte, C0/C1 or F5..FF
  }
  if (text.size() - index < len) return std::nullopt;
  for (std::size_t k = 1; k < len; ++k) {
    unsigned char b = byte_at(text, index + k);
    if (!is_continuation(b)) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return Decoded{cp, len};
}

bool is_valid(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (byte_at(text, i) < 0x80) {
      ++i;
      continue;
    }
    auto d = decode(text, i);
    if (!d) return false;
    i += d->length;
  }
  return true;
}

void append(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string_view truncate(std::string_view text, std::size_t max_bytes) {
  return text.substr(0, floor_boundary(text, max_bytes));
}

}  // namespace support::utf8
