/*
 * Drives a picker with synthetic events and ticks, then reads back its spinner numbers, edit text,
 * popup geometry, reported changes and drawn commands. The usual path is a press on the field to
 * open the popup, followed by presses, keys or ticks on its parts. Three states stay apart
 * throughout: a running edit flows into its spinner when committed, the spinners flow into the
 * value on OK, and only then is a change reported. Pointer targets are fixed coordinates, so they
 * hold only while the field sits at the origin and the popup opens downward.
 */
#include "lumbra2/widgets/input/time_picker.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/testing/placed_element.hpp"
#include "lumbra2/testing/widget_fixtures.hpp"
#include "lumbra2/widgets/containers/column.hpp"

namespace lumbra2::widgets::input {
namespace {

using namespace std::chrono_literals;
namespace dl = render::display_list;
using testing::PlacedElement;
using Part = TimePickerPart;

// Centres of the popup's parts with the field at the origin (popup top 44).
constexpr ev::Point kField{10, 20};
constexpr ev::Point kHourUp{52, 72};
constexpr ev::Point kHourBox{52, 112};
constexpr ev::Point kHourDown{52, 152};
constexpr ev::Point kMinuteUp{144, 72};
// The minute box spans x 108 to 180 and y 88 to 136, so its centre is 108 + 36 = 144 and 88 + 24 =
// 112. A change to the popup's geometry needs new points here, or presses land on another part.
constexpr ev::Point kMinuteBox{144, 112};
constexpr ev::Point kMinuteDown{144, 152};
// Midway between the two boxes and on no button: a press inside the popup that hits no part.
constexpr ev::Point kColon{98, 112};
constexpr ev::Point kOk{100, 200};

// Places a picker at the origin and records each reported change. The callback captures this and e
// refers into placed, so a Rig must stay where it was built. A callback already set on the passed
// picker is replaced.
struct Rig {
  explicit Rig(TimePicker p = TimePicker())
      : placed(std::move(p).on_change([this](std::optional<Time> t) { changes.push_back(t); }), {0, 0}),
        e(placed.as<TimePickerElement>()) {}
  bool press(ev::Point p) { return placed.press(p.x, p.y); }
  // The result is that of the press alone; the release is sent only when the press was taken, and
  // its own result is dropped.
  bool click(ev::Point p) { return press(p) && (placed.release(p.x, p.y), true); }

