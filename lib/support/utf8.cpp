/*
 * Finds character boundaries in UTF-8 text, decodes and encodes single characters, and repairs
 * invalid bytes. The boundary walkers look only at whether a byte is a continuation byte, while
 * decode and is_valid apply the strict rules of decode_at. decode_lossy tries decode first and
 * measures an invalid run only when that fails; to_valid_lossy chains those steps over the whole
 * text. No state is kept between calls.
 */
#include "support/utf8.hpp"

namespace support::utf8 {

namespace {

// The cast matters where char is signed: a byte such as 0xE2 would otherwise be negative and fail
// range tests like b0 >= 0xC2. The index is not checked, so callers must keep it below
// text.size().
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
  // Starting one byte back makes an index that is already a boundary move too. The walk stops at 0
  // even when byte 0 is a continuation byte.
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
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  Decoded d = decode_at(data + index, data + text.size());
  if (d.length == 0) return std::nullopt;
  return d;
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
  // The replacement is chosen before the width, so 0xFFFD itself goes through the three-byte
  // branch and comes out as EF BF BD.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    // For U+20AC the top four bits are 2, giving E2, the middle six are 0x02, giving 82, and the
    // low six are 0x2C, giving AC.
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

LossyStep decode_lossy(std::string_view text, std::size_t index) {
  if (auto d = decode(text, index)) return {d->code_point, d->length};
  const unsigned char b0 = byte_at(text, index);
  // The continuation bytes that may follow b0 in a valid sequence: the first
  // one has a narrower range after the leads that could otherwise spell an
  // overlong form, a surrogate or a value past U+10FFFF.
  std::size_t need = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  }
  std::size_t length = 1;
  // length counts the accepted bytes, lead included. For F0 9F 98 followed by '!', need is 3, two
  // continuation bytes fit and the run is 3 long; for ED A0 80, hi is 9F, so A0 ends the run at 1.
  while (length <= need && index + length < text.size()) {
    const unsigned char b = byte_at(text, index + length);
    const bool fits = length == 1 ? (b >= lo && b <= hi) : is_continuation(b);
    if (!fits) break;
    ++length;
  }
  return {std::nullopt, length};
}

std::string to_valid_lossy(std::string_view text) {
  std::string out;
  // Only a first guess: a one-byte invalid run grows to three bytes, so the result can be longer
  // than the input.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const LossyStep step = decode_lossy(text, i);
    if (step.code_point) {
      out.append(text.substr(i, step.length));
    } else {
      out += "\xEF\xBF\xBD";
    }
    // The length is at least 1 even for an invalid byte, which is what ends this loop.
    i += step.length;
  }
  return out;
}

}  // namespace support::utf8
