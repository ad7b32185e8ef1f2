/*
 * Runs the SDL event loop for real, on the offscreen video driver and in one case on X11, and
 * checks what comes back to the application. A loop test hands its handler to run_event_loop,
 * which drives the callbacks until one of them calls exit, and then compares what the handler
 * recorded. Handlers that post from a second thread need their proxy set before the run and their
 * thread joined after it. Only one SDL loop can exist at a time, so each test lets go of its own.
 */
#include "lumbra2/window/sdl_platform.hpp"

#include <SDL2/SDL_events.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "lumbra2/window/event_loop.hpp"

namespace lumbra2::window {
namespace {

// Mesa's EGL keeps allocations it never frees; once SDL unloads it at
// shutdown, the leak checker no longer sees who holds them.
[[maybe_unused]] const bool kEglStaysLoaded = dlopen("libEGL.so.1", RTLD_NOW | RTLD_NODELETE) != nullptr;

// SDL's offscreen driver needs no display server; skipped where SDL
// cannot start at all.
std::optional<EventLoop> offscreen_loop() {
  // The last argument overwrites a driver already named in the environment. It has to be set
  // before the loop is created, since SDL reads it when video starts.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  auto loop = EventLoop::create();
  if (!loop) return std::nullopt;
  return std::move(*loop);
}

// Asks for a redraw on the loop's thread, then for more from a second thread, and ends on the Exit
// which that thread posts last.
class OneWindow : public ApplicationHandler {
 public:
  std::shared_ptr<Window> window;
  std::optional<EventLoopProxy> proxy;
  std::thread poster;
  int redraws = 0;
  std::vector<std::string> users;

  void on_resume(ActiveEventLoop& loop) override {
    WindowBuilder b = WindowBuilder::new_().with_title("sdl test");
    b.width = 320;
    b.height = 200;
    // The default minimum of 400 by 300 would be larger than this window.
    b.min_width = 100;
    b.min_height = 100;
    window = Window::new_(loop, b);
    window->request_redraw();
  }
  void on_window_event(ActiveEventLoop&, WindowId id, const WindowEvent& event) override {
    if (id != window->id() || !std::holds_alternative<RedrawRequested>(event)) return;
    // Later redraws must not start the thread again: assigning to a std::thread that is still
    // joinable terminates the program.
    if (++redraws != 1) return;
    // Both wake the loop out of SDL_WaitEvent from another thread.
    poster = std::thread([w = window, p = *proxy] {
      // While the first request is pending the second adds nothing, as a window holds at most one.
      w->request_redraw();
      w->request_redraw();
      (void)p.send_event(LumbraUserEvent::menu_item("m"));
      (void)p.send_event(LumbraUserEvent::exit());
    });
  }
  void on_user_event(ActiveEventLoop& loop, LumbraUserEvent event) override {
    users.push_back(to_string(event));
    if (std::holds_alternative<ExitEvent>(event)) loop.exit();
  }
  void before_wait(ActiveEventLoop&) override {}
};

TEST(SdlPlatform, WindowRedrawsAndPostsFromOtherThreadsWakeTheLoop) {
  auto loop = offscreen_loop();
  if (!loop) GTEST_SKIP() << "SDL video cannot start here";
  EXPECT_FALSE(EventLoop::create()) << "one SDL loop at a time";
  auto monitor = loop->active().primary_monitor();
  ASSERT_TRUE(monitor);
  const double scale = monitor->scale_factor;

  OneWindow handler;
  // The first redraw dereferences the proxy, so it must be there before the loop runs.
  handler.proxy = loop->create_proxy();
  auto result = run_event_loop(*loop, handler);
  // Joined before the assertions, because a failed ASSERT returns at once and destroying a
  // joinable thread terminates the program. If no redraw came, there is no thread to join.
  if (handler.poster.joinable()) handler.poster.join();
  ASSERT_TRUE(result) << result.error().to_string();
  ASSERT_TRUE(handler.window);
  // The builder's size is logical: at a scale of 1.5, 320 by 200 becomes 480 by 300.
  EXPECT_EQ(handler.window->size(), (PhysicalSize{static_cast<std::uint32_t>(320 * scale),
                                                  static_cast<std::uint32_t>(200 * scale)}));
  EXPECT_EQ(handler.window->scale_factor(), scale);
  EXPECT_FALSE(handler.window->window_handle().headless);
  // The first redraw is certain, as it starts the thread that posts Exit; Exit may end the loop
  // before another is delivered.
  EXPECT_GE(handler.redraws, 1);
  EXPECT_LE(handler.redraws, 2);
  EXPECT_EQ(handler.users, (std::vector<std::string>{"MenuItem(\"m\")", "Exit"}));
  // The loop object still exists, but its run is over, so the post is refused.
  EXPECT_FALSE(handler.proxy->send_event(LumbraUserEvent::show()));
}

// Turns text input on and off before the first wait; the loop ends after
// the iteration that delivered what was pending then.
class ImeProbe : public ApplicationHandler {
 public:
  std::shared_ptr<Window> window;
  std::vector<std::string> events;

