/*
 * Tests the run entry on a headless platform: the texts of platform failures, the end of an idle
 * loop, the choice of the starting sheet and the claim of the UI thread. Cases that end the
 * process run in a child process as death tests, where the exit code or the error text carries the
 * result back.
 */
#include "lumbra2/app/run_entry.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "lumbra2/signal/signal.hpp"
#include "lumbra2/testing/headless_app.hpp"
#include "lumbra2/testing/tree_elements.hpp"
#include "lumbra2/window/headless.hpp"

namespace lumbra2::app {
namespace {

// Opens no window and reacts to nothing, so the loop is left with nothing to keep it running.
struct Idle : window::ApplicationHandler {
  void on_resume(window::ActiveEventLoop&) override {}
  void on_window_event(window::ActiveEventLoop&, window::WindowId, const window::WindowEvent&) override {}
  void on_user_event(window::ActiveEventLoop&, window::LumbraUserEvent) override {}
  void before_wait(window::ActiveEventLoop&) override {}
};

TEST(RunEntryDeathTest, PlatformFailuresStopWithTheirTexts) {
  // The threadsafe style starts the test binary afresh for the child, so threads and state of
  // earlier tests are not carried into it.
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
  // Exactly one sleep is expected: the loop waits once and then ends instead of waiting again.
  ASSERT_EQ(platform->sleeps().size(), 1u);
}

// The selectors in rule order show both which sheets were merged and in which order.
std::vector<std::string> selectors(const zss::StyleEngine& engine) {
  std::vector<std::string> out;
  for (const auto& rule : engine.stylesheet.rules) out.push_back(rule.selector_text);
  return out;
}

TEST(RunEntry, TheStartingSheetFollowsTheDarkModeSignal) {
  using Texts = std::vector<std::string>;
  // Gives each case a fresh builder with a base sheet and two extras, so no setting carries over
  // to the next.
  const auto base = [] {
    return App::new_().with_styles_str(".base { color: red }").with_extra_stylesheets({".x { color: red }", ".y { color: red }"});
  };
  InitialStyle plain = initial_style(base());
  EXPECT_EQ(selectors(plain.engine), (Texts{".base", ".x", ".y"}));
  EXPECT_FALSE(plain.dark);

  // Dark without a dark sheet: only the extras, the base is not used.
  InitialStyle dark = initial_style(base().with_dark_mode(signal::use_signal(true)));
  EXPECT_EQ(selectors(dark.engine), (Texts{".x", ".y"}));
  EXPECT_TRUE(dark.dark);

  // The light sheet takes the place of the base, so ".base" must be missing although the builder
  // has it.
  InitialStyle light = initial_style(base().with_light_stylesheet(".light { color: red }").with_dark_mode(signal::use_signal(false)));
  EXPECT_EQ(selectors(light.engine), (Texts{".light", ".x", ".y"}));
  EXPECT_FALSE(light.dark);
}

struct BoxTag {};

// A worker that touches signals before the application starts must not
// become the UI thread: a set made on the UI thread applies at once.
TEST(RunEntryDeathTest, TheRunEntryClaimsTheUiThreadFromAnEarlyWorker) {
  // A fresh process matters here, since the worker must be the first thread in it to touch
  // signals.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::thread([] {
          auto early = signal::use_signal(1);
          (void)early.get_untracked();
        }).join();
        auto s = signal::use_signal(0);
        bool applied_at_once = false;
        async_runtime::run_on_main_thread([&] {
          // Handed over before the application runs. If it never ran, applied_at_once would stay
          // false and the exit code would be 1, so the test also fails when the callback is lost.
          s.set(7);
          applied_at_once = s.get_untracked() == 7;
        });
        auto platform = std::make_shared<window::HeadlessPlatform>();
        App::new_().run_with_platform(platform, lumbra2::testing::root_factory([] {
          return std::make_unique<lumbra2::testing::TestWidget<BoxTag>>("root");
        }));
        std::exit(applied_at_once && platform->windows_created() == 1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace lumbra2::app
