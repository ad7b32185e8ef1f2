#include "lumbra2/render/display_list/command_list.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace lumbra2::render::display_list {
namespace {

// A command of each storage class: plain, owning a heap text, owning lists,
// a state command; long texts so that a lost or doubled destruction shows
// under the sanitizer.
DrawCommand nth(int i) {
  const auto f = static_cast<float>(i);
  switch (i % 4) {
    case 0:
      return RoundedRect{std::nullopt, std::nullopt, ClipRect::unbounded(), {f, 0, 1, 1}, {1, 0, 0, 1}, {}};
    case 1: {
      Text text;
      text.text = "a text long enough to live on the heap, number " + std::to_string(i);
      text.font_family = "a family name past the small-string buffer";
      return text;
    }
    case 2:
      return LineStrip{{{f, 0}, {f, 1}, {f, 2}}, {0, 1, 0, 1}, ClipRect::unbounded(), 1};
    default:
      return PushClip{{f, f, 2, 2}};
  }
}

void push_nth(CommandList& list, int i) {
  std::visit([&](const auto& c) { list.push_back(c); }, nth(i));
}

void expect_holds(const CommandList& list, int from, int count) {
  ASSERT_EQ(list.size(), static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) EXPECT_EQ(list[static_cast<std::size_t>(i)], nth(from + i)) << i;
}

TEST(CommandList, KeepsEveryKindInOrderThroughGrowthCopiesAndMoves) {
  CommandList list;
  for (int i = 0; i < 1000; ++i) push_nth(list, i);
  expect_holds(list, 0, 1000);
  EXPECT_EQ(&list.front(), list.begin());
  EXPECT_EQ(list.back(), nth(999));
  EXPECT_THROW((void)list.at(1000), std::out_of_range);

  CommandList copy = list;
  EXPECT_EQ(copy, list);
  CommandList moved = std::move(copy);
  EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): a moved list is empty
  expect_holds(moved, 0, 1000);
  copy = moved;
  moved = std::move(list);
  EXPECT_EQ(copy, moved);
  list = CommandList{};
  EXPECT_NE(list, moved);

  // A command copied from the list itself while the list grows: an owning
  // one and a plain one.
  for (const int kind : {1, 4}) {
    CommandList own;
    push_nth(own, kind);
    while (own.size() < own.capacity()) push_nth(own, 2);
    const std::size_t full = own.size();
    std::visit([&](const auto& c) { own.push_back(c); }, own[0]);
    ASSERT_GT(own.capacity(), full);
    EXPECT_EQ(own.back(), nth(kind)) << kind;
    EXPECT_EQ(own[1], nth(2)) << kind;
  }
}

TEST(CommandList, ClearingKeepsTheRoomAndTheListFillsAgain) {
  CommandList list;
  for (int i = 0; i < 300; ++i) push_nth(list, i);
  const std::size_t room = list.capacity();
  list.clear();
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.capacity(), room);
  // Owners destroyed by the clear are not destroyed again, and new ones
  // at other places are.
  for (int i = 1; i < 201; ++i) push_nth(list, i);
  expect_holds(list, 1, 200);
  EXPECT_EQ(list.capacity(), room);
  list.clear();
  push_nth(list, 1);
  expect_holds(list, 1, 1);
}

}  // namespace
}  // namespace lumbra2::render::display_list
