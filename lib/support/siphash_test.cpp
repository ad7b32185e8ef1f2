/*
 * Checks the incremental hasher against a second, plainer implementation that works on a whole
 * message at once. That reference is first tied to published SipHash-2-4 vectors, then run with 1
 * and 3 rounds to give expected values for support::siphash13 and SipHasher13. The later tests
 * vary the message length, the split between writes and the integer widths.
 */
#include "support/siphash.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The algorithm written out plainly from its description, for any number of
// compression (c) and finalisation (d) rounds, over a whole message at once.
std::uint64_t reference_siphash(int c, int d, std::uint64_t k0, std::uint64_t k1, const std::vector<std::uint8_t>& m) {
  // The shift counts used are 13 to 32, so 64 - b stays within the defined range.
  auto rotl = [](std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); };
  std::uint64_t v0 = 0x736f6d6570736575ull ^ k0;
  std::uint64_t v1 = 0x646f72616e646f6dull ^ k1;
  std::uint64_t v2 = 0x6c7967656e657261ull ^ k0;
  std::uint64_t v3 = 0x7465646279746573ull ^ k1;
  auto sipround = [&] {
    v0 += v1, v1 = rotl(v1, 13), v1 ^= v0, v0 = rotl(v0, 32);
    v2 += v3, v3 = rotl(v3, 16), v3 ^= v2;
    v0 += v3, v3 = rotl(v3, 21), v3 ^= v0;
    v2 += v1, v1 = rotl(v1, 17), v1 ^= v2, v2 = rotl(v2, 32);
  };
  // Pad: zeros to a multiple of 8 bytes minus one, then the length mod 256.
  std::vector<std::uint8_t> padded = m;
  while (padded.size() % 8 != 7) padded.push_back(0);
  // The length byte completes the last word: an empty message becomes one word of zeros, and a
  // 15-byte message needs no zeros and becomes two words.
  padded.push_back(static_cast<std::uint8_t>(m.size() & 0xff));
  for (std::size_t i = 0; i < padded.size(); i += 8) {
    std::uint64_t w = 0;
    for (int b = 0; b < 8; ++b) w |= static_cast<std::uint64_t>(padded[i + b]) << (8 * b);
    v3 ^= w;
    for (int r = 0; r < c; ++r) sipround();
    v0 ^= w;
  }
  v2 ^= 0xff;
  for (int r = 0; r < d; ++r) sipround();
  return v0 ^ v1 ^ v2 ^ v3;
}

// Values wrap after 255, so longer messages repeat the pattern.
std::vector<std::uint8_t> counting_bytes(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i);
  return v;
}

constexpr std::uint64_t kK0 = 0x0706050403020100ull;  // key bytes 00..0f
constexpr std::uint64_t kK1 = 0x0f0e0d0c0b0a0908ull;

TEST(SipHash, ReferenceMatchesPublishedSipHash24Vectors) {
  // From the SipHash paper: key 00..0f, messages 00..(n-1).
  EXPECT_EQ(reference_siphash(2, 4, kK0, kK1, counting_bytes(0)), 0x726fdb47dd0e0e31ull);
  EXPECT_EQ(reference_siphash(2, 4, kK0, kK1, counting_bytes(15)), 0xa129ca6149be45e5ull);
}

// Lengths up to 300 go through each tail size many times and pass 256, where the length byte wraps
// to zero.
TEST(SipHash, OneShotMatchesReferenceForEveryTailLength) {
  for (std::size_t n = 0; n <= 300; ++n) {
    auto m = counting_bytes(n);
    EXPECT_EQ(support::siphash13(m, kK0, kK1), reference_siphash(1, 3, kK0, kK1, m)) << n;
    EXPECT_EQ(support::siphash13(m), reference_siphash(1, 3, 0, 0, m)) << n;
  }
  std::string text = "Привет";
  // The Cyrillic bytes are above 0x7F, so this also shows that chars are hashed as unsigned bytes.
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  EXPECT_EQ(support::siphash13(text), reference_siphash(1, 3, 0, 0, bytes));
  // The rounds matter: 1-3 differs from 2-4.
  EXPECT_NE(support::siphash13(counting_bytes(15), kK0, kK1), 0xa129ca6149be45e5ull);
}

TEST(SipHash, IncrementalWritesDependOnlyOnTheBytes) {
  auto m = counting_bytes(41);
  const std::uint64_t expected = reference_siphash(1, 3, kK0, kK1, m);
  std::span<const std::uint8_t> all(m);
  // 41 bytes make five words and one tail byte. The cuts at a and b include empty pieces and ones
  // that start or end inside a word.
  for (std::size_t a = 0; a <= m.size(); ++a) {
    for (std::size_t b = a; b <= m.size(); b += 3) {
      support::SipHasher13 h(kK0, kK1);
      h.write(all.subspan(0, a));
      h.write(all.subspan(a, b - a));
      h.write(all.subspan(b));
      ASSERT_EQ(h.finish(), expected) << a << " " << b;
    }
  }
  support::SipHasher13 bytewise(kK0, kK1);
  for (auto byte : m) bytewise.write_u8(byte);
  EXPECT_EQ(bytewise.finish(), expected);
  // finish() does not end the hasher.
  EXPECT_EQ(bytewise.finish(), expected);
  // The new byte has the value 41, which extends the sequence to counting_bytes(42). A finish that
  // altered the state would break this result.
  bytewise.write_u8(41);
  EXPECT_EQ(bytewise.finish(), reference_siphash(1, 3, kK0, kK1, counting_bytes(42)));
}

// The writes of 8, 4 and 2 bytes must line up as 00 to 0d. In the u64 constant the lowest byte is
// 00, so it has to be written first.
TEST(SipHash, IntegersAreWrittenLittleEndian) {
  support::SipHasher13 h;
  h.write_u64(0x0706050403020100ull);
  h.write_u32(0x0b0a0908u);
  h.write("\x0c\x0d");
  EXPECT_EQ(h.finish(), reference_siphash(1, 3, 0, 0, counting_bytes(14)));
  // A text followed by 0xFF, as text keys are hashed.
  support::SipHasher13 t;
  t.write("ab");
  t.write_u8(0xff);
  EXPECT_EQ(t.finish(), reference_siphash(1, 3, 0, 0, {'a', 'b', 0xff}));
  EXPECT_EQ(support::SipHasher13().finish(), support::siphash13(""));
}

}  // namespace
