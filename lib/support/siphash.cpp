/*
 * Computes SipHash-1-3 over bytes that may arrive in pieces. The write methods reduce their input
 * to bytes and pass them to absorb, which compresses whole 8-byte words and keeps up to seven
 * leftover bytes for the next call. finish pads and finalises a copy of the state, so writing can
 * continue afterwards.
 */
#include "support/siphash.hpp"

#include <bit>

namespace support {

namespace {

struct State {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }

  void compress(std::uint64_t m) {
    v3 ^= m;
    round();
    v0 ^= m;
  }
};

// Starts at the highest byte so that p[0] ends up lowest, whatever the host's byte order or the
// pointer's alignment.
std::uint64_t load_le(const std::uint8_t* p) {
  std::uint64_t m = 0;
  for (int i = 7; i >= 0; --i) m = (m << 8) | p[i];
  return m;
}

}  // namespace

SipHasher13::SipHasher13(std::uint64_t k0, std::uint64_t k1)
    : v0_(k0 ^ 0x736f6d6570736575ull),
      v1_(k1 ^ 0x646f72616e646f6dull),
      v2_(k0 ^ 0x6c7967656e657261ull),
      v3_(k1 ^ 0x7465646279746573ull) {}

// With 5 bytes pending and 12 new ones, 3 complete the word, 8 form another and 1 stays in the
// tail. The tail is empty again before whole words are read, which keeps the word boundaries
// independent of the call sizes.
void SipHasher13::absorb(const std::uint8_t* p, std::size_t n) {
  length_ += n;
  State s{v0_, v1_, v2_, v3_};
  // Fill the pending word first.
  while (n > 0 && tail_len_ != 0) {
    tail_ |= static_cast<std::uint64_t>(*p++) << (8 * tail_len_);
    --n;
    if (++tail_len_ == 8) {
      s.compress(tail_);
      tail_ = 0;
      tail_len_ = 0;
    }
  }
  for (; n >= 8; n -= 8, p += 8) s.compress(load_le(p));
  for (std::size_t i = 0; i < n; ++i) tail_ |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  tail_len_ += n;
  v0_ = s.v0, v1_ = s.v1, v2_ = s.v2, v3_ = s.v3;
}

void SipHasher13::write(std::span<const std::uint8_t> bytes) { absorb(bytes.data(), bytes.size()); }

void SipHasher13::write(std::string_view bytes) {
  absorb(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

void SipHasher13::write_u8(std::uint8_t v) { absorb(&v, 1); }

void SipHasher13::write_u32(std::uint32_t v) {
  std::uint8_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
  absorb(b, 4);
}

void SipHasher13::write_u64(std::uint64_t v) {
  std::uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
  absorb(b, 8);
}

std::uint64_t SipHasher13::finish() const {
  State s{v0_, v1_, v2_, v3_};
  // The tail fills at most the low 56 bits, leaving the top byte for the length modulo 256.
  s.compress(tail_ | (length_ << 56));
  s.v2 ^= 0xff;
  s.round();
  s.round();
  s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::uint64_t siphash13(std::string_view bytes, std::uint64_t k0, std::uint64_t k1) {
  SipHasher13 h(k0, k1);
  h.write(bytes);
  return h.finish();
}

std::uint64_t siphash13(std::span<const std::uint8_t> bytes, std::uint64_t k0, std::uint64_t k1) {
  SipHasher13 h(k0, k1);
  h.write(bytes);
  return h.finish();
}

}  // namespace support
