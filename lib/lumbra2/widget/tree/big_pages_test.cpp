/*
 * Checks BigPageVector's data pointer for a small and a large block, then that elements survive
 * the moves between them.
 */
#include "lumbra2/widget/tree/big_pages.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace lumbra2::widget::tree {
namespace {

struct alignas(64) Wide {
  std::uint32_t value = 0;
};

std::uintptr_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

TEST(BigPageVector, SmallBlocksKeepTheTypesAlignmentAndLargeOnesStartOnABigPage) {
  BigPageVector<Wide> small(3);
  EXPECT_EQ(address(small.data()) % alignof(Wide), 0u);

  BigPageVector<Wide> large;
  // This is 98304 elements of 64 bytes, 6 MiB, so growth starts below kBigPage and ends above it.
  for (std::uint32_t i = 0; i < 3 * kBigPage / sizeof(Wide); ++i) large.push_back({i});
  EXPECT_EQ(address(large.data()) % kBigPage, 0u);
  // Growth moved every element through blocks of both kinds.
  for (std::uint32_t i = 0; i < large.size(); ++i) ASSERT_EQ(large[i].value, i);
}

}  // namespace
}  // namespace lumbra2::widget::tree
