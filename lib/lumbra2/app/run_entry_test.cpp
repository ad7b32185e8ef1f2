#include "lumbra2/app/run_entry.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "lumbra2/window/headless.hpp"

namespace lumbra2::app {
namespace {

struct Idle : window::ApplicationHandler {
  void on_resume(window::ActiveEventLoop&) override {}
  void on_window_event(window::ActiveEventLoop&, window::WindowId, const window::WindowEvent&) override {}
  void on_user_event(window::ActiveEventLoop&, window::LumbraUserEvent) override {}
  void before_wait(window::ActiveEventLoop&) override {}
};

TEST(RunEntryDeathTest, PlatformFailuresStopWithTheirTexts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
        (void)create_event_loop_or_stop();
      },
      "Failed to create event loop");
  EXPECT_DEATH(
      {
        auto platform = std::make_shared<window::HeadlessPlatform>();
        platform->fail_next_wait("the display went away");
        window::EventLoop loop = window::EventLoop::with_platform(platform);
        Idle idle;
        run_event_loop_or_stop(loop, idle);
      },
      "Event loop error");
}

TEST(RunEntry, AnIdleLoopReturnsWhenNothingIsLeft) {
  auto platform = std::make_shared<window::HeadlessPlatform>();
  window::EventLoop loop = window::EventLoop::with_platform(platform);
  Idle idle;
  run_event_loop_or_stop(loop, idle);
  ASSERT_EQ(platform->sleeps().size(), 1u);
}

}  // namespace
}  // namespace lumbra2::app
