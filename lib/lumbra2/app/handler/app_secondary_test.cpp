// Secondary windows through the handler on the headless platform: opening,
// their own input rules, closing, the frame and the move handling.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "lumbra2/app/handler/handler.hpp"
#include "lumbra2/app/handler/secondary.hpp"
#include "lumbra2/gpu/renderer.hpp"
#include "lumbra2/input/key_mapping.hpp"
#include "lumbra2/signal/signal.hpp"
#include "lumbra2/testing/reactive.hpp"
#include "lumbra2/testing/tree_elements.hpp"
#include "lumbra2/window/headless.hpp"

namespace lumbra2::app::handler {
namespace {

using namespace std::chrono_literals;
using input::Point;
using testing::ScriptedElement;
using window::Clock;

// An empty tag that gives TestWidget a separate type for this file's root.
struct Root {};

// The factory makes the same root for the main window and each secondary one: a fixed 200 by 100
// box that draws itself, which the pixel test needs.
WidgetFactory scripted_root() {
  return [](widget::BuildContext&) -> std::unique_ptr<widget::Widget> {
    auto w = std::make_unique<testing::TestWidget<Root>>("Root");
    w->setup = [](ScriptedElement& e) {
      e.rect = {0, 0, 200, 100};
      e.draws = true;
    };
    return w;
  };
}

class SecondaryTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::reset_ui_thread(); }
  void TearDown() override {
    // The handler goes first, while the platform, the loop and the UI-thread state it was created
    // with still exist.
    handler.reset();
    testing::reset_ui_thread();
  }

  // The main window at (100, 50); nothing opened yet.
  void start(AppBuilder config = AppBuilder::new_()) {
    platform = std::make_shared<window::HeadlessPlatform>();
    loop.emplace(window::EventLoop::with_platform(platform));
    // The main window's size matters to the snapping test, which uses 320 as its right edge.
    config.width = 320;
    config.height = 240;
    handler = AppHandler::new_(std::move(config), std::make_shared<const WidgetFactory>(scripted_root()),
                               zss::StyleEngine::empty(), false, platform->now());
    // init creates the main window through the active loop, so the loop must be in place before
    // it. That window is the platform's first and has id 1.
    handler->init(loop->active());
    platform->window(1)->state().position = window::PhysicalPosition{100, 50};
  }

  // Window ids count up from 1 in order of creation, so the number of windows created so far is
  // also the new window's id. This holds after a close too, as the count covers created windows,
  // not open ones.
  WindowId open(WindowConfig c) {
    const std::size_t before = platform->windows_created();
    handler->open_secondary_window(loop->active(), std::move(c), scripted_root());
    EXPECT_EQ(platform->windows_created(), before + 1);
    return static_cast<WindowId>(platform->windows_created());
  }

  SecondaryWindow& window_of(WindowId id) { return *handler->secondary.at(id); }
  // Gives the live element in the window's tree, so the reference is good only while that window
  // stays open.
  ScriptedElement& root_of(WindowId id) {
    SecondaryWindow& w = window_of(id);
    return *testing::element_of<ScriptedElement>(w.tree, *w.root);
  }
  void send(WindowId id, window::WindowEvent e) { handler->on_secondary_window_event(loop->active(), id, e); }

  std::shared_ptr<window::HeadlessPlatform> platform;
  std::optional<window::EventLoop> loop;
  std::unique_ptr<AppHandler> handler;
};

// The size equals the scripted root's, so the root fills the window unless a test enlarges it.
WindowConfig sized(std::string id) {
  WindowConfig c;
  c.id = std::move(id);
  c.width = 200;
  c.height = 100;
  return c;
}

