#pragma once
// A hash index over a sorted constexpr table of entries, built at compile
// time: open addressing on 2^Bits slots, each holding the entry's position
// and a tag of its hash, so that a miss seldom reads an entry at all. The
// hash reads the first and the last eight bytes (four for short keys) and
// the length, which tells apart the table's keys that share long prefixes.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "dravik_quorin/i18n/translations.hpp"

namespace dravik_quorin::i18n::detail {

template <class U>
constexpr U load_le(const char* p) {
  if consteval {
    U v = 0;
    for (std::size_t i = 0; i < sizeof(U); ++i) v |= static_cast<U>(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
  } else {
    U v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) v = std::byteswap(v);
    return v;
  }
}

// Needs at least four bytes.
constexpr std::uint64_t key_hash(std::string_view key) {
  const char* p = key.data();
  const std::size_t n = key.size();
  std::uint64_t lo, hi;
  if (n >= 8) {
    lo = load_le<std::uint64_t>(p);
    hi = load_le<std::uint64_t>(p + n - 8);
  } else {
    lo = load_le<std::uint32_t>(p);
    hi = load_le<std::uint32_t>(p + n - 4);
  }
  std::uint64_t h = (lo ^ std::rotl(hi, 29) ^ (n << 56)) * 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 32);
}

// Key length bounds of a table.
template <std::size_t N>
constexpr std::size_t min_key_size(const std::array<Entry, N>& rows) {
  std::size_t m = rows[0].key.size();
  for (const Entry& e : rows) m = e.key.size() < m ? e.key.size() : m;
  return m;
}
template <std::size_t N>
constexpr std::size_t max_key_size(const std::array<Entry, N>& rows) {
  std::size_t m = 0;
  for (const Entry& e : rows) m = e.key.size() > m ? e.key.size() : m;
  return m;
}

template <std::size_t N>
constexpr bool strictly_sorted(const std::array<Entry, N>& rows) {
  for (std::size_t i = 1; i < N; ++i) {
    if (!(rows[i - 1].key < rows[i].key)) return false;
  }
  return true;
}

template <std::size_t N>
constexpr std::size_t count_texts(const std::array<Entry, N>& rows, Lang lang) {
  std::size_t c = 0;
  for (const Entry& e : rows) c += e.text(lang).empty() ? 0 : 1;
  return c;
}

template <std::size_t N, unsigned Bits>
class KeyIndex {
  static_assert(N < 0xFFFF && N * 2 < (std::size_t{1} << Bits));
  static constexpr std::size_t kSlots = std::size_t{1} << Bits;
  static constexpr std::size_t kMask = kSlots - 1;
  // Slot: entry position + 1 in the low half (0 = empty), hash tag above.
  using Slot = std::uint32_t;

 public:
  constexpr explicit KeyIndex(const std::array<Entry, N>& rows)
      : slots_{}, min_size_(min_key_size(rows)), max_size_(max_key_size(rows)) {
    for (std::size_t i = 0; i < N; ++i) {
      const std::uint64_t h = key_hash(rows[i].key);
      std::size_t s = slot_of(h);
      std::size_t probes = 1;
      while (slots_[s] != 0) {
        s = (s + 1) & kMask;
        ++probes;
      }
      slots_[s] = static_cast<Slot>(i + 1) | (tag_of(h) << 16);
      max_probes_ = probes > max_probes_ ? probes : max_probes_;
    }
  }

  // Position of the entry whose key equals `key`, or N. The key must have
  // at least four bytes.
  [[nodiscard]] std::size_t find(std::string_view key, const std::array<Entry, N>& rows) const {
    const std::uint64_t h = key_hash(key);
    const Slot tag = tag_of(h) << 16;
    for (std::size_t s = slot_of(h);; s = (s + 1) & kMask) {
      const Slot slot = slots_[s];
      if (slot == 0) return N;
      if ((slot & 0xFFFF0000u) == tag) {
        const std::size_t i = (slot & 0xFFFFu) - 1;
        const std::string_view k = rows[i].key;
        if (k.size() == key.size() && std::memcmp(k.data(), key.data(), key.size()) == 0) return i;
      }
    }
  }

  // The text of `key` in `lang`, or `key` itself when no entry holds it or
  // the entry has no text in `lang`. A length no key has is answered before
  // any hashing.
  [[nodiscard]] std::string_view text(std::string_view key, Lang lang, const std::array<Entry, N>& rows) const {
    if (key.size() < min_size_ || key.size() > max_size_) return key;
    const std::size_t i = find(key, rows);
    if (i == N) return key;
    const std::string_view text = rows[i].text(lang);
    return text.empty() ? key : text;
  }

  [[nodiscard]] constexpr std::size_t max_probes() const { return max_probes_; }
  [[nodiscard]] constexpr std::size_t min_size() const { return min_size_; }
  [[nodiscard]] constexpr std::size_t max_size() const { return max_size_; }

 private:
  static constexpr std::size_t slot_of(std::uint64_t h) { return static_cast<std::size_t>(h >> (64 - Bits)); }
  static constexpr Slot tag_of(std::uint64_t h) { return static_cast<Slot>(h & 0xFFFFu); }

  std::array<Slot, kSlots> slots_;
  std::size_t min_size_;
  std::size_t max_size_;
  std::size_t max_probes_ = 0;
};

}  // namespace dravik_quorin::i18n::detail
