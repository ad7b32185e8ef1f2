/*
 * Checks the calendar arithmetic and drives the date field through layout, presses, hover and
 * drawing. Many cases place one element at a known corner, send it pointer events, then read its
 * accessors, the overlay it claimed and the dates its callback received. For a field at y 0 the
 * calendar's corner lies at y 44, below 40 of field and 4 of gap, which is where the 44 in the
 * coordinates comes from. A press at (10, 10) toggles the calendar, so the number of such presses
 * decides whether the next step finds it open.
 */
#include "lumbra2/widgets/input/date_picker.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/testing/placed_element.hpp"
#include "lumbra2/testing/widget_fixtures.hpp"
#include "lumbra2/widgets/containers/column.hpp"

namespace lumbra2::widgets::input {
namespace {

namespace dl = render::display_list;
using testing::PlacedElement;

// Calendar points relative to its top-left corner.
constexpr ev::Point kPreviousButton{22, 22};
// Both points are centres of 28-wide buttons: 8 + 14 = 22 for the previous one, 244 + 14 = 258 for
// the next.
constexpr ev::Point kNextButton{258, 22};

// The centre of day d's cell in a calendar whose corner is (x, y).
ev::Point day_centre(float x, float y, std::int32_t year, std::uint32_t month, std::uint32_t d) {
  // Repeats the grid's numbers by hand instead of sharing its constants, so a changed step or
  // margin shows up as a failure. For 5 March 2026 in a calendar at (0, 44), p is 10, which gives
  // column 3, row 1 and the point (138, 166).
  const std::uint32_t p = first_weekday(year, month) + d - 1;
  return {x + 6 + 38 * static_cast<float>(p % 7) + 18, y + 68 + 36 * static_cast<float>(p / 7) + 18};
}

// The callback holds a pointer to this object, so it has to stay in place and outlive the element;
// the tests declare it before the rig.
struct Picks {
  DatePicker recording(DatePicker p) {
    return std::move(p).on_change([this](std::optional<Date> d) { dates.push_back(d); });
  }
  std::vector<std::optional<Date>> dates;
};

TEST(DatePickerCalendar, MonthsHaveTheirDaysFirstWeekdaysAndHeights) {
  struct Case {
    std::int32_t year;
    std::uint32_t month;
    std::uint32_t days, first;
    float height;
  };
  // The heights follow from the two numbers before them: February 2024 has 29 days after 3 blanks,
  // 32 cells, so five rows and 5 * 36 + 76 = 256. The years 1900 and 2100 divide by 100 but not by
  // 400 and have no leap day; 2000 has one.
  const std::vector<Case> cases = {
      {2026, 3, 31, 6, 292},  // a Sunday start needs six rows
      {2021, 2, 28, 0, 220},  // a Monday start fills four
      {2024, 2, 29, 3, 256}, {2100, 2, 28, 0, 220}, {1900, 2, 28, 3, 256},
      {2000, 2, 29, 1, 256}, {2026, 12, 31, 1, 256}, {2027, 1, 31, 4, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month));
    EXPECT_EQ(days_in_month(c.year, c.month), c.days);
    EXPECT_EQ(first_weekday(c.year, c.month), c.first);
    EXPECT_EQ(calendar_height(c.year, c.month), c.height);
  }
  EXPECT_TRUE(is_leap_year(2024));
  EXPECT_TRUE(is_leap_year(2000));
  EXPECT_FALSE(is_leap_year(2100));
  EXPECT_FALSE(is_leap_year(1900));
  EXPECT_FALSE(is_leap_year(2026));
}

TEST(DatePickerCalendar, TheValueTextPadsTheYearToFourDigits) {
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ((Date{2026, 3, 5}.to_string()), "2026-03-05");
  EXPECT_EQ((Date{987, 11, 30}.to_string()), "0987-11-30");
  EXPECT_EQ((Date{12345, 1, 1}.to_string()), "12345-01-01");
}

TEST(DatePickers, TheFieldWidthFollowsTheBuilderWithinTheAvailableWidth) {
  struct Case {
    const char* name;
    std::optional<zss::Dimension> width;
    float max_width, want;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // An infinite width has no half, so a percentage of it is expected to be 0, while the automatic
  // width falls back to the calendar's 280.
  const std::vector<Case> cases = {
      {"automatic, bounded", std::nullopt, 400, 400},
      {"automatic, unbounded", std::nullopt, inf, 280},
      {"pixels", zss::Dimension::px(150), 400, 150},
      {"pixels capped", zss::Dimension::px(500), 400, 400},
      {"percent", zss::Dimension::percent(50), 400, 200},
      {"percent of nothing", zss::Dimension::percent(50), inf, 0},
  };
  for (const Case& c : cases) {
    DatePicker p;
    if (c.width) p = std::move(p).width(*c.width);
    DatePickerElement e(p);
    EXPECT_EQ(e.layout({c.max_width, 800, 0, c.max_width, 0, 800}), (Size{c.want, 40})) << c.name;
  }
  testing::WidgetRig rig(DatePicker().width(zss::Dimension::px(150)), "DatePicker { width: 90px; }");
  (void)rig.frame(400, 300);
  EXPECT_EQ(rig.tree.get(rig.root)->bounds().width, 90) << "the style's width replaces the builder's";
  // The update brings the builder's 150 again; the width of 90 must still win, since layout looks
  // at the style first each time.
  widget::UpdateContext uc;
  rig.tree.get(rig.root)->update(DatePicker().width(zss::Dimension::px(150)), uc);
  EXPECT_EQ(rig.tree.get(rig.root)->layout({400, 300, 0, 400, 0, 300}).width, 90) << "also after an update";
}

TEST(DatePickers, WithoutAValueTheCalendarOpensOnMarch2026AndAPickReportsIt) {
  Picks picks;
  PlacedElement rig(picks.recording(DatePicker()), {0, 0});
  auto& e = rig.as<DatePickerElement>();
  EXPECT_TRUE(rig.press(10, 10));
  ASSERT_TRUE(e.open());
  EXPECT_EQ(e.view_year(), 2026);
  EXPECT_EQ(e.view_month(), 3u);
  // 40 + 4 + 292 = 336, starting at the field's own top.
  EXPECT_EQ(rig.overlay(), (Rect{0, 0, 280, 336})) << "field, gap and the 292-high calendar";
  const ev::Point five = day_centre(0, 44, 2026, 3, 5);
  EXPECT_TRUE(rig.press(five.x, five.y));
  EXPECT_FALSE(e.open());
  EXPECT_TRUE(rig.ctx.close_overlay);
  EXPECT_EQ(picks.dates, (std::vector<std::optional<Date>>{Date{2026, 3, 5}}));
  ASSERT_TRUE(e.value());
  EXPECT_EQ(e.value()->to_string(), "2026-03-05");
}

// The positions are written out here without day_centre, which itself relies on first_weekday; a
// wrong weekday could otherwise shift both sides alike. Day 1 is in column 6 of row 0 at (252,
// 130), day 2 in column 0 of row 1 at (24, 166). The pick closes the calendar, so the field is
// pressed again before the second one.
TEST(DatePickers, DayOneOfMarch2026SitsLastInTheFirstRowAndDayTwoFirstInTheSecond) {
  Picks picks;
  PlacedElement rig(picks.recording(DatePicker()), {0, 0});
  (void)rig.press(10, 10);
  (void)rig.press(6 + 38 * 6 + 18, 44 + 68 + 18);
  (void)rig.press(10, 10);
  (void)rig.press(6 + 18, 44 + 68 + 36 + 18);
  EXPECT_EQ(picks.dates, (std::vector<std::optional<Date>>{Date{2026, 3, 1}, Date{2026, 3, 2}}));
}

TEST(DatePickers, TheCalendarOpensUpwardOnlyWhenItDoesNotFitBelowAndFitsAbove) {
  struct Case {
    float y, window;
    bool upward;
    float calendar_y;
  };
  // March 2026 is 292 high, so opening upward needs 296 above the field. At 290 that fails by 6
  // and the calendar goes to 290 + 44 = 334; at 296 it starts exactly at 0.
  const std::vector<Case> cases = {
      {600, 800, true, 304},   // 800 < 600 + 44 + 292 and 600 >= 296
      {200, 800, false, 244},  // fits below
      {290, 500, false, 334},  // neither fits: below, past the window's bottom
      {296, 500, true, 0},     // exactly enough room above
  };
  for (const Case& c : cases) {
    PlacedElement rig(DatePicker(), {30, c.y}, {1280, c.window});
    auto& e = rig.as<DatePickerElement>();
    (void)rig.press(40, c.y + 10);
    EXPECT_EQ(e.open_upward(), c.upward) << c.y;
    EXPECT_EQ(e.calendar_rect(), (Rect{30, c.calendar_y, 280, 292})) << c.y;
    // The claimed height is the same both ways; only the top differs, being the calendar's when
    // upward and the field's when not.
    const float top = c.upward ? c.calendar_y : c.y;
    EXPECT_EQ(rig.overlay(), (Rect{30, top, 280, 336})) << c.y;
  }
}

TEST(DatePickers, TheArrowsBrowseAcrossYearsAndTheViewStaysAcrossOpenings) {
  Picks picks;
  PlacedElement rig(picks.recording(DatePicker().value(Date{2026, 12, 24})), {0, 0});
  auto& e = rig.as<DatePickerElement>();
  (void)rig.press(10, 10);
  // December 2026 is the last month of its year, so one step has to change the year and the month
  // together.
  EXPECT_TRUE(rig.press(kNextButton.x, 44 + kNextButton.y));
  EXPECT_EQ(e.view_year(), 2027);
  EXPECT_EQ(e.view_month(), 1u);
  EXPECT_TRUE(e.open());
  (void)rig.press(10, 10);
  (void)rig.press(10, 10);
  EXPECT_EQ(e.view_year(), 2027) << "reopening keeps the browsed month";
  EXPECT_TRUE(rig.press(kPreviousButton.x, 44 + kPreviousButton.y));
  EXPECT_EQ(e.view_year(), 2026);
  EXPECT_EQ(e.view_month(), 12u);
  EXPECT_TRUE(rig.send(ev::DoubleClick{ev::MouseButton::Left, {kPreviousButton.x, 44 + kPreviousButton.y}}))
      << "a quick second press counts as a press";
  EXPECT_EQ(e.view_month(), 11u);
  (void)rig.press(10, 10);
  (void)rig.press(10, 10);
  // The two presses before this closed and reopened the calendar, so the updates meet an open one.
  widget::UpdateContext uc;
  e.update(DatePicker(), uc);
  EXPECT_EQ(e.view_month(), 11u) << "an update without a value leaves the view";
  e.update(DatePicker().value(Date{2025, 6, 1}), uc);
  EXPECT_EQ(e.view_year(), 2025);
  EXPECT_EQ(e.view_month(), 6u);
  EXPECT_TRUE(e.open()) << "updates keep the calendar open";
  // Neither browsing nor an update counts as a pick.
  EXPECT_TRUE(picks.dates.empty());
}

TEST(DatePickers, PressesOnTheCalendarsInertPartsAreHandledAndChangeNothing) {
  // Column 0 ends at x 42 and column 1 starts at 44, so x 43 lies in the strip between them. Day
  // 31 of March 2026 is in column 1 of the sixth row, which leaves column 3 there empty.
  const std::vector<std::pair<const char*, ev::Point>> presses = {
      {"title", {140, 44 + 20}},
      {"weekday row", {100, 44 + 50}},
      {"empty cell before day 1", {24, 44 + 86}},
      {"empty cell after day 31", {6 + 38 * 3 + 18, 44 + 68 + 36 * 5 + 18}},
      {"margin between cells", {6 + 36 + 1, 44 + 120}},
  };
  for (const auto& [name, p] : presses) {
    Picks picks;
    PlacedElement rig(picks.recording(DatePicker().value(Date{2026, 3, 9})), {0, 0});
    auto& e = rig.as<DatePickerElement>();
    (void)rig.press(10, 10);
    EXPECT_TRUE(rig.press(p.x, p.y)) << name;
    EXPECT_TRUE(e.open()) << name;
    EXPECT_EQ(e.value(), (Date{2026, 3, 9})) << name;
    EXPECT_FALSE(rig.ctx.close_overlay) << name;
    EXPECT_TRUE(picks.dates.empty()) << name;
  }
}

TEST(DatePickers, APressOutsideClosesAndOnlyPointerEventsAreTaken) {
  Picks picks;
  PlacedElement rig(picks.recording(DatePicker()), {0, 0});
  auto& e = rig.as<DatePickerElement>();
  EXPECT_FALSE(rig.press(500, 500)) << "closed: not ours";
  (void)rig.press(10, 10);
  // Sent while the calendar is open: keys, text, the wheel, focus and the right button are refused
  // and must not close it.
  for (const ev::Event& event : std::vector<ev::Event>{
           ev::KeyDown{ev::Key::Escape}, ev::KeyDown{ev::Key::Down}, ev::CharInput{U'5'},
           ev::MouseWheel{-40, 0, {100, 100}}, ev::FocusGained{},
           ev::MouseDown{ev::MouseButton::Right, {100, 100}}}) {
    EXPECT_FALSE(rig.send(event));
  }
  EXPECT_TRUE(e.open());
  // The same point was refused while closed; with the calendar open the press is consumed by
  // closing it.
  EXPECT_TRUE(rig.press(500, 500));
  EXPECT_FALSE(e.open());
  EXPECT_TRUE(rig.ctx.close_overlay);
  EXPECT_TRUE(picks.dates.empty());
}

TEST(DatePickers, HoverMarksTheArrowAndTheDayUnderThePointer) {
  PlacedElement rig(DatePicker(), {0, 0});
  auto& e = rig.as<DatePickerElement>();
  EXPECT_TRUE(rig.move(10, 10));
  EXPECT_EQ(rig.ctx.cursor, widget::CursorKind::Pointer);
  EXPECT_EQ(rig.ctx.dirty, 0u) << "the field has no hover look";
  (void)rig.press(10, 10);
  EXPECT_TRUE(rig.move(kNextButton.x, 44 + kNextButton.y));
  EXPECT_EQ(e.hovered_arrow(), 2);
  EXPECT_NE(rig.ctx.dirty & widget::kDirtyRender, 0u);
  // The centre of day 9 is (24, 202), column 0 of row 2; one unit to the right is still in that
  // cell, so the second move finds nothing new to mark.
  const ev::Point nine = day_centre(0, 44, 2026, 3, 9);
  EXPECT_TRUE(rig.move(nine.x, nine.y));
  EXPECT_EQ(e.hovered_arrow(), 0);
  EXPECT_EQ(e.hovered_day(), 9u);
  EXPECT_TRUE(rig.move(nine.x + 1, nine.y));
  EXPECT_EQ(rig.ctx.dirty, 0u) << "no change, no repaint";
  EXPECT_FALSE(rig.move(500, 500));
}

TEST(DatePickers, TheOpenCalendarDrawsTheMonthAndMarksTheValueInAnOverlay) {
  PlacedElement rig(DatePicker().value(Date{2026, 3, 5}), {0, 0});
  (void)rig.press(10, 10);
  dl::DisplayList list;
  rig.element->build_display_list(list, {0, 0, 1280, 800});
  ASSERT_EQ(list.overlays().size(), 1u);
  const core::Color accent = core::Color::from_hex("#3B82F6");
  const ev::Point five = day_centre(0, 44, 2026, 3, 5);
  // Equals (120, 148) with sides of 36, the full cell of day 5.
  const Rect cell{five.x - 18, five.y - 18, 36, 36};
  // Each flag needs several properties to match in one command, so a stray 5 or another
  // accent-coloured shape does not satisfy it.
  bool title = false, circle = false, white_five = false;
  for (const dl::DrawCommand& c : list.overlays()[0]) {
    if (const auto* t = std::get_if<dl::Text>(&c)) {
      title |= t->text == "March 2026" && t->bounds == Rect{40, 56, 200, 20};
      white_five |= t->text == "5" && t->bounds == cell && t->color == core::Color{1, 1, 1, 1};
    } else if (const auto* r = std::get_if<dl::RoundedRect>(&c)) {
      circle |= r->rect == cell && r->color == accent;
    }
  }
  EXPECT_TRUE(title);
  EXPECT_TRUE(circle);
  EXPECT_TRUE(white_five);
  bool field_text = false;
  // The field's text belongs to the plain commands, not to the overlay searched above.
  for (const dl::DrawCommand& c : list.commands()) {
    if (const auto* t = std::get_if<dl::Text>(&c)) field_text |= t->text == "2026-03-05";
  }
  EXPECT_TRUE(field_text);
}

TEST(DatePickers, AValueOutsideTheCalendarsRangeShowsTheNearestMonth) {
  // Year and month are clamped separately: 40000 becomes 32767 and month 13 becomes 12.
  PlacedElement rig(DatePicker().value(Date{40000, 13, 40}), {0, 0});
  auto& e = rig.as<DatePickerElement>();
  EXPECT_EQ(e.view_year(), 32767);
  EXPECT_EQ(e.view_month(), 12u);
  (void)rig.press(10, 10);
  (void)rig.press(kNextButton.x, 44 + kNextButton.y);
  EXPECT_EQ(e.view_year(), 32767) << "no year past the last";
  EXPECT_EQ(e.view_month(), 12u);
  PlacedElement low(DatePicker().value(Date{-40000, 0, 1}), {0, 0});
  auto& l = low.as<DatePickerElement>();
  EXPECT_EQ(l.view_month(), 1u);
  (void)low.press(10, 10);
  (void)low.press(kPreviousButton.x, 44 + kPreviousButton.y);
  EXPECT_EQ(l.view_year(), -32767);
  EXPECT_EQ(l.view_month(), 1u);
  // Drawing the earliest month runs the name lookup and the weekday arithmetic at the very edge of
  // the range.
  dl::DisplayList list;
  low.element->build_display_list(list, {0, 0, 1280, 800});
  EXPECT_EQ(list.overlays().size(), 1u);
}

// Browsing to a month with one more week makes the calendar taller; the
// claimed area grows with it, so a press on the new last row picks the day
// and reaches nothing beneath.
TEST(DatePickers, TheClaimedAreaFollowsTheCalendarsHeightWhileBrowsing) {
  // The callback holds a share of the vector, so the vector lives as long as either of them needs
  // it.
  auto picks = std::make_shared<std::vector<std::optional<Date>>>();
  testing::WidgetRig rig(containers::Column()
                             .child(DatePicker().value(Date{2021, 2, 1}).on_change([picks](std::optional<Date> d) {
                               picks->push_back(d);
                             }))
                             .child(testing::Probe().size(280, 400)));
  rig.tree.window_size = {400, 800};
  (void)rig.frame(400, 800);
  // The probe lies directly under the field, where the calendar opens over it, and records presses
  // that get through.
  auto& under = rig.element<testing::ProbeWidgetElement>(rig.at({1}));
  ASSERT_EQ(under.bounds().y, 40);
  EXPECT_TRUE(rig.press(10, 10));
  EXPECT_TRUE(rig.press(kNextButton.x, 44 + kNextButton.y));
  EXPECT_EQ(calendar_height(2021, 3), 256) << "February 2021 has four rows, March five";
  const ev::Point d29 = day_centre(0, 44, 2021, 3, 29);
  // February's calendar claimed 44 + 220 = 264. In March 2021, which starts on a Monday, day 29 is
  // in row 4 with its centre at 44 + 68 + 144 + 18 = 274.
  ASSERT_GT(d29.y, 264) << "below the area claimed at opening";
  EXPECT_TRUE(rig.press(d29.x, d29.y));
  EXPECT_EQ(*picks, (std::vector<std::optional<Date>>{Date{2021, 3, 29}}));
  EXPECT_TRUE(under.presses.empty());
}

}  // namespace
}  // namespace lumbra2::widgets::input
