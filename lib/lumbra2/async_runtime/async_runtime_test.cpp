/*
 * Tests the queue of closures for the UI thread, the activity counts and the async runtime.
 * Closures from any thread wait in the queue until the test thread drains it with
 * poll_main_thread_callbacks, standing in for the UI loop. The runtime cases share one
 * process-wide runtime and get their results back through promises, mostly with a ten-second limit
 * so that a hang fails the case. The exit case runs as a death test, because what it checks
 * happens while the process shuts down.
 */
#include <gtest/gtest.h>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <functional>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "lumbra2/async_runtime/activity.hpp"
#include "lumbra2/async_runtime/main_thread.hpp"
#include "lumbra2/async_runtime/runtime.hpp"
#include "lumbra2/testing/reactive.hpp"
#include "support/log.hpp"

namespace {

using namespace lumbra2::async_runtime;
using lumbra2::testing::CountingWindow;
namespace asio = boost::asio;

using MainThreadBridge = lumbra2::testing::ReactiveTest;

TEST_F(MainThreadBridge, PostedClosuresWaitForTheDrainAndRunInOrder) {
  std::vector<int> order;
  run_on_main_thread([&] { order.push_back(1); });
  run_on_main_thread([&] { order.push_back(2); });
  EXPECT_TRUE(order.empty()) << "never run at once, not even on the UI thread";
  poll_main_thread_callbacks();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  poll_main_thread_callbacks();
  EXPECT_EQ(order.size(), 2u) << "each closure runs once";
}

TEST_F(MainThreadBridge, PostsFromSeveralThreadsRunInPostingOrderInOneDrain) {
  constexpr int kThreads = 4, kPerThread = 500;
  std::mutex post_order;  // makes the order in which posts enter the queue known
  int next_ticket = 0;
  std::vector<int> ran;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kPerThread; ++i) {
        std::lock_guard lock(post_order);
        // The ticket is drawn and posted under one lock. Otherwise a thread could draw 5, be
        // overtaken by the one posting 6, and the check on order would fail for no fault of the
        // queue. `ran` needs no lock, as the closures run only on the draining thread.
        run_on_main_thread([&ran, ticket = next_ticket++] { ran.push_back(ticket); });
      }
    });
  }
  // Joining first means all 2000 closures are queued before the drain, so a single drain has to
  // run them all.
  for (auto& t : threads) t.join();
  poll_main_thread_callbacks();
  ASSERT_EQ(ran.size(), static_cast<size_t>(kThreads * kPerThread));
  for (int i = 0; i < kThreads * kPerThread; ++i) ASSERT_EQ(ran[i], i);
}

TEST_F(MainThreadBridge, ClosurePostedDuringADrainRunsInTheSameDrainAfterTheQueued) {
  std::vector<std::string> order;
  run_on_main_thread([&] {
    order.push_back("a");
    run_on_main_thread([&] { order.push_back("posted by a"); });
    // Were this to run the queue, "b" would come before "a done".
    poll_main_thread_callbacks();  // nested drain: returns at once
    order.push_back("a done");
  });
  run_on_main_thread([&] { order.push_back("b"); });
  poll_main_thread_callbacks();
  EXPECT_EQ(order, (std::vector<std::string>{"a", "a done", "b", "posted by a"}));
}

TEST_F(MainThreadBridge, TheRegisteredWindowIsWokenAndReplaced) {
  run_on_main_thread([] {});  // no window yet: queued, nobody woken
  auto first = std::make_shared<CountingWindow>();
  auto second = std::make_shared<CountingWindow>();
  std::weak_ptr<CountingWindow> first_alive = first;
  set_async_window(first);
  run_on_main_thread([] {});
  std::thread([] { run_on_main_thread([] {}); }).join();
  // Two of the three posts so far count, one from this thread and one from another; the post made
  // before the window was registered wakes nobody later.
  EXPECT_EQ(first->redraws, 2);

  set_async_window(second);
  // This drops the test's own reference, so the weak pointer expires only if the bridge has let go
  // of its reference too.
  first.reset();
  EXPECT_TRUE(first_alive.expired()) << "the previous window is released";
  run_on_main_thread([] {});
  EXPECT_EQ(second->redraws, 1);

  clear_async_window();
  run_on_main_thread([] {});
  EXPECT_EQ(second->redraws, 1);
  int ran = 0;
  // Without a window nobody is woken, but closures are still queued and run at the next drain.
  run_on_main_thread([&] { ++ran; });
  poll_main_thread_callbacks();
  EXPECT_EQ(ran, 1);
}

