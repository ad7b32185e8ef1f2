/*
 * Drives the spin box with hand-made events and hand-fed durations, so timing is tested without a
 * real clock. Most tests use one laid-out element whose callback records each reported number,
 * which lets them check the value and the number of reports alike. The last test puts two boxes
 * into a widget tree, where a press has to end one edit and start another.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "lumbra2/testing/widget_fixtures.hpp"
#include "lumbra2/widgets/containers/row.hpp"
#include "lumbra2/widgets/input/spin_box.hpp"

namespace lumbra2::widgets::input {
namespace {

using namespace std::chrono_literals;
using ev::MouseButton;

// A 200 x 40 box at the origin: minus 0..28, text 34..166, plus 172..200.
constexpr ev::Point kMinus{10, 20};
constexpr ev::Point kPlus{186, 20};
constexpr ev::Point kMiddle{100, 20};

// A single element without a tree, laid out at 200 wide. The callback holds `this`, so a rig must
// stay where it was built.
struct Rig {
  explicit Rig(SpinBox s) : e(std::move(s).on_change([this](double v) { changes.push_back(v); })) {
    (void)e.layout({200, 300, 0, 200, 0, 300});
  }
  // Each event gets a new context that is then dropped; tests that look at overlay requests call
  // handle_event() with their own.
  bool send(const ev::Event& event) {
    widget::EventContext ctx;
    return e.handle_event(event, ctx);
  }
  bool press(ev::Point p) { return send(ev::MouseDown{MouseButton::Left, p}); }
  bool release(ev::Point p) { return send(ev::MouseUp{MouseButton::Left, p}); }
  // Sends one event per byte, which suits the ASCII text used here.
  void type(std::string_view text) {
    for (const char c : text) (void)send(ev::CharInput{static_cast<char32_t>(c)});
  }
  bool key(ev::Key k) { return send(ev::KeyDown{k}); }

  std::vector<double> changes;
  SpinBoxElement e;
};

TEST(SpinBoxes, AHeldButtonStepsAtOnceAfterTheDelayAndThenEveryInterval) {
  Rig rig(SpinBox().value(5).min(1).max(10));
  EXPECT_TRUE(rig.press(kPlus));
  EXPECT_EQ(rig.changes, (std::vector<double>{6}));
  // A second rig, because 399 ms fed to the first would count toward its delay and spoil the exact
  // 400 ms step below.
  Rig early(SpinBox().value(5).min(1).max(10));
  (void)early.press(kPlus);
  EXPECT_TRUE(early.e.animate(399ms));
  EXPECT_EQ(early.e.value(), 6) << "not before the delay";
  EXPECT_TRUE(rig.e.animate(400ms));
  EXPECT_EQ(rig.e.value(), 7) << "at 0.4 s";
  (void)rig.e.animate(80ms);
  EXPECT_EQ(rig.e.value(), 8) << "at 0.48 s";
  (void)rig.e.animate(240ms);
  // From 8 the frame has time for more steps than the range allows: 9 and 10 are reported, and
  // further ones clamp to 10 and stay silent.
  EXPECT_EQ(rig.e.value(), 10) << "a long frame catches up, clamped";
  EXPECT_EQ(rig.changes, (std::vector<double>{6, 7, 8, 9, 10})) << "at the maximum a step calls nothing";
  EXPECT_TRUE(rig.release({500, 500})) << "a release anywhere ends the repeat";
  EXPECT_FALSE(rig.e.animate(1s));
  // The first release cleared the pressed flag, so a second one finds nothing to end.
  EXPECT_FALSE(rig.release(kPlus));
}

TEST(SpinBoxes, ButtonsAndArrowKeysStepWithinTheRange) {
  struct Case {
    const char* name;
    double value, min, max;
    std::vector<ev::Event> events;
    double want;
  };
  // With min 10 and max 5, Up takes 7 to 8, which is raised to 10 and then cut to 5. In the last
  // case the key steps nothing, so the builder's 50 is never sent through the clamp.
  const std::vector<Case> cases = {
      {"minus", 5, 1, 10, {ev::MouseDown{MouseButton::Left, kMinus}}, 4},
      {"up and right add", 5, 1, 10, {ev::KeyDown{ev::Key::Up}, ev::KeyDown{ev::Key::Right}}, 7},
      {"down and left subtract", 5, 1, 10, {ev::KeyDown{ev::Key::Down}, ev::KeyDown{ev::Key::Left}}, 3},
      {"the right button steps nothing", 5, 1, 10, {ev::MouseDown{MouseButton::Right, kPlus}}, 5},
      {"min above max: every step gives max", 7, 10, 5, {ev::KeyDown{ev::Key::Up}}, 5},
      {"min above max, stepping down", 7, 10, 5, {ev::MouseDown{MouseButton::Left, kMinus}}, 5},
      {"a builder value is never clamped", 50, 1, 10, {ev::KeyDown{ev::Key::A}}, 50},
  };
  for (const Case& c : cases) {
    Rig rig(SpinBox().value(c.value).min(c.min).max(c.max));
    for (const ev::Event& event : c.events) (void)rig.send(event);
    EXPECT_EQ(rig.e.value(), c.want) << c.name;
  }
}

TEST(SpinBoxes, AQuickSecondPressCountsAsAPress) {
  Rig rig(SpinBox().value(5).min(1).max(10));
  EXPECT_TRUE(rig.press(kPlus));
  EXPECT_TRUE(rig.release(kPlus));
  // The double click presses the button again, repeat included, and so needs a release of its own.
  EXPECT_TRUE(rig.send(ev::DoubleClick{MouseButton::Left, kPlus}));
  EXPECT_TRUE(rig.release(kPlus));
  EXPECT_EQ(rig.changes, (std::vector<double>{6, 7}));
}

// Each edit starts as "5" with the cursor behind it, so "12" makes 512, while Home and "3" make
// 35. The fraction is stored as 7.5 although the box shows no decimals: they shape the text, not
// the value.
TEST(SpinBoxes, TypedTextIsTakenWholeOnCommitAndDroppedOtherwise) {
  struct Case {
    const char* name;
    std::vector<ev::Key> keys_before;
    std::string typed;
    ev::Key end;
    double want;
  };
  const std::vector<Case> cases = {
      {"1, 2 after the 5", {}, "12", ev::Key::Enter, 512},
      {"clamped to the maximum", {ev::Key::Backspace}, "99999", ev::Key::Enter, 4095},
      {"emptied keeps the value", {ev::Key::Backspace, ev::Key::Backspace}, "", ev::Key::Enter, 5},
      {"escape keeps the value", {}, "12", ev::Key::Escape, 5},
      {"letters are swallowed", {}, "a", ev::Key::Enter, 5},
      {"a half-number does not read", {ev::Key::Backspace}, "-", ev::Key::Enter, 5},
      {"a fraction reads", {ev::Key::Backspace}, "7.5", ev::Key::Enter, 7.5},
      {"typed at the caret", {ev::Key::Home}, "3", ev::Key::Enter, 35},
      {"delete at the start", {ev::Key::Home, ev::Key::Delete}, "8", ev::Key::Enter, 8},
  };
  for (const Case& c : cases) {
    Rig rig(SpinBox().value(5).min(1).max(4095));
    EXPECT_TRUE(rig.press(kMiddle)) << c.name;
    ASSERT_TRUE(rig.e.editing());
    EXPECT_EQ(rig.e.edit_text(), "5");
    EXPECT_EQ(rig.e.edit_cursor(), 1u);
    // Handled even when there is nothing left to delete, as with the second Backspace on the
    // emptied text.
    for (const ev::Key k : c.keys_before) EXPECT_TRUE(rig.key(k));
    rig.type(c.typed);
    EXPECT_TRUE(rig.key(c.end));
    EXPECT_FALSE(rig.e.editing()) << c.name;
    EXPECT_EQ(rig.e.value(), c.want) << c.name;
  }
}

TEST(SpinBoxes, EditingHoldsTheValueAgainstUpdatesAndEndsOnAPressElsewhere) {
  Rig rig(SpinBox().value(5).min(0).max(100));
  // Kept, unlike the contexts in Rig::send(), to read the overlay request made when the edit
  // starts.
  widget::EventContext start;
  ASSERT_TRUE(rig.e.handle_event(ev::MouseDown{MouseButton::Left, kMiddle}, start));
  EXPECT_EQ(start.open_overlay, std::optional<bool>(false)) << "an area over the box takes outside presses first";
  EXPECT_EQ(start.overlay_size, (widget::Size{200, 40}));
  // Both characters are accepted at any place; two Backspaces below remove them, and the added 7
  // makes "57".
  EXPECT_TRUE(rig.send(ev::CharInput{'-'}) && rig.send(ev::CharInput{'.'}));
  EXPECT_EQ(rig.e.edit_text(), "5-.");
  EXPECT_TRUE(rig.e.needs_repaint());
  // A control character is ignored, whereas a letter is consumed without effect.
  EXPECT_FALSE(rig.send(ev::CharInput{0x7F}));
  (void)rig.key(ev::Key::Backspace);
  (void)rig.key(ev::Key::Backspace);
  rig.type("7");
  widget::UpdateContext uctx;
  // The builder's 9 must not replace the number under the cursor. This widget has no callback, so
  // the commit below shows in value() and not in `changes`.
  rig.e.update(SpinBox().value(9), uctx);
  EXPECT_EQ(rig.e.value(), 5) << "the edit stands for the value";
  widget::EventContext outside;
  // The press is reported as ignored, yet it commits 57 and gives the overlay back.
  EXPECT_FALSE(rig.e.handle_event(ev::MouseDown{MouseButton::Left, {500, 20}}, outside));
  EXPECT_TRUE(outside.close_overlay);
  EXPECT_EQ(rig.e.value(), 57);
}

TEST(SpinBoxes, ADisabledBoxIgnoresEverythingAndTheNameCarriesTheShownValue) {
  Rig rig(SpinBox().value(2.5).disabled(true));
  EXPECT_FALSE(rig.press(kPlus));
  EXPECT_FALSE(rig.press(kMiddle));
  EXPECT_FALSE(rig.key(ev::Key::Up));
  EXPECT_FALSE(rig.send(ev::MouseMove{kPlus}));
  EXPECT_FALSE(rig.e.hover_plus());
  EXPECT_EQ(rig.e.value(), 2.5);
  const widget::AccessibilityInfo info = *rig.e.accessibility_info();
  // The label rounds for display and `value` does not. 2.5 and the 1.25 below are exact in binary,
  // so both are true ties and go to the even digit.
  EXPECT_EQ(info.label, "SpinBox: 2");
  EXPECT_EQ(info.value, "2.5");
  EXPECT_TRUE(info.disabled);
  EXPECT_EQ(format_fixed(1.25, 1), "1.2");
  EXPECT_EQ(format_fixed(3, 2), "3.00");
}

class SpinBoxTree : public ::testing::Test {};

TEST_F(SpinBoxTree, ClickingAnotherBoxCommitsTheFirstsEditThenEditsTheSecond) {
  std::vector<std::string> log;
  // `name` is captured by copy because the parameter ends with the call; `log` outlives the rig
  // and is held by reference.
  const auto boxed = [&log](std::string name) {
    return SpinBox().value(5).width(zss::Dimension::px(200)).on_change([&log, name](double v) {
      log.push_back(name + " " + std::to_string(static_cast<int>(v)));
    });
  };
  testing::WidgetRig rig(containers::Row().gap(10).child(boxed("A")).child(boxed("B")));
  rig.frame(500, 100);
  auto& a = rig.element<SpinBoxElement>(rig.at({0}));
  auto& b = rig.element<SpinBoxElement>(rig.at({1}));
  // 200 for the first box and 10 for the gap, so x = 310 below is the middle of the second.
  ASSERT_EQ(b.bounds().x, 210);
  EXPECT_TRUE(rig.press(100, 20));
  (void)rig.release(100, 20);
  EXPECT_TRUE(rig.tree.handle_event(rig.root, ev::CharInput{'7'}));
  EXPECT_TRUE(rig.press(310, 20));
  // One press does both: the first box commits and lets the press go, and the second then starts
  // its edit.
  EXPECT_EQ(log, (std::vector<std::string>{"A 57"}));
  EXPECT_FALSE(a.editing());
  EXPECT_TRUE(b.editing());
  EXPECT_TRUE(rig.tree.handle_event(rig.root, ev::CharInput{'1'}));
  EXPECT_EQ(b.edit_text(), "51") << "typing goes to the box being edited";
  EXPECT_EQ(a.value(), 57);
}

}  // namespace
}  // namespace lumbra2::widgets::input
