// Showing, hiding and closing the main window, the tree's window requests
// and the window-state flags, on the headless platform.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "lumbra2/app/handler/secondary.hpp"
#include "lumbra2/signal/signal.hpp"
#include "lumbra2/testing/app_rig.hpp"
#include "lumbra2/testing/memory_file.hpp"
#include "lumbra2/testing/scoped_env.hpp"

namespace lumbra2::app::handler {
namespace {

using testing::AppRig;
using testing::RigNode;
using testing::ScopedEnv;
namespace w = window;

// One childless node covering 200 × 100 from the origin. Each call returns a fresh copy, so a test
// can set its own on_event without touching the others.
RigNode whole_window() { return RigNode{"root", {0, 0, 200, 100}}; }

TEST(AppWindowControl, ToggleTwiceRestoresAndExitOnlyEndsTheLoop) {
  AppRig rig(whole_window());
  rig.start();
  const std::shared_ptr<w::HeadlessWindow> window = rig.window();
  // The platform window and the handler each keep a visible flag. Both are checked after each
  // toggle, because a change to only one would leave them disagreeing.
  rig.handler->on_user_event(rig.active(), w::LumbraUserEvent::toggle_visibility());
  EXPECT_FALSE(window->state().visible);
  EXPECT_FALSE(rig.handler->visible);
  rig.handler->on_user_event(rig.active(), w::LumbraUserEvent::toggle_visibility());
  EXPECT_TRUE(window->state().visible);
  EXPECT_TRUE(rig.handler->visible);
  EXPECT_EQ(window->calls().back(), "focus()") << "a show brings the window to the front";

  // A menu item with an id of the application's own must not end the loop. Sending it first shows
  // that the later exit comes from the exit event alone.
  rig.handler->on_user_event(rig.active(), w::LumbraUserEvent::menu_item("custom"));
  EXPECT_FALSE(rig.active().exiting());
  rig.handler->on_user_event(rig.active(), w::LumbraUserEvent::exit());
  EXPECT_TRUE(rig.active().exiting());
  EXPECT_TRUE(window->state().visible) << "the window itself is left alone";
}

TEST(AppWindowControl, HideAndShowAskedInOneEventEndShown) {
  RigNode root = whole_window();
  root.on_event = [](const input::Event& e, widget::EventContext& ctx) {
    // Other events return false and leave the requests empty, so the calls checked below come from
    // the one press.
    if (!std::holds_alternative<input::MouseDown>(e)) return false;
    // The flags are set in the order show, hide, maximize, while the calls come out as maximize,
    // hide, show. The order is therefore the handler's own, and showing after hiding is what
    // leaves the window visible.
    ctx.window_requests.request_show = true;
    ctx.window_requests.request_hide = true;
    ctx.window_requests.request_toggle_maximize = true;
    return true;
  };
  AppRig rig(std::move(root));
  rig.start();
  rig.send(w::MouseInput{w::ElementState::Pressed, input::MouseButton::Left});
  const std::vector<std::string>& calls = rig.window()->calls();
  // This has to stop the test: with fewer than four calls, end() - 4 below would point before the
  // start of the vector.
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(calls.end() - 4, calls.end()),
            (std::vector<std::string>{"set_maximized(true)", "set_visible(false)", "set_visible(true)", "focus()"}));
  EXPECT_TRUE(rig.handler->visible);
  // Requests are cleared once carried out. One left behind would be carried out again the next
  // time they are processed.
  EXPECT_EQ(rig.handler->tree.window_requests, widget::WindowRequests{});
}

TEST(AppWindowControl, WindowRequestsWithoutAWindowWaitForOne) {
  // start() is not called, so there is no window yet. The minimize request stays queued in the
  // tree, while the show request is taken out and remembered as show_pending.
  AppRig rig(whole_window());
  rig.handler->tree.window_requests.request_minimize = true;
  rig.handler->tree.window_requests.request_show = true;
  rig.handler->process_window_control_requests();
  EXPECT_TRUE(rig.handler->tree.window_requests.request_minimize);
  EXPECT_FALSE(rig.handler->tree.window_requests.request_show);
  EXPECT_TRUE(rig.handler->show_pending);
}

TEST(AppWindowControl, CloseWithoutATrayEndsTheApplication) {
  AppRig rig(whole_window());
  rig.start();
  rig.send(w::CloseRequested{});
  EXPECT_TRUE(rig.active().exiting());
}

TEST(AppWindowControl, FlagsLineOnlyWhenTheFlagsChange) {
  // Set before the rig is built and held to the end of the test, so it is in force whenever the
  // handler reads it.
  const ScopedEnv log("LUMBRA_WINDOW_FLAGS_LOG", "1");
  AppRig rig(whole_window());
  lumbra2_testing::MemoryFile err;
  // The log must be redirected before start(), since start-up already writes the first expected
  // line.
  rig.handler->window_flags_log = err.file();
  rig.start();
  EXPECT_EQ(err.str(), "[lumbra2] window_flags: maximized=false fullscreen=false focused=true (bits=0b00000100)\n")
      << "start-up syncs the flags once the root is built";
  // Changing the state sends no event, so the Focused event that follows is what makes the handler
  // look again. Focus is 4 and maximized is 1: the first event finds 4 + 1 = 5 and writes a line,
  // the second finds 5 again and writes nothing.
  rig.window()->state().maximized = true;
  rig.send(w::Focused{true});
  rig.send(w::Focused{true});
  EXPECT_EQ(err.str(),
            "[lumbra2] window_flags: maximized=false fullscreen=false focused=true (bits=0b00000100)\n"
            "[lumbra2] window_flags: maximized=true fullscreen=false focused=true (bits=0b00000101)\n");
  EXPECT_EQ(rig.handler->tree.window_flags, widget::kWindowMaximized | widget::kWindowFocused);
}

TEST(AppWindowControl, HideOnlyHidesWhereThePlatformCan) {
  // The environment looks like a Wayland session, yet the window is still expected to hide. The
  // decision must not rest on this variable.
  const ScopedEnv wayland("WAYLAND_DISPLAY", "wayland-0");
  AppRig rig(whole_window());
  rig.start();
  const std::optional<core::ElementId> root = rig.handler->root;
  rig.handler->hide_main_window();
  EXPECT_FALSE(rig.window()->state().visible);
  // A plain hide keeps the window, the GPU state and the root, so a later show has nothing to
  // rebuild.
  EXPECT_TRUE(rig.handler->main_window);
  EXPECT_TRUE(rig.handler->gpu_ready);
  EXPECT_EQ(rig.handler->root, root);
}

TEST(AppWindowControl, WhereWindowsCannotHideTheTreeOutlivesTheWindow) {
  app::AppBuilder config = app::AppBuilder::new_().with_width(200).with_height(100);
  AppRig rig(whole_window(), std::move(config));
  rig.start();
  rig.window(1)->state().can_hide = false;
  rig.handler->open_secondary_window(rig.active(), WindowConfig{"extra", "", {}, false, {0, 0}, 120, 80},
                                     [](widget::BuildContext&) {
                                       return std::make_unique<testing::RigWidget>(RigNode{"x", {0, 0, 120, 80}},
                                                                                   nullptr);
                                     });
  ASSERT_EQ(rig.handler->secondary.size(), 1u);
  const std::shared_ptr<w::Window> extra = rig.handler->secondary.begin()->second->window;
  const std::optional<core::ElementId> root = rig.handler->root;
  // A copy of the keys, taken while the window exists. The same ids in the same order after the
  // window returns show that the tree was kept and not built anew.
  const std::vector<core::ElementId> ids(rig.handler->tree.storage.keys().begin(),
                                           rig.handler->tree.storage.keys().end());

  rig.handler->hide_main_window();
  EXPECT_FALSE(rig.handler->main_window);
  EXPECT_FALSE(rig.handler->visible);
  (void)extra->take_redraw_request();
  // The redraw request was taken just above, so the one expected after set() can only come from
  // the signal.
  signal::RwSignal<int> changed = signal::use_signal(0);
  changed.set(1);
  EXPECT_TRUE(extra->take_redraw_request()) << "a secondary window still redraws while the main one is gone";

  // The show event only records the wish. The window is created in before_wait(), so both calls
  // are needed, in this order.
  rig.handler->on_user_event(rig.active(), w::LumbraUserEvent::show());
  EXPECT_TRUE(rig.handler->show_pending);
  rig.handler->before_wait(rig.active());
  ASSERT_TRUE(rig.handler->main_window);
  EXPECT_NE(rig.handler->main_window_id, std::optional<w::WindowId>(1)) << "a new window";
  EXPECT_EQ(rig.handler->root, root);
  EXPECT_EQ(std::vector<core::ElementId>(rig.handler->tree.storage.keys().begin(),
                                           rig.handler->tree.storage.keys().end()),
            ids);
  changed.set(2);
  EXPECT_TRUE(extra->take_redraw_request()) << "and after the main window came back";
}

}  // namespace
}  // namespace lumbra2::app::handler
