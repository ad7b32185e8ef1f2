// The main window's input handling: the rules on their own, then whole
// event sequences through the handler on the headless platform.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "lumbra2/app/handler/event_rules.hpp"
#include "lumbra2/gpu/renderer.hpp"
#include "lumbra2/input/key_mapping.hpp"
#include "lumbra2/testing/app_rig.hpp"

namespace lumbra2::app::handler {
namespace {

using namespace std::chrono_literals;
using input::Point;
using window::Clock;

// Both limits are exclusive, and the distance is measured in a straight line, not per axis as for
// secondary windows. An offset of 2.8 on both axes gives the square root of 15.68, about 3.96, and
// passes; 2.9 gives about 4.10 and fails.
TEST(DoubleClickRule, TimeAndDistanceBounds) {
  const Clock::time_point t0{10s};
  struct Case {
    Clock::duration after;
    Point second;
    bool expected;
  };
  const Case cases[] = {
      {200ms, {13, 10}, true},                      // 3 px away
      {249'999'999ns, {10, 10}, true},              // the last nanosecond inside
      {250ms, {10, 10}, false},                     // exactly 250 ms is too late
      {0ms, {14, 10}, false},                       // exactly 4 px is too far
      {0ms, {12.8f, 12.8f}, true},                  // 3.96 px on the diagonal
      {0ms, {12.9f, 12.9f}, false},                 // 4.1 px on the diagonal
      {-5s, {10, 10}, true},                        // a clock that went back counts as no time
  };
  for (const Case& c : cases) {
    // The first press stays at (10, 10) and t0, so each case varies only the second press. The
    // failure text gives nanoseconds because two cases differ by a single one.
    EXPECT_EQ(is_double_click(t0, Point{10, 10}, t0 + c.after, c.second), c.expected)
        << std::chrono::duration_cast<std::chrono::nanoseconds>(c.after).count() << " ns to (" << c.second.x << ", "
        << c.second.y << ")";
  }
  // Time and position of the first press are separate optionals. If either is absent there is no
  // earlier press to pair with, even when the other matches exactly.
  EXPECT_FALSE(is_double_click(std::nullopt, Point{10, 10}, t0, Point{10, 10}));
  EXPECT_FALSE(is_double_click(t0, std::nullopt, t0, Point{10, 10}));
}

TEST(WheelRule, LinesCountFortyPixels) {
  // The event takes the horizontal amount first and the vertical second, while the result calls
  // the vertical one delta. So 0.5 lines become 20 in delta_x and -2 lines become -80 in delta;
  // the sign is kept.
  const WheelPixels lines = wheel_pixels({window::MouseWheel::Unit::Lines, 0.5, -2});
  EXPECT_EQ(lines.delta, -80.0f);
  EXPECT_EQ(lines.delta_x, 20.0f);
  // Pixel amounts pass through unscaled and keep their fractions.
  const WheelPixels pixels = wheel_pixels({window::MouseWheel::Unit::Pixels, 3, 7.5});
  EXPECT_EQ(pixels.delta, 7.5f);
  EXPECT_EQ(pixels.delta_x, 3.0f);
}

TEST(CursorRule, EveryShapeKeepsItsNameAndNoRequestIsTheArrow) {
  EXPECT_EQ(map_cursor_icon(std::nullopt), window::CursorIcon::Default);
  // The loop runs to the kind count, so a kind added within that count is checked without editing
  // the test. Names are compared instead of numbers because the two enums need not share an order.
  for (std::size_t i = 0; i < core::kCursorKindCount; ++i) {
    const auto kind = static_cast<core::CursorKind>(i);
    EXPECT_EQ(to_string(map_cursor_icon(kind)), to_string(kind));
  }
  EXPECT_EQ(to_string(map_cursor_icon(core::CursorKind::SwResize)), "SwResize");
}

TEST(WindowFlagsRule, BitsAndLogLine) {
  // Maximized is bit 0, fullscreen bit 1 and focused bit 2, so true, false, true gives 1 + 4 = 5.
  // The log line prints the same value as eight binary digits, highest bit first.
  EXPECT_EQ(window_flags_bits(true, false, true), 5);
  EXPECT_EQ(window_flags_line(window_flags_bits(true, false, true)),
            "[lumbra2] window_flags: maximized=true fullscreen=false focused=true (bits=0b00000101)");
  EXPECT_EQ(window_flags_line(window_flags_bits(false, true, false)),
            "[lumbra2] window_flags: maximized=false fullscreen=true focused=false (bits=0b00000010)");
}

TEST(WindowFlagsRule, LogOnlyForValidText) {
  const char* saved = std::getenv("LUMBRA_WINDOW_FLAGS_LOG");
  // The value is copied before the variable is changed, because setenv and unsetenv may invalidate
  // the pointer getenv returned. Afterwards saved only tells whether there was a value at all.
  const std::string old = saved ? saved : "";
  ::unsetenv("LUMBRA_WINDOW_FLAGS_LOG");
  EXPECT_FALSE(window_flags_log_requested());
  ::setenv("LUMBRA_WINDOW_FLAGS_LOG", "", 1);
  // An empty value still counts as a request: being set is what matters, not the content.
  EXPECT_TRUE(window_flags_log_requested());
  ::setenv("LUMBRA_WINDOW_FLAGS_LOG", "\xff\xfe", 1);
  // The bytes 0xff and 0xfe never occur in UTF-8, so this value is not valid text and is treated
  // as if the variable were unset.
  EXPECT_FALSE(window_flags_log_requested());
  // The environment belongs to the whole process, so the earlier state is put back for later
  // tests, including the case where the variable was absent.
  if (saved) ::setenv("LUMBRA_WINDOW_FLAGS_LOG", old.c_str(), 1);
  else ::unsetenv("LUMBRA_WINDOW_FLAGS_LOG");
}

// --- The handler on the headless platform ------------------------------------

using testing::AppRig;
using testing::RigNode;
namespace w = window;

w::WindowEvent press(input::MouseButton b) { return w::MouseInput{w::ElementState::Pressed, b}; }
w::WindowEvent release(input::MouseButton b) { return w::MouseInput{w::ElementState::Released, b}; }
w::WindowEvent move_to(double x, double y) { return w::CursorMoved{x, y}; }
// Builds a key event from a physical position. Leaving out text means the stroke types nothing, as
// for a dead key or a release.
w::WindowEvent key(std::uint32_t scancode, std::optional<std::string> text = std::nullopt,
                   w::ElementState state = w::ElementState::Pressed) {
  w::KeyboardInput k;
  k.scancode = scancode;
  // The key code is derived from the scancode, so the two agree here. A layout where they differ
  // needs a KeyboardInput filled in by hand.
  k.keycode = input::keycode::from_scancode(scancode);
  k.text = std::move(text);
  k.state = state;
  return k;
}

// The log without pointer moves, which every box under the pointer sees.
std::vector<std::string> without_moves(std::vector<std::string> log) {
  // Log lines have the form of a node name, a colon and the event. The pattern includes the colon
  // and the opening bracket, so it matches the event and not a node that merely has MouseMove in
  // its name.
  std::erase_if(log, [](const std::string& line) { return line.find(": MouseMove(") != std::string::npos; });
  return log;
}

RigNode whole_window(std::string name = "root") { return RigNode{std::move(name), {0, 0, 200, 100}}; }

using Log = std::vector<std::string>;

// The first press leaves a record of time and place but its button is not compared, so a right
// press completes a pair begun by a left one. A completed pair clears the record, which makes the
// press at 300 ms a first press again although it comes only 100 ms later.
TEST(AppInput, DoubleClickTakesTheSecondPressWhateverItsButton) {
  AppRig rig(whole_window());
  rig.play(0ms, move_to(10, 10));
  rig.play(0ms, press(input::MouseButton::Left));
  rig.play(10ms, release(input::MouseButton::Left));
  rig.play(150ms, move_to(13, 10));
  rig.play(200ms, press(input::MouseButton::Right));  // 200 ms, 3 px
  rig.play(300ms, press(input::MouseButton::Left));   // the record was cleared
  // The press at 300 ms is the one measured against: 550 - 300 is exactly 250 ms, and that limit
  // is exclusive.
  rig.play(550ms, press(input::MouseButton::Left));   // 250 ms: too late
  // The played events carry times and are delivered by run, so the log is read only afterwards.
  ASSERT_TRUE(rig.run());
  EXPECT_EQ(without_moves(rig.take()), (Log{
                                           "root: MouseDown { button: Left, position: (10.0, 10.0) }",
                                           "root: MouseUp { button: Left, position: (10.0, 10.0) }",
                                           "root: DoubleClick { button: Right, position: (13.0, 10.0) }",
                                           "root: MouseDown { button: Left, position: (13.0, 10.0) }",
                                           "root: MouseDown { button: Left, position: (13.0, 10.0) }",
                                       }));
}

TEST(AppInput, SideButtonsKeepTheirKind) {
  AppRig rig(whole_window());
  rig.start();
  rig.send(move_to(20, 30));
  rig.send(press(input::MouseButton::Back));
  rig.send(release(input::MouseButton::Back));
  // The release in between does not clear the press record, so another button at the same spot
  // pairs with the Back press and arrives as a double click.
  rig.send(press(input::MouseButton::other(9)));
  EXPECT_EQ(without_moves(rig.take()), (Log{
                                           "root: MouseDown { button: Back, position: (20.0, 30.0) }",
                                           "root: MouseUp { button: Back, position: (20.0, 30.0) }",
                                           "root: DoubleClick { button: Other(9), position: (20.0, 30.0) }",
                                       }));
}

TEST(AppInput, PointerAndWheelInLogicalPixels) {
  app::AppBuilder config = app::AppBuilder::new_().with_width(200).with_height(100);
  AppRig rig(whole_window(), std::move(config));
  // The monitor has to be set before start, since the window takes its scale factor from it when
  // it is created.
  rig.platform->set_primary_monitor(w::Monitor{{1920, 1080}, 2.0});
  rig.start();
  // Pointer positions are divided by the scale: (50, 20) at 2.0 becomes (25, 10).
  rig.send(move_to(50, 20));
  rig.send(w::MouseWheel{w::MouseWheel::Unit::Lines, 0, 1});
  // Wheel amounts are not divided by the scale: -3 pixels stay -3, and one line stays 40, although
  // the pointer position beside them is logical.
  rig.send(w::MouseWheel{w::MouseWheel::Unit::Pixels, -3, 0});
  // Leaving the window is reported to the tree as a move to (-1, -1), which lies outside the
  // root's box, so elements can end their hover state.
  rig.send(w::CursorLeft{});
  EXPECT_EQ(rig.take(), (Log{
                            "root: MouseMove((25.0, 10.0))",
                            "root: MouseWheel { delta: 40.0, delta_x: 0.0, position: (25.0, 10.0) }",
                            "root: MouseWheel { delta: 0.0, delta_x: -3.0, position: (25.0, 10.0) }",
                            "root: MouseMove((-1.0, -1.0))",
                        }));
  EXPECT_EQ(rig.handler->pointer, (input::Point{25, 10})) << "a leave keeps the last position";
}

TEST(AppInput, TypedTextReachesTheTreeBeforeTheKey) {
  AppRig rig(whole_window());
  rig.start();
  // A dead key types nothing; the next stroke carries the composed letter.
  rig.send(key(47));
  // The key is named by its position, so the composed letter still comes with KeyDown(E). The text
  // goes first, as its own event.
  rig.send(key(input::scancode::kA + 4, "\u00e9"));
  rig.send(key(input::scancode::kA + 4, "e", w::ElementState::Pressed));
  rig.send(key(input::scancode::kA + 4, std::nullopt, w::ElementState::Released));
  // Control characters are no text.
  rig.send(key(input::scancode::kReturn, "\r"));
  // The return key appears only as KeyDown(Enter): its text is a carriage return, which is
  // filtered out before a CharInput is made.
  EXPECT_EQ(rig.take(), (Log{
                            "root: KeyDown(Unknown(47))",
                            "root: CharInput('\u00e9')",
                            "root: KeyDown(E)",
                            "root: CharInput('e')",
                            "root: KeyDown(E)",
                            "root: KeyUp(E)",
                            "root: KeyDown(Enter)",
                        }));
}

TEST(AppInput, CtrlAltCPicksOnlyWithThePanelOpen) {
  AppRig rig(whole_window());
  rig.start();
  // The flags are shift, control and alt in that order, then a fourth one. The handler keeps them,
  // so control and alt count as held for each key sent below.
  rig.send(w::ModifiersChanged{{false, true, true, false}});
  rig.send(key(input::scancode::kA + 2, "c"));
  // With the panel closed the combination has no special meaning, and the tree gets both the
  // character and the key.
  EXPECT_EQ(rig.take(), (Log{"root: CharInput('c')", "root: KeyDown(C)"}));
  EXPECT_FALSE(rig.handler->devtools.picking);

  // F12 opens the panel even with control and alt held, and is not passed to the tree.
  rig.send(key(input::scancode::kF12));
  rig.send(key(input::scancode::kA + 2, "c"));
  // Now the same stroke is consumed: neither the character nor the key may reach the tree while it
  // starts picking.
  EXPECT_EQ(rig.take(), Log{});
  EXPECT_TRUE(rig.handler->devtools.is_open());
  EXPECT_TRUE(rig.handler->devtools.picking);
  rig.send(key(input::scancode::kF12));
  EXPECT_FALSE(rig.handler->devtools.is_open());
  EXPECT_FALSE(rig.handler->devtools.picking) << "closing the panel ends picking";
  EXPECT_EQ(rig.take(), Log{});
}

TEST(AppInput, F11TogglesFullScreenWithoutTheTree) {
  AppRig rig(whole_window());
  rig.start();
  // Function keys have consecutive scancodes, so F1 + 10 is F11.
  rig.send(key(input::scancode::kF1 + 10));
  EXPECT_TRUE(rig.window()->state().fullscreen);
  rig.send(key(input::scancode::kF1 + 10));
  EXPECT_FALSE(rig.window()->state().fullscreen);
  EXPECT_EQ(rig.take(), Log{});
}

// The inputs share the upper half of the root, a on the left and b on the right, which leaves y
// from 50 downwards to the root alone. Their order as children is also the Tab order.
RigNode two_inputs(bool first_consumes_tab = false) {
  RigNode root = whole_window();
  root.children.push_back(RigNode{"a", {0, 0, 100, 50}, widget::A11yRole::TextInput});
  // The flag is set before b is added, while back() still refers to a.
  root.children.back().consumes_tab = first_consumes_tab;
  root.children.push_back(RigNode{"b", {100, 0, 100, 50}, widget::A11yRole::TextInput});
  return root;
}

TEST(AppInput, TabMovesFocusAlongTheOrderAndSendsNoKey) {
  AppRig rig(two_inputs());
  rig.start();
  rig.send(key(input::scancode::kTab));
  rig.send(key(input::scancode::kTab));
  // With shift held Tab walks backwards, so focus returns from b to a.
  rig.send(w::ModifiersChanged{{true, false, false, false}});
  rig.send(key(input::scancode::kTab));
  // Leaving an element is always logged before entering the next, and no KeyDown(Tab) shows up,
  // because the handler uses up the key.
  EXPECT_EQ(rig.take(), (Log{"a: FocusGained", "a: FocusLost", "b: FocusGained", "b: FocusLost", "a: FocusGained"}));
  // Focus is held both in the tree and in the focus object. The two must agree, or keys would go
  // to another element than the one Tab continues from.
  EXPECT_EQ(rig.handler->tree.focused, rig.handler->focus.current_focus());
}

TEST(AppInput, TextInputAskedOnAndOffReachesTheTreeAsImeEnabledAndDisabled) {
  RigNode root = two_inputs();
  for (RigNode& input : root.children) {
    // Each input only states its wish in the event context and returns false, so the event is not
    // consumed. The handler compares the wish with the window's present state and makes the
    // platform call.
    input.on_event = [](const input::Event& e, widget::EventContext& ctx) {
      if (std::holds_alternative<input::FocusGained>(e)) ctx.ime_allowed = true;
      if (std::holds_alternative<input::FocusLost>(e)) ctx.ime_allowed = false;
      return false;
    };
  }
  AppRig rig(std::move(root));
  rig.play(0ms, key(input::scancode::kTab));
  rig.play(10ms, key(input::scancode::kTab));  // from one input to the other: it stays on
  rig.play(20ms, move_to(10, 80));
  rig.play(30ms, press(input::MouseButton::Left));  // outside both
  ASSERT_TRUE(rig.run());
  // The move from a to b asks for off and then on within one step, so no ImeDisabled lies between
  // FocusLost and FocusGained. ImeEnabled runs from the focused input up to the root; the final
  // ImeDisabled has no focused element to start from.
  EXPECT_EQ(without_moves(rig.take()),
            (Log{"a: FocusGained", "a: ImeEnabled", "root: ImeEnabled", "a: FocusLost", "b: FocusGained",
                 "b: FocusLost", "root: MouseDown { button: Left, position: (10.0, 80.0) }",
                 // Nothing is focused any more: the whole tree is offered it.
                 "b: ImeDisabled", "a: ImeDisabled", "root: ImeDisabled"}));
  std::vector<std::string> ime_calls = rig.window()->calls();
  std::erase_if(ime_calls, [](const std::string& call) { return !call.starts_with("set_ime_allowed"); });
  // Only real changes reach the window: one call when the first input gains focus and one when the
  // last loses it. The wishes made on moving from a to b cancel out.
  EXPECT_EQ(ime_calls, (Log{"set_ime_allowed(true)", "set_ime_allowed(false)"}));
  EXPECT_FALSE(rig.window()->ime_allowed());
}

TEST(AppInput, TabIsAnOrdinaryKeyForAnElementThatTakesIt) {
  AppRig rig(two_inputs(true));
  rig.start();
  // Nothing is focused yet, so this first Tab still moves focus to a. Only a focused element can
  // claim the key.
  rig.send(key(input::scancode::kTab));
  ASSERT_EQ(rig.take(), Log{"a: FocusGained"});
  // The tab character is a control character, so the claimed key arrives without a CharInput.
  rig.send(key(input::scancode::kTab, "\t"));
  EXPECT_EQ(rig.take(), (Log{"a: KeyDown(Tab)", "root: KeyDown(Tab)"})) << "the focus chain, innermost first";
}

TEST(AppInput, TabWithAnEmptyOrderSendsNothing) {
  AppRig rig(whole_window());
  rig.start();
  // No node here takes focus, so the order is empty. The key is still used up and does not fall
  // through to the tree as KeyDown(Tab).
  rig.send(key(input::scancode::kTab));
  EXPECT_EQ(rig.take(), Log{});
}

TEST(AppInput, OnlyTextInputsTakeFocusFromAClick) {
  RigNode root = two_inputs();
  // Index 1 is b. Disabling it bars it from focus but does not hide it from the pointer.
  root.children[1].disabled = true;
  root.children.push_back(RigNode{"button", {0, 50, 100, 50}, widget::A11yRole::Button});
  AppRig rig(std::move(root));
  rig.start();
  rig.send(move_to(10, 10));
  rig.send(press(input::MouseButton::Left));
  // Focus changes before the press is delivered, so an input already has focus when it handles its
  // MouseDown.
  EXPECT_EQ(without_moves(rig.take()), (Log{"a: FocusGained", "a: MouseDown { button: Left, position: (10.0, 10.0) }",
                                            "root: MouseDown { button: Left, position: (10.0, 10.0) }"}));
  rig.send(move_to(110, 10));  // the disabled input
  // This press is 100 px from the last one, too far for a double click. It takes focus away from a
  // and gives it to nobody, yet b and the root still receive it.
  rig.send(press(input::MouseButton::Left));
  EXPECT_EQ(without_moves(rig.take()), (Log{"a: FocusLost", "b: MouseDown { button: Left, position: (110.0, 10.0) }",
                                            "root: MouseDown { button: Left, position: (110.0, 10.0) }"}));
  EXPECT_EQ(rig.handler->tree.focused, std::nullopt);
}

TEST(AppInput, ResizeToZeroChangesNothing) {
  AppRig rig(whole_window());
  rig.start();
  const w::PhysicalSize before = rig.handler->size;
  (void)rig.window()->take_redraw_request();
  // One zero side is enough to ignore the whole event: neither the stored size nor the pending
  // redraw may change. The request left from start-up was taken out before, so a new one would
  // show.
  rig.send(w::Resized{0, 300});
  rig.send(w::Resized{300, 0});
  EXPECT_EQ(rig.handler->size, before);
  EXPECT_FALSE(rig.window()->redraw_pending());
  rig.send(w::Resized{300, 150});
  EXPECT_EQ(rig.handler->size, (w::PhysicalSize{300, 150}));
  // A usable size is stored and also asks for a frame, since the old picture no longer fits.
  EXPECT_TRUE(rig.window()->redraw_pending());
}

TEST(AppInput, AResizeKeepsTheRendererAtLeastOneLogicalPixelWide) {
  AppRig rig(whole_window());
  rig.start();
  ASSERT_TRUE(rig.handler->renderer);
  rig.send(w::ScaleFactorChanged{4.0});
  // 3 device pixels at scale 4 would be 0.75 logical pixels. The width is held at 1 instead, and
  // the renderer's scale follows from it: 3 / 1 = 3.
  rig.send(w::Resized{3, 300});  // 0.75 logical pixels
  EXPECT_EQ(rig.handler->renderer->scale_factor(), 3.0f) << "3 device pixels on the one logical pixel";
  // 300 / 4 is 75 logical pixels, above the minimum, so the renderer returns to the window's own
  // scale. The lowered value must not stick.
  rig.send(w::Resized{300, 300});
  EXPECT_EQ(rig.handler->renderer->scale_factor(), 4.0f);
}

TEST(AppInput, TheWindowFollowsThePointerShapeTheTreeAsks) {
  RigNode root = whole_window();
  root.children.push_back(RigNode{"link", {0, 0, 50, 50}});
  root.children[0].on_event = [](const input::Event& e, widget::EventContext& ctx) {
    const auto* m = std::get_if<input::MouseMove>(&e);
    // Moves beyond the link, the one reported at -1 on leaving among them, are declined without a
    // cursor request. Otherwise the link's shape would last after the pointer has left.
    if (!m || m->position.x < 0 || m->position.x >= 50) return false;
    ctx.cursor = core::CursorKind::Pointer;
    return true;
  };
  AppRig rig(std::move(root));
  rig.start();
  rig.send(move_to(10, 10));
  rig.send(move_to(20, 10));
  rig.send(move_to(100, 10));
  const std::vector<std::string>& calls = rig.window()->calls();
  // The second move asks for the shape already shown and causes no call. The third finds no
  // element asking, which sets the window back to the default.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "set_cursor_icon(Pointer)"), 1);
  EXPECT_EQ(calls.back(), "set_cursor_icon(Default)");
}

TEST(AppInput, TouchPressesAsTheLeftButtonAndNeverDoubleClicks) {
  AppRig rig(whole_window());
  rig.start();
  // The fields after the phase are the touch id and the position. The same id is used throughout,
  // as for one finger tapping twice.
  rig.send(w::Touch{w::Touch::Phase::Started, 7, 4, 6});
  rig.send(w::Touch{w::Touch::Phase::Ended, 7, 4, 6});
  rig.send(w::Touch{w::Touch::Phase::Started, 7, 4, 6});
  // Each touch event is followed by its mouse counterpart, so elements that know only the mouse
  // still work. The second tap is at the same place straight after the first, yet stays a
  // MouseDown.
  EXPECT_EQ(rig.take(), (Log{
                            "root: TouchStart { id: 7, position: (4.0, 6.0) }",
                            "root: MouseDown { button: Left, position: (4.0, 6.0) }",
                            "root: TouchEnd { id: 7, position: (4.0, 6.0) }",
                            "root: MouseUp { button: Left, position: (4.0, 6.0) }",
                            "root: TouchStart { id: 7, position: (4.0, 6.0) }",
                            "root: MouseDown { button: Left, position: (4.0, 6.0) }",
                        }));
}

TEST(AppInput, FilesDroppedFromOutsideArriveAsDragData) {
  RigNode root = whole_window();
  AppRig rig(std::move(root));
  rig.start();
  // Drops go to registered targets, and the root has an id only after start, so registration comes
  // after it.
  rig.handler->tree.register_drop_target(*rig.handler->root);
  rig.send(w::HoveredFile{"/tmp/readings.csv"});
  rig.send(w::HoveredFileCancelled{});
  // The hover was cancelled just before, so this shows that a drop needs no hover in progress to
  // be delivered.
  rig.send(w::DroppedFile{"/tmp/readings.csv"});
  const Log log = rig.take();
  // The size is asserted because the lines below index into the log.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_TRUE(log[0].starts_with("root: DragEnter")) << log[0];
  EXPECT_NE(log[0].find("readings.csv"), std::string::npos) << log[0];
  EXPECT_EQ(log[1], "root: DragLeave");
  EXPECT_TRUE(log[2].starts_with("root: Drop")) << log[2];
}

// Requests an element makes on any event are carried out at once; a window
// move only follows a press.
TEST(AppInput, RequestsOfKeysAndWheelsAreCarriedOutAtOnce) {
  RigNode root = whole_window();
  root.on_event = [](const input::Event& e, widget::EventContext& ctx) {
    if (const auto* k = std::get_if<input::KeyDown>(&e); k && k->key == input::Key::Enter) {
      ctx.window_requests.request_minimize = true;
      // A drag is asked for together with the minimize request, to show that one event's requests
      // are judged separately: the first is carried out and the other is not.
      ctx.window_requests.request_window_drag = true;
      return true;
    }
    if (std::holds_alternative<input::MouseWheel>(e)) {
      ctx.window_requests.request_close = true;
      return true;
    }
    // DoubleClick is handled like MouseDown, so a press asks for the drag whichever of the two it
    // becomes.
    if (std::holds_alternative<input::MouseDown>(e) || std::holds_alternative<input::DoubleClick>(e)) {
      ctx.window_requests.request_window_drag = true;
      return true;
    }
    return false;
  };
  AppRig rig(std::move(root));
  rig.start();
  rig.send(key(input::scancode::kReturn));
  EXPECT_TRUE(rig.window()->state().minimized);
  // A release follows to show that the key's drag request was not kept for a later mouse event.
  rig.send(release(input::MouseButton::Left));
  // This is a reference to the window's own list, so the count after the press below sees the
  // calls made since.
  const std::vector<std::string>& calls = rig.window()->calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "drag_window()"), 0) << "a key's drag request is dropped";
  rig.send(press(input::MouseButton::Left));
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "drag_window()"), 1);
  EXPECT_FALSE(rig.active().exiting());
  rig.send(w::MouseWheel{w::MouseWheel::Unit::Lines, 0, 1});
  EXPECT_TRUE(rig.active().exiting()) << "closing without a tray ends the application";
}

TEST(AppInput, AnUnhandledBackDoesNothing) {
  AppRig rig(whole_window());
  // The event is built in place because key() has no parameter for a named key.
  rig.play(0ms, [] {
    w::KeyboardInput k;
    k.named = w::NamedKey::BrowserBack;
    k.scancode = 270;
    return w::WindowEvent(k);
  }());
  ASSERT_TRUE(rig.run());
  // The named back key is translated to BackPressed and is not sent as a KeyDown as well.
  EXPECT_EQ(rig.take(), Log{"root: BackPressed"});
  EXPECT_FALSE(rig.active().exiting());
}

}  // namespace
}  // namespace lumbra2::app::handler
