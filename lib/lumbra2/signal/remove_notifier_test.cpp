/*
 * Checks that remove_notifier takes out each registration of one notifier, gives up ownership of
 * it and leaves the others in place.
 */
#include <gtest/gtest.h>

#include <memory>

#include "lumbra2/signal/redraw.hpp"
#include "lumbra2/signal/signal.hpp"
#include "lumbra2/testing/reactive.hpp"

namespace {

using namespace lumbra2::signal;
using lumbra2::testing::CountingWindow;

using RemoveNotifier = lumbra2::testing::ReactiveTest;

TEST_F(RemoveNotifier, RemovedWindowIsAskedNothingAndReleased) {
  auto main = std::make_shared<CountingWindow>();
  auto closed = std::make_shared<CountingWindow>();
  auto open = std::make_shared<CountingWindow>();
  set_window(main);
  add_notifier(closed);
  add_notifier(open);
  add_notifier(closed);  // a duplicate goes too
  // Watches the lifetime without extending it: once `closed` is reset, a registration left in the
  // list would still keep the window alive and `gone` would not expire.
  std::weak_ptr<CountingWindow> gone = closed;

  remove_notifier(closed.get());
  closed.reset();
  EXPECT_TRUE(gone.expired());

  auto s = use_signal(0);
  s.set(1);
  EXPECT_EQ(main->redraws, 1);
  EXPECT_EQ(open->redraws, 1);

  remove_notifier(nullptr);  // nothing registered under it
  s.set(2);
  EXPECT_EQ(main->redraws, 2);
}

}  // namespace
