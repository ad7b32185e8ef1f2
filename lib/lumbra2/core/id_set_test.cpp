#include "lumbra2/core/id_set.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace {

using lumbra2::core::ElementId;
using lumbra2::core::IdSet;

// Random adds and removals beside a std::set: every id is found exactly when
// the model holds it, and the walk yields each member once, whichever
// member a removal took (the last one, or one the last moves over).
TEST(IdSet, AnswersAndWalksLikeAnOrderedSet) {
  IdSet set;
  std::set<ElementId> want;
  std::mt19937 random(11);
  const ElementId top = 300;
  for (int step = 0; step < 5000; ++step) {
    const ElementId id = random() % top;
    if (random() % 2 == 0) {
      ASSERT_EQ(set.erase(id), want.erase(id) == 1) << id;
    } else {
      ASSERT_EQ(set.insert(id), want.insert(id).second) << id;
    }
    if (step % 97 != 0) continue;
    ASSERT_EQ(set.size(), want.size());
    std::vector<ElementId> walked(set.begin(), set.end());
    std::sort(walked.begin(), walked.end());
    ASSERT_EQ(walked, std::vector<ElementId>(want.begin(), want.end()));
    for (ElementId probe = 0; probe < top; ++probe) ASSERT_EQ(set.contains(probe), want.contains(probe)) << probe;
  }
  for (ElementId id : want) EXPECT_TRUE(set.erase(id));
  EXPECT_TRUE(set.empty());
  EXPECT_EQ(set.begin(), set.end());
  EXPECT_FALSE(set.erase(1));
}

}  // namespace