TEST_F(SecondaryTest, OpensBesideTheMainWindowTitledByItsId) {
  start();
  WindowConfig c = sized("inspector");
  c.relative_to_main = true;
  c.offset = {40, 40};
  const WindowId id = open(c);
  const auto& state = platform->window(id)->state();
  // The offset is added to the main window's position: 100 + 40 and 50 + 40.
  EXPECT_EQ(state.position, (window::PhysicalPosition{140, 90}));
  // No title was given, so the id stands in for it.
  EXPECT_EQ(state.title, "inspector");
  EXPECT_EQ(state.size, (window::PhysicalSize{200, 100}));

  WindowConfig placed = sized("b");
  placed.title = "Tools";
  placed.position = {{7, 9}};
  placed.relative_to_main = true;  // an explicit position comes first
  const WindowId second = open(placed);
  EXPECT_EQ(platform->window(second)->state().position, (window::PhysicalPosition{7, 9}));
  EXPECT_EQ(platform->window(second)->state().title, "Tools");

  // Signal changes ask the secondary window for a frame as well.
  (void)platform->window(id)->take_redraw_request();
  auto s = signal::use_signal(0);
  // The value has to differ from the initial 0 to count as a change. The request left from opening
  // was taken out first, so the one found below comes from this signal.
  s.set(1);
  EXPECT_TRUE(platform->window(id)->redraw_pending());
}

TEST_F(SecondaryTest, BuiltInKeysAndTextReachTheTree) {
  start();
  const WindowId id = open(sized("keys"));
  ScriptedElement& root = root_of(id);
  // Events from opening the window are dropped, so the comparison below covers only the keys sent
  // here.
  root.received.clear();
  // F11, F12 and Tab are the keys the main window keeps for full screen, the panel and focus.
  // Secondary windows have no such handling and pass them on.
  const std::uint32_t codes[] = {input::keycode::kF1 + 10, input::keycode::kF12, '\t'};
  // Scancode 0 names no position, so the key has to be found from the key code.
  for (std::uint32_t code : codes) send(id, window::KeyboardInput{0, code, window::NamedKey::None, std::nullopt});
  // Text is filtered character by character: the letter passes, the control character after it is
  // dropped, and the letter comes before its key.
  send(id, window::KeyboardInput{0, 'a', window::NamedKey::None, "a\x01"});
  window::KeyboardInput released{0, 'a', window::NamedKey::None, std::nullopt};
  released.state = window::ElementState::Released;
  send(id, released);

  const std::vector<input::Event> want = {input::KeyDown{input::map_key_code(input::keycode::kF1 + 10)},
                                          input::KeyDown{input::map_key_code(input::keycode::kF12)},
                                          input::KeyDown{input::map_key_code('\t')},
                                          input::CharInput{U'a'},
                                          input::KeyDown{input::map_key_code('a')},
                                          input::KeyUp{input::map_key_code('a')}};
  EXPECT_EQ(root.received, want);
  // Window 1 is the main window, which must not react to keys typed in another one.
  EXPECT_FALSE(platform->window(1)->state().fullscreen);
  EXPECT_FALSE(handler->devtools.is_open());
}

TEST_F(SecondaryTest, KeysGoByPositionAsInTheMainWindow) {
  // The key at the US layout's Q on a layout where it types "a".
  start();
  const WindowId id = open(sized("keys"));
  ScriptedElement& secondary_root = root_of(id);
  ScriptedElement& main_root = *testing::element_of<ScriptedElement>(handler->tree, *handler->root);
  secondary_root.received.clear();
  main_root.received.clear();
  for (const window::ElementState state : {window::ElementState::Pressed, window::ElementState::Released}) {
    const auto q = [state] {
      window::KeyboardInput k;
      // Letter scancodes run in alphabetical order, so the distance from a to q leads to Q's
      // position. The key code says A, and only a handler that puts the position first reports Q.
      k.scancode = input::scancode::kA + ('q' - 'a');
      k.keycode = input::keycode::kA;
      k.state = state;
      return k;
    };
    send(id, q());
    // The same event goes to the main window as well, so the two separate input paths are held to
    // one result.
    handler->on_window_event(loop->active(), 1, q());
  }
  const std::vector<input::Event> want = {input::KeyDown{input::Key::Q}, input::KeyUp{input::Key::Q}};
  EXPECT_EQ(secondary_root.received, want);
  EXPECT_EQ(main_root.received, want);
}

