/*
 * Checks the selection state against plain strings and byte offsets. The tests own the text and
 * the cursor and pass them in, so only the anchor and the drag flag live in the state. Edits are
 * judged by the text, cursor and anchor they leave behind, word lookup by exact byte ranges over
 * ASCII and multi-byte text, and bad offsets by the message with which the process dies.
 */
#include "lumbra2/widget/selection.hpp"

#include <gtest/gtest.h>

namespace lumbra2::widget {
namespace {

TEST(TextSelectionState, RangeIsOrderedAndNeedsTwoDifferentEnds) {
  TextSelectionState s;
  EXPECT_EQ(s.range(3), std::nullopt);
  s.anchor = 3;
  EXPECT_EQ(s.range(3), std::nullopt);
  EXPECT_FALSE(s.has_selection(3));
  s.anchor = 7;
  // The anchor lies after the cursor, so the ends are swapped to {2, 7}. The end is exclusive: the
  // text is bytes 2 to 6.
  EXPECT_EQ(s.range(2), (ByteRange{2, 7}));
  EXPECT_EQ(s.selected_text("abcdefgh", 2), "cdefg");
  EXPECT_EQ(s.selected_text("abcdefgh", 7), std::nullopt);
}

TEST(TextSelectionState, DeleteRemovesTheSelectionOnce) {
  // Anchor 4 and cursor 1 select "bcd". Deleting also resets the anchor and the drag flag, so the
  // second call finds nothing to remove.
  TextSelectionState s{4, true};
  std::string text = "abcdef";
  std::size_t cursor = 1;
  EXPECT_TRUE(s.delete_selection(text, cursor));
  EXPECT_EQ(text, "aef");
  EXPECT_EQ(cursor, 1u);
  EXPECT_EQ(s, (TextSelectionState{std::nullopt, false}));
  EXPECT_FALSE(s.delete_selection(text, cursor));
  EXPECT_EQ(text, "aef");
}

TEST(TextSelectionState, ReplaceSelectionOrInsertAtTheCursor) {
  struct Case {
    std::optional<std::size_t> anchor;
    std::size_t cursor;
    std::string_view insert;
    std::string_view text;
    std::size_t cursor_after;
    std::optional<std::size_t> anchor_after;
    bool dragging_after;
  } const cases[] = {
      {1, 3, "XY", "aXYdef", 3, std::nullopt, false},
      // Insertions leave anchor and dragging as they were; after an empty
      // selection the inserted character ends up selected.
      {std::nullopt, 6, "XY", "abcdefXY", 8, std::nullopt, true},
      {2, 2, "Z", "abZcdef", 3, 2, true},
  };
  for (const auto& c : cases) {
    // Dragging starts true so that each row shows whether the edit cleared it.
    TextSelectionState s{c.anchor, true};
    std::string text = "abcdef";
    std::size_t cursor = c.cursor;
    s.replace_selection(text, cursor, c.insert);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(cursor, c.cursor_after);
    EXPECT_EQ(s.anchor, c.anchor_after);
    EXPECT_EQ(s.dragging, c.dragging_after);
  }
}

TEST(TextSelectionState, WordBoundaries) {
  struct Case {
    std::string_view text;
    std::size_t position;
    ByteRange word;
  } const cases[] = {
      {"foo_bar1 baz", 2, {0, 8}},
      {"foo_bar1 baz", 8, {8, 9}},    // the space alone
      {"foo_bar1 baz", 20, {11, 12}},  // past the end: the last character
      {"", 5, {0, 0}},
      {"привет мир", 3, {0, 12}},  // inside "р": from its first byte
      {"привет мир", 13, {13, 19}},
      {"non-stop", 1, {0, 3}},
      {"x²1", 0, {0, 4}},  // No is numeric
      {"a — b", 2, {2, 5}},  // the dash alone
  };
  for (const auto& c : cases) {
    EXPECT_EQ(find_word_boundaries(c.text, c.position), c.word) << c.text << " at " << c.position;
  }
  TextSelectionState s;
  EXPECT_EQ(s.select_word("hello world", 8), 11u);
  EXPECT_EQ(s.anchor, 6u);
}

TEST(TextSelectionStateDeathTest, OffsetsOffABoundaryStop) {
  // Each letter takes two bytes, so the boundaries are 0, 2, 4 and 6: offset 1 splits the first
  // letter and 9 lies beyond the end.
  std::string text = "жук";
  std::size_t cursor = 1;
  TextSelectionState s{4, false};
  EXPECT_DEATH((void)s.selected_text(text, cursor), "inside a character");
  EXPECT_DEATH(s.delete_selection(text, cursor), "inside a character");
  cursor = 9;
  EXPECT_DEATH(s.replace_selection(text, cursor, "x"), "past the end");
}

}  // namespace
}  // namespace lumbra2::widget
