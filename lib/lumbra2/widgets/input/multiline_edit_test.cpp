/*
 * Runs the multi-line editor's element through layout, input events and owner updates, then
 * compares its text, cursor, wrapping, scrolling and callbacks with values worked out by hand. The
 * `Editor` fixture builds the element, gives it a fixed character width and lays it out, so pixel
 * positions map to known rows and columns. Tests place the cursor with `put`, send events through
 * the rig, and read the element's public fields. Expected sizes rest on rows of 20 px and 8 px of
 * padding per side.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "lumbra2/testing/text_input.hpp"
#include "lumbra2/widgets/input/multiline_edit.hpp"
#include "lumbra2/widgets/input/multiline_edit/element.hpp"

namespace lumbra2::widgets::input::multiline_edit {
namespace {

namespace ev = lumbra2::input;
using ev::Key;
using testing::FixedMeasure;

// Used as an unbounded height: an editor of fixed height then sizes itself from its row count.
constexpr float kInf = std::numeric_limits<float>::infinity();

// An editor laid out at the origin, 10 px a character when measured.
struct Editor : testing::TextInputRig {
  // An advance of 0 installs no measure, which leaves the element on its own estimate of 7.28 px a
  // character.
  explicit Editor(MultilineTextEdit builder, float width = 400, float height = kInf, float advance = 10) {
    owner = recording(std::move(builder)).create_element();
    target = owner.get();
    e = dynamic_cast<MultilineTextEditElement*>(owner.get());
    if (advance > 0) {
      measure = std::make_shared<FixedMeasure>(advance);
      e->text_measure = measure;
    }
    // Laid out only after the measure is in place, because the wrap breaks come from measured
    // widths.
    lay(width, height);
  }

  void lay(float width, float height) { e->layout({width, height, 0, width, 0, height}); }
  void focus() { send(ev::FocusGained{}); }
  LinePosition cursor() const { return {e->cursor_line, e->cursor_col}; }
  // Writes the cursor fields directly, so neither the selection nor the scroll position follows,
  // and the column is not checked against the line's length.
  void put(std::size_t line, std::size_t col) {
    e->cursor_line = line;
    e->cursor_col = col;
  }

  // Owns the element; `target` and `e` are plain pointers into it and must not outlive it.
  std::unique_ptr<widget::Element> owner;
  MultilineTextEditElement* e = nullptr;
};

std::vector<VisualRow> rows_of(const MultilineTextEditElement& e) {
  std::vector<VisualRow> rows;
  for (std::size_t r = 0; r < e.visual_line_count(); ++r) rows.push_back(e.visual_to_logical(r));
  return rows;
}

TEST(MultilineTextEdit, LinesSplitAtLineFeedsOnlyAndTheCursorStartsAtTheEnd) {
  struct Case {
    std::string text;
    std::size_t lines;
    LinePosition cursor;
  };
  // A trailing line feed opens an empty last line, so "ab\n" puts the cursor at {1, 0}. A carriage
  // return stays inside its line, and columns count characters: é takes two bytes but one column.
  const Case cases[] = {{"", 1, {0, 0}}, {"ab\n", 2, {1, 0}}, {"a\rb\nc\u00e9", 2, {1, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Editor ed(MultilineTextEdit::with_text(c.text));
    EXPECT_EQ(ed.e->line_count(), c.lines);
    EXPECT_EQ(MultilineTextEditElement::line_count(c.text), c.lines);
    EXPECT_EQ(ed.cursor(), c.cursor);
    EXPECT_EQ(ed.e->text(), c.text);
  }
}

TEST(MultilineTextEdit, WrappingBreaksAfterTheLastSpaceAndKeepsACharacterPerRow) {
  struct Case {
    const char* name;
    std::string line;
    float wrap;  // width of the row of text
    float advance;
    std::vector<std::uint64_t> breaks;
  };
  // At 10 px a character, 45 px hold "abc " and the d would end at 50, so the break falls after
  // the space, at 4. A word with no space breaks where it overflows: 35 px hold three characters,
  // giving 3 and 6. At 5 px no character fits, yet each row takes one. Exactly 40 px of text in 40
  // px still fits.
  const Case cases[] = {
      {"after the space", "abc def", 45, 10, {4}},
      {"a long word", "abcdefgh", 35, 10, {3, 6}},
      {"a wide character", "ab", 5, 10, {1}},
      {"fits", "abcd", 40, 10, {}},
      {"not a number", "abcdef", 20, std::nanf(""), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The extra 16 px are the left and right insets of 8 each, which apply with no line numbers
    // and no scrollbar.
    Editor ed(MultilineTextEdit::with_text(c.line), c.wrap + 16, kInf, c.advance);
    EXPECT_EQ(ed.e->breaks(0), c.breaks);
    EXPECT_EQ(ed.e->visual_line_count(), c.breaks.size() + 1);
  }
  Editor ed(MultilineTextEdit::with_text("abc def"), 45 + 16);
  // A cursor on a break belongs to the next row, at its start.
  EXPECT_EQ(ed.e->logical_to_visual_line(0, 4), 1u);
  EXPECT_EQ(ed.e->visual_to_logical(1), (VisualRow{0, 4, 7}));
  Editor plain(MultilineTextEdit::with_text("abc def").word_wrap(false), 45 + 16);
  EXPECT_EQ(plain.e->visual_line_count(), 1u);
}

TEST(MultilineTextEdit, OffsetsAndRowsConvertBothWays) {
  // Six minimum rows hold all six visual rows, so no scrollbar appears; one would take 6 px more
  // and change the breaks. Three characters fit in 30 px, but the space after "été" stays on its
  // row, which therefore ends at column 4.
  Editor ed(MultilineTextEdit::with_text("ab\n\u00e9t\u00e9 x\n\nlast").min_rows(6), 30 + 16);
  EXPECT_EQ(rows_of(*ed.e),
            (std::vector<VisualRow>{{0, 0, 2}, {1, 0, 4}, {1, 4, 5}, {2, 0, 0}, {3, 0, 3}, {3, 3, 4}}));
  // Past the last row: the whole last line.
  EXPECT_EQ(ed.e->visual_to_logical(99), (VisualRow{3, 0, 4}));
  // A line past the end maps to the row count, one beyond the last row's index.
  EXPECT_EQ(ed.e->logical_to_visual_line(9, 0), 6u);
  ed.e->sync_cursor_from_byte(7);  // inside the second é
  EXPECT_EQ(ed.cursor(), (LinePosition{1, 2}));
  EXPECT_EQ(ed.e->cursor_byte_offset(), 6u);
  ed.e->sync_cursor_from_byte(2);  // the end of line 0
  EXPECT_EQ(ed.cursor(), (LinePosition{0, 2}));
  ed.e->sync_cursor_from_byte(999);
  EXPECT_EQ(ed.cursor(), (LinePosition{3, 4}));
  EXPECT_EQ(ed.e->cursor_byte_offset(), ed.e->text().size());
}

// The kept sums and breaks after edits match an editor made afresh from
// the resulting text.
TEST(MultilineTextEdit, EditsKeepTheModelAsAFreshEditorWouldHaveIt) {
  Editor ed(MultilineTextEdit::with_text("one two three\nfour\n\nfive six seven eight"), 60 + 16);
  ed.focus();
  // Compares rows and byte count with a newly built editor, which exposes a break or sum that an
  // edit failed to refresh. The cursor must also survive the trip to a byte offset and back.
  const auto check = [&](const char* step) {
    SCOPED_TRACE(step);
    Editor fresh(MultilineTextEdit::with_text(ed.e->text()), 60 + 16);
    EXPECT_EQ(rows_of(*ed.e), rows_of(*fresh.e));
    EXPECT_EQ(ed.e->text_size(), fresh.e->text().size());
    const std::size_t offset = ed.e->cursor_byte_offset();
    ed.e->sync_cursor_from_byte(offset);
    EXPECT_EQ(ed.e->cursor_byte_offset(), offset);
  };
  ed.put(0, 3);
  ed.send(ev::CharInput{U'X'});
  check("typed");
  ed.key(Key::Enter);
  check("enter");
  // The second pasted line has 11 characters where six fit, so the paste must wrap a line it has
  // just added.
  ed.board() = "p\nq r s t u v\n";
  ed.key(Key::V, false, true);
  check("paste");
  ed.put(4, 0);
  ed.key(Key::Backspace);
  check("join");
  ed.key(Key::A, false, true);
  ed.key(Key::Right, true);
  ed.put(1, 1);
  ed.mods.shift = true;
  ed.send(ev::MouseDown{ev::MouseButton::Left, {8 + 25, 8 + 3 * 20 + 5}});
  ed.mods = {};
  ed.key(Key::Delete);
  check("delete a selection across lines");
  // One call each for the typed character, Enter, the paste, the join and the deletion; selecting
  // and moving the cursor add none.
  EXPECT_EQ(ed.changes->size(), 5u);
}

TEST(MultilineTextEdit, BackspaceAtALineStartJoinsLinesAndElsewhereRemovesACharacter) {
  Editor ed(MultilineTextEdit::with_text("l1\nline2\nl3"));
  ed.focus();
  ed.put(2, 0);
  EXPECT_TRUE(ed.key(Key::Backspace));
  EXPECT_EQ(ed.e->text(), "l1\nline2l3");
  // The cursor lands at the seam, column 5, where "line2" ended before the join.
  EXPECT_EQ(ed.cursor(), (LinePosition{1, 5}));
  ed.key(Key::Backspace);
  EXPECT_EQ(ed.e->text(), "l1\nlinel3");
  EXPECT_EQ(ed.cursor(), (LinePosition{1, 4}));
  EXPECT_EQ(ed.changes->size(), 2u);

  ed.put(0, 0);
  EXPECT_TRUE(ed.key(Key::Backspace));
  ed.key(Key::End, false, true);
  // Column 7 lies past the six characters of "linel3", the last line, so Delete has nothing to
  // remove but still counts as handled.
  ed.put(1, 7);
  EXPECT_TRUE(ed.key(Key::Delete));
  EXPECT_EQ(ed.changes->size(), 2u);  // nothing changed: no call
}

TEST(MultilineTextEdit, UpAndDownCarryTheColumnWithoutRememberingIt) {
  std::string text(20, 'a');
  text.append(1, '\n').append(10, 'b').append(1, '\n').append(40, 'c');
  Editor ed(MultilineTextEdit::with_text(text), 1000);
  ed.focus();
  ed.put(2, 30);
  ed.key(Key::Up);
  EXPECT_EQ(ed.cursor(), (LinePosition{1, 10}));
  ed.key(Key::Up);
  EXPECT_EQ(ed.cursor(), (LinePosition{0, 10}));
  ed.key(Key::Up);
  EXPECT_EQ(ed.cursor(), (LinePosition{0, 10}));
  ed.key(Key::Down, true);
  EXPECT_EQ(ed.e->selection.anchor, 10u);
}

TEST(MultilineTextEdit, EndOnAWrappedRowLandsOnTheNextRowsStart) {
  Editor ed(MultilineTextEdit::with_text("abc def"), 45 + 16);
  ed.focus();
  ed.put(0, 1);
  ed.key(Key::End);
  // Column 4 is both the end of row 0 and the start of row 1, and it counts as row 1. Home
  // therefore stays at 4 and does not return to 0.
  EXPECT_EQ(ed.cursor(), (LinePosition{0, 4}));
  EXPECT_EQ(ed.e->logical_to_visual_line(0, 4), 1u);
  ed.key(Key::Home);
  EXPECT_EQ(ed.cursor(), (LinePosition{0, 4}));
}

TEST(MultilineTextEdit, AutoHeightFollowsTheRowsBetweenItsLimits) {
  struct Case {
    std::string text;
    std::size_t rows;
    bool scrollbar;
  };
  // One row is raised to the minimum of 2, nine are cut to the maximum of 5 and need the
  // scrollbar, and three lie between the limits.
  const Case cases[] = {{"one", 2, false}, {"1\n2\n3\n4\n5\n6\n7\n8\n9", 5, true}, {"1\n2\n3", 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Editor ed(MultilineTextEdit::with_text(c.text).auto_height(true).min_rows(2).max_rows(5));
    EXPECT_EQ(ed.e->visible_rows(), c.rows);
    EXPECT_FLOAT_EQ(ed.e->bounds().height, static_cast<float>(c.rows) * 20 + 16);
    EXPECT_EQ(ed.e->scrollbar_shown(), c.scrollbar);
  }
}

TEST(MultilineTextEdit, FixedHeightTakesABoundedHeightAndKeepsItsRowsUnbounded) {
  Editor ed(MultilineTextEdit::with_text("x").min_rows(3));
  EXPECT_FLOAT_EQ(ed.e->bounds().height, 3 * 20 + 16);
  ed.lay(400, 296);
  // 296 px less 16 of padding leaves 280, or 14 rows. The unbounded layout that follows keeps
  // those 14 and does not fall back to 3.
  EXPECT_EQ(ed.e->visible_rows(), 14u);
  ed.lay(400, kInf);
  EXPECT_FLOAT_EQ(ed.e->bounds().height, 296);
}

TEST(MultilineTextEdit, AReadOnlyEditorFollowsTheEndOfAGrowingText) {
  std::string text = "0";
  for (int i = 1; i < 10; ++i) text += "\n" + std::to_string(i);
  Editor ed(MultilineTextEdit::with_text("0\n1").read_only(true).min_rows(6));
  widget::UpdateContext u;
  ed.e->update(MultilineTextEdit::with_text(text).read_only(true).min_rows(6), u);
  // Ten lines in six rows leave four to scroll, so 4 is the end. The second update brings the same
  // text and must leave a position set in between alone.
  EXPECT_EQ(ed.e->scroll_row, 4u);
  ed.e->scroll_row = 1;
  ed.e->update(MultilineTextEdit::with_text(text).read_only(true).min_rows(6), u);
  EXPECT_EQ(ed.e->scroll_row, 1u);
  EXPECT_TRUE(ed.changes->empty());
}

TEST(MultilineTextEdit, TheScrollbarTrackJumpsAndTheWheelMovesOneRow) {
  std::string text = "0";
  for (int i = 1; i < 20; ++i) text += "\n" + std::to_string(i);
  Editor ed(MultilineTextEdit::with_text(text).min_rows(5), 400, 116);  // 5 rows, 15 to scroll, track 100
  ASSERT_TRUE(ed.e->scrollbar_shown());
  EXPECT_TRUE(ed.send(ev::MouseDown{ev::MouseButton::Left, {395, 8 + 60}}));
  EXPECT_EQ(ed.e->scroll_row, 9u);  // round(0.6 * 15)
  EXPECT_FALSE(ed.e->focused);

  ed.e->scroll_row = 0;
  EXPECT_FALSE(ed.send(ev::MouseWheel{40, 0, {100, 50}}));  // at the top: passed on
  // Only the sign of the delta counts: -400 still moves a single row.
  EXPECT_TRUE(ed.send(ev::MouseWheel{-400, 0, {100, 50}}));
  EXPECT_EQ(ed.e->scroll_row, 1u);
  ed.e->scroll_row = 15;
  EXPECT_FALSE(ed.send(ev::MouseWheel{-40, 0, {100, 50}}));
}

TEST(MultilineTextEdit, TypingDoesNotScrollButEnterDoes) {
  Editor ed(MultilineTextEdit::with_text("1\n2\n3").min_rows(3), 400, 76);
  ed.focus();
  ed.send(ev::CharInput{U'x'});
  EXPECT_EQ(ed.e->scroll_row, 0u);
  // Enter makes a fourth row where three fit, so the first row scrolls off to show the cursor.
  ed.key(Key::Enter);
  EXPECT_EQ(ed.e->text(), "1\n2\n3x\n");
  EXPECT_EQ(ed.cursor(), (LinePosition{3, 0}));
  EXPECT_EQ(ed.e->scroll_row, 1u);
}

TEST(MultilineTextEdit, SubmitModeSubmitsOnEnterAndShiftEnterBreaksTheLine) {
  Editor ed(MultilineTextEdit::with_text("a").submit_on_enter(true));
  ed.focus();
  EXPECT_TRUE(ed.key(Key::Enter));
  EXPECT_EQ(*ed.submits, std::vector<std::string>{"a"});
  EXPECT_EQ(ed.e->text(), "a");
  ed.key(Key::Enter, true);
  EXPECT_EQ(ed.e->text(), "a\n");
}

TEST(MultilineTextEdit, PastesAndCommitsKeepLineFeedsAndTabsOnly) {
  Editor ed(MultilineTextEdit::with_text(""));
  ed.focus();
  // The carriage return and the escape character are dropped, and the whole paste makes one change
  // call.
  ed.board() = "x\r\ny\tz\u001B";
  ed.key(Key::V, false, true);
  EXPECT_EQ(ed.e->text(), "x\ny\tz");
  EXPECT_EQ(*ed.changes, std::vector<std::string>{"x\ny\tz"});
  // U+0085 is a control character outside ASCII; it is dropped and the w after it is kept.
  ed.send(ev::ImeCommit{"\u0085w"});
  EXPECT_EQ(ed.e->text(), "x\ny\tzw");
  EXPECT_FALSE(ed.send(ev::ImeReplace{"q"}));
  EXPECT_FALSE(ed.send(ev::CharInput{0x9B}));
}

TEST(MultilineTextEdit, AReadOnlyEditorSelectsAndCopiesButNeverEdits) {
  Editor ed(MultilineTextEdit::with_text("ab\ncd").read_only(true));
  ed.focus();
  // Editing keys come back unhandled, while selecting, copying and moving still work.
  for (const Key k : {Key::Backspace, Key::Delete, Key::Enter}) EXPECT_FALSE(ed.key(k));
  EXPECT_FALSE(ed.send(ev::CharInput{U'x'}));
  EXPECT_FALSE(ed.key(Key::V, false, true));
  EXPECT_TRUE(ed.key(Key::A, false, true));
  EXPECT_TRUE(ed.key(Key::C, false, true));
  EXPECT_EQ(ed.board(), "ab\ncd");
  EXPECT_TRUE(ed.key(Key::Left, true));
  EXPECT_EQ(ed.e->text(), "ab\ncd");
}

TEST(MultilineTextEdit, PressesSelectFromTheOldCursorAndDoubleClicksAWord) {
  Editor ed(MultilineTextEdit::with_text("hello world\nnext"), 400, kInf, 0);  // estimated 7.28 px
  ed.put(0, 0);
  ed.mods.shift = true;
  EXPECT_TRUE(ed.send(ev::MouseDown{ev::MouseButton::Left, {8 + 7.28f * 5, 10}}));
  ed.mods = {};
  EXPECT_EQ(ed.e->selection.range(ed.e->cursor_byte_offset()), (widget::ByteRange{0, 5}));
  // Column 8 falls in "world", bytes 6 to 11, and the cursor goes to the word's end.
  EXPECT_TRUE(ed.send(ev::DoubleClick{ev::MouseButton::Left, {8 + 7.28f * 8, 10}}));
  EXPECT_EQ(ed.e->selection.range(ed.e->cursor_byte_offset()), (widget::ByteRange{6, 11}));
  EXPECT_EQ(ed.cursor(), (LinePosition{0, 11}));
  // At a line's end the line feed is the character found.
  EXPECT_TRUE(ed.send(ev::DoubleClick{ev::MouseButton::Left, {8 + 7.28f * 20, 10}}));
  EXPECT_EQ(ed.e->selection.range(ed.e->cursor_byte_offset()), (widget::ByteRange{11, 12}));
  EXPECT_EQ(ed.cursor(), (LinePosition{1, 0}));
  // Below the last row: the last row; left of the text: its start.
  EXPECT_EQ(ed.e->click_to_cursor(0, 500, nullptr), (LinePosition{1, 0}));
}

}  // namespace
}  // namespace lumbra2::widgets::input::multiline_edit