TEST_F(SecondaryTest, ThreeQuickPressesAreDownThenTwoDoubleClicks) {
  start();
  const WindowId id = open(sized("clicks"));
  ScriptedElement& root = root_of(id);
  send(id, window::CursorMoved{10, 10});
  root.received.clear();
  const window::MouseInput press{window::ElementState::Pressed, input::MouseButton::Back};
  // A double click keeps the press record here, so the third press pairs with the second. In the
  // main window the pair clears the record, and a third press would be a plain MouseDown.
  for (int i = 0; i < 3; ++i) send(id, press);
  const Point at{10, 10};
  const std::vector<input::Event> want = {input::MouseDown{input::MouseButton::Back, at},
                                          input::DoubleClick{input::MouseButton::Back, at},
                                          input::DoubleClick{input::MouseButton::Back, at}};
  EXPECT_EQ(root.received, want);
}

TEST(SecondaryDoubleClickRule, WholeMillisecondsAndEachAxis) {
  const Clock::time_point t0{10s};
  struct Case {
    Clock::duration after;
    Point second;
    bool expected;
  };
  // The elapsed time is cut to whole milliseconds and must be below 500. Distance is taken for
  // each axis by its absolute value and must be below 5, so 4.9 on both passes although the
  // diagonal is about 6.9, while a move of 5 upwards fails.
  const Case cases[] = {
      {499ms, {10, 10}, true},
      {499'999'999ns, {10, 10}, true},  // still 499 whole milliseconds
      {500ms, {10, 10}, false},
      {0ms, {14.9f, 14.9f}, true},      // under 5 on each axis, 6.9 on the diagonal
      {0ms, {15, 10}, false},
      {0ms, {10, 5}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_secondary_double_click(t0, Point{10, 10}, t0 + c.after, c.second), c.expected)
        << std::chrono::duration_cast<std::chrono::nanoseconds>(c.after).count() << " ns";
  }
  EXPECT_FALSE(is_secondary_double_click(std::nullopt, std::nullopt, t0, Point{10, 10}));
}

TEST_F(SecondaryTest, ModifiersReachEverySecondaryTree) {
  start();
  const WindowId a = open(sized("a"));
  const WindowId b = open(sized("b"));
  // Sent to a only. The check on b's tree shows that the state is shared out to the other windows,
  // since a modifier may be pressed in one and used in another.
  send(a, window::ModifiersChanged{{true, false, true, false}});
  EXPECT_TRUE(handler->shift);
  EXPECT_TRUE(handler->alt);
  EXPECT_EQ(window_of(b).tree.modifiers, (input::Modifiers{true, false, true, false}));
}

TEST_F(SecondaryTest, CloseDestroysTheWindowAndItsNotifier) {
  start();
  const WindowId id = open(sized("closing"));
  // A weak pointer is needed, because a shared one held by the test would keep the window alive
  // and hide whether the handler let go of it.
  std::weak_ptr<window::HeadlessWindow> gone = platform->window(id);
  send(id, window::CloseRequested{});
  EXPECT_TRUE(handler->secondary.empty());
  // Expiry proves that no owner is left, neither in the handler nor in the platform or the signal
  // runtime's notifiers.
  EXPECT_TRUE(gone.expired());
  // A later change asks only the main window.
  (void)platform->window(1)->take_redraw_request();
  auto s = signal::use_signal(0);
  s.set(1);
  EXPECT_TRUE(platform->window(1)->redraw_pending());
  send(id, window::RedrawRequested{});  // an id no longer open is ignored
}

