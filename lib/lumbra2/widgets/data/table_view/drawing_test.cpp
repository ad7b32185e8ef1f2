/*
 * Checks what a table draws and how styles, component cells and the scrollbar change it, by
 * searching the display list of a TableRig for rectangles and texts. Unless a test sets its own
 * size or row bounds, the frame is 300 by 444 with a 44 high header and rows of 40, so row r
 * starts at y = 44 + 40 * r. Tests write hover, cursor, edit or sort state straight onto the
 * element, or feed it styles, then draw and compare. State stays on a rig within its test, so the
 * order of the style calls matters.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <variant>
#include <vector>

#include "lumbra2/testing/table_view_rig.hpp"
#include "lumbra2/widget/basic.hpp"
#include "lumbra2/widgets/data/table_view.hpp"
#include "lumbra2/widgets/data/table_view/element.hpp"
#include "lumbra2/zss/computed_style.hpp"

namespace lumbra2::widgets::data::table_view {
namespace {

namespace dl = render::display_list;
using testing::numbered_rows;
using testing::TableRig;

zss::StyleValue px(float v) { return {zss::StyleValue::Length{v, zss::LengthUnit::Px}}; }
zss::StyleValue pct(float v) { return {zss::StyleValue::Length{v, zss::LengthUnit::Percent}}; }
zss::StyleValue hex(std::string_view text) { return {*zss::Color::parse(text)}; }
zss::StyleValue word(std::string text) { return {std::move(text)}; }

// Starts from a fresh style, so a property that is not listed is absent, not carried over from an
// earlier call.
zss::ComputedStyle style(std::initializer_list<std::pair<std::string_view, zss::StyleValue>> props) {
  zss::ComputedStyle s;
  for (const auto& [name, value] : props) s.set(name, value);
  return s;
}

// The rectangles drawn at exactly this place.
std::vector<dl::RoundedRect> rects_at(const render::DisplayList& list, const Rect& r) {
  // Matches keep their drawing order, so index 0 is the one drawn first and the size also counts
  // overdraw at the same place.
  std::vector<dl::RoundedRect> out;
  for (const auto& c : list.commands()) {
    if (const auto* rect = std::get_if<dl::RoundedRect>(&c); rect && rect->rect == r) out.push_back(*rect);
  }
  return out;
}
// Returns a copy of the first match, so a caller can pass a temporary such as rig.draw() and still
// read the result.
std::optional<dl::Text> text_of(const render::DisplayList& list, std::string_view text) {
  for (const auto& c : list.commands()) {
    if (const auto* t = std::get_if<dl::Text>(&c); t && t->text == text) return *t;
  }
  return std::nullopt;
}

// Scales red, green and blue but leaves alpha alone; alpha() does the reverse.
core::Color times(core::Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
core::Color alpha(core::Color c, float a) {
  c.a = a;
  return c;
}

TEST(TableViewDrawing, AnUnstyledTableUsesItsOwnColours) {
  TableRig rig(TableView({TableColumn::fixed("A", 100), TableColumn::flex("B", 1)}, numbered_rows(5, 2))
                   .selected_rows({2}));
  const render::DisplayList list = rig.draw();
  const core::Color white{1, 1, 1, 1};
  const core::Color border = core::Color::from_hex("#E2E8F0");
  const auto frame = rects_at(list, {0, 0, 300, 444});
  ASSERT_EQ(frame.size(), 2u);  // the fill, then the outline over the content
  EXPECT_EQ(frame[0].color, white);
  EXPECT_EQ(frame[0].border, (dl::Border{border, 1}));
  EXPECT_EQ(frame[0].corner_radii, (dl::Radii{8, 8, 8, 8}));
  EXPECT_EQ(frame[1].color, (core::Color{0, 0, 0, 0}));
  EXPECT_EQ(rects_at(list, {0, 0, 300, 44})[0].color, (core::Color{0.96f, 0.96f, 0.96f, 1}));
  EXPECT_EQ(rects_at(list, {0, 43, 300, 1})[0].color, border);
  // Dividers are 1 wide and centred on the column edge, 100 - 0.5 = 99.5. In the header they stop
  // 6 short of top and bottom, 44 - 12 = 32.
  EXPECT_EQ(rects_at(list, {99.5f, 6, 1, 32})[0].color, alpha(border, 0.5f));
  const auto title = text_of(list, "A");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->color, core::Color::from_hex("#334155"));
  EXPECT_EQ(title->font_weight, 600);
  // Padding of 12 on each side leaves 100 - 24 = 76. The text of size 12 starts at (44 - 12) / 2 =
  // 16, in a box 2 higher than the font size.
  EXPECT_EQ(title->bounds, (Rect{12, 16, 76, 14}));
  const auto cell = text_of(list, "r1:c1");
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->bounds, (Rect{112, 84 + 13.5f, 200 - 24, 15}));
  EXPECT_EQ(cell->align, dl::TextAlign::make(0, 1));
  EXPECT_EQ(cell->font_size, 13);
  EXPECT_TRUE(rects_at(list, {0, 44, 300, 40}).empty()) << "row 0: no background";
  EXPECT_EQ(rects_at(list, {0, 84, 300, 40})[0].color, times(white, 0.985f));
  // Row 2 starts at 44 + 2 * 40 = 124 and, being even, has no stripe drawn before its selection
  // tint.
  EXPECT_EQ(rects_at(list, {0, 124, 300, 40})[0].color, alpha(core::Color::from_hex("#3B82F6"), 0.15f));
  EXPECT_EQ(rects_at(list, {0, 83, 300, 1})[0].color, alpha(border, 0.4f));
  EXPECT_EQ(rects_at(list, {99.5f, 44, 1, 40})[0].color, alpha(border, 0.4f));
  EXPECT_TRUE(rects_at(list, {299.5f, 44, 1, 40}).empty()) << "no line after the last column";
}

// Hover, cursor and edit sit in rows 0, 1 and 2, so their rectangles differ in place and each can
// be looked up alone.
TEST(TableViewDrawing, HoveredRowsAndCursorAndEditBoxes) {
  TableRig rig(TableView({TableColumn::fixed("A", 100), TableColumn::flex("B", 1)}, numbered_rows(5, 2)));
  rig.element.hover_row = 0;
  rig.element.cursor = CellPos{1, 1};
  rig.element.edit = Edit{"1", "12", 2, 0};
  const render::DisplayList list = rig.draw();
  const core::Color accent = core::Color::from_hex("#3B82F6");
  EXPECT_EQ(rects_at(list, {0, 44, 300, 40})[0].color, times(core::Color{1, 1, 1, 1}, 0.92f));
  const auto cursor = rects_at(list, {100, 84, 200, 40});
  ASSERT_EQ(cursor.size(), 1u);
  EXPECT_EQ(cursor[0].color, alpha(accent, 0.1f));
  EXPECT_EQ(cursor[0].border, (dl::Border{accent, 2}));
  const auto box = rects_at(list, {0, 124, 100, 40});
  ASSERT_EQ(box.size(), 1u);
  EXPECT_EQ(box[0].color, (core::Color{1, 1, 1, 1}));
  EXPECT_TRUE(text_of(list, "12|"));
  EXPECT_FALSE(text_of(list, "r2:c0"));
}

TEST(TableViewDrawing, TheSortedTitleCarriesItsArrowAndColour) {
  TableRig rig(TableView({TableColumn::fixed("Name", 100), TableColumn::flex("B", 1)}, {}).sortable(true));
  rig.element.apply_computed_style(style({{"accent-color", hex("#FF0000")}, {"icon-opacity", zss::StyleValue{0.5f}}}));
  const core::Color red{1, 0, 0, 0.5f};
  // With direction None the title loses its arrow but keeps the accent colour, since sort_column
  // still names it. The alpha of 0.5 comes from icon-opacity.
  for (auto [dir, text] : {std::pair{SortDirection::Descending, "Name \u25BC"}, std::pair{SortDirection::Ascending, "Name \u25B2"},
                           std::pair{SortDirection::None, "Name"}}) {
    rig.element.sort_column = 0;
    rig.element.sort_direction = dir;
    const auto title = text_of(rig.draw(), text);
    ASSERT_TRUE(title) << text;
    EXPECT_EQ(title->color, red) << text;
  }
  const auto other = text_of(rig.draw(), "B");
  EXPECT_EQ(other->color, core::Color::from_hex("#334155"));
}

TEST(TableViewStyle, TablePropertiesApplyInOrderAndStayUntilSetAgain) {
  TableRig rig(TableView({TableColumn::fixed("A", 100), TableColumn::flex("B", 1)}, numbered_rows(3, 2)), 600, 444);
  rig.element.apply_computed_style(style({{"row-padding", px(4)},
                                          {"row-padding-left", zss::StyleValue{10.0f}},
                                          {"grid-alpha", zss::StyleValue{2.0f}},
                                          {"header-font-size", word("big")},
                                          {"cell-font-size", px(15)},
                                          {"col-1-width", pct(50)},
                                          {"col-1-align", word("right")},
                                          {"row-striped-bg", hex("#00FF00")}}));
  // The order is left, top, right, bottom. The shorthand sets all four to 4 and the left value
  // then replaces the first; applied the other way round, the 10 would be lost.
  EXPECT_EQ(rig.element.row_padding, (std::array<float, 4>{10, 4, 4, 4}));
  EXPECT_EQ(rig.element.grid_alpha, 1);
  EXPECT_EQ(rig.element.header_font_size, 12);  // a text is no size
  EXPECT_EQ(rig.element.cell_font_size, 15);
  EXPECT_EQ(rig.element.columns[1].props.align, CellAlign::Right);
  rig.relayout();
  // Column 1 gets 50 percent of 600 = 300 in place of the 500 that its flex share would give.
  EXPECT_EQ(rig.element.column_widths, (std::vector<float>{100, 300}));
  const render::DisplayList list = rig.draw();
  EXPECT_EQ(text_of(list, "B")->align, dl::TextAlign::make(2, 1));
  EXPECT_EQ(text_of(list, "r0:c1")->align, dl::TextAlign::make(2, 1));
  // Left is row padding 10 + cell padding 12 = 22, while the width stays 100 - 24 = 76. The row
  // padding of 4 + 4 leaves 32 of the height, and centring size 15 in it gives 44 + 4 + 8.5 =
  // 56.5.
  EXPECT_EQ(text_of(list, "r0:c0")->bounds, (Rect{22, 44 + 4 + (40 - 8 - 15) / 2.0f, 76, 17}));
  EXPECT_EQ(rects_at(list, {0, 84, 600, 40})[0].color, (core::Color{0, 1, 0, 1}));
  EXPECT_EQ(rects_at(list, {0, 83, 600, 1})[0].color.a, 1);

  // A style that lists only grid-alpha keeps the sizes and alignment set before, but resets the
  // width specs to one empty slot for each column.
  rig.element.apply_computed_style(style({{"grid-alpha", zss::StyleValue{-1.0f}}}));
  EXPECT_EQ(rig.element.grid_alpha, 0);
  EXPECT_EQ(rig.element.cell_font_size, 15);  // kept
  EXPECT_EQ(rig.element.col_width_specs, (std::vector<std::optional<zss::Dimension>>(2)));  // recreated
  EXPECT_EQ(rig.element.columns[1].props.align, CellAlign::Right);
  rig.update(TableView({TableColumn::fixed("A", 100), TableColumn::flex("B", 1)}, numbered_rows(3, 2)));
  EXPECT_EQ(rig.element.columns[1].props.align, CellAlign::Left);  // the builder's again
}

// A component table is constructed with a rebuild pending, so that is cleared first to see what
// the style alone asks for. Even an empty first style asks for one and its repeat does not; a
// changed border colour does, because build_children() writes it into the row widgets.
TEST(TableViewStyle, ComponentTablesRebuildOnTheFirstStyleAndOnColourChanges) {
  const auto column = TableColumn::flex("A", 1).cell_builder(
      [](std::size_t, const std::string& t) { return std::make_unique<widget::Text>(t); });
  TableRig rig(TableView({column}, numbered_rows(3, 1)));
  rig.element.clear_rebuild();
  rig.element.apply_computed_style(style({}));
  EXPECT_TRUE(rig.element.needs_rebuild());
  rig.element.clear_rebuild();
  rig.element.apply_computed_style(style({}));
  EXPECT_FALSE(rig.element.needs_rebuild());
  rig.element.apply_computed_style(style({{"border-color", hex("#102030")}}));
  EXPECT_TRUE(rig.element.needs_rebuild());
}

// The children are drawn between the two calls: build_display_list() leaves the scroll transform
// open for them, and post_build_display_list() closes it before the outline goes on top.
TEST(TableViewDrawing, ComponentModeSplitsTheDrawingAroundTheChildren) {
  const auto column = TableColumn::flex("A", 1).cell_builder(
      [](std::size_t, const std::string& t) { return std::make_unique<widget::Text>(t); });
  TableRig rig(TableView({column}, numbered_rows(50, 1)));
  rig.element.clear_rebuild();  // rows [0, 17)
  // Each pair is a top and a height in unscrolled coordinates, so row 1 spans 74 to 104. The
  // rectangles below use these places as they are; the transform does the shift by 10.
  rig.element.set_row_bounds({{44, 30}, {74, 30}, {104, 1000}});
  rig.element.set_scroll_offset(10);
  rig.element.cursor = CellPos{1, 0};
  render::DisplayList list;
  rig.element.build_display_list(list, rig.element.bounds());
  EXPECT_EQ(std::ranges::count(list.commands(), dl::DrawCommand{dl::PushTransform{core::Transform::translate(0, -10)}}),
            1);
  EXPECT_EQ(rects_at(list, {0, 74, 300, 30})[0].color, times(core::Color{1, 1, 1, 1}, 0.985f));
  EXPECT_EQ(rects_at(list, {0, 74, 300, 30}).size(), 2u);  // the stripe and the cursor box
  EXPECT_FALSE(text_of(list, "r0:c0"));
  const std::size_t before = list.commands().size();
  rig.element.post_build_display_list(list, rig.element.bounds());
  EXPECT_TRUE(std::holds_alternative<dl::PopTransform>(list.commands()[before]));
  EXPECT_EQ(rects_at(list, {0, 0, 300, 444}).size(), 2u);
  // The point is 84 - 44 + 10 = 50 into the content, where row 1 covers 30 to 60.
  EXPECT_EQ(rig.element.row_at_y(44 + 40), 1u);  // 74 + 10 scrolled
}

TEST(TableViewScrollbar, ThumbLengthAndPolicies) {
  TableRig long_table(TableView({TableColumn::flex("A", 1)}, numbered_rows(10000, 1)));
  // In proportion the thumb would be 400 * 400 / 400000 = 0.4 high, so this is the minimum length.
  EXPECT_EQ(long_table.element.scrollbar_rects()->thumb.height, 30);
  TableRig fits(TableView({TableColumn::flex("A", 1)}, numbered_rows(10, 1)));
  // Ten rows of 40 fill the 400 high body exactly, which leaves nothing to scroll.
  EXPECT_FALSE(fits.element.scrollbar_rects());

  const auto bar_rects = [](const render::DisplayList& list) {
    std::size_t n = 0;
    for (const auto& c : list.commands()) {
      if (const auto* r = std::get_if<dl::RoundedRect>(&c); r && r->rect.x == 292) ++n;
    }
    return n;
  };
  TableRig rig(TableView({TableColumn::flex("A", 1)}, numbered_rows(100, 1)));
  EXPECT_EQ(bar_rects(rig.draw()), 0u) << "auto: hidden until a wheel scroll";
  // The policy stays on the element through the later styles that leave it out, so the colour
  // checks still find a bar.
  rig.element.apply_computed_style(style({{"scrollbar-policy", word("always")}}));
  EXPECT_EQ(bar_rects(rig.draw()), 1u);
  const auto thumb_colour = [&] {
    const render::DisplayList list = rig.draw();
    for (const auto& c : list.commands()) {
      if (const auto* r = std::get_if<dl::RoundedRect>(&c); r && r->rect.x == 292) return r->color;
    }
    return core::Color{};
  };
  // The thumb takes color, then border-color, then this grey, each at alpha 0.4; the three checks
  // go through that chain from its end.
  EXPECT_EQ(thumb_colour(), alpha(core::Color::from_hex("#9CA3AF"), 0.4f));
  rig.element.apply_computed_style(style({{"border-color", hex("#FF0000")}}));
  EXPECT_EQ(thumb_colour(), (core::Color{1, 0, 0, 0.4f}));
  rig.element.apply_computed_style(style({{"color", hex("#0000FF")}, {"border-color", hex("#FF0000")}}));
  EXPECT_EQ(thumb_colour(), (core::Color{0, 0, 1, 0.4f}));
  rig.element.apply_computed_style(style({{"scrollbar-policy", word("hidden")}}));
  EXPECT_EQ(bar_rects(rig.draw()), 0u);
  EXPECT_TRUE(rig.press(296, 400));  // the track still scrolls
  EXPECT_GT(rig.element.scroll_y, 0);
}

// The steps build on each other. animate() tells whether more frames are wanted, idle time does
// not grow while the bar is hovered, and the fade takes 3 times the elapsed seconds off the
// opacity.
TEST(TableViewScrollbar, FadesAfterTheDelayAtThreePerSecond) {
  using std::chrono::milliseconds;
  TableRig rig(TableView({TableColumn::flex("A", 1)}, numbered_rows(100, 1)));
  EXPECT_FALSE(rig.element.animate(milliseconds(100)));
  EXPECT_TRUE(rig.send(lumbra2::input::MouseWheel{-40, 0, {50, 100}}));
  EXPECT_EQ(rig.element.scrollbar_fade.opacity, 1);
  rig.element.scrollbar_hovered = true;
  EXPECT_FALSE(rig.element.animate(milliseconds(2000)));
  EXPECT_EQ(rig.element.scrollbar_fade.idle_time, 0);
  rig.element.scrollbar_hovered = false;
  EXPECT_TRUE(rig.element.animate(milliseconds(1500)));  // waiting still asks for frames
  EXPECT_EQ(rig.element.scrollbar_fade.opacity, 1);
  EXPECT_TRUE(rig.element.animate(milliseconds(100)));
  // 1 - 3 * 0.1 = 0.7. The next 500 ms would take off 1.5, so the opacity stops at 0, and that
  // last step still asks for a frame.
  EXPECT_FLOAT_EQ(rig.element.scrollbar_fade.opacity, 0.7f);
  EXPECT_TRUE(rig.element.animate(milliseconds(500)));
  EXPECT_EQ(rig.element.scrollbar_fade.opacity, 0);
  EXPECT_FALSE(rig.element.animate(milliseconds(16)));  // faded out: no more frames
  rig.element.apply_computed_style(style({{"scrollbar-policy", word("always")}}));
  EXPECT_TRUE(rig.element.animate(milliseconds(16)));
  EXPECT_EQ(rig.element.scrollbar_fade.opacity, 1);
}

}  // namespace
}  // namespace lumbra2::widgets::data::table_view