TEST_F(MainThreadBridge, AThrowingClosureIsLoggedAndTheRestStillRun) {
  std::vector<std::string> lines;
  support::log::set_capture(&lines);
  std::vector<int> order;
  run_on_main_thread([&] { order.push_back(1); });
  run_on_main_thread([] { throw std::runtime_error("boom"); });
  run_on_main_thread([&] { order.push_back(3); });
  // An exception not derived from std::exception has no message to log, hence "unknown exception"
  // below.
  run_on_main_thread([] { throw 42; });
  run_on_main_thread([&] { order.push_back(5); });
  poll_main_thread_callbacks();
  // The capture points at a local vector, so it is removed before that vector goes out of scope.
  support::log::set_capture(nullptr);
  EXPECT_EQ(order, (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "error lumbra2::async_runtime: main-thread callback failed: boom",
                       "error lumbra2::async_runtime: main-thread callback failed: unknown exception",
                   }));
}

// --- the async runtime -------------------------------------------------------

int threads_named(const std::string& name) {
  int count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    std::getline(comm, line);
    if (line == name) ++count;
  }
  return count;
}

// Reads the name of whichever thread makes the call, so it has to be called inside the task or job
// being examined.
std::string this_thread_name() {
  std::ifstream comm("/proc/thread-self/comm");
  std::string line;
  std::getline(comm, line);
  return line;
}

// The count is on for one case and off again after it.
class ActivityCount : public MainThreadBridge {
 protected:
  void SetUp() override {
    MainThreadBridge::SetUp();
    track_activity(true);
  }
  // Turned off again so that later cases in this process go back to making uncounted marks.
  void TearDown() override {
    track_activity(false);
    MainThreadBridge::TearDown();
  }
};

TEST_F(ActivityCount, ClosuresAndTasksAreBusyUntilTheyHaveEnded) {
  // `ended` only grows over the life of the process, so the case compares with this starting
  // value; `busy` has to start at zero.
  const Activity before = activity();
  ASSERT_EQ(before.busy, 0u);
  run_on_main_thread([] {});
  EXPECT_EQ(activity().busy, 1u) << "a queued closure";
  {
    BusyMark task;
    EXPECT_EQ(activity().busy, 2u);
    {
      const IdleMark waiting;
      EXPECT_EQ(activity().busy, 1u) << "an idle wait of the task";
    }
    // After the move `task` counts nothing, so when both objects are destroyed only one end is
    // recorded.
    const BusyMark moved = std::move(task);
    EXPECT_EQ(activity().busy, 2u) << "a move hands the count on";
  }
  EXPECT_EQ(activity().busy, 1u);
  EXPECT_EQ(activity().ended, before.ended + 1);
  poll_main_thread_callbacks();
  EXPECT_EQ(activity().busy, 0u) << "the closure ran";
  EXPECT_EQ(activity().ended, before.ended + 2);
  {
    // With nothing busy this mark takes nothing, and so gives nothing back when it ends; otherwise
    // the count would finish at 1.
    const IdleMark outside;
    EXPECT_EQ(activity().busy, 0u) << "never below zero";
  }
  EXPECT_EQ(activity().busy, 0u);
}

TEST_F(ActivityCount, WhatWasMadeWhileTheCountWasOffIsNeverCounted) {
  track_activity(false);
  // The closure's mark is made while the count is off and stays uncounted, although the closure
  // runs after the count is on.
  run_on_main_thread([] {});
  const BusyMark early;
  track_activity(true);
  const Activity on = activity();
  EXPECT_EQ(on.busy, 0u);
  poll_main_thread_callbacks();
  EXPECT_EQ(activity().busy, 0u);
  EXPECT_EQ(activity().ended, on.ended);
  {
    const BusyMark late;
    // `late` was counted when made, so its end must still lower the count with tracking off; if it
    // did not, busy would stay at 1.
    track_activity(false);
  }
  EXPECT_EQ(activity().busy, 0u) << "a mark made while counting ends counted";
}

