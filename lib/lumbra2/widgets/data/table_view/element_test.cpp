/*
 * Checks the table element's column widths, measuring, row cache, hit testing, component rows and
 * start values by calling its methods and reading its public fields. Some tests build the element
 * straight from a TableView, so no layout has run; others go through TableRig, which also gives
 * the drawn texts and feeds in updated views. Virtual sources log the row numbers they are asked
 * for, so fetches can be compared exactly. In the rigs 444 high, the 44 header leaves a body of
 * 400, ten rows of the default height 40, and the expected ranges follow from that.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "lumbra2/testing/table_view_rig.hpp"
#include "lumbra2/widget/basic.hpp"
#include "lumbra2/widgets/containers/column.hpp"
#include "lumbra2/widgets/data/table_view.hpp"
#include "lumbra2/widgets/data/table_view/element.hpp"

namespace lumbra2::widgets::data::table_view {
namespace {

using testing::numbered_rows;
using testing::SourceLog;
using testing::TableRig;

constexpr float kInf = std::numeric_limits<float>::infinity();

// The cache is an unordered map, so its keys are sorted before they are compared with a run of row
// numbers.
std::vector<std::size_t> sorted_keys(const TableViewElement& e) {
  std::vector<std::size_t> keys;
  for (const auto& [k, v] : e.row_cache) keys.push_back(k);
  std::ranges::sort(keys);
  return keys;
}
// Half-open like RowRange: iota(5, 26) is 5 to 25, and an empty vector comes back when from is not
// below to.
std::vector<std::size_t> iota(std::size_t from, std::size_t to) {
  std::vector<std::size_t> v;
  for (std::size_t i = from; i < to; ++i) v.push_back(i);
  return v;
}

// With 330 available and 30 fixed, the remaining 300 is split 2:1 into 200 and 100. When the
// default minimum of 50 then widens the fixed column, the flex columns keep 200 and 100, so the
// sum is 350 and exceeds the table.
TEST(TableViewColumns, WidthsShareTheRestByWeightAndClampWithoutRedistributing) {
  struct Case {
    const char* name;
    std::vector<TableColumn> columns;
    std::optional<float> cell_min;
    std::optional<float> cell_max;
    float available;
    std::vector<float> widths;
  };
  // Takes the column's own minimum out of play, so that the table-wide cell minimum alone decides.
  const auto zero = [](TableColumn c) { return std::move(c).min_width(0); };
  const Case cases[] = {
      {"fixed and flex, no minimum", {zero(TableColumn::fixed("a", 30)), zero(TableColumn::flex("b", 2)),
                                      zero(TableColumn::flex("c", 1))}, 0, std::nullopt, 330, {30, 200, 100}},
      {"the default minimum widens the fixed column", {zero(TableColumn::fixed("a", 30)),
                                                       zero(TableColumn::flex("b", 2)), zero(TableColumn::flex("c", 1))},
       std::nullopt, std::nullopt, 330, {50, 200, 100}},
      {"a minimum above the maximum is the maximum", {TableColumn::fixed("a", 100).min_width(300)}, std::nullopt, 200,
       1000, {200}},
      {"weights of 0 take all of the rest", {zero(TableColumn::fixed("a", 100)), zero(TableColumn::flex("b", 0))}, 0,
       std::nullopt, 400, {100, 300}},
      {"an unbounded table leaves flex columns at their minimum", {TableColumn::flex("a", 1)}, std::nullopt,
       std::nullopt, kInf, {kInf}},
  };
  for (const Case& c : cases) {
    TableView view(c.columns, {});
    // A case without a limit leaves the element's default in place: a minimum of 50 and no
    // maximum.
    if (c.cell_min) view = std::move(view).cell_min_width(*c.cell_min);
    if (c.cell_max) view = std::move(view).cell_max_width(*c.cell_max);
    TableViewElement e(view);
    e.compute_column_widths(c.available);
    EXPECT_EQ(e.column_widths, c.widths) << c.name;
    EXPECT_EQ(e.width_overrides.size(), c.columns.size()) << c.name;
  }
}

// Over 600 the override fixes a at 120 although it is a flex column, the style gives b 50 percent,
// which is 300, and c's share is cut to its 80 px maximum.
TEST(TableViewColumns, OverridesAndStyleSpecsComeBeforeTheColumnsOwnWidth) {
  TableViewElement e(TableView({TableColumn::flex("a", 1), TableColumn::flex("b", 1), TableColumn::flex("c", 1)}, {}));
  e.width_overrides = {120.0f};  // short: resized to the columns
  e.col_width_specs = {std::nullopt, zss::Dimension::percent(50), std::nullopt};
  e.col_max_specs = {std::nullopt, std::nullopt, zss::Dimension::px(80)};
  e.compute_column_widths(600);
  EXPECT_EQ(e.column_widths, (std::vector<float>{120, 300, 80}));
  EXPECT_EQ(e.width_overrides.size(), 3u);
}

TEST(TableViewMeasure, UnboundedHeightIs300AndAPercentOfAnUnboundedWidthIs0) {
  TableViewElement free(TableView({TableColumn::flex("a", 1)}, {}));
  EXPECT_EQ(free.layout({0, 0, 0, 500, 0, kInf}), (Size{500, 300}));
  TableViewElement percent(TableView({TableColumn::flex("a", 1)}, {}).width(zss::Dimension::percent(50)));
  EXPECT_EQ(percent.layout({0, 0, 0, kInf, 0, 200}), (Size{0, 200}));
  // The 250 px asked for are cut to the 200 available, and half of the 400 height is 200.
  TableViewElement px(
      TableView({TableColumn::flex("a", 1)}, {}).width(zss::Dimension::px(250)).height(zss::Dimension::percent(50)));
  EXPECT_EQ(px.layout({0, 0, 0, 200, 0, 400}), (Size{200, 200}));
}

TEST(TableViewRowCache, FetchesTheOverscannedRangeAndKeepsTwiceTheBand) {
  SourceLog log;
  // Measured first at 400 (first row 10, visible end 21): the fetch range
  // is [5, 26), the band [0, 31).
  TableRig rig(TableView::virtual_new({TableColumn::flex("a", 1)}, 1000, log.source("v"))
                   .scroll_state(make_shared_cell(400.0f)),
               300, 444);
  // The order counts too: the source is asked for ascending rows, once each.
  EXPECT_EQ(log.calls, iota(5, 26));
  EXPECT_EQ(rig.element.cached_band, (RowRange{0, 31}));
  struct Step {
    float scroll;
    std::vector<std::size_t> fetched;
    RowRange band;
    std::vector<std::size_t> cached;
  };
  // At 600 the rows in view are 15 to 25, all cached from the first fetch. Rows 26 to 30 are in
  // the band but not cached, and still no call is made: leaving the band is what triggers a fetch,
  // not a gap in the cache.
  const Step steps[] = {
      {600, {}, {0, 31}, iota(5, 26)},               // fetch range [10, 31) lies in the band
      {800, iota(26, 36), {10, 41}, iota(10, 36)},   // [15, 36): rows 5 to 9 evicted
      {800, {}, {10, 41}, iota(10, 36)},
  };
  for (const Step& s : steps) {
    // Cleared per step so that the log holds this step's fetches alone; at 800 these are the ten
    // missing rows, while 10 to 25 are reused.
    log.calls.clear();
    rig.element.set_scroll_offset(s.scroll);
    (void)rig.element.ensure_cached_for_viewport();
    EXPECT_EQ(log.calls, s.fetched) << s.scroll;
    EXPECT_EQ(rig.element.cached_band, s.band) << s.scroll;
    EXPECT_EQ(sorted_keys(rig.element), s.cached) << s.scroll;
  }
}

TEST(TableViewRowCache, NoRowHeightFetchesNothing) {
  // NaN belongs here because the usable test is row_height > 0, which is false for NaN as well as
  // for 0 and negatives. The header text is still drawn.
  for (float h : {0.0f, -10.0f, std::nanf("")}) {
    SourceLog log;
    TableRig rig(TableView::virtual_new({TableColumn::flex("a", 1)}, 1000, log.source("v")).row_height(h));
    EXPECT_TRUE(log.calls.empty()) << h;
    EXPECT_EQ(rig.element.row_at_y(100), std::nullopt) << h;
    EXPECT_TRUE(rig.texts() == std::vector<std::string>{"a"}) << h;
  }
}

TEST(TableViewRowCache, AnotherSourceOfTheSameLengthIsFetchedAfresh) {
  SourceLog a;
  SourceLog b;
  TableRig rig(TableView::virtual_new({TableColumn::flex("a", 1)}, 1000, a.source("A")), 300, 444);
  // From offset 0 the visible end is 11, and the overscan of 5 makes it 16; nothing can be added
  // above row 0.
  EXPECT_EQ(a.calls, iota(0, 16));
  // One shared pointer serves both views made by with_b, so the second update brings the same
  // source and must not fetch again.
  const auto source_b = std::make_shared<const RowSource>(b.source("B"));
  const auto with_b = [&] {
    return TableView({TableColumn::flex("a", 1)}, {}).rows(TableRows{TableRows::Virtual{1000, source_b}});
  };
  rig.update(with_b());
  EXPECT_EQ(b.calls, iota(0, 16));
  const std::vector<std::string> drawn = rig.texts();
  ASSERT_GE(drawn.size(), 2u);
  // Index 0 is the header's title, so the first cell text is at 1.
  EXPECT_EQ(drawn[1], "B0");
  EXPECT_EQ(std::ranges::count_if(drawn, [](const std::string& t) { return t.starts_with("A"); }), 0);

  b.calls.clear();
  rig.update(with_b());
  EXPECT_TRUE(b.calls.empty());
  EXPECT_EQ(rig.element.row_cache.size(), 16u);

  // A shorter source cuts the range at its 10 rows, and the entries cached for rows 10 to 15 must
  // go with the old source.
  SourceLog c;
  rig.update(TableView::virtual_new({TableColumn::flex("a", 1)}, 10, c.source("C")));
  EXPECT_EQ(c.calls, iota(0, 10));
  EXPECT_EQ(rig.element.row_cache.size(), 10u);
}

TEST(TableViewRowCache, StaticRowsAreReplacedOnlyWhenTheyDiffer) {
  TableRig rig(TableView({TableColumn::flex("a", 1)}, numbered_rows(3, 1)));
  rig.update(TableView({TableColumn::flex("a", 1)}, numbered_rows(3, 1)));
  EXPECT_EQ(rig.element.cell_text(2, 0), "r2:c0");
  auto changed = numbered_rows(3, 1);
  changed[1][0] = "x";
  rig.update(TableView({TableColumn::flex("a", 1)}, changed));
  EXPECT_EQ(rig.element.cell_text(1, 0), "x");
  // A column or row past the data reads as empty text instead of failing.
  EXPECT_EQ(rig.element.cell_text(1, 5), "");
  EXPECT_EQ(rig.element.cell_text(9, 0), "");
}

TEST(TableViewRows, RowAtYSkipsTheHeaderAndEndsAtTheLastRow) {
  TableRig rig(TableView({TableColumn::flex("a", 1)}, numbered_rows(5, 1)), 300, 444);
  // Moves the header to 100 to 144, so row 0 covers 144 up to but not including 184. At 303 the
  // row is 159 / 40, rounded down to 3, and 344 is just past the last of the five rows.
  rig.element.set_position(0, 100);
  struct Case {
    float y;
    std::optional<std::size_t> row;
  };
  for (const Case& c : {Case{99, std::nullopt}, Case{120, std::nullopt}, Case{144, 0}, Case{183.9f, 0},
                        Case{184, 1}, Case{303, 3}, Case{344, std::nullopt}, Case{545, std::nullopt}}) {
    EXPECT_EQ(rig.element.row_at_y(c.y), c.row) << c.y;
  }
  TableRig full(TableView({TableColumn::flex("a", 1)}, numbered_rows(100, 1)), 300, 444);
  EXPECT_EQ(full.element.row_at_y(444), 10u);  // the bottom edge still counts
  full.element.set_scroll_offset(50);
  // The offset is added before dividing: the top of the body shows 50 / 40, which is row 1.
  EXPECT_EQ(full.element.row_at_y(44), 1u);

  // Component rows measured but not yet placed: the measured height shared
  // out; once placed, their own bounds, the top spacer skipped.
  TableRig comp(TableView({TableColumn::flex("a", 1).cell_builder([](std::size_t, const std::string& t) {
                  return std::make_unique<widget::Text>(t);
                })},
                          numbered_rows(100, 1)),
                300, 444);
  // 2000 over 100 rows is 20 each, not the nominal 40, so 50 into the body falls in row 2.
  comp.element.set_content_size(300, 2000);
  EXPECT_EQ(comp.element.row_at_y(44 + 50), 2u);
  comp.element.built_range = {10, 12};
  // Pairs of top and height in unscrolled coordinates: top spacer, rows 10 and 11, bottom spacer.
  // With the offset of 400, y 44 looks up 444 and finds row 10, y 89 looks up 489 and finds row
  // 11, and y 109 looks up 509 in the bottom spacer.
  comp.element.set_row_bounds({{44, 400}, {444, 30}, {474, 30}, {504, 2000}});
  comp.element.set_scroll_offset(400);
  EXPECT_EQ(comp.element.row_at_y(44), 10u);
  EXPECT_EQ(comp.element.row_at_y(44 + 45), 11u);
  EXPECT_EQ(comp.element.row_at_y(44 + 65), std::nullopt) << "the bottom spacer is no row";
}

// A cell builder is what puts the table in component mode, and one such column is enough even
// beside plain ones.
TableColumn builder_column(std::string title) {
  return TableColumn::flex(std::move(title), 1).cell_builder([](std::size_t row, const std::string& text) {
    return std::make_unique<widget::Text>(std::to_string(row) + "/" + text);
  });
}

TEST(TableViewComponents, TheFirstBuildGuessesTheRowsAndSpacersStandForTheRest) {
  TableViewElement e(TableView({builder_column("a"), TableColumn::fixed("b", 30)}, numbered_rows(100, 2)));
  EXPECT_TRUE(e.component_mode);
  EXPECT_TRUE(e.needs_rebuild());
  EXPECT_TRUE(e.manages_own_children());
  // No layout has given the table a height yet, so the range is a starting guess of 20 rows.
  EXPECT_EQ(e.component_row_range(), (RowRange{0, 20}));
  auto children = e.build_children();
  ASSERT_EQ(children.size(), 1u);
  const auto* column = widget::downcast_widget<containers::Column>(*children[0]);
  ASSERT_NE(column, nullptr);
  // There is no top spacer because the range starts at row 0. The bottom one stands for the 80
  // rows left out, 3200 high, which keeps the scroll length right.
  ASSERT_EQ(column->props.children.size(), 21u);  // 20 rows and the bottom spacer
  const widget::InlineStyles spacer = column->props.children[20]->widget_inline_styles();
  ASSERT_EQ(spacer.size(), 1u);
  EXPECT_EQ(spacer[0].first, "height");
  EXPECT_EQ(spacer[0].second, widget::style_value(80 * 40.0f));
  const widget::InlineStyles row = column->props.children[0]->widget_inline_styles();
  ASSERT_EQ(row.size(), 2u);
  EXPECT_EQ(row[1].first, "border-bottom-color");
  EXPECT_EQ(row[1].second, (zss::StyleValue{zss::Color{0x33, 0x33, 0x33, 255}}));
  // Besides dropping the request, this records the range just built, against which later scrolling
  // is checked.
  e.clear_rebuild();
  EXPECT_FALSE(e.needs_rebuild());
  EXPECT_EQ(e.built_range, (RowRange{0, 20}));
}

TEST(TableViewComponents, ScrollingFarMovesTheRangeWithATopSpacer) {
  TableRig rig(TableView({builder_column("a")}, numbered_rows(100, 1)), 300, 444);
  rig.element.clear_rebuild();
  EXPECT_EQ(rig.element.built_range, (RowRange{0, 17}));  // 10 shown + 2, overscan 5
  rig.element.set_scroll_offset(2000);                   // first 50
  // Setting the offset alone does not look at the range; this check compares it with the built one
  // and asks for the rebuild.
  rig.element.check_comp_rebuild();
  EXPECT_TRUE(rig.element.needs_rebuild());
  EXPECT_EQ(rig.element.component_row_range(), (RowRange{45, 67}));
  auto children = rig.element.build_children();
  const auto* column = widget::downcast_widget<containers::Column>(*children[0]);
  // 22 rows from 45 to 66 plus a spacer at each end; the top one is 45 rows of 40, or 1800 high.
  ASSERT_EQ(column->props.children.size(), 24u);
  EXPECT_EQ(column->props.children[0]->widget_inline_styles()[0].second, widget::style_value(45 * 40.0f));
  EXPECT_EQ(rig.element.layout_hint(), widget::LayoutHint(widget::LayoutHint::Scroll{{0, 44, 0, 0}, false, true}));
  EXPECT_EQ(rig.element.scroll_offset(), (widget::Point{0, 2000}));
}

TEST(TableViewElementSlots, ReportsItsRowsToAccessibility) {
  TableViewElement e(TableView({TableColumn::flex("a", 1)}, numbered_rows(3, 1)));
  const auto info = e.accessibility_info();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->label, "Table with 3 rows");
  EXPECT_EQ(info->role, widget::A11yRole::List);
  EXPECT_EQ(e.element_type_name(), "TableView");
  // Without a cell builder the element draws its texts itself, so it neither asks for a scroll
  // layout nor owns children.
  EXPECT_EQ(e.layout_hint(), widget::LayoutHint(widget::LayoutHint::Center{}));
  EXPECT_FALSE(e.manages_own_children());
}

TEST(TableViewElementSlots, StartsFromTheSharedCellsUnlessPoisoned) {
  auto scroll = make_shared_cell(120.0f);
  auto widths = make_shared_cell(std::vector<std::optional<float>>{std::nullopt, 77.0f});
  TableViewElement e(TableView({TableColumn::flex("a", 1), TableColumn::flex("b", 1)}, {})
                         .scroll_state(scroll)
                         .width_overrides(widths));
  // The offset is taken as it is, although a table without rows has nothing to scroll.
  EXPECT_EQ(e.scroll_y, 120);
  EXPECT_EQ(e.width_overrides, (std::vector<std::optional<float>>{std::nullopt, 77.0f}));
  widths->poisoned = true;
  TableViewElement poisoned(TableView({TableColumn::flex("a", 1), TableColumn::flex("b", 1)}, {}).width_overrides(widths));
  // A poisoned cell's value is not read; the overrides start as one empty entry per column.
  EXPECT_EQ(poisoned.width_overrides, (std::vector<std::optional<float>>(2)));
}

}  // namespace
}  // namespace lumbra2::widgets::data::table_view