  // Members initialise in this order: changes exists before the callback that fills it, and placed
  // before the reference e is taken from it.
  std::vector<std::optional<Time>> changes;
  PlacedElement placed;
  TimePickerElement& e;
};

// Both ends of the clamp are tried one past the range, 24 and 60. In 12-hour text midnight and
// noon both read 12 and differ only in AM or PM, while 13 turns into 1.
TEST(TimeValues, NewClampsAndFormatPadsBothNumbers) {
  EXPECT_EQ(Time::new_(24, 60), (Time{23, 59}));
  EXPECT_EQ(Time::new_(0, 0).format(), "00:00");
  EXPECT_EQ(Time::new_(7, 5).format(), "07:05");
  EXPECT_EQ(Time::new_(23, 59).format(), "23:59");
  EXPECT_EQ(format_12_hour({0, 5}), "12:05 AM");
  EXPECT_EQ(format_12_hour({12, 0}), "12:00 PM");
  EXPECT_EQ(format_12_hour({13, 30}), "1:30 PM");
  EXPECT_EQ(format_12_hour({11, 59}), "11:59 AM");
}

TEST(TimePickers, TheFieldIs40HighAndAStylesWidthStandsOverTheBuilders) {
  const float inf = std::numeric_limits<float>::infinity();
  // With no width set, an unbounded offer falls back to 200, whereas a finite one is filled, as
  // the next line shows with 300. A percentage is taken of the offered width: 25% of 400 is 100.
  EXPECT_EQ(TimePickerElement(TimePicker()).layout({inf, 800, 0, inf, 0, 800}), (Size{200, 40}));
  EXPECT_EQ(TimePickerElement(TimePicker()).layout({300, 800, 0, 300, 0, 800}), (Size{300, 40}));
  EXPECT_EQ(TimePickerElement(TimePicker().width(zss::Dimension::percent(25))).layout({400, 800, 0, 400, 0, 800}),
            (Size{100, 40}));
  testing::WidgetRig rig(TimePicker().width(zss::Dimension::px(150)), "TimePicker { width: 90px; }");
  (void)rig.frame(400, 300);
  widget::Element& e = *rig.tree.get(rig.root);
  EXPECT_EQ(e.bounds().width, 90);
  // The rebuilt widget brings its 150 again. The styled 90 has to survive that, which is why the
  // element keeps the two widths in separate fields.
  widget::UpdateContext uc;
  e.update(TimePicker().width(zss::Dimension::px(150)), uc);
  EXPECT_EQ(e.layout({400, 300, 0, 400, 0, 300}).width, 90) << "also after an update";
}

// The spinners start at 12 and 0 even though there is no value, so OK without touching them
// reports 12:00 rather than nothing.
TEST(TimePickers, ANewPickerShowsThePlaceholderAndOkTakesTheShownTwelveOClock) {
  Rig rig;
  dl::DisplayList list;
  rig.e.build_display_list(list, {0, 0, 1280, 800});
  // Stops the test before the index below could run past the end of a shorter list.
  ASSERT_GE(list.commands().size(), 2u);
  EXPECT_EQ(std::get<dl::Text>(list.commands()[1]).text, "Select time...");
  EXPECT_TRUE(rig.press(kField));
  EXPECT_TRUE(rig.e.open());
  // The overlay area takes in the field as well as the popup: 40 + 4 + 180 = 224 high.
  EXPECT_EQ(rig.placed.overlay(), (Rect{0, 0, 200, 224}));
  EXPECT_EQ(rig.e.spinner_text(TimeBox::Hour), "12");
  EXPECT_EQ(rig.e.spinner_text(TimeBox::Minute), "00");
  EXPECT_TRUE(rig.press(kOk));
  EXPECT_FALSE(rig.e.open());
  EXPECT_TRUE(rig.placed.ctx.close_overlay);
  EXPECT_EQ(rig.changes, (std::vector<std::optional<Time>>{Time{12, 0}}));
}

TEST(TimePickers, SpinnerButtonsWrapAroundTheirRange) {
  struct Case {
    Time start;
    ev::Point button;
    Time want;
  };
  const std::vector<Case> cases = {
      {{23, 10}, kHourUp, {0, 10}},
      {{0, 10}, kHourDown, {23, 10}},
      {{5, 0}, kMinuteDown, {5, 59}},
      {{5, 59}, kMinuteUp, {5, 0}},  // the hour does not carry
      {{5, 30}, kMinuteUp, {5, 31}},
  };
  for (const Case& c : cases) {
    Rig rig(TimePicker().value(c.start));
    (void)rig.press(kField);
    EXPECT_TRUE(rig.click(c.button));
    EXPECT_EQ((Time{rig.e.spin_hour(), rig.e.spin_minute()}), c.want) << c.start.format();
    // Comparing with the start time shows that stepping moves only the spinners; the value waits
    // for OK.
    EXPECT_EQ(rig.e.value(), c.start) << "the spinners alone change no value";
  }
  Rig quick(TimePicker().value(Time{5, 30}));
  (void)quick.press(kField);
  (void)quick.click(kMinuteUp);
  // The second of two fast presses arrives as a DoubleClick instead of a MouseDown, so the buttons
  // must step on both: 30, then 31 on the click, then 32.
  EXPECT_TRUE(quick.placed.send(ev::DoubleClick{ev::MouseButton::Left, kMinuteUp}));
  EXPECT_EQ(quick.e.spin_minute(), 32u) << "a quick second press steps again";
}

// The press itself takes the first step, a delay of 0.4 s follows, and from then on a step comes
// every 0.08 s.
TEST(TimePickers, AHeldButtonStepsAtThePressAt04SecondsAndThenEvery008) {
  Rig rig(TimePicker().value(Time{8, 0}));
  (void)rig.press(kField);
  EXPECT_TRUE(rig.press(kMinuteUp));
  EXPECT_EQ(rig.e.pressed_part(), Part::MinuteUp);
  EXPECT_TRUE(rig.e.needs_repaint());
  // One second in 10 ms frames: one step at the press, then eight from 0.40 to 0.96, as the next
  // would fall at 1.04. Minute 0 therefore ends at 9.
  for (int frame = 0; frame < 100; ++frame) EXPECT_TRUE(rig.placed.tick(10ms));
  EXPECT_EQ(rig.e.spin_minute(), 9u) << "at 0, 0.4, 0.48 … 0.96 s";
  EXPECT_TRUE(rig.e.repeating());
  EXPECT_TRUE(rig.placed.release(900, 900)) << "the release ends it wherever it is";
  EXPECT_FALSE(rig.e.pressed_part());
  // With no button held and no edit running there is nothing left to animate, so even a full
  // second adds no step.
  EXPECT_FALSE(rig.placed.tick(1s));
  EXPECT_EQ(rig.e.spin_minute(), 9u);

  Rig long_frames(TimePicker().value(Time{8, 0}));
  (void)long_frames.press(kField);
  (void)long_frames.press(kHourDown);
  (void)long_frames.placed.tick(400ms);
  (void)long_frames.placed.tick(250ms);
  // The press takes hour 8 to 7 and the 400 ms frame to 6. The 250 ms frame reaches 0.65 s and
  // passes 0.48, 0.56 and 0.64, three steps in one tick, which gives 3.
  EXPECT_EQ(long_frames.e.spin_hour(), 3u) << "a long frame takes every step it held";
}

// Each case starts from 10:20 and opens a box pre-filled with its two digits. Digits are refused
// once two are present, and the range is applied only at the commit, so 75 can stand in the box
// before it becomes 59.
TEST(TimePickers, TypedDigitsFillTwoPlacesAndAreClampedWhenCommitted) {
  struct Case {
    const char* name;
    ev::Point box;
    int backspaces;
    std::string typed;
    ev::Key end;
    Time want;
  };
  const std::vector<Case> cases = {
      {"75 then 9 is refused, 75 clamps", kMinuteBox, 2, "759", ev::Key::Enter, {10, 59}},
      {"Tab commits", kMinuteBox, 2, "7", ev::Key::Tab, {10, 7}},
      {"a full box refuses digits", kMinuteBox, 0, "5", ev::Key::Enter, {10, 20}},
      {"hours clamp at 23", kHourBox, 2, "99", ev::Key::Enter, {23, 20}},
      {"an emptied box keeps the spinner", kHourBox, 3, "", ev::Key::Enter, {10, 20}},
      {"Escape drops the edit", kHourBox, 2, "4", ev::Key::Escape, {10, 20}},
  };
  for (const Case& c : cases) {
    Rig rig(TimePicker().value(Time{10, 20}));
    (void)rig.press(kField);
    EXPECT_TRUE(rig.click(c.box)) << c.name;
    ASSERT_TRUE(rig.e.edit_target()) << c.name;
    EXPECT_EQ(rig.e.edit_text().size(), 2u) << "pre-filled: " << c.name;
    // A Backspace on an already empty box is still taken, which the case with three of them relies
    // on.
    for (int i = 0; i < c.backspaces; ++i) EXPECT_TRUE(rig.placed.key(ev::Key::Backspace));
    rig.placed.type(c.typed);
    EXPECT_TRUE(rig.placed.key(c.end)) << c.name;
    EXPECT_FALSE(rig.e.edit_target()) << c.name;
    EXPECT_EQ((Time{rig.e.spin_hour(), rig.e.spin_minute()}), c.want) << c.name;
    EXPECT_TRUE(rig.changes.empty()) << "typing never reports: " << c.name;
  }
}

// An open popup alone claims no keys. Once a box is edited, keys and characters it has no use for,
// such as Up or x, are swallowed too, so they cannot act elsewhere; the wheel and focus events
// pass through in both states.
TEST(TimePickers, EditingTakesEveryKeyAndCharacterAndOtherwiseNone) {
  Rig rig(TimePicker().value(Time{10, 20}));
  const std::vector<ev::Event> events = {ev::KeyDown{ev::Key::Up},   ev::KeyDown{ev::Key::A}, ev::CharInput{U'x'},
                                         ev::CharInput{U'7'},        ev::MouseWheel{40, 0, {50, 112}},
                                         ev::FocusGained{}};
  (void)rig.press(kField);
  for (const ev::Event& event : events) EXPECT_FALSE(rig.placed.send(event)) << "not editing";
  (void)rig.click(kHourBox);
  // The first four events are the keys and characters. The 7 is taken but changes nothing, because
  // the pre-filled box already holds two digits.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(rig.placed.send(events[i])) << "editing, event " << i;
  EXPECT_EQ(rig.e.edit_text(), "10") << "the box was full";
  EXPECT_FALSE(rig.placed.send(events[4]));
  EXPECT_FALSE(rig.placed.send(events[5]));
}

// The minute box is emptied and given a single 3, then left by a press somewhere else. The spinner
// must read 3 whether that press closes the popup or keeps it open.
TEST(TimePickers, EveryWayOutOfAnEditCommitsIt) {
  struct Case {
    const char* name;
    ev::Point press;
    bool open_after;
  };
  const std::vector<Case> cases = {
      {"the field", kField, false},
      {"outside", {600, 600}, false},
      {"a spinner button", kHourUp, true},
      {"the other box", kHourBox, true},
      {"the colon", kColon, true},
  };
  for (const Case& c : cases) {
    Rig rig(TimePicker().value(Time{10, 20}));
    (void)rig.press(kField);
    (void)rig.click(kMinuteBox);
    (void)rig.placed.key(ev::Key::Backspace);
    (void)rig.placed.key(ev::Key::Backspace);
    rig.placed.type("3");
    EXPECT_TRUE(rig.press(c.press)) << c.name;
    EXPECT_EQ(rig.e.spin_minute(), 3u) << c.name;
    EXPECT_EQ(rig.e.open(), c.open_after) << c.name;
  }
  // One Backspace turns 20 into 2 and the typed 7 makes 27. OK must commit that before it reads
  // the spinners, or it would report the old 10:20.
  Rig ok(TimePicker().value(Time{10, 20}));
  (void)ok.press(kField);
  (void)ok.click(kMinuteBox);
  (void)ok.placed.key(ev::Key::Backspace);
  ok.placed.type("7");
  (void)ok.click(kOk);
  EXPECT_EQ(ok.changes, (std::vector<std::optional<Time>>{Time{10, 27}})) << "OK takes the committed edit";
}

// Closing without OK discards nothing: the spinners stay at 7 and 14 beside the unchanged value
// 6:15, and opening again does not reset them from it.
TEST(TimePickers, AnOutsideClickKeepsTheValueAndReopeningShowsTheSpinnersAsLeft) {
  Rig rig(TimePicker().value(Time{6, 15}));
  (void)rig.press(kField);
  (void)rig.click(kHourUp);
  (void)rig.click(kMinuteDown);
  EXPECT_TRUE(rig.press({600, 600}));
  EXPECT_FALSE(rig.e.open());
  EXPECT_TRUE(rig.placed.ctx.close_overlay);
  EXPECT_EQ(rig.e.value(), (Time{6, 15}));
  EXPECT_TRUE(rig.changes.empty());
  (void)rig.press(kField);
  EXPECT_EQ(rig.e.spinner_text(TimeBox::Hour), "07");
  EXPECT_EQ(rig.e.spinner_text(TimeBox::Minute), "14");
  // The popup is open again here, so the first press closes it and is taken; the second meets a
  // closed picker and must be left to others.
  EXPECT_FALSE(rig.placed.press(600, 600) && rig.placed.press(600, 600)) << "closed: a press outside is not ours";
}

TEST(TimePickers, ThePopupOpensUpwardOnlyWhenItDoesNotFitBelowAndFitsAbove) {
  struct Case {
    float y, window;
    bool upward;
  };
  // Below the field the popup needs y + 224 within the window, above it y - 184 at or over 0. At
  // 600 of 768 the bottom would be 824, so it goes up. At 150 of 300 neither side fits and down
  // wins. At 184 of 300 the top lands exactly on 0, which still counts as fitting.
  const std::vector<Case> cases = {{600, 768, true}, {100, 768, false}, {150, 300, false}, {184, 300, true}};
  for (const Case& c : cases) {
    PlacedElement rig(TimePicker(), {20, c.y}, {1024, c.window});
    auto& e = rig.as<TimePickerElement>();
    (void)rig.press(30, c.y + 5);
    EXPECT_EQ(e.open_upward(), c.upward) << c.y;
    // The overlay is 224 high either way. Opening upward it starts at the popup's top, 184 above
    // the field; opening downward it starts at the field itself.
    EXPECT_EQ(rig.overlay(), (Rect{20, c.upward ? c.y - 184 : c.y, 200, 224})) << c.y;
    EXPECT_EQ(e.popup_rect(), (Rect{20, c.upward ? c.y - 184 : c.y + 44, 200, 180})) << c.y;
  }
}

TEST(TimePickers, TheTwelveHourDisplayShowsHoursOneToTwelveWithTheirHalf) {
  struct Case {
    std::uint32_t hour;
    const char* box;
    const char* half;
    const char* field;
  };
  const std::vector<Case> cases = {{12, "12", "PM", "12:30 PM"}, {0, "12", "AM", "12:30 AM"}, {15, "3", "PM", "3:30 PM"}};
  for (const Case& c : cases) {
    Rig rig(TimePicker().twenty_four_hour(false).value(Time{c.hour, 30}));
    EXPECT_EQ(rig.e.display_text(), c.field);
    (void)rig.press(kField);
    EXPECT_EQ(rig.e.spinner_text(TimeBox::Hour), c.box);
    dl::DisplayList list;
    rig.e.build_display_list(list, {0, 0, 1280, 800});
    bool half = false;
    for (const dl::DrawCommand& cmd : list.overlays().at(0)) {
      // The AM or PM label is drawn beside the minute box, level with it, and is sought by text
      // and rectangle together.
      if (const auto* t = std::get_if<dl::Text>(&cmd)) half |= t->text == c.half && t->bounds == Rect{184, 88, 32, 48};
    }
    EXPECT_TRUE(half) << c.hour;
    (void)rig.click(kHourBox);
    // Editing shows the stored hour, not the displayed one: 3 PM opens as 15, and 12 AM as 00.
    EXPECT_EQ(rig.e.edit_text(), c.hour < 10 ? "0" + std::to_string(c.hour) : std::to_string(c.hour))
        << "the edit is in 24 hours";
  }
}

// Moving onto a box clears the hovered button, but a move outside the popup is ignored and so
// leaves the last one set.
TEST(TimePickers, HoverStaysOnTheLastPartWhenThePointerLeavesThePopup) {
  Rig rig;
  (void)rig.press(kField);
  EXPECT_TRUE(rig.placed.move(kMinuteDown.x, kMinuteDown.y));
  EXPECT_EQ(rig.e.hovered_part(), Part::MinuteDown);
  EXPECT_EQ(rig.placed.ctx.cursor, widget::CursorKind::Pointer);
  EXPECT_TRUE(rig.placed.move(kMinuteBox.x, kMinuteBox.y));
  EXPECT_FALSE(rig.e.hovered_part());
  EXPECT_EQ(rig.placed.ctx.cursor, widget::CursorKind::Text);
  (void)rig.placed.move(kOk.x, kOk.y);
  EXPECT_FALSE(rig.placed.move(700, 700));
  EXPECT_EQ(rig.e.hovered_part(), Part::Ok);
}

TEST(TimePickers, TheEditedBoxShowsABlinkingCaretAfterItsDigits) {
  Rig rig(TimePicker().value(Time{10, 20}));
  (void)rig.press(kField);
  (void)rig.click(kMinuteBox);
  (void)rig.placed.key(ev::Key::Backspace);
  const core::Color accent = core::Color::from_hex("#3B82F6");
  // Draws the popup afresh and returns the caret's rectangle, or nothing while it is blinked off.
  // Colour and the 1.5 width are matched together to single it out.
  const auto caret = [&rig, accent] {
    dl::DisplayList list;
    rig.e.build_display_list(list, {0, 0, 1280, 800});
    for (const dl::DrawCommand& cmd : list.overlays().at(0)) {
      const auto* r = std::get_if<dl::RoundedRect>(&cmd);
      if (r && r->color == accent && r->rect.width == 1.5f) return std::optional(r->rect);
    }
    return std::optional<Rect>();
  };
  // The box starts at 108 and is 72 wide. The remaining digit is centred, so the caret stands 8
  // past the middle, at 152, with 10 free above and below it in the 48-high box.
  EXPECT_EQ(caret(), (Rect{108 + 36 + 8, 88 + 10, 1.5f, 28})) << "one byte left";
  EXPECT_TRUE(rig.placed.tick(600ms));
  EXPECT_FALSE(caret()) << "the second half of a second";
  // The total is now 1.1 s, which is 0.1 s into the second blink period, so the caret shows again.
  EXPECT_TRUE(rig.placed.tick(500ms));
  EXPECT_TRUE(caret());
}

// Keys reach the edited box through the tree while another element holds
// the focus: the popup's owner is asked first.
TEST(TimePickers, KeysAndCharactersReachTheEditedBoxWhateverHoldsTheFocus) {
  // Shared ownership keeps the vector alive for as long as the tree holds the callback.
  auto changes = std::make_shared<std::vector<std::optional<Time>>>();
  testing::WidgetRig rig(containers::Column()
                             .child(TimePicker().value(Time{9, 41}).width(zss::Dimension::px(200)).on_change(
                                 [changes](std::optional<Time> t) { changes->push_back(t); }))
                             .child(testing::Probe()));
  rig.tree.window_size = {400, 800};
  (void)rig.frame(400, 800);
  auto& e = rig.element<TimePickerElement>(rig.at({0}));
  // The probe has the focus, so the keys below reach the picker only if the tree offers them to
  // the popup's owner first.
  rig.tree.focused = rig.at({1});
  (void)rig.press(kField.x, kField.y);
  (void)rig.release(kField.x, kField.y);
  (void)rig.press(kMinuteBox.x, kMinuteBox.y);
  (void)rig.release(kMinuteBox.x, kMinuteBox.y);
  EXPECT_TRUE(rig.tree.handle_event(rig.root, ev::KeyDown{ev::Key::Backspace}));
  EXPECT_TRUE(rig.tree.handle_event(rig.root, ev::CharInput{U'7'}));
  EXPECT_TRUE(rig.tree.handle_event(rig.root, ev::KeyDown{ev::Key::Enter}));
  // The edit opened with 41; Backspace left 4 and the 7 made it 47.
  EXPECT_EQ(e.spin_minute(), 47u);
  (void)rig.press(kOk.x, kOk.y);
  EXPECT_EQ(*changes, (std::vector<std::optional<Time>>{Time{9, 47}}));
}

}  // namespace
}  // namespace lumbra2::widgets::input
