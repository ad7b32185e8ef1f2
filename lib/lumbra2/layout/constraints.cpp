#include "lumbra2/layout/constraints.hpp"

#include <algorithm>
#include <bit>

#include "support/siphash.hpp"

namespace lumbra2::layout {

std::uint64_t Constraints::hash_key() const {
  support::SipHasher13 hasher;
  for (float v : {min_width, max_width, min_height, max_height}) {
    hasher.write_u32(std::bit_cast<std::uint32_t>(v));
  }
  return hasher.finish();
}

float Constraints::constrain_width(float width) const {
  return std::clamp(width, std::min(min_width, max_width), max_width);
}

float Constraints::constrain_height(float height) const {
  return std::clamp(height, std::min(min_height, max_height), max_height);
}

}  // namespace lumbra2::layout
