/*
 * Checks which windows are asked for a frame and how the full-screen functions follow the main
 * window. The tests register CountingWindow objects, change a signal or toggle full screen, and
 * compare the counters each window kept. The main window and the notifier list are separate state,
 * so some tests change one and check that the other is unaffected.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "lumbra2/signal/signal.hpp"
#include "lumbra2/testing/reactive.hpp"

namespace {

using namespace lumbra2::signal;
using lumbra2::testing::CountingWindow;

using RedrawNotifiers = lumbra2::testing::ReactiveTest;

// The second set_window drops both earlier registrations, so the first change reaches `second`
// alone. add_window then appends, and the next change brings the counts to 1 and 2.
TEST_F(RedrawNotifiers, SetWindowReplacesEveryNotifier) {
  auto secondary = std::make_shared<CountingWindow>();
  auto first = std::make_shared<CountingWindow>();
  auto second = std::make_shared<CountingWindow>();
  set_window(first);
  add_notifier(secondary);
  set_window(second);
  auto s = use_signal(0);
  s.set(1);
  EXPECT_EQ(first->redraws, 0);
  EXPECT_EQ(secondary->redraws, 0);
  EXPECT_EQ(second->redraws, 1);

  add_window(first);
  s.set(2);
  EXPECT_EQ(first->redraws, 1);
  EXPECT_EQ(second->redraws, 2);
}

// Marking and queueing do not depend on notifiers. The effect runs once on creation, which
// subscribes it, and once in the drain, hence 2.
TEST_F(RedrawNotifiers, AfterClearWindowChangesStillMarkButWakeNobody) {
  auto window = std::make_shared<CountingWindow>();
  set_window(window);
  clear_window();
  auto s = use_signal(0);
  const ElementId e = element();
  begin_tracking(e);
  (void)s.get();
  end_tracking();
  int runs = 0;
  begin_element_scope(e);
  create_effect([&] {
    (void)s.get();
    ++runs;
  });
  end_element_scope();

  s.set(1);
  EXPECT_TRUE(is_element_dirty(e));
  drain_and_run_effects();
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(window->redraws, 0);
  toggle_fullscreen();
  EXPECT_EQ(window->switches, 0);
  EXPECT_EQ(main_window_is_fullscreen(), std::nullopt);
}

TEST_F(RedrawNotifiers, ToggleFullscreenSwitchesAndRedraws) {
  auto window = std::make_shared<CountingWindow>();
  set_window(window);
  toggle_fullscreen();
  EXPECT_TRUE(window->fullscreen);
  toggle_fullscreen();
  EXPECT_FALSE(window->fullscreen);
  EXPECT_EQ(window->redraws, 2);

  window->fullscreen = true;  // e.g. exclusive full screen: back to windowed first
  toggle_fullscreen();
  EXPECT_FALSE(window->fullscreen);
}

// What the window itself says, also after a switch made elsewhere (F11).
TEST_F(RedrawNotifiers, MainWindowIsFullscreenAsksTheWindow) {
  EXPECT_EQ(main_window_is_fullscreen(), std::nullopt) << "no window yet";
  auto window = std::make_shared<CountingWindow>();
  set_window(window);
  EXPECT_EQ(main_window_is_fullscreen(), false);
  window->fullscreen = true;
  EXPECT_EQ(main_window_is_fullscreen(), true);
  // The only step here that asks for a frame, which accounts for the single redraw expected at the
  // end.
  toggle_fullscreen();
  EXPECT_EQ(main_window_is_fullscreen(), false);
  add_notifier(std::make_shared<CountingWindow>());
  EXPECT_EQ(main_window_is_fullscreen(), false) << "a further notifier is no main window";
  EXPECT_EQ(window->redraws, 1) << "asking wakes nobody";
}

}  // namespace
