#pragma once
// SipHash-1-3 with a 64-bit result: one compression round per 8-byte word,
// three finalisation rounds.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace support {

// Incremental hasher: the result depends only on the concatenation of the
// bytes written, not on how they were split between calls.
class SipHasher13 {
 public:
  SipHasher13() : SipHasher13(0, 0) {}
  SipHasher13(std::uint64_t k0, std::uint64_t k1);

  void write(std::span<const std::uint8_t> bytes);
  void write(std::string_view bytes);
  void write_u8(std::uint8_t v);
  // Little-endian, 4 and 8 bytes.
  void write_u32(std::uint32_t v);
  void write_u64(std::uint64_t v);

  // The digest of everything written so far; the hasher may go on.
  std::uint64_t finish() const;

 private:
  void absorb(const std::uint8_t* p, std::size_t n);

  std::uint64_t v0_, v1_, v2_, v3_;
  std::uint64_t tail_ = 0;       // pending bytes, little-endian
  std::size_t tail_len_ = 0;     // 0..7
  std::uint64_t length_ = 0;     // total bytes written
};

std::uint64_t siphash13(std::string_view bytes, std::uint64_t k0 = 0, std::uint64_t k1 = 0);
std::uint64_t siphash13(std::span<const std::uint8_t> bytes, std::uint64_t k0 = 0, std::uint64_t k1 = 0);

}  // namespace support