  void on_resume(ActiveEventLoop& loop) override {
    WindowBuilder b = WindowBuilder::new_().with_title("ime test");
    b.width = b.min_width = 120;
    b.height = b.min_height = 80;
    window = Window::new_(loop, b);
    window->set_ime_allowed(true);
    window->set_ime_allowed(true);  // already on: nothing more
    window->set_ime_allowed(false);
  }
  void on_window_event(ActiveEventLoop&, WindowId id, const WindowEvent& event) override {
    if (id != window->id()) return;
    // Other events of the window, such as redraws, are left out so that the list can be compared
    // exactly.
    if (std::holds_alternative<ImeEnabled>(event) || std::holds_alternative<ImeDisabled>(event)) {
      events.push_back(to_string(event));
    }
  }
  void on_user_event(ActiveEventLoop&, LumbraUserEvent) override {}
  void before_wait(ActiveEventLoop& loop) override { loop.exit(); }
};

TEST(SdlPlatform, TextInputTurnedOnAndOffComesBackAsTheWindowsImeEvents) {
  auto loop = offscreen_loop();
  if (!loop) GTEST_SKIP() << "SDL video cannot start here";
  ImeProbe handler;
  auto result = run_event_loop(*loop, handler);
  ASSERT_TRUE(result) << result.error().to_string();
  // Three calls give two events, since the repeated request changed no state.
  EXPECT_EQ(handler.events, (std::vector<std::string>{"ImeEnabled", "ImeDisabled"}));
  EXPECT_FALSE(handler.window->ime_allowed());
}

// Opens one window, hides it and ends the loop.
class HideProbe : public ApplicationHandler {
 public:
  std::shared_ptr<Window> window;
  std::optional<bool> can_hide;
  // Starts as true so that the check fails if on_resume never ran.
  bool visible_after_hide = true;

  void on_resume(ActiveEventLoop& loop) override {
    WindowBuilder b = WindowBuilder::new_().with_title("hide test");
    b.width = b.min_width = 120;
    b.height = b.min_height = 80;
    window = Window::new_(loop, b);
    can_hide = window->can_hide();
    window->set_visible(false);
    visible_after_hide = window->is_visible();
    loop.exit();
  }
  void on_window_event(ActiveEventLoop&, WindowId, const WindowEvent&) override {}
  void on_user_event(ActiveEventLoop&, LumbraUserEvent) override {}
  void before_wait(ActiveEventLoop&) override {}
};

TEST(SdlPlatform, OnlyDriversThatHideWindowsSayTheyCan) {
  {
    // The inner scope destroys this loop before the X11 one is created below.
    auto loop = offscreen_loop();
    if (!loop) GTEST_SKIP() << "SDL video cannot start here";
    // Declared after the loop, so the probe drops its window before the loop goes.
    HideProbe probe;
    ASSERT_TRUE(run_event_loop(*loop, probe));
    EXPECT_EQ(probe.can_hide, false);
  }
  // Under X11 a hide only hides, whatever the session variables say (the
  // X server of a Wayland session among them).
  if (std::getenv("DISPLAY") == nullptr) return;
  setenv("SDL_VIDEODRIVER", "x11", 1);
  // Set just while the loop is created, to imitate a Wayland session.
  setenv("WAYLAND_DISPLAY", "wayland-0", 1);
  auto loop = EventLoop::create();
  unsetenv("WAYLAND_DISPLAY");
  // DISPLAY may name a server that does not answer; there is nothing to check then.
  if (!loop) return;
  HideProbe probe;
  ASSERT_TRUE(run_event_loop(*loop, probe));
  EXPECT_EQ(probe.can_hide, true);
  EXPECT_FALSE(probe.visible_after_hide);
}

// Wakes the loop with an SDL event the framework ignores, then, once SDL
// has handed it over, posts Exit.
class IgnoredWake : public ApplicationHandler {
 public:
  std::optional<EventLoopProxy> proxy;
  std::thread poster;
  std::vector<std::string> users;

  void on_resume(ActiveEventLoop&) override {
    SDL_Event keymap{};
    keymap.type = SDL_KEYMAPCHANGED;
    SDL_PushEvent(&keymap);
    poster = std::thread([p = *proxy] {
      // With no buffer, the peek only counts the queued events and removes none. The limit on the
      // tries keeps the thread from spinning forever; Exit is posted either way.
      for (int i = 0; i < 100000 && SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0; ++i) {
        std::this_thread::yield();
      }
      (void)p.send_event(LumbraUserEvent::exit());
    });
  }
  void on_window_event(ActiveEventLoop&, WindowId, const WindowEvent&) override {}
  void on_user_event(ActiveEventLoop& loop, LumbraUserEvent event) override {
    users.push_back(to_string(event));
    loop.exit();
  }
  void before_wait(ActiveEventLoop&) override {}
};

TEST(SdlPlatform, AnIgnoredEventDoesNotEndTheLoop) {
  auto loop = offscreen_loop();
  if (!loop) GTEST_SKIP() << "SDL video cannot start here";
  IgnoredWake handler;
  handler.proxy = loop->create_proxy();
  const auto result = run_event_loop(*loop, handler);
  handler.poster.join();
  ASSERT_TRUE(result);
  // Had the ignored event ended the loop, Exit would be absent here.
  EXPECT_EQ(handler.users, (std::vector<std::string>{"Exit"}));
}

TEST(SdlPlatform, ClipboardRoundTrip) {
  // Not used by name below, but the clipboard needs SDL video running.
  auto loop = offscreen_loop();
  if (!loop) GTEST_SKIP() << "SDL video cannot start here";
  SdlClipboard clipboard;
  ASSERT_TRUE(clipboard.set_text("Показания \u2116 1"));
  EXPECT_EQ(clipboard.get_text(), "Показания \u2116 1");
  ASSERT_TRUE(clipboard.set_text(""));
  // An empty clipboard reads back as no text, not as an empty string.
  EXPECT_EQ(clipboard.get_text(), std::nullopt);
}

}  // namespace
}  // namespace lumbra2::window
