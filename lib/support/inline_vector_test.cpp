#include "support/inline_vector.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Strings = support::InlineVector<std::string, 2>;
// Nothing in place: every element on the heap.
using HeapStrings = support::InlineVector<std::string, 0>;
static_assert(sizeof(HeapStrings) == 16);

// Long enough that a moved-from string would read empty.
std::string word(int i) { return "element number " + std::to_string(i) + " of the list"; }

template <typename V = Strings>
V filled(int n) {
  V v;
  for (int i = 0; i < n; ++i) v.push_back(word(i));
  return v;
}

template <typename V>
void expect_words(const V& v, int n) {
  ASSERT_EQ(v.size(), static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) EXPECT_EQ(v[static_cast<std::size_t>(i)], word(i)) << i;
}

// Each size stays in place (0..2) or spills to the heap (3, 9).
template <typename V>
void copy_and_move(int n) {
  V v = filled<V>(n);
  expect_words(v, n);
  V copy = v;
  expect_words(copy, n);
  EXPECT_EQ(copy, v);
  V moved = std::move(copy);
  expect_words(moved, n);
  EXPECT_TRUE(copy.empty());
  copy.push_back("reused");  // a moved-from list takes elements again
  EXPECT_EQ(copy.size(), 1u);
  V assigned = filled<V>(5);
  assigned = std::move(moved);
  expect_words(assigned, n);
  assigned = v;
  expect_words(assigned, n);
}

TEST(InlineVector, CopiesAndMovesKeepEveryElementInPlaceOrSpilled) {
  for (int n : {0, 1, 2, 3, 9}) {
    SCOPED_TRACE(n);
    copy_and_move<Strings>(n);
    copy_and_move<HeapStrings>(n);
  }
}

// Without room in place, a copy or a reserve takes exactly what it holds.
TEST(InlineVector, WithoutRoomInPlaceCopiesAndReservesAreExact) {
  HeapStrings empty;
  EXPECT_EQ(HeapStrings(empty).capacity(), 0u);
  HeapStrings v = filled<HeapStrings>(5);
  EXPECT_EQ(HeapStrings(v).capacity(), 5u);
  HeapStrings reserved;
  reserved.reserve(3);
  EXPECT_EQ(reserved.capacity(), 3u);
  reserved.insert(reserved.begin(), v.begin(), v.begin() + 3);
  EXPECT_EQ(reserved.capacity(), 3u);
  expect_words(reserved, 3);
}

TEST(InlineVector, InsertsAtAnyPlaceAcrossTheSpill) {
  Strings v = filled(2);
  v.insert(v.begin(), "front");  // spills
  const std::vector<std::string> tail{"x", "y"};
  v.insert(v.begin() + 2, tail.begin(), tail.end());
  std::vector<std::string> got(v.begin(), v.end());
  EXPECT_EQ(got, (std::vector<std::string>{"front", word(0), "x", "y", word(1)}));
}

// Erasing keeps the rest in order, in place or on the heap, and the list
// reads the same backwards and beside a std::vector of its elements.
TEST(InlineVector, ErasesAtAnyPlaceInPlaceOrSpilled) {
  for (int n : {1, 2, 3, 9}) {
    for (int at = 0; at < n; ++at) {
      SCOPED_TRACE(testing::Message() << n << " erase " << at);
      Strings v = filled(n);
      std::vector<std::string> want(v.begin(), v.end());
      const auto next = v.erase(v.begin() + at);
      want.erase(want.begin() + at);
      EXPECT_EQ(next, v.begin() + at);
      EXPECT_EQ(v, want);
      EXPECT_EQ(std::vector<std::string>(v.rbegin(), v.rend()), std::vector<std::string>(want.rbegin(), want.rend()));
      v.push_back("after");  // the freed place is used again
      want.push_back("after");
      EXPECT_EQ(v, want);
    }
  }
  EXPECT_FALSE(filled(2) == std::vector<std::string>{word(0)});
}

TEST(InlineVector, PushingAnElementOfItselfWhileGrowing) {
  Strings v = filled(2);
  v.push_back(v[0]);  // the growth moves v[0] before the copy is made
  v.push_back(v[1]);
  expect_words(Strings{v[0], v[1]}, 2);
  EXPECT_EQ(v[2], word(0));
  EXPECT_EQ(v[3], word(1));
}

// Size and capacity are 32-bit: asking for more stops the program before
// anything is allocated or changed.
TEST(InlineVector, GrowingPast32BitsStops) {
  HeapStrings v = filled<HeapStrings>(2);
  EXPECT_DEATH(v.reserve(std::size_t{1} << 32), "inline vector's capacity fits in 32 bits");
  support::InlineVector<char, 4> small;
  EXPECT_DEATH(small.reserve(std::size_t{1} << 33), "inline vector's capacity fits in 32 bits");
  expect_words(v, 2);
}

}  // namespace