TEST_F(SecondaryTest, FrameDrawsTheTreeOverTheBackground) {
  AppBuilder config = AppBuilder::new_();
  config.background = core::Color{0, 0, 1, 1};
  start(std::move(config));
  WindowConfig c = sized("frame");
  // The window is made twice as wide and high as the root, which leaves an area where only the
  // background shows.
  c.width = 400;
  c.height = 200;
  const WindowId id = open(c);
  send(id, window::RedrawRequested{});
  SecondaryWindow& w = window_of(id);
  auto texture = w.surface.surface->get_current_texture();
  // Asserted, since the pixel read below dereferences both.
  ASSERT_TRUE(texture && texture->texture);
  const std::vector<std::uint8_t> pixels = handler->gpu->device->read_texture(*texture->texture);
  const std::uint32_t width = texture->texture->width();
  const auto at = [&](std::uint32_t x, std::uint32_t y) {
    // Pixels lie row by row at four bytes each, so (50, 50) in a 400 wide texture starts at byte
    // (50 * 400 + 50) * 4 = 80200. Alpha is left out of the comparison.
    const std::size_t i = (std::size_t{y} * width + x) * 4;
    return std::array<int, 3>{pixels[i], pixels[i + 1], pixels[i + 2]};
  };
  EXPECT_EQ(at(50, 50), (std::array<int, 3>{255, 0, 0}));   // the root's rect
  EXPECT_EQ(at(300, 150), (std::array<int, 3>{0, 0, 255}));  // the background
}

TEST_F(SecondaryTest, DirtySecondaryTreeRedrawsItsWindow) {
  start();
  const WindowId id = open(sized("dirty"));
  SecondaryWindow& w = window_of(id);
  (void)platform->window(id)->take_redraw_request();
  // The clean case is checked first; without it a function that always asks for a redraw would
  // pass.
  handler->request_dirty_secondary_redraws();
  EXPECT_FALSE(platform->window(id)->redraw_pending());
  // The root is marked by hand, in place of a state change inside the window, and this alone must
  // lead to a redraw request.
  w.tree.rebuild_pending.insert(*w.root);
  handler->request_dirty_secondary_redraws();
  EXPECT_TRUE(platform->window(id)->redraw_pending());
}

TEST_F(SecondaryTest, MovesSnapOnlyWithASnapDistance) {
  for (bool with_distance : {false, true}) {
    AppBuilder config = AppBuilder::new_();
    if (with_distance) config.snap_distance = 8.0f;
    start(std::move(config));
    platform->window(1)->state().position = window::PhysicalPosition{0, 0};
    WindowConfig c = sized("snap");
    // The window opens 80 px from the main window's right edge, well beyond the snap distance of
    // 8, so it is not snapped from the start.
    c.position = {{400, 0}};
    const WindowId id = open(c);
    // The main window spans 0 to 320, so 324 leaves a gap of 4. That is below 8, and the window is
    // pulled to 320; without a distance it stays at 324.
    platform->window(id)->state().position = window::PhysicalPosition{324, 0};
    // The position was written into the headless state directly, so the handler is told of the
    // move by hand.
    handler->handle_window_moved(id, {324, 0});
    const window::PhysicalPosition want = with_distance ? window::PhysicalPosition{320, 0}
                                                        : window::PhysicalPosition{324, 0};
    EXPECT_EQ(platform->window(id)->state().position, want) << with_distance;
    // A snap also joins the two windows in a group. Without a distance the move is not tracked at
    // all, so no last position is stored either.
    EXPECT_EQ(handler->sticky_groups.size(), with_distance ? 1u : 0u);
    EXPECT_EQ(handler->last_positions.empty(), !with_distance);
    // The next round's start replaces the platform and the loop, so this round's handler must be
    // gone before that.
    handler.reset();
    testing::reset_ui_thread();
  }
}

}  // namespace
}  // namespace lumbra2::app::handler
