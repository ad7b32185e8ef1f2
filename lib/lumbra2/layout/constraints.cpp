#include "lumbra2/layout/constraints.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace lumbra2::layout {

namespace {

constexpr std::uint64_t rotl(std::uint64_t v, int n) { return (v << n) | (v >> (64 - n)); }

struct SipState {
  // The initial state for the zero key.
  std::uint64_t v0 = 0x736f6d6570736575ULL;
  std::uint64_t v1 = 0x646f72616e646f6dULL;
  std::uint64_t v2 = 0x6c7967656e657261ULL;
  std::uint64_t v3 = 0x7465646279746573ULL;

  void round() {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }
  void absorb(std::uint64_t m) {
    v3 ^= m;
    round();
    v0 ^= m;
  }
};

std::uint64_t pair(float low, float high) {
  return std::uint64_t{std::bit_cast<std::uint32_t>(low)} |
         std::uint64_t{std::bit_cast<std::uint32_t>(high)} << 32;
}

}  // namespace

// The digest of the same 16 bytes as the streaming hasher, written out for
// their fixed length: every measure visit takes one.
std::uint64_t Constraints::hash_key() const {
  SipState s;
  s.absorb(pair(min_width, max_width));
  s.absorb(pair(min_height, max_height));
  s.absorb(std::uint64_t{16} << 56);  // the length block
  s.v2 ^= 0xff;
  s.round();
  s.round();
  s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

float Constraints::constrain_width(float width) const {
  return std::clamp(width, std::min(min_width, max_width), max_width);
}

float Constraints::constrain_height(float height) const {
  return std::clamp(height, std::min(min_height, max_height), max_height);
}

}  // namespace lumbra2::layout
