/*
 * Runs the event loop against the headless platform and compares a handler's log with the exact
 * order of calls expected. Each loop test scripts events at fake times, sets the handler's
 * reactions, runs the loop to its end, then checks the log and, where sleeping matters, the
 * platform's record of sleeps. A run ends either by an exit or because a blocking wait has nothing
 * left to deliver, so a test without an exit event still finishes. Scripts name windows by id
 * before they exist, which works because ids count up from 1 in creation order.
 */
#include "lumbra2/window/event_loop.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "lumbra2/window/headless.hpp"

namespace lumbra2::window {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

// The position in the table must equal the variant index, so reordering the alternatives of
// LumbraUserEvent fails here even when the text forms still match. The menu item case also shows
// that quotes inside an id are escaped.
TEST(LumbraUserEvent, VariantsInOrderWithTextForms) {
  const std::vector<std::pair<LumbraUserEvent, std::string>> cases = {
      {LumbraUserEvent::show(), "Show"},
      {LumbraUserEvent::hide(), "Hide"},
      {LumbraUserEvent::toggle_visibility(), "ToggleVisibility"},
      {LumbraUserEvent::exit(), "Exit"},
      {LumbraUserEvent::menu_item("open \"log\""), "MenuItem(\"open \\\"log\\\"\")"},
      {LumbraUserEvent::activate(), "Activate"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(cases[i].first.index(), i);
    EXPECT_EQ(to_string(cases[i].first), cases[i].second);
  }
}

// Logs every call with the loop's clock in ms; reactions are set per test.
class RecordingHandler : public ApplicationHandler {
 public:
  explicit RecordingHandler(HeadlessPlatform& platform) : platform_(platform) {}

  std::vector<std::string> log;
  // Strong references: the loop keeps its windows only weakly, so they would expire if the handler
  // did not hold them.
  std::vector<std::shared_ptr<Window>> windows;
  int windows_to_open = 1;
  std::function<void(ActiveEventLoop&, WindowId, const WindowEvent&)> on_event;
  std::function<void(ActiveEventLoop&)> on_before_wait;

  void on_resume(ActiveEventLoop& loop) override {
    add(loop, "resume");
    for (int i = 0; i < windows_to_open; ++i) windows.push_back(Window::new_(loop, WindowBuilder::new_()));
    // Redraws are asked for after all windows exist, so the first iteration draws each of them
    // before the loop first sleeps.
    for (auto& w : windows) w->request_redraw();
  }
  void on_window_event(ActiveEventLoop& loop, WindowId id, const WindowEvent& event) override {
    add(loop, std::to_string(id) + " " + to_string(event));
    // The entry is logged before the hook runs. The hook is empty unless a test sets it, and
    // calling an empty std::function would throw.
    if (on_event) on_event(loop, id, event);
  }
  void on_user_event(ActiveEventLoop& loop, LumbraUserEvent event) override {
    add(loop, "user " + to_string(event));
    if (std::holds_alternative<ExitEvent>(event)) loop.exit();
  }
  void before_wait(ActiveEventLoop& loop) override {
    add(loop, "before_wait");
    if (on_before_wait) on_before_wait(loop);
  }

 private:
  void add(ActiveEventLoop& loop, const std::string& what) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(loop.now() - start_).count();
    log.push_back(std::to_string(ms) + " " + what);
  }
  HeadlessPlatform& platform_;
  // Must stay below platform_, since members are initialised in declaration order and this one
  // reads the clock through it. Log times are therefore relative to the handler's construction.
  Clock::time_point start_ = platform_.now();
};

// The platform is declared before the handler because the handler binds a reference to it and
// reads its clock while being built.
struct LoopFixture : ::testing::Test {
  std::shared_ptr<HeadlessPlatform> platform = std::make_shared<HeadlessPlatform>();
  RecordingHandler handler{*platform};

