/*
 * Turns UUID text into 16 bytes and back, makes random UUIDs and hashes them. Parsing picks the
 * accepted form by length, then read_hex() fills the bytes; only when that fails does diagnose()
 * walk the text again to word the cause, so good input pays nothing for messages. Writing goes
 * through write_to(), which append_to() and to_string() wrap.
 */
#include "quorin_common/wire/uuid.hpp"

#include <fmt/format.h>
#include <sys/random.h>

#include <cstring>
#include <random>

#include "support/utf8.hpp"

namespace quorin_common::wire {

namespace {

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads 32 hex digits from `s`, skipping hyphens at the given offsets.
bool read_hex(std::string_view s, bool hyphenated, std::array<std::uint8_t, 16>& out) {
  // Counts digits, not characters: an even digit sets the high half of out[j / 2] and the odd one
  // after it fills the low half, so "a7" gives 0xA0, then 0xA7. Callers pass 32 characters, or 36
  // when hyphenated, which keeps j within the array.
  std::size_t j = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (hyphenated && (i == 8 || i == 13 || i == 18 || i == 23)) {
      if (s[i] != '-') return false;
      continue;
    }
    int h = hex(s[i]);
    if (h < 0) return false;
    if (j % 2 == 0) {
      out[j / 2] = static_cast<std::uint8_t>(h << 4);
    } else {
      out[j / 2] |= static_cast<std::uint8_t>(h);
    }
    ++j;
  }
  return j == 32;
}

// Why `text` is no UUID.
std::string diagnose(std::string_view input) {
  std::string_view body = input;
  std::size_t offset = 0;
  bool simple = true;
  if (input.size() >= 2 && input.front() == '{' && input.back() == '}') {
    body = input.substr(1, input.size() - 2);
    offset = 1;
    simple = false;
  } else if (input.starts_with("urn:uuid:")) {
    body = input.substr(9);
    offset = 9;
    simple = false;
  }
  std::size_t hyphens = 0;
  std::size_t bounds[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < body.size();) {
    auto c = static_cast<unsigned char>(body[i]);
    // A multi-byte character is taken whole so that the message quotes it in full. The position
    // reported is a 1-based byte offset in the input, prefix included: the g of "{g}" is at 2.
    const std::size_t len = support::utf8::next_boundary(body, i) - i;
    if (c == '-') {
      if (hyphens < 4) bounds[hyphens] = i;
      ++hyphens;
    } else if (len > 1 || hex(static_cast<char>(c)) < 0) {
      return fmt::format("invalid character: found `{}` at {}", body.substr(i, len), i + offset + 1);
    }
    i += len;
  }
  if (hyphens == 0 && simple) {
    return fmt::format("invalid length: expected length 32 for simple format, found {}", input.size());
  }
  if (hyphens != 4) return fmt::format("invalid group count: expected 5, found {}", hyphens + 1);
  static constexpr std::size_t kStarts[5] = {0, 9, 14, 19, 24};
  static constexpr std::size_t kLengths[5] = {8, 4, 4, 4, 12};
  for (std::size_t i = 0; i < 4; ++i) {
    std::size_t start = i == 0 ? 0 : bounds[i - 1] + 1;
    std::size_t len = bounds[i] - start;
    if (len != kLengths[i] || bounds[i] != kStarts[i + 1] - 1) {
      return fmt::format("invalid group length in group {}: expected {}, found {}", i, kLengths[i], len);
    }
  }
  // The first four groups fit, so the last is at fault: a hyphenated text of 35 characters gives
  // 35 - (23 + 1) = 11.
  return fmt::format("invalid group length in group 4: expected 12, found {}", body.size() - (bounds[3] + 1));
}

}  // namespace

Uuid Uuid::new_v4() {
  std::array<std::uint8_t, 16> b{};
  std::size_t got = 0;
  while (got < b.size()) {
    ssize_t n = getrandom(b.data() + got, b.size() - got, 0);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  // When getrandom() fails part way, all 16 bytes are drawn again from the other source.
  if (got < b.size()) {
    std::random_device rd;
    for (auto& x : b) x = static_cast<std::uint8_t>(rd());
  }
  // Version 4 goes in the high half of byte 6 (0xAB becomes 0x4B), the variant in the top two bits
  // of byte 8 (0xFF becomes 0xBF).
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
  return Uuid(b);
}

std::expected<Uuid, std::string> Uuid::parse(std::string_view text) {
  std::array<std::uint8_t, 16> b{};
  bool ok = false;
  switch (text.size()) {
    case 32: ok = read_hex(text, false, b); break;
    case 36: ok = read_hex(text, true, b); break;
    // Braces add 2 to the 36 hyphenated characters; the urn prefix below adds 9.
    case 38: ok = text.front() == '{' && text.back() == '}' && read_hex(text.substr(1, 36), true, b); break;
    case 45: ok = text.starts_with("urn:uuid:") && read_hex(text.substr(9), true, b); break;
    default: break;
  }
  if (ok) return Uuid(b);
  return std::unexpected(diagnose(text));
}

char* Uuid::write_to(char* out) const {
  static constexpr char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < 16; ++i) {
    // Hyphens fall before these bytes, at text offsets 8, 13, 18 and 23. No terminator is written.
    if (i == 4 || i == 6 || i == 8 || i == 10) *out++ = '-';
    *out++ = kHex[bytes_[i] >> 4];
    *out++ = kHex[bytes_[i] & 0xF];
  }
  return out;
}

void Uuid::append_to(std::string& out) const {
  char buf[36];
  out.append(buf, write_to(buf));
}

std::string Uuid::to_string() const {
  std::string s;
  s.reserve(36);
  append_to(s);
  return s;
}

}  // namespace quorin_common::wire

std::size_t std::hash<quorin_common::wire::Uuid>::operator()(const quorin_common::wire::Uuid& u) const noexcept {
  std::uint64_t a, b;
  std::memcpy(&a, u.bytes().data(), 8);
  std::memcpy(&b, u.bytes().data() + 8, 8);
  // Multiplying one half first matters: a plain xor would hash every UUID with equal halves to 0.
  return static_cast<std::size_t>(a ^ (b * 0x9E3779B97F4A7C15ull));
}
