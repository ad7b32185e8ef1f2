// The developer panel and the debug overlay as the handler drives them: the
// shortcuts, pointer routing between the application and the panel, and
// the frame's drawing order.
#include <gtest/gtest.h>

#include <algorithm>

#include "lumbra2/app/handler/handler.hpp"
#include "lumbra2/gpu/renderer.hpp"
#include "lumbra2/input/key_mapping.hpp"
#include "lumbra2/testing/app_rig.hpp"
#include "lumbra2/testing/devtools_fixture.hpp"

namespace lumbra2::app::handler {
namespace {

using testing::AppRig;
using testing::RigNode;
namespace w = window;
using input::MouseButton;

w::WindowEvent press(MouseButton b = MouseButton::Left) { return w::MouseInput{w::ElementState::Pressed, b}; }
w::WindowEvent release(MouseButton b = MouseButton::Left) { return w::MouseInput{w::ElementState::Released, b}; }
w::WindowEvent move_to(double x, double y) { return w::CursorMoved{x, y}; }
// The state is left at its default, which the handler takes as a press: the event log test reads
// "KeyDown(A)" from such an event. No release follows.
w::WindowEvent key(std::uint32_t scancode) {
  w::KeyboardInput k;
  k.scancode = scancode;
  k.keycode = input::keycode::from_scancode(scancode);
  return k;
}

// A 1000 x 400 window: the panel's edge is at 646, the panel at 650.
app::AppBuilder wide(app::AppBuilder b = app::AppBuilder::new_()) {
  // The panel opens 350 wide, so it starts at 1000 - 350 = 650, and the grip covers the 4 px
  // before it.
  return std::move(b).with_width(1000).with_height(400);
}

// The box reaches to x = 900 and so lies under the panel from 650 on. A pointer at 800 would hit
// it if the panel did not take the event, which is what makes the "not logged" checks meaningful.
RigNode page() {
  RigNode root{"root", {0, 0, 1000, 400}};
  root.children.push_back(RigNode{"box", {0, 0, 900, 300}});
  return root;
}

// Only the start is compared, because an entry goes on with the event's details.
bool logged(const std::vector<std::string>& log, std::string_view prefix) {
  return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.starts_with(prefix); });
}

// Starts the application and opens the panel with F12, so each test begins with the panel visible.
// `take()` returns the application's log and empties it; tests call it to drop what earlier steps
// left there.
struct PanelRig : AppRig {
  explicit PanelRig(RigNode root = page(), app::AppBuilder config = wide()) : AppRig(std::move(root), std::move(config)) {
    start();
    send(key(input::scancode::kF12));
  }
  lumbra2::devtools::DevTools& d() { return handler->devtools; }
};

TEST(AppDevtools, F12ExpandsTheFirstFourLevelsAndHidingEndsPicking) {
  RigNode root{"n0", {0, 0, 1000, 400}};
  // Builds a chain n0 to n5 with one child per level. The pointer stays valid because each step
  // grows only the children of the newest node, never a vector that holds an ancestor.
  RigNode* at = &root;
  for (int depth = 1; depth < 6; ++depth) {
    at->children.push_back(RigNode{"n" + std::to_string(depth), {0, 0, 100, 100}});
    at = &at->children.back();
  }
  PanelRig rig(root);
  ASSERT_TRUE(rig.d().visible);
  // n0 to n3 hold children within the limit; n4 is at depth 4, n5 is a leaf.
  EXPECT_EQ(rig.d().expanded.size(), 4u);
  EXPECT_TRUE(rig.d().expanded.contains(*rig.handler->root));

  // Modifiers arrive as an event of their own and hold for the keys after it until the next such
  // event.
  rig.send(w::ModifiersChanged{{false, true, true, false}});
  rig.send(key(input::scancode::kA + 2));
  EXPECT_TRUE(rig.d().picking);
  // The modifiers are still held, and F12 works all the same. The first press hides the panel and
  // ends picking, the second shows it again with picking still off.
  rig.send(key(input::scancode::kF12));
  rig.send(key(input::scancode::kF12));
  EXPECT_TRUE(rig.d().visible);
  EXPECT_FALSE(rig.d().picking);
  EXPECT_TRUE(rig.take().empty()) << "the shortcuts never reach the application";
}

