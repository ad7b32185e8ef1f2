#include "lumbra2/core/id_index.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace {

using lumbra2::core::ElementId;
using lumbra2::core::IdIndex;

// Every answer of the index beside a std::map given the same changes.
void expect_same(const IdIndex& index, const std::map<ElementId, std::uint32_t>& want, ElementId top) {
  ASSERT_EQ(index.size(), want.size());
  for (ElementId id = 0; id <= top; ++id) {
    const std::uint32_t* found = index.find(id);
    const auto it = want.find(id);
    ASSERT_EQ(found != nullptr, it != want.end()) << id;
    if (found) {
      EXPECT_EQ(*found, it->second) << id;
    }
  }
}

// Consecutive ids (as the tree gets them) and scattered ones, put, replaced
// and erased in random order through several growths: erasing inside long
// runs of neighbours must leave every other id findable.
TEST(IdIndex, AnswersLikeAnOrderedMapThroughPutsErasesAndGrowth) {
  for (const ElementId stride : {ElementId{1}, ElementId{1} << 20, ElementId{0x9E3779B9}}) {
    SCOPED_TRACE(stride);
    IdIndex index;
    std::map<ElementId, std::uint32_t> want;
    std::mt19937 random(7);
    const ElementId top = 600;
    for (int step = 0; step < 4000; ++step) {
      const ElementId id = (random() % top) * stride;
      if (random() % 3 == 0) {
        EXPECT_EQ(index.erase(id), want.erase(id) == 1) << id;
      } else {
        const auto slot = static_cast<std::uint32_t>(step);
        index.put(id, slot);
        want[id] = slot;
      }
    }
    ASSERT_EQ(index.size(), want.size());
    for (const auto& [id, slot] : want) {
      ASSERT_NE(index.find(id), nullptr) << id;
      EXPECT_EQ(*index.find(id), slot) << id;
    }
    if (stride == 1) expect_same(index, want, top + 10);
    for (const auto& [id, slot] : want) EXPECT_TRUE(index.erase(id)) << id;
    EXPECT_EQ(index.size(), 0u);
    EXPECT_EQ(index.find(0), nullptr);
    EXPECT_FALSE(index.erase(stride));
  }
}

// Ids whose hashes agree in their top sixteen bits share their home in any
// table of up to 65536 entries: one long run, with the filler ids' runs
// running into it. Erasing any member, first, middle or last, must leave
// every other id findable.
TEST(IdIndex, ErasingInsideACollidingRunKeepsTheRestFindable) {
  std::vector<ElementId> run;
  for (ElementId id = 1; run.size() < 12; ++id) {
    if (((id * 0x9E3779B97F4A7C15ull) >> 48) == 0x1234) run.push_back(id);
  }
  for (std::size_t first = 0; first < run.size(); ++first) {
    SCOPED_TRACE(first);
    IdIndex index;
    std::map<ElementId, std::uint32_t> want;
    for (ElementId id = 1; id <= 200; ++id) {
      index.put(id, static_cast<std::uint32_t>(id));
      want[id] = static_cast<std::uint32_t>(id);
    }
    for (std::size_t i = 0; i < run.size(); ++i) {
      index.put(run[i], static_cast<std::uint32_t>(1000 + i));
      want[run[i]] = static_cast<std::uint32_t>(1000 + i);
    }
    // Erase from `first` on, wrapping round, checking after each.
    for (std::size_t k = 0; k < run.size(); ++k) {
      const ElementId gone = run[(first + k) % run.size()];
      EXPECT_TRUE(index.erase(gone));
      want.erase(gone);
      for (const auto& [id, slot] : want) {
        const std::uint32_t* found = index.find(id);
        ASSERT_NE(found, nullptr) << "lost " << id << " after erasing " << gone;
        EXPECT_EQ(*found, slot);
      }
      EXPECT_EQ(index.find(gone), nullptr);
    }
  }
}

TEST(IdIndex, EmptyIndexFindsAndErasesNothing) {
  IdIndex index;
  EXPECT_EQ(index.find(1), nullptr);
  EXPECT_FALSE(index.erase(1));
  index.put(1, 5);
  index.put(1, 6);  // replaces
  EXPECT_EQ(index.size(), 1u);
  EXPECT_EQ(*index.find(1), 6u);
}

TEST(IdIndex, AddKeepsTheSlotOfAnIdAlreadyThere) {
  IdIndex index;
  EXPECT_TRUE(index.add(1, 5));
  EXPECT_FALSE(index.add(1, 6));
  EXPECT_EQ(*index.find(1), 5u);
  EXPECT_TRUE(index.add(2, 6));
  EXPECT_EQ(index.size(), 2u);
  EXPECT_EQ(*index.find(2), 6u);
}

}  // namespace