TEST_F(ActivityCount, ABlockingJobIsBusyWhileItRuns) {
  const auto& rt = runtime_handle();
  std::promise<void> release;
  std::promise<void> started;
  std::promise<void> done;
  rt.spawn([&]() -> asio::awaitable<void> {
    auto job = [&] {
      // Set from inside the job, so once the test sees it the job is running and held until
      // `release`.
      started.set_value();
      release.get_future().wait();
    };
    (void)co_await rt.spawn_blocking(std::move(job));
    done.set_value();
  });
  ASSERT_EQ(started.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // One and not two: the task waiting for the job is not counted beside it.
  EXPECT_EQ(activity().busy, 1u);
  release.set_value();
  ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // The pool lets go of the job just after the task resumes.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (activity().busy != 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_EQ(activity().busy, 0u);
}

TEST(AsyncRuntime, ConcurrentFirstCallsShareOneRuntimeAndOneThread) {
  std::promise<void> go;
  std::shared_future<void> start = go.get_future().share();
  // Both threads block on the shared future, so that their calls overlap once `go` is set.
  auto first = [start] {
    start.wait();
    return &runtime_handle();
  };
  auto a = std::async(std::launch::async, first);
  auto b = std::async(std::launch::async, first);
  go.set_value();
  const RuntimeHandle* from_a = a.get();
  EXPECT_EQ(from_a, b.get());
  EXPECT_EQ(&runtime_handle(), from_a);
  // Exactly one thread bears this name, while the number of workers varies with the machine and
  // has only a lower bound here.
  EXPECT_EQ(threads_named("lumbra2-async"), 1);
  EXPECT_GE(threads_named("lumbra2-worker"), 1);
}

TEST(AsyncRuntime, TaskWaitsOnATimerAndHandsItsResultToTheUiThread) {
  const auto& rt = runtime_handle();
  std::promise<std::string> done;
  rt.spawn([&done]() -> asio::awaitable<void> {
    // The timer uses the coroutine's own executor, so the task resumes on the runtime.
    asio::steady_timer timer(co_await asio::this_coro::executor, std::chrono::milliseconds(5));
    co_await timer.async_wait(asio::use_awaitable);
    // Read after the wait, so it names the thread that resumed the task.
    const std::string where = this_thread_name();
    // `where` is copied because the closure may run after the coroutine's locals are gone.
    run_on_main_thread([&done, where] { done.set_value(where); });
  });
  auto result = done.get_future();
  // Drain like the UI loop until the task's closure has run (bounded).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The promise is fulfilled by a closure that runs on this very thread, so waiting without
  // draining would never end.
  while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready &&
         std::chrono::steady_clock::now() < deadline) {
    poll_main_thread_callbacks();
  }
  ASSERT_EQ(result.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(result.get(), "lumbra2-worker");
}

TEST(AsyncRuntime, BlockingJobsReturnTheirResultOrAJoinError) {
  const auto& rt = runtime_handle();
  struct Outcome {
    std::expected<std::string, JoinError> value;
    std::expected<void, JoinError> failed;
  };
  std::promise<Outcome> done;
  rt.spawn([&rt, &done]() -> asio::awaitable<void> {
    auto value = co_await rt.spawn_blocking([] { return this_thread_name(); });
    // The exception is caught on the blocking side and comes back as a JoinError with its text, so
    // the coroutine carries on to the next statement.
    auto failed = co_await rt.spawn_blocking([] { throw std::runtime_error("disk full"); });
    done.set_value(Outcome{std::move(value), std::move(failed)});
  });
  auto result = done.get_future();
  ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  Outcome outcome = result.get();
  ASSERT_TRUE(outcome.value.has_value());
  EXPECT_EQ(*outcome.value, "lumbra2-block");
  ASSERT_FALSE(outcome.failed.has_value());
  EXPECT_EQ(outcome.failed.error().to_string(), "disk full");
}

TEST(AsyncRuntime, AFailingTaskDoesNotStopTheRuntime) {
  const auto& rt = runtime_handle();
  const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
  // The co_return is never reached, but it makes the lambda a coroutine, so the exception is
  // thrown inside the task and not by the call to spawn.
  rt.spawn([]() -> asio::awaitable<void> {
    throw std::runtime_error("request failed");
    co_return;
  });
  // More failing handlers than workers: each worker must survive its own.
  for (unsigned i = 0; i <= workers; ++i) {
    // With 4 workers this posts 5 failing handlers, so if each failure ended its worker none would
    // be left for the barrier below.
    asio::post(rt.executor(), [] { throw std::logic_error("handler failed"); });
  }
  // One handler per worker, all waiting for each other: they can only finish
  // when every worker is back at work (and done reporting its failure).
  std::promise<void> all_back;
  // std::barrier requires a completion function that cannot throw; it runs once, when the last
  // worker arrives.
  auto on_all = [&all_back]() noexcept { all_back.set_value(); };
  auto barrier = std::make_shared<std::barrier<decltype(on_all)>>(static_cast<std::ptrdiff_t>(workers), on_all);
  for (unsigned i = 0; i < workers; ++i) {
    // Each handler shares ownership of the barrier, because the test may return while workers are
    // still leaving it.
    asio::post(rt.executor(), [barrier] { barrier->arrive_and_wait(); });
  }
  EXPECT_EQ(all_back.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

TEST(AsyncRuntime, AThreadThatCannotStartStopsAndJoinsThoseStarted) {
  std::atomic<bool> stopped{false};
  std::atomic<int> finished{0};
  int calls = 0;
  auto start = [&] {
    // The third of four calls throws, leaving two threads that are running and blocked.
    if (++calls == 3) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "no thread");
    return std::thread([&] {
      // Blocks while the value is false and returns at once if stop has already set it, so a late
      // thread cannot miss the signal.
      stopped.wait(false);
      finished.fetch_add(1);
    });
  };
  auto stop = [&] {
    stopped = true;
    stopped.notify_all();
  };
  // A std::thread destroyed while joinable ends the process, so the helper must stop and join the
  // first two before it passes the error on.
  EXPECT_THROW((void)detail::start_threads(4, start, stop), std::system_error);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(finished.load(), 2) << "both started threads were joined before the error went on";
}

// At exit the runtime is stopped and waits for the handler that is running;
// the statics made before the runtime are destroyed only afterwards.
std::promise<void> handler_started;
std::promise<void> handler_release;
std::atomic<bool> handler_finished{false};

struct CheckAfterTheRuntime {
  // Replaces the status given to std::exit with the verdict, 0 if the handler finished and 1 if
  // not, and skips the remaining destructors.
  ~CheckAfterTheRuntime() { std::_Exit(handler_finished ? 0 : 1); }
};
struct ReleaseBeforeTheRuntime {
  ~ReleaseBeforeTheRuntime() { handler_release.set_value(); }
};

// Function statics are destroyed in reverse order of construction. `release` goes first and frees
// the handler, the runtime then stops and joins its threads, and `check` goes last and reads the
// flag. A status of 2 would mean that `check` was never destroyed.
TEST(AsyncRuntimeExit, TheRuntimeIsJoinedBeforeEarlierStaticsAreDestroyed) {
  // In gtest's threadsafe style the child starts the test binary afresh, so it builds its own
  // runtime in the order the case needs.
  lumbra2::testing::use_threadsafe_death_tests();
  EXPECT_EXIT(
      {
        static CheckAfterTheRuntime check;
        const auto& rt = runtime_handle();
        static ReleaseBeforeTheRuntime release;
        asio::post(rt.executor(), [&io = rt.executor().context()] {
          handler_started.set_value();
          handler_release.get_future().wait();
          // Only the exit stops the runtime: finishing once it has shows
          // that the exit waited for this handler.
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
          while (!io.stopped() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
          // False if the deadline passed before the runtime was stopped, which turns into exit
          // status 1.
          handler_finished = io.stopped();
        });
        handler_started.get_future().wait();
        std::exit(2);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