TEST(AppDevtools, PressesNearTheEdgeAndOtherButtons) {
  PanelRig rig;
  rig.take();
  // One pixel left of the grip, which begins at 646, so the press goes to the box.
  rig.send(move_to(645, 100));
  rig.send(press());
  rig.send(release());
  EXPECT_FALSE(rig.d().resizing);
  EXPECT_TRUE(logged(rig.take(), "box: MouseDown")) << "5 px left of the panel is the application's";

  rig.send(move_to(800, 100));
  rig.send(press(MouseButton::Right));
  rig.send(release(MouseButton::Right));
  const std::vector<std::string> log = rig.take();
  EXPECT_FALSE(logged(log, "box: MouseDown") || logged(log, "box: MouseUp"))
      << "over the panel the application gets no button";

  rig.send(move_to(647, 100));
  rig.send(press());
  EXPECT_TRUE(rig.d().resizing) << "3 px left of the panel is the grip";
  // A drag may leave the window. The pointer at -200 would ask for 1000 + 200 = 1200 px, but the
  // width stops at 600.
  rig.send(move_to(-200, 100));
  EXPECT_EQ(rig.d().panel_width, 600.0f);
  rig.send(release());
  EXPECT_FALSE(rig.d().resizing);
  EXPECT_FALSE(logged(rig.take(), "box: MouseDown"));
}

TEST(AppDevtools, WheelOverThePanelScrollsItsTab) {
  PanelRig rig;
  rig.d().active_tab = lumbra2::devtools::DevToolsTab::Events;
  for (int i = 0; i < 40; ++i) rig.d().log_event({"e", "Handled", 0});
  rig.take();
  rig.send(move_to(800, 100));
  // A negative line count scrolls down, so the offset grows from 0 to 2 x 40 = 80.
  rig.send(w::MouseWheel{w::MouseWheel::Unit::Lines, 0, -2});
  EXPECT_EQ(rig.d().events_scroll, 80.0f) << "two lines of 40 px";
  EXPECT_FALSE(logged(rig.take(), "box: MouseWheel"));
}

TEST(AppDevtools, PickingSelectsWithoutTheApplication) {
  PanelRig rig;
  rig.send(w::ModifiersChanged{{false, true, true, false}});
  rig.send(key(input::scancode::kA + 2));
  // The modifiers are let go before the pick, so it is made with a plain click.
  rig.send(w::ModifiersChanged{{false, false, false, false}});
  rig.take();
  // Both the root and the box contain this point.
  rig.send(move_to(100, 100));
  const std::optional<core::ElementId> box = rig.d().picking_hovered;
  ASSERT_TRUE(box);
  EXPECT_NE(box, rig.handler->root) << "the innermost element";
  // The press makes the hovered element the selected one and ends picking, which also clears the
  // hover mark.
  rig.send(press());
  rig.send(release());
  EXPECT_EQ(rig.d().selected, box);
  EXPECT_FALSE(rig.d().picking);
  EXPECT_FALSE(rig.d().picking_hovered);
  EXPECT_TRUE(rig.d().expanded.contains(*rig.handler->root));
  EXPECT_FALSE(logged(rig.take(), "box: MouseDown")) << "the pick's press is not the application's";
}

TEST(AppDevtools, ADragFromTheApplicationEndsOverThePanel) {
  RigNode root = page();
  // The drag starts from within the press itself, so it is already running when the pointer moves
  // on to the panel.
  root.children[0].on_event = [](const input::Event& e, widget::EventContext& ctx) {
    if (std::holds_alternative<input::MouseDown>(e.variant())) ctx.start_drag(input::DragData{"box", "b", 1, {}});
    return true;
  };
  PanelRig rig(root);
  rig.send(move_to(100, 100));
  rig.send(press());
  ASSERT_TRUE(rig.handler->tree.drag);
  rig.take();
  rig.send(move_to(800, 100));
  rig.send(release());
  EXPECT_FALSE(rig.handler->tree.drag) << "no drag left";
  const std::vector<std::string> log = rig.take();
  EXPECT_TRUE(logged(log, "box: MouseMove")) << "moves stay the application's while the drag runs";
  EXPECT_TRUE(logged(log, "box: DragEnd")) << ::testing::PrintToString(log);
  // The release over the panel must still clear this, or the application would go on owning the
  // pointer.
  EXPECT_FALSE(rig.handler->app_button_down);
}

