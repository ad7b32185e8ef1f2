#pragma once
// The size range offered to an element during measuring, and its cache key.
#include <cstdint>

namespace lumbra2::layout {

// The size range offered to an element, and the reference size that its
// percentages resolve against. A minimum above its maximum is allowed: every
// clamp lowers the minimum to the maximum, so the maximum wins.
struct Constraints {
  float parent_width = 0;
  float parent_height = 0;
  float min_width = 0;
  float max_width = 0;
  float min_height = 0;
  float max_height = 0;

  // SipHash-1-3 (zero keys) of the bit patterns of the four limits; the
  // parent size is left out so percentage bases never split the cache.
  [[nodiscard]] std::uint64_t hash_key() const;
  [[nodiscard]] float constrain_width(float width) const;
  [[nodiscard]] float constrain_height(float height) const;

  friend bool operator==(const Constraints&, const Constraints&) = default;
};

}  // namespace lumbra2::layout
