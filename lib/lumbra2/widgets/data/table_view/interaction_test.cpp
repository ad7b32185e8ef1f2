/*
 * Feeds pointer, key, wheel and focus events to a table view element through a rig and checks what
 * it reports, stores and shows. Where callbacks matter, the table is wired to a Calls record whose
 * lines are compared as a list, so the order of the reports is tested along with their content.
 * Events use window coordinates: the header takes y 0 to 44 and rows are 40 high, so in an
 * unscrolled table row r starts at 44 + 40r. The default rig leaves a 400-pixel body, which is
 * where the page and scroll numbers come from.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lumbra2/testing/table_view_rig.hpp"
#include "lumbra2/widgets/data/table_view.hpp"
#include "lumbra2/widgets/data/table_view/element.hpp"

namespace lumbra2::widgets::data::table_view {
namespace {

using testing::numbered_rows;
using testing::TableRig;
using K = lumbra2::input::Key::Name;

// What the callbacks reported, one line each.
struct Calls {
  std::vector<std::string> lines;
  // The callbacks capture `this`, so a Calls must stay in place and outlive the tables wired to
  // it; the tests declare it before the rig for that reason. Several tables may report to one
  // record.
  TableView wire(TableView view) {
    // Widths are cut to whole pixels in the resize line, so the expected texts need no decimals.
    return std::move(view)
        .on_sort([this](std::size_t c, SortDirection d) { add("sort " + std::to_string(c) + " " + std::string(to_string(d))); })
        .on_row_click([this](std::size_t r) { add("click " + std::to_string(r)); })
        .on_column_resize([this](std::size_t c, float w) { add("resize " + std::to_string(c) + " " + std::to_string(int(w))); })
        .on_cell_select([this](std::size_t r, std::size_t c) { add("select " + std::to_string(r) + "," + std::to_string(c)); })
        .on_cell_edit([this](std::size_t r, std::size_t c, std::string old_text, std::string text) {
          add("edit " + std::to_string(r) + "," + std::to_string(c) + " " + old_text + ">" + text);
        });
  }
  void add(std::string line) { lines.push_back(std::move(line)); }
  // Leaves the list empty, so the next check sees only what was reported since this one.
  std::vector<std::string> take() { return std::exchange(lines, {}); }
};

// In a table 300 wide the columns cover x 0 to 100, 100 to 200 and, for the flex column, the
// remaining 200 to 300. The tests pick their columns and borders from these numbers.
std::vector<TableColumn> three_columns() {
  return {TableColumn::fixed("Name", 100).resizable(true), TableColumn::fixed("Value", 100).resizable(true),
          TableColumn::flex("Note", 1).resizable(true)};
}

TEST(TableViewSort, HeaderClicksCycleTheDirectionPerColumn) {
  Calls calls;
  TableRig rig(calls.wire(TableView(three_columns(), numbered_rows(20, 3)).sortable(true)));
  // x 50 is inside the first column and far from the border at 100, so the press sorts and starts
  // no resize.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(rig.click(50, 20));
  EXPECT_TRUE(rig.click(150, 20));
  EXPECT_EQ(calls.take(), (std::vector<std::string>{"sort 0 Ascending", "sort 0 Descending", "sort 0 None",
                                                    "sort 1 Ascending"}));
  // The second column starts at Ascending, whatever the first one went through, and becomes the
  // sort column.
  EXPECT_EQ(rig.element.sort_column, 1u);
  EXPECT_TRUE(rig.move(50, 20));
  EXPECT_EQ(rig.last.cursor, core::CursorKind::Pointer);
}

// The header band maps to no row: without sorting, a press there is left unhandled and reports
// neither a sort nor a row click.
TEST(TableViewSort, AHeaderClickOnAnUnsortableTableFindsNoRow) {
  Calls calls;
  TableRig rig(calls.wire(TableView(three_columns(), numbered_rows(20, 3))));
  EXPECT_FALSE(rig.press(50, 20));
  EXPECT_TRUE(calls.take().empty());
}

TEST(TableViewResize, BordersWithinFourPixelsStartADrag) {
  struct Case {
    float x;
    std::optional<std::size_t> column;
  };
  // The borders are at 100 and 200. 96 and 104 are exactly four pixels from the first and count,
  // 95.5 is 4.5 away and does not, and 204 belongs to the second column's border. 299 is next to
  // the table's right edge and starts no drag, although the last column is resizable too.
  for (const Case& c : {Case{96, 0}, Case{104, 0}, Case{95.5f, std::nullopt}, Case{204, 1},
                        Case{299, std::nullopt}}) {
    // A new rig for each case, so a drag begun by one press cannot be seen by the next.
    TableRig rig(TableView(three_columns(), numbered_rows(3, 3)));
    (void)rig.press(c.x, 44);  // the header's bottom edge counts
    EXPECT_EQ(rig.element.resize_drag.has_value(), c.column.has_value()) << c.x;
    if (c.column) {
      EXPECT_EQ(rig.element.resize_drag->column, *c.column) << c.x;
    }
  }
}

TEST(TableViewResize, DragsClampAndReleaseReportsOnce) {
  Calls calls;
  auto shared = make_shared_cell(std::vector<std::optional<float>>{});
  auto columns = three_columns();
  columns[0] = std::move(columns[0]).min_width(300);
  TableRig rig(calls.wire(TableView(std::move(columns), numbered_rows(3, 3)).cell_max_width(200).width_overrides(shared)));
  // The fixed 100 is raised to the column's minimum of 300 and then capped by the table's maximum
  // of 200, so the maximum wins. The first border is therefore at 200, where the press below
  // lands.
  EXPECT_EQ(rig.element.column_widths[0], 200);
  ASSERT_TRUE(rig.press(200, 10));
  // The pointer goes 200 pixels right of the border, which asks for 400 and is held at 200.
  EXPECT_TRUE(rig.move(400, 10));
  EXPECT_EQ(rig.last.cursor, core::CursorKind::ColResize);
  EXPECT_EQ(rig.element.width_overrides[0], 200.0f);
  // The shared cell started empty; the drag gives it one entry per column and fills just the
  // dragged one.
  EXPECT_EQ(shared->value, (std::vector<std::optional<float>>{200.0f, std::nullopt, std::nullopt}));
  EXPECT_TRUE(rig.move(10, 10));
  EXPECT_EQ(rig.element.width_overrides[0], 200.0f);  // the minimum is the maximum
  EXPECT_TRUE(rig.release(10, 10));
  // The two moves changed the override without reporting; the release reports the final width.
  EXPECT_EQ(calls.take(), (std::vector<std::string>{"resize 0 200"}));

  TableRig plain(calls.wire(TableView(three_columns(), numbered_rows(3, 3))));
  // Pressing one pixel beside the border must not shift it: the release reports the column's own
  // width of 100, not the pointer's 101.
  ASSERT_TRUE(plain.press(101, 10));
  EXPECT_TRUE(plain.release(101, 10));
  // The first release ended the drag, so a second one finds nothing to finish and adds no report.
  EXPECT_FALSE(plain.release(101, 10));
  EXPECT_EQ(calls.take(), (std::vector<std::string>{"resize 0 100"}));
  ASSERT_TRUE(plain.press(100, 10));
  // The border was grabbed at 100 and pulled 40 to the left, which leaves 60.
  EXPECT_TRUE(plain.move(60, 10));
  EXPECT_EQ(plain.element.width_overrides[0], 60.0f);
  EXPECT_TRUE(plain.move(0, 10));
  EXPECT_EQ(plain.element.width_overrides[0], 50.0f);  // cell_min_width
}

TEST(TableViewResize, AnUpdateRemovingTheDraggedColumnEndsItSilently) {
  Calls calls;
  TableRig rig(calls.wire(TableView(three_columns(), numbered_rows(3, 3))));
  // x 200 is the border of column 1, an index that does not exist after the update to a single
  // column.
  ASSERT_TRUE(rig.press(200, 10));
  rig.update(calls.wire(TableView({TableColumn::flex("Only", 1)}, numbered_rows(3, 1))));
  // The pointer is still held, so the move and the release count as handled, but no width is
  // reported for a column that is gone.
  EXPECT_TRUE(rig.move(250, 10));
  EXPECT_TRUE(rig.release(250, 10));
  EXPECT_FALSE(rig.element.resize_drag);
  EXPECT_TRUE(calls.take().empty());
}

TEST(TableViewSelection, ClicksMoveTheCursorToggleTheSelectionAndReportInOrder) {
  Calls calls;
  TableRig rig(calls.wire(TableView(three_columns(), numbered_rows(20, 3))));
  // y is 169, and (169 - 44) / 40 gives row 3; x 150 is in column 1.
  EXPECT_TRUE(rig.click(150, 44 + 3 * 40 + 5));
  // The cell selection is reported before the row click.
  EXPECT_EQ(calls.take(), (std::vector<std::string>{"select 3,1", "click 3"}));
  EXPECT_EQ(rig.element.selected_rows, (std::vector<std::size_t>{3}));
  EXPECT_TRUE(rig.element.focused);
  EXPECT_TRUE(rig.click(150, 44 + 3 * 40 + 5));
  EXPECT_EQ(calls.take(), (std::vector<std::string>{"click 3"}));  // same cell: no select
  // Clicking the one selected row again takes it out of the selection.
  EXPECT_TRUE(rig.element.selected_rows.empty());
  // With several rows selected, a plain click replaces the whole selection with the clicked row.
  rig.element.selected_rows = {1, 2};
  EXPECT_TRUE(rig.click(150, 44 + 5));
  EXPECT_EQ(rig.element.selected_rows, (std::vector<std::size_t>{0}));
  TableRig short_table(calls.wire(TableView(three_columns(), numbered_rows(5, 3))));
  // Drops the lines of the row 0 click, so the check below concerns the short table alone.
  calls.take();
  // Five rows end at y 244; the press at 249 is inside the table but hits no row.
  EXPECT_FALSE(short_table.press(150, 44 + 5 * 40 + 5));  // below the last row
  EXPECT_TRUE(calls.take().empty());
}

TEST(TableViewSelection, HoverFollowsThePointer) {
  TableRig rig(TableView(three_columns(), numbered_rows(5, 3)));
  // y 124 is exactly the top edge of row 2, which belongs to that row and not to row 1.
  EXPECT_TRUE(rig.move(10, 44 + 2 * 40));
  EXPECT_EQ(rig.element.hover_row, 2u);
  EXPECT_EQ(rig.last.cursor, core::CursorKind::Pointer);
  EXPECT_TRUE(rig.move(10, 400));  // below the rows
  EXPECT_FALSE(rig.element.hover_row);
  // Hovers row 1 again, so that the move outside has a hover to clear.
  EXPECT_TRUE(rig.move(10, 90));
  // Leaving clears the hover although the move itself is reported as unhandled.
  EXPECT_FALSE(rig.move(10, 500));  // outside
  EXPECT_FALSE(rig.element.hover_row);
}

TEST(TableViewKeys, TheCursorMovesByKeysAndPages) {
  struct Case {
    const char* name;
    float height;
    std::vector<lumbra2::input::Key> keys;
    CellPos cursor;
  };
  // The first key, whatever it is, just places the cursor at 0,0, which is why most lists open
  // with A. A page is the number of rows in the body: 400 / 40 moves ten rows, while the 20-pixel
  // body still moves one. Home and End go to the first and last column, not row. In the last case
  // the pages go 0, 10, 19, 19, since row 19 is the last, and one page up gives 9.
  const Case cases[] = {
      {"first key", 444, {K::Z}, {0, 0}},
      {"page down", 444, {K::A, K::PageDown}, {10, 0}},
      {"page below one row", 64, {K::A, K::PageDown}, {1, 0}},
      {"down right end", 444, {K::A, K::Down, K::Right, K::Tab, K::End}, {1, 2}},
      {"limits", 444, {K::A, K::Up, K::Left, K::End, K::Right, K::Home}, {0, 0}},
      {"page up from the end", 444, {K::A, K::PageDown, K::PageDown, K::PageDown, K::PageUp}, {9, 0}},
  };
  for (const Case& c : cases) {
    TableRig rig(TableView(three_columns(), numbered_rows(20, 3)).keyboard_navigation(true), 300, c.height);
    EXPECT_FALSE(rig.key(K::Down)) << "unfocused";
    // Set by hand, because a click would also place the cursor and spoil the first-key case.
    rig.element.focused = true;
    for (lumbra2::input::Key k : c.keys) EXPECT_TRUE(rig.key(k)) << c.name;
    ASSERT_TRUE(rig.element.cursor) << c.name;
    EXPECT_EQ(*rig.element.cursor, c.cursor) << c.name;
  }
}

TEST(TableViewKeys, CursorMovesScrollTheRowIntoViewAndReportOnce) {
  Calls calls;
  auto scroll = make_shared_cell(0.0f);
  TableRig rig(calls.wire(TableView(three_columns(), numbered_rows(100, 3)).keyboard_navigation(true).scroll_state(scroll)));
  rig.element.focused = true;
  EXPECT_TRUE(rig.key(K::A));
  // The first key reported 0,0 and each of the ten steps reports once, which makes the eleven
  // lines checked below.
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(rig.key(K::Down));
  // The table scrolls only as far as needed: 440 less the 400-pixel body is 40.
  EXPECT_EQ(rig.element.scroll_y, 40);  // row 10 ends at 440
  EXPECT_EQ(scroll->value, 40);
  EXPECT_EQ(calls.lines.size(), 11u);
  EXPECT_EQ(calls.lines.back(), "select 10,0");
  calls.take();
  // Row 9 covers 360 to 400 and the view 40 to 440, so the offset stays.
  EXPECT_TRUE(rig.key(K::Up));  // still in view
  EXPECT_EQ(rig.element.scroll_y, 40);
  EXPECT_TRUE(rig.key(K::Home));  // already column 0: no report
  EXPECT_EQ(calls.take(), (std::vector<std::string>{"select 9,0"}));
  EXPECT_FALSE(rig.key(K::Delete));
  scroll->poisoned = true;
  // Nine steps up from row 9 reach row 0 and bring the element's own offset back to 0.
  for (int i = 0; i < 9; ++i) EXPECT_TRUE(rig.key(K::Up));
  EXPECT_EQ(rig.element.scroll_y, 0);
  EXPECT_EQ(scroll->value, 40);  // a poisoned cell is not written
}

TEST(TableViewKeys, FocusGainedTakesNoKeys) {
  TableRig rig(TableView(three_columns(), numbered_rows(3, 3)).keyboard_navigation(true));
  // The event alone does not let the table take keys, as the refused Down shows.
  EXPECT_FALSE(rig.send(lumbra2::input::FocusGained{}));
  EXPECT_FALSE(rig.key(K::Down));
  TableRig empty(TableView(three_columns(), {}).keyboard_navigation(true));
  // Even with focus, a table without rows has no cell for a cursor and leaves the key alone.
  empty.element.focused = true;
  EXPECT_FALSE(empty.key(K::Down));
}

// One edit of cell 2,1: the characters typed, the keys pressed after them, and the lines expected.
// The keys must end in one that closes the edit, since the test checks that none is left open.
struct EditCase {
  const char* name;
  std::u32string typed;
  std::vector<lumbra2::input::Key> keys;
  std::vector<std::string> calls;
};

TEST(TableViewEdit, CommitsReportOnlyChangedTexts) {
  // The cell holds "r2:c1", and a commit compares the buffer with that text, so typing a letter
  // and erasing it reports nothing. Backspace takes off a whole character, also one that needs
  // several bytes: two of them turn "r2:c1" into "r2:". Control characters are handled but not
  // inserted.
  const EditCase cases[] = {
      {"two characters", U"3й", {K::Enter}, {"edit 2,1 r2:c1>r2:c13й"}},
      {"nothing typed", U"", {K::Enter}, {}},
      {"typed and erased", U"й", {K::Backspace, K::Enter}, {}},
      {"escape", U"9", {K::Escape}, {}},
      {"controls are eaten", U"\x01\x7F\x9F\t", {K::Enter}, {}},
      {"other keys are eaten", U"", {K::Down, K::Delete, K::Enter}, {}},
      {"erasing the old text", U"", {K::Backspace, K::Backspace, K::Enter}, {"edit 2,1 r2:c1>r2:"}},
  };
  for (const EditCase& c : cases) {
    Calls calls;
    TableRig rig(calls.wire(TableView(three_columns(), numbered_rows(20, 3)).editable(true)));
    ASSERT_TRUE(rig.send(lumbra2::input::DoubleClick{lumbra2::input::MouseButton::Left, {150, 44 + 2 * 40 + 5}}))
        << c.name;
    // While a cell is edited the table asks for Tab itself, since Tab commits the edit; once it is
    // closed this table gives the key up.
    EXPECT_TRUE(rig.element.consumes_tab_key());
    EXPECT_TRUE(rig.type(c.typed)) << c.name;
    for (lumbra2::input::Key k : c.keys) EXPECT_TRUE(rig.key(k)) << c.name;
    EXPECT_FALSE(rig.element.edit) << c.name;
    EXPECT_FALSE(rig.element.consumes_tab_key());
    EXPECT_EQ(calls.take(), c.calls) << c.name;  // a double click selects silently
    EXPECT_EQ(rig.element.cursor, (CellPos{2, 1})) << c.name;
  }
}

TEST(TableViewEdit, EnterOrF2OpensTabCommitsAndMovesRightFocusLossCommits) {
  Calls calls;
  TableRig rig(calls.wire(TableView(three_columns(), numbered_rows(20, 3)).editable(true)));
  // The click gives the table focus and puts the cursor on cell 0,0, both needed before F2 can
  // open that cell.
  EXPECT_TRUE(rig.click(50, 50));
  calls.take();
  EXPECT_TRUE(rig.key(K::F2));
  ASSERT_TRUE(rig.element.edit);
  EXPECT_EQ(rig.element.edit->buffer, "r0:c0");
  EXPECT_TRUE(rig.type(U"x"));
  EXPECT_TRUE(rig.key(K::Tab));
  // The commit is reported before the cursor moves on. The next cell is selected but not opened.
  EXPECT_EQ(calls.take(), (std::vector<std::string>{"edit 0,0 r0:c0>r0:c0x", "select 0,1"}));
  EXPECT_FALSE(rig.element.edit);
  EXPECT_FALSE(rig.type(U"y"));  // no edit: characters pass
  EXPECT_TRUE(rig.key(K::Enter));
  EXPECT_TRUE(rig.type(U"z"));
  // Losing focus commits like Enter, yet the event is left unhandled.
  EXPECT_FALSE(rig.send(lumbra2::input::FocusLost{}));
  EXPECT_FALSE(rig.element.focused);
  EXPECT_EQ(calls.take(), (std::vector<std::string>{"edit 0,1 r0:c1>r0:c1z"}));
}

TEST(TableViewEdit, DoubleClicksOutsideTheCellsStartNoEdit) {
  // The first point is in the header. The second has y 169, which would be row 3, while the two
  // rows end at 124.
  for (const lumbra2::input::Point p : {lumbra2::input::Point{50, 20}, lumbra2::input::Point{50, 44 + 3 * 40 + 5}}) {
    TableRig rig(TableView({TableColumn::fixed("a", 100)}, numbered_rows(2, 1)).editable(true));
    EXPECT_FALSE(rig.send(lumbra2::input::DoubleClick{lumbra2::input::MouseButton::Left, p}));
    EXPECT_FALSE(rig.element.edit);
  }
  TableRig beyond(TableView({TableColumn::fixed("a", 100)}, numbered_rows(2, 1)).editable(true));
  // The height fits row 0, but the only column ends at x 100.
  EXPECT_FALSE(beyond.send(lumbra2::input::DoubleClick{lumbra2::input::MouseButton::Left, {250, 50}}));
  TableRig readonly(TableView({TableColumn::fixed("a", 100)}, numbered_rows(2, 1)));
  EXPECT_FALSE(readonly.send(lumbra2::input::DoubleClick{lumbra2::input::MouseButton::Left, {50, 50}}));
}

TEST(TableViewEdit, ARebuiltPagesEditCallbackIsTheOneCalled) {
  // The views keep references to these two lists, so they must be declared before the rig.
  std::vector<std::string> old_edits;
  std::vector<std::string> new_edits;
  const auto view = [](std::vector<std::string>& out) {
    return TableView({TableColumn::flex("a", 1)}, numbered_rows(3, 1))
        .editable(true)
        .on_cell_edit([&out](std::size_t, std::size_t, std::string, std::string text) { out.push_back(text); });
  };
  TableRig rig(view(old_edits));
  ASSERT_TRUE(rig.send(lumbra2::input::DoubleClick{lumbra2::input::MouseButton::Left, {50, 50}}));
  // The update arrives in the middle of an edit: the open buffer must survive it, and the commit
  // must go to the new callback.
  rig.update(view(new_edits));
  EXPECT_TRUE(rig.type(U"!"));
  EXPECT_TRUE(rig.key(K::Enter));
  EXPECT_TRUE(old_edits.empty());
  EXPECT_EQ(new_edits, (std::vector<std::string>{"r0:c0!"}));
}

TEST(TableViewScroll, TheWheelScrollsWithinTheContentAndPassesAtTheEnds) {
  auto scroll = make_shared_cell(0.0f);
  TableRig rig(TableView(three_columns(), numbered_rows(100, 3)).scroll_state(scroll));
  // A positive delta scrolls up. With nowhere to go the event is refused, which leaves it free for
  // something around the table.
  EXPECT_FALSE(rig.send(lumbra2::input::MouseWheel{120, 0, {50, 100}}));  // already at the top
  EXPECT_FALSE(rig.send(lumbra2::input::MouseWheel{-120, 0, {50, 20}}));  // the header
  // One unit of delta moves one pixel, so -120 gives an offset of 120.
  EXPECT_TRUE(rig.send(lumbra2::input::MouseWheel{-120, 0, {50, 100}}));
  EXPECT_EQ(rig.element.scroll_y, 120);
  EXPECT_EQ(scroll->value, 120);
  EXPECT_EQ(rig.element.scrollbar_fade.opacity, 1);
  // A hundred rows are 4000 high; less the 400-pixel body, the offset stops at 3600.
  EXPECT_TRUE(rig.send(lumbra2::input::MouseWheel{-1e6f, 0, {50, 100}}));
  EXPECT_EQ(rig.element.scroll_y, 3600);
  EXPECT_FALSE(rig.send(lumbra2::input::MouseWheel{-40, 0, {50, 100}}));
}

TEST(TableViewScroll, TrackClicksJumpAndThumbDragsFollow) {
  TableRig rig(TableView(three_columns(), numbered_rows(100, 3)));
  // Thumb 40 long in a 400 track; the drag maps with max(b / C * b, 20) = 40.
  const auto bar = rig.element.scrollbar_rects();
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->thumb.height, 40);
  // A press on the track puts the middle of the thumb under the pointer: its top goes to 200 - 20
  // = 180, half of the 360 it can travel, which is offset 1800.
  EXPECT_TRUE(rig.press(296, 44 + 200));
  EXPECT_TRUE(rig.element.scrollbar_dragging);
  EXPECT_FLOAT_EQ(rig.element.scroll_y, (200 - 20) / 360.0f * 3600);
  // The pointer is at 380 on the track and holds the thumb 20 below its top, so the top is at 360,
  // the end of its travel.
  EXPECT_TRUE(rig.move(296, 44 + 20 + 360));
  EXPECT_FLOAT_EQ(rig.element.scroll_y, 3600);
  EXPECT_TRUE(rig.release(296, 400));
  EXPECT_FALSE(rig.element.scrollbar_dragging);
  // A pointer over the bar hovers the bar and not the row beneath it.
  EXPECT_TRUE(rig.move(296, 100));
  EXPECT_TRUE(rig.element.scrollbar_hovered);
  EXPECT_FALSE(rig.element.hover_row);
}

TEST(TableViewScroll, ABodyNoTallerThanTheThumbKeepsItsOffset) {
  // A 20-pixel body: the drawn thumb (30 at most the body, so 20) and the
  // drag's thumb (20) both fill it.
  TableRig rig(TableView(three_columns(), numbered_rows(100, 3)), 300, 64);
  const auto bar = rig.element.scrollbar_rects();
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->thumb.height, 20);
  // The thumb has no room to travel, so turning a pointer position into an offset would divide by
  // zero; the offset must stay 0.
  EXPECT_TRUE(rig.press(296, 50));
  EXPECT_TRUE(rig.move(296, 60));
  EXPECT_TRUE(rig.release(296, 60));
  EXPECT_EQ(rig.element.scroll_y, 0);
  // Puts the element into a thumb drag directly, so the move has to go through the drag's mapping
  // whatever the press above did.
  rig.element.scrollbar_dragging = true;
  rig.element.drag_grab_offset = 0;
  EXPECT_TRUE(rig.move(296, 55));
  EXPECT_EQ(rig.element.scroll_y, 0);
  const std::vector<std::string> texts = rig.texts();
  EXPECT_NE(std::ranges::find(texts, "r0:c0"), texts.end());
}

}  // namespace
}  // namespace lumbra2::widgets::data::table_view