TEST(AppDevtools, APressedButtonKeepsItsReleaseOverThePanel) {
  PanelRig rig;
  rig.send(move_to(100, 100));
  rig.send(press());
  rig.send(move_to(800, 100));
  // Drops the press and the move, so that only the release is judged.
  rig.take();
  rig.send(release());
  EXPECT_TRUE(logged(rig.take(), "box: MouseUp"));
  // Free again, the next move into the panel is the panel's.
  rig.send(move_to(810, 100));
  // The position is part of the prefix because entering the panel sends the application a move of
  // its own, to (-1, -1), which is allowed here.
  EXPECT_FALSE(logged(rig.take(), "box: MouseMove(MouseMove { position: (810"));
}

TEST(AppDevtools, TheHoveredBoxLosesItsHoverWhenThePointerEntersThePanel) {
  PanelRig rig;
  rig.send(move_to(100, 100));
  rig.take();
  rig.send(move_to(700, 100));
  const std::vector<std::string> log = rig.take();
  ASSERT_EQ(log.size(), 2u) << ::testing::PrintToString(log);
  // The first entry is a move to a point outside both the root and the box, which is how the box
  // learns that the pointer has left.
  EXPECT_NE(log[0].find("(-1.0, -1.0)"), std::string::npos) << log[0];
  rig.send(move_to(720, 100));
  EXPECT_TRUE(rig.take().empty()) << "only the first move into the panel";
}

TEST(AppDevtools, TheLogTakesWhatTheTreeWasGiven) {
  PanelRig rig;
  rig.send(move_to(100, 100));
  rig.send(press());
  rig.send(release(MouseButton::Middle));
  rig.send(key(input::scancode::kA));
  // Four events were sent and three are logged: the pointer move is left out, and so is the F12
  // that opened the panel.
  ASSERT_EQ(rig.d().event_log.size(), 3u);
  EXPECT_EQ(rig.d().event_log[0].event, "MouseDown(Left)");
  EXPECT_EQ(rig.d().event_log[1].event, "MouseUp(Middle)");
  EXPECT_EQ(rig.d().event_log[2].event, "KeyDown(A)");
  EXPECT_EQ(rig.d().event_log[2].result, "Ignored");
  rig.d().event_log.clear();
  // One second before the start would be -1000 ms; the time is held at 0 instead.
  rig.handler->devtools_log_event("KeyDown(B)", true, rig.handler->started - std::chrono::seconds(1));
  ASSERT_EQ(rig.d().event_log.size(), 1u);
  EXPECT_EQ(rig.d().event_log[0].time_ms, 0.0) << "a clock before the start";
  // Comes last, since the events sent above need the root to be delivered.
  rig.handler->root.reset();
  rig.handler->devtools_log_event("KeyDown(C)", true, rig.handler->started);
  EXPECT_EQ(rig.d().event_log.size(), 1u) << "without a root nothing is logged";
}

TEST(AppDevtools, TheFrameDrawsTheOverlayThenThePanel) {
  PanelRig rig(page(), wide(app::AppBuilder::new_().with_debug_overlay(true)));
  rig.handler->render_main_frame();
  const render::DisplayList& list = rig.handler->display_list;
  EXPECT_EQ(list.viewport_width(), 1000.0f);
  // Both are window-level layers: one list, the overlay's box first.
  ASSERT_EQ(list.overlays().size(), 1u);
  const std::vector<testing::DrawnText> texts = testing::drawn_texts(list.overlays()[0]);
  // Gives the end iterator for a text that was not drawn. Both texts are therefore asserted
  // present before their order is compared: a missing "Elements" would otherwise count as coming
  // last and pass.
  const auto at = [&](std::string_view text) {
    return std::find_if(texts.begin(), texts.end(), [&](const testing::DrawnText& t) { return t.text == text; });
  };
  ASSERT_NE(at("DL Commands: 0"), texts.end());
  ASSERT_NE(at("Elements"), texts.end());
  EXPECT_LT(at("DL Commands: 0"), at("Elements"));
  ASSERT_FALSE(rig.d().frame_timings.empty());
  // The timing counts the page's own commands together with those of the overlay layer.
  EXPECT_EQ(rig.d().frame_timings.back().dl_commands, list.commands().size() + list.overlays()[0].size());
  // The root and the box.
  EXPECT_EQ(rig.handler->debug_overlay->elements, 2u);
}

}  // namespace
}  // namespace lumbra2::app::handler