  std::expected<void, EventLoopError> run(EventLoop& loop) { return run_event_loop(loop, handler); }
};

// The clock jumps from 0 to 100 and then to 250 ms, with one sleep for each jump. The event at 400
// ms is never played, as the exit at 250 ms ends the loop first.
TEST_F(LoopFixture, SleepsUntilTheNextEventWhenNothingAsksForFrames) {
  platform->play(100ms, 1, CursorMoved{5, 6});
  platform->play(250ms, LumbraUserEvent::exit());
  platform->play(400ms, 1, CursorMoved{7, 8});
  EventLoop loop = EventLoop::with_platform(platform);
  ASSERT_TRUE(run(loop));
  EXPECT_THAT(handler.log, ElementsAre("0 resume", "0 1 RedrawRequested", "0 before_wait",
                                       "100 1 CursorMoved(5, 6)", "100 before_wait", "250 user Exit",
                                       "250 before_wait"));
  ASSERT_EQ(platform->sleeps().size(), 2u);
  EXPECT_EQ(platform->sleeps()[0].from, 0ms);
  EXPECT_EQ(platform->sleeps()[0].until, Clock::duration(100ms));
  EXPECT_EQ(platform->sleeps()[1].until, Clock::duration(250ms));
}

TEST_F(LoopFixture, OneRedrawPerAskingWindowPerIteration) {
  handler.windows_to_open = 3;
  int frames = 0;
  handler.on_event = [&](ActiveEventLoop&, WindowId id, const WindowEvent& e) {
    // Returning early keeps the frame count to redraws, so other events cannot use it up.
    if (!std::holds_alternative<RedrawRequested>(e)) return;
    // A request made during the frame is the next iteration's.
    if (id == 1 && ++frames < 3) handler.windows[0]->request_redraw();
  };
  EventLoop loop = EventLoop::with_platform(platform);
  handler.windows_to_open = 3;
  // Two requests from window 3 before the same wait must give one frame. The flag limits them to
  // the first before_wait; asking every time would keep a redraw pending and the loop would never
  // end.
  handler.on_before_wait = [&, first = true](ActiveEventLoop&) mutable {
    if (!first) return;
    first = false;
    handler.windows[2]->request_redraw();
    handler.windows[2]->request_redraw();
  };
  ASSERT_TRUE(run(loop));
  // Window 1 draws three times: its frame count goes 1, 2, 3 and only the first two ask again.
  // Window 3 joins the second iteration once, despite its two requests.
  EXPECT_THAT(handler.log,
              ElementsAre("0 resume", "0 1 RedrawRequested", "0 2 RedrawRequested", "0 3 RedrawRequested",
                          "0 before_wait", "0 1 RedrawRequested", "0 3 RedrawRequested", "0 before_wait",
                          "0 1 RedrawRequested", "0 before_wait"));
  // Never asleep while a redraw was pending; one sleep with nothing to wake it.
  ASSERT_EQ(platform->sleeps().size(), 1u);
  // No wake time means the wait had nothing to deliver, which is what ended this run.
  EXPECT_FALSE(platform->sleeps()[0].until);
}

TEST_F(LoopFixture, AnExposureMergedWithARequestStillSaysTheWindowLostItsPicture) {
  std::vector<bool> exposed;
  handler.on_event = [&](ActiveEventLoop&, WindowId, const WindowEvent& e) {
    if (std::holds_alternative<CursorMoved>(e)) handler.windows[0]->request_redraw();
    if (const auto* redraw = std::get_if<RedrawRequested>(&e.variant())) exposed.push_back(redraw->exposed);
  };
  // At 10 ms a request and an exposure come in one iteration: one frame,
  // which knows; at 20 ms a request alone.
  platform->play(10ms, 1, CursorMoved{1, 1});
  platform->play(10ms, 1, RedrawRequested{true});
  platform->play(20ms, 1, CursorMoved{2, 2});
  platform->play(30ms, LumbraUserEvent::exit());
  EventLoop loop = EventLoop::with_platform(platform);
  ASSERT_TRUE(run(loop));
  EXPECT_EQ(std::count(handler.log.begin(), handler.log.end(), "10 1 RedrawRequested"), 1);
  // The first false is the frame requested in on_resume, the true is the merged frame at 10 ms,
  // and the last false shows that the exposure does not stick to later frames.
  EXPECT_THAT(exposed, ElementsAre(false, true, false));
}

// The exit comes with the first of two events at 10 ms. The second event, the redraw asked for
// alongside the exit and before_wait must still follow, while the event at 20 ms must not.
TEST_F(LoopFixture, ExitEndsTheLoopAfterItsIteration) {
  platform->play(10ms, 1, Focused{true});
  platform->play(10ms, 1, CursorMoved{1, 1});
  platform->play(20ms, 1, CursorMoved{2, 2});
  handler.on_event = [&](ActiveEventLoop& loop, WindowId, const WindowEvent& e) {
    if (!std::holds_alternative<Focused>(e)) return;
    loop.exit();
    handler.windows[0]->request_redraw();
  };
  EventLoop loop = EventLoop::with_platform(platform);
  ASSERT_TRUE(run(loop));
  EXPECT_THAT(handler.log, ElementsAre("0 resume", "0 1 RedrawRequested", "0 before_wait", "10 1 Focused(true)",
                                       "10 1 CursorMoved(1, 1)", "10 1 RedrawRequested", "10 before_wait"));
}

TEST_F(LoopFixture, ProxyPostsFromAnyThreadInOrderAndIsClosedAfterTheLoop) {
  // Without this bound, a blocking wait with an empty script would end the loop before the other
  // thread had posted anything. The bound is real time and is only used up if no post arrives.
  platform->wait_for_posts(10s);
  EventLoop loop = EventLoop::with_platform(platform);
  const EventLoopProxy proxy = loop.create_proxy();
  std::thread poster([proxy] {
    EXPECT_TRUE(proxy.send_event(LumbraUserEvent::show()));
    EXPECT_TRUE(proxy.send_event(LumbraUserEvent::menu_item("a")));
    EXPECT_TRUE(proxy.send_event(LumbraUserEvent::exit()));
  });
  auto result = run(loop);
  // Joined before any ASSERT can return from the test, because destroying a joinable std::thread
  // terminates the process.
  poster.join();
  ASSERT_TRUE(result);
  // Only the user lines are compared: the three posts may arrive in one iteration or in several,
  // so the number of before_wait lines between them varies.
  std::vector<std::string> users;
  for (const auto& line : handler.log) {
    if (line.find(" user ") != std::string::npos) users.push_back(line.substr(line.find("user")));
  }
  EXPECT_THAT(users, ElementsAre("user Show", "user MenuItem(\"a\")", "user Exit"));

  // The proxy outlives the run and shares the queue, which the loop closed on returning, so this
  // send must report the closure.
  auto closed = proxy.send_event(LumbraUserEvent::show());
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error().to_string(), "event loop closed");
}

}  // namespace
}  // namespace lumbra2::window
