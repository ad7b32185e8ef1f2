/*
 * Decodes, validates, repairs and encodes UTF-8. `decode_utf8_at` holds the rules for what is
 * valid; `is_valid_utf8` and `utf8_lossy` walk a text by the length it reports, one stopping at
 * the first invalid run and the other replacing it.
 */
#include "lumbra2/input/utf8.hpp"

namespace lumbra2::input {

namespace {

bool is_continuation(unsigned char b) { return (b & 0xC0u) == 0x80u; }

}  // namespace

Utf8Step decode_utf8_at(std::string_view text, std::size_t pos) {
  // `char` may be signed, so bytes are compared as unsigned.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char b0 = byte(pos);
  if (b0 < 0x80u) return {static_cast<char32_t>(b0), 1};

  std::size_t need = 0;
  char32_t value = 0;
  // Allowed range of the second byte; narrower than 80..BF for the lead bytes
  // that would otherwise encode overlongs, surrogates or values past U+10FFFF.
  unsigned char lo = 0x80u, hi = 0xBFu;
  // C0 and C1 are left out because they could only encode values below 0x80, which take one byte.
  if (b0 >= 0xC2u && b0 <= 0xDFu) {
    need = 1;
    value = b0 & 0x1Fu;
  } else if (b0 >= 0xE0u && b0 <= 0xEFu) {
    need = 2;
    value = b0 & 0x0Fu;
    if (b0 == 0xE0u) lo = 0xA0u;
    if (b0 == 0xEDu) hi = 0x9Fu;
  } else if (b0 >= 0xF0u && b0 <= 0xF4u) {
    need = 3;
    value = b0 & 0x07u;
    if (b0 == 0xF0u) lo = 0x90u;
    if (b0 == 0xF4u) hi = 0x8Fu;
  } else {
    // A stray continuation byte, C0, C1 or F5 and above: skip just this byte.
    return {std::nullopt, 1};
  }

  std::size_t i = pos + 1;
  for (std::size_t k = 0; k < need; ++k, ++i) {
    if (i >= text.size()) return {std::nullopt, i - pos};
    const unsigned char b = byte(i);
    const bool ok = k == 0 ? (b >= lo && b <= hi) : is_continuation(b);
    // The offending byte is not counted, so it gets its own step: in E2 82 2E the length is 2 and
    // the dot is decoded next.
    if (!ok) return {std::nullopt, i - pos};
    // Each byte adds six bits: for D0 B6, 0x10 shifted is 0x400, and 0x36 makes it U+0436.
    value = (value << 6) | (b & 0x3Fu);
  }
  return {value, need + 1};
}

bool is_valid_utf8(std::string_view text) {
  // An empty text is valid.
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Step step = decode_utf8_at(text, pos);
    if (!step.value) return false;
    pos += step.length;
  }
  return true;
}

// The caller must pass a Unicode scalar value; the branches pick only the byte count.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80u) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800u) {
    out.push_back(static_cast<char>(0xC0u | (c >> 6)));
    out.push_back(static_cast<char>(0x80u | (c & 0x3Fu)));
  } else if (c < 0x10000u) {
    out.push_back(static_cast<char>(0xE0u | (c >> 12)));
    out.push_back(static_cast<char>(0x80u | ((c >> 6) & 0x3Fu)));
    out.push_back(static_cast<char>(0x80u | (c & 0x3Fu)));
  } else {
    out.push_back(static_cast<char>(0xF0u | (c >> 18)));
    out.push_back(static_cast<char>(0x80u | ((c >> 12) & 0x3Fu)));
    out.push_back(static_cast<char>(0x80u | ((c >> 6) & 0x3Fu)));
    out.push_back(static_cast<char>(0x80u | (c & 0x3Fu)));
  }
}

std::string utf8_lossy(std::string_view text) {
  std::string out;
  // A first guess: a replacement takes three bytes, so the output can outgrow the input.
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Step step = decode_utf8_at(text, pos);
    if (step.value) {
      out.append(text.substr(pos, step.length));
    } else {
      append_utf8(out, U'\uFFFD');
    }
    // The length is at least 1 even for invalid bytes, so the loop ends.
    pos += step.length;
  }
  return out;
}

}  // namespace lumbra2::input
