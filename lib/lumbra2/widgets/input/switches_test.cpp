/*
 * Drives the checkbox and the toggle from outside: a test builds an element, alone or in a rig
 * with a style sheet, feeds it events, updates or time, then reads back the value, geometry,
 * colours or repaint state. Pointer events follow a layout or a rig frame, since a press is tested
 * against the bounds laid out. A flip may start motion, which `animate` advances by the step it is
 * given, so the timings are exact and no test waits on a real clock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "lumbra2/core/color.hpp"
#include "lumbra2/testing/widget_fixtures.hpp"
#include "lumbra2/widgets/input/checkbox.hpp"
#include "lumbra2/widgets/input/toggle.hpp"

namespace lumbra2::widgets::input {
namespace {

using namespace std::chrono_literals;
using core::Color;
using ev::MouseButton;

// Used as the maximum size to give unbounded room, so that layout reports the element's natural
// size.
constexpr float kInf = std::numeric_limits<float>::infinity();

// The minimum is zero both ways, so an element may come out smaller than w by h.
layout::Constraints up_to(float w, float h) { return {w, h, 0, w, 0, h}; }

// The tolerance absorbs float rounding in scaled colours, and `what` names the failing case.
void expect_colour(const Color& got, const Color& want, const std::string& what) {
  EXPECT_NEAR(got.r, want.r, 1e-4) << what;
  EXPECT_NEAR(got.g, want.g, 1e-4) << what;
  EXPECT_NEAR(got.b, want.b, 1e-4) << what;
  EXPECT_NEAR(got.a, want.a, 1e-4) << what;
}

// Both switches flip alike; each case runs on a fresh checkbox and toggle.
TEST(Switches, ALeftPressOrAFocusedKeyFlipsTheValueAndCallsBack) {
  // `events` go in order to both elements, and `calls` lists the values the callback must have
  // been told, oldest first.
  struct Case {
    const char* name;
    std::vector<ev::Event> events;
    std::vector<bool> calls;
  };
  const std::vector<Case> cases = {
      {"a left press inside", {ev::MouseDown{MouseButton::Left, {5, 5}}}, {true}},
      {"the release does nothing", {ev::MouseUp{MouseButton::Left, {5, 5}}}, {}},
      {"a right press does nothing", {ev::MouseDown{MouseButton::Right, {5, 5}}}, {}},
      {"a double click does nothing", {ev::DoubleClick{MouseButton::Left, {5, 5}}}, {}},
      {"a press on the right edge is outside", {ev::MouseDown{MouseButton::Left, {20, 5}}}, {}},
      {"keys without focus", {ev::KeyDown{ev::Key::Enter}, ev::KeyDown{ev::Key::Space}}, {}},
      {"Enter and Space while focused",
       {ev::FocusGained{}, ev::KeyDown{ev::Key::Enter}, ev::KeyDown{ev::Key::Space}, ev::KeyDown{ev::Key::A}},
       {true, false}},
      {"keys after the focus left", {ev::FocusGained{}, ev::FocusLost{}, ev::KeyDown{ev::Key::Enter}}, {}},
  };
  for (const Case& c : cases) {
    std::vector<bool> box_calls;
    std::vector<bool> toggle_calls;
    CheckboxElement box(Checkbox(false).on_change([&](bool v) { box_calls.push_back(v); }));
    ToggleElement toggle(Toggle(false).on_change([&](bool v) { toggle_calls.push_back(v); }));
    (void)box.layout(up_to(20, 20));
    (void)toggle.layout(up_to(20, 20));
    for (const ev::Event& event : c.events) {
      // A new context for each event means that focus has to be remembered by the element between
      // FocusGained and the key.
      widget::EventContext ctx;
      (void)box.handle_event(event, ctx);
      (void)toggle.handle_event(event, ctx);
    }
    EXPECT_EQ(box_calls, c.calls) << c.name;
    EXPECT_EQ(toggle_calls, c.calls) << c.name;
    // Both start unchecked, so an odd number of flips ends checked: Enter then Space makes two
    // calls and ends at false.
    EXPECT_EQ(box.checked(), c.calls.size() % 2 == 1) << c.name;
  }
}

TEST(Switches, DisabledOnesIgnoreEvenFocusAndAnUpdateFlipsWithoutCallingBack) {
  // Shared by the three callbacks below, so the single check at the end covers the disabled box
  // and both updates.
  int calls = 0;
  CheckboxElement box(Checkbox(false).disabled(true).on_change([&](bool) { ++calls; }));
  (void)box.layout(up_to(20, 20));
  widget::EventContext ctx;
  EXPECT_FALSE(box.handle_event(ev::FocusGained{}, ctx));
  EXPECT_FALSE(box.handle_event(ev::MouseDown{MouseButton::Left, {5, 5}}, ctx));
  EXPECT_FALSE(box.focused);

  widget::UpdateContext uctx;
  CheckboxElement live(Checkbox(false).on_change([&](bool) { ++calls; }));
  live.update(Checkbox(true), uctx);
  EXPECT_TRUE(live.checked());
  EXPECT_TRUE(live.needs_repaint()) << "the mark and the colours move";
  ToggleElement toggle(Toggle(false).on_change([&](bool) { ++calls; }));
  toggle.update(Toggle(true), uctx);
  EXPECT_TRUE(toggle.checked());
  EXPECT_EQ(calls, 0);
}

TEST(Checkboxes, TheElementIsTheBoxAndTheLabel) {
  // A label, even an empty one, adds 8 to the 20 of the box. Each character counts 14 * 0.65 =
  // 9.1, so "abc" gives 27.3 + 28 = 55.3.
  const std::vector<std::pair<Checkbox, widget::Size>> cases = {
      {Checkbox(false), {20, 20}},
      {Checkbox(false).label(""), {28, 20}},
      {Checkbox(false).label("abc"), {3 * 14 * 0.65f + 28, 20}},
  };
  for (const auto& [widget, size] : cases) {
    CheckboxElement e(widget);
    EXPECT_EQ(e.layout(up_to(kInf, kInf)), size);
  }
  CheckboxElement narrow(Checkbox(false).label("a long label"));
  EXPECT_EQ(narrow.layout(up_to(30, 40)), (widget::Size{30, 20})) << "the bounds shrink, the box does not";
  // Moving after layout shifts the box with the element, without another layout.
  narrow.set_position(10, 100);
  EXPECT_EQ(narrow.box_rect(), (widget::Rect{10, 100, 20, 20}));
}

TEST(Checkboxes, TheMarkMovesLinearlyAndTheLastStepStillAsksForAFrame) {
  CheckboxElement e(Checkbox(false));
  (void)e.layout(up_to(20, 20));
  widget::EventContext ctx;
  ASSERT_TRUE(e.handle_event(ev::MouseDown{MouseButton::Left, {5, 5}}, ctx));
  // Clears the flag left by the press, so that the check below proves `animate` sets it itself.
  e.clear_dirty(widget::kDirtyRender);
  EXPECT_TRUE(e.animate(100ms));
  // The mark covers 6 units a second: 0.1 s gives 0.6, and 0.05 s back from there gives 0.3. The 1
  // s step then overshoots and is held at 0.
  EXPECT_NEAR(e.check_progress(), 0.6f, 1e-5);
  EXPECT_TRUE(e.is_dirty(widget::kDirtyRender)) << "each step of the mark is drawn";
  ASSERT_TRUE(e.handle_event(ev::MouseDown{MouseButton::Left, {5, 5}}, ctx));
  EXPECT_TRUE(e.animate(50ms));
  EXPECT_NEAR(e.check_progress(), 0.3f, 1e-5) << "turns back from where it stands";
  EXPECT_TRUE(e.animate(1s)) << "the pass that ends the motion";
  EXPECT_EQ(e.check_progress(), 0);
  EXPECT_FALSE(e.needs_repaint());
  EXPECT_FALSE(e.animate(16ms));
}

TEST(Checkboxes, ACheckedStyleColourGlidesFor150msThenTheAccentShows) {
  testing::WidgetRig rig(Checkbox(false), "Checkbox:checked { background-color: #FF0000; }");
  rig.frame();
  auto& e = rig.element<CheckboxElement>(rig.root);
  ASSERT_TRUE(e.checked_colours());
  // The sheet has no transition, so the list stays empty until the first flip adds the default
  // one.
  EXPECT_TRUE(e.zss()->transitions.specs().empty());
  ASSERT_TRUE(rig.press(5, 5));
  ASSERT_EQ(e.zss()->transitions.specs().size(), 1u) << "the ease 0.15 s spec is added";
  EXPECT_EQ(e.zss()->transitions.specs()[0].duration, 0.15f);
  (void)e.animate(149ms);
  // The accent's red is about 0.23, so a value above 0.9 shows that the glide has not yet given
  // way to it. The next 2 ms bring the total to 151, past the 150 ms duration.
  EXPECT_GT(e.box_colours().first.r, 0.9f) << "nearly the checked style's red";
  (void)e.animate(2ms);
  EXPECT_FALSE(e.zss()->transitions.is_running());
  expect_colour(e.box_colours().first, Color::from_hex("#3B82F6"), "the accent at rest");
}

TEST(Checkboxes, WithoutStateStylesTheAccentIsTheCheckedColour) {
  testing::WidgetRig plain(Checkbox(false));
  plain.frame();
  // With neither a checked or hover style nor an accent in the sheet there is nothing to glide to,
  // so the optional stays empty.
  EXPECT_FALSE(plain.element<CheckboxElement>(plain.root).checked_colours());
  testing::WidgetRig accented(Checkbox(false), "Checkbox { accent-color: #00FF00; }");
  accented.frame();
  const auto& colours = accented.element<CheckboxElement>(accented.root).checked_colours();
  ASSERT_TRUE(colours);
  expect_colour(*colours->get_color("border-color"), Color::from_hex("#00FF00"), "accent fallback");
}

TEST(Toggles, TheTrackIsSizedToTheRoomAndTheKnobSitsTwoFromTheEnd) {
  ToggleElement e(Toggle(true));
  EXPECT_EQ(e.layout(up_to(kInf, kInf)), (widget::Size{44, 24}));
  EXPECT_EQ(e.layout(up_to(30, 16)), (widget::Size{30, 16}));
  e.set_position(100, 10);
  // The knob is the track height less 2 on both sides, 16 - 4 = 12. Its x is 100 + 30 - 2 - 12 =
  // 116 when checked, and its y is 10 + 2.
  EXPECT_EQ(e.knob_rect(), (widget::Rect{116, 12, 12, 12}));
}

TEST(Toggles, TrackAndKnobColoursFollowTheState) {
  // Disabled outranks checked for the track, which then has the colour of the off state, while the
  // grey knob still sits at the checked end.
  struct Case {
    const char* name;
    bool checked, disabled, hovered;
    Color track, knob;
  };
  const Color white{1, 1, 1, 1};
  const Color accent = Color::from_hex("#3B82F6");
  Color grey = Color::from_hex("#9CA3AF");
  grey.a = 0.6f;
  const std::vector<Case> cases = {
      {"off", false, false, false, Color::from_hex("#E5E7EB"), white},
      {"on", true, false, false, accent, white},
      {"on, hovered", true, false, true, {accent.r * 0.85f, accent.g * 0.85f, accent.b * 0.85f, 1}, white},
      {"off, hovered", false, false, true, Color::from_hex("#D1D5DB"), white},
      {"on, disabled", true, true, false, Color::from_hex("#E5E7EB"), grey},
  };
  for (const Case& c : cases) {
    ToggleElement e(Toggle(c.checked).disabled(c.disabled));
    (void)e.layout(up_to(kInf, kInf));
    // Set directly, with no event, so that just the choice of colours is tested.
    e.hovered = c.hovered;
    expect_colour(e.track_colour(), c.track, c.name);
    expect_colour(e.knob_colour(), c.knob, c.name);
    // In the natural 44 by 24 track the knob is 20 wide, so the checked end is 44 - 2 - 20 = 22.
    EXPECT_EQ(e.knob_rect().x, c.checked ? 22 : 2) << c.name;
  }
}

TEST(Toggles, ColoursGlideOnlyOnValueChangesWithAStateStyleAndATransition) {
  const char* sheet =
      "Toggle { background-color: #000000; transition: background-color 0.2s linear; } "
      "Toggle:hover { background-color: #222222; } Toggle:checked { background-color: #FFFFFF; }";
  testing::WidgetRig rig(Toggle(false), sheet);
  rig.frame();
  auto& e = rig.element<ToggleElement>(rig.root);
  rig.move(5, 5);
  EXPECT_FALSE(e.needs_repaint()) << "hover starts nothing";
  ASSERT_TRUE(rig.press(5, 5));
  EXPECT_TRUE(e.needs_repaint());
  // A step as long as the 0.2 s transition finishes it, yet still returns true so that the final
  // colour gets drawn. The following step returns false.
  EXPECT_TRUE(e.animate(200ms)) << "the pass that ends the glide";
  EXPECT_FALSE(e.animate(16ms));

  testing::WidgetRig bare(Toggle(false), "Toggle { background-color: #000000; }");
  bare.frame();
  ASSERT_TRUE(bare.press(5, 5));
  EXPECT_FALSE(bare.element<ToggleElement>(bare.root).needs_repaint()) << "no transition: the same frame";
}

}  // namespace
}  // namespace lumbra2::widgets::input
