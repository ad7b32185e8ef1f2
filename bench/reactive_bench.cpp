// Reactive core: signal changes reaching their readers, tracked reads, the
// main-thread bridge, and tracking/clean-up costs against the number of
// signals that exist.
#include <benchmark/benchmark.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "lumbra2/async_runtime/main_thread.hpp"
#include "lumbra2/signal/signal.hpp"
#include "lumbra2/core/element_id.hpp"

namespace {

using namespace lumbra2::signal;
using lumbra2::async_runtime::poll_main_thread_callbacks;
using lumbra2::async_runtime::run_on_main_thread;
using lumbra2::core::next_element_id;

// set → element and effect subscribers marked → effect drain.
void BM_SetMarkAndDrain(benchmark::State& state) {
  const auto subscribers = static_cast<int>(state.range(0));
  auto source = use_signal(0);
  const ElementId owner = next_element_id();
  std::vector<ElementId> readers;
  // The effects are created inside the owner's scope, while each reader subscribes in a tracking
  // span of its own. That is why the owner and the readers are all cleaned up after the loop.
  begin_element_scope(owner);
  for (int i = 0; i < subscribers; ++i) {
    const ElementId e = next_element_id();
    readers.push_back(e);
    begin_tracking(e);
    (void)source.get();
    end_tracking();
    create_effect([source] { benchmark::DoNotOptimize(source.get()); });
  }
  end_element_scope();
  int value = 0;
  for (auto _ : state) {
    // Counting up from the signal's initial 0 makes every set a real change: 1, 2, 3 and so on.
    source.set(++value);
    drain_and_run_effects();
  }
  state.counters["subscribers"] = subscribers;
  cleanup_element(owner);
  for (auto e : readers) cleanup_element(e);
  for (auto e : dirty_element_ids()) clear_element_dirty(e);
}
BENCHMARK(BM_SetMarkAndDrain)->Arg(1)->Arg(10)->Arg(1000);

void BM_TrackedGet(benchmark::State& state) {
  auto s = use_signal(42);
  const ElementId e = next_element_id();
  // Tracking opens once around the whole loop, so after the first read the element is reading a
  // signal it has already read.
  begin_tracking(e);
  for (auto _ : state) benchmark::DoNotOptimize(s.get());
  end_tracking();
  cleanup_element(e);
}
BENCHMARK(BM_TrackedGet);

// 10,000 posts from 4 threads, then one drain on this thread.
void BM_MainThreadPosts(benchmark::State& state) {
  constexpr int kThreads = 4, kPosts = 10'000;
  for (auto _ : state) {
    std::vector<int> ran;
    ran.reserve(kPosts);
    std::mutex order;
    int ticket = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&] {
        for (int i = 0; i < kPosts / kThreads; ++i) {
          // Taking the ticket and posting it happen under one lock, so queue order equals ticket
          // order. Without it a thread could take 5 and post after 6, and the check below would
          // fail.
          std::lock_guard lock(order);
          run_on_main_thread([&ran, n = ticket++] { ran.push_back(n); });
        }
      });
    }
    // Joining first puts all 4 × 2,500 posts in the queue before the single drain, and the check
    // indexes ran up to kPosts.
    for (auto& t : threads) t.join();
    poll_main_thread_callbacks();
    for (int i = 0; i < kPosts; ++i) {
      if (ran[static_cast<std::size_t>(i)] != i) state.SkipWithError("drained out of order");
    }
  }
  state.SetItemsProcessed(state.iterations() * kPosts);
}
BENCHMARK(BM_MainThreadPosts)->Unit(benchmark::kMillisecond)->UseRealTime();

// One element reading 3 signals rebuilt and cleaned up, with N live signals.
void BM_TrackingAndCleanupWithLiveSignals(benchmark::State& state) {
  // Static, so the signals outlast each call and the list only grows: going from 1,000 to 10,000
  // adds 9,000. The references below are taken after the growth, since push_back may move the
  // elements.
  static std::vector<RwSignal<int>> live;
  while (live.size() < static_cast<std::size_t>(state.range(0))) live.push_back(use_signal(0));
  const auto& a = live[0];
  const auto& b = live[live.size() / 2];
  const auto& c = live.back();
  for (auto _ : state) {
    const ElementId e = next_element_id();
    begin_tracking(e);
    benchmark::DoNotOptimize(a.get() + b.get() + c.get());
    end_tracking();
    begin_tracking(e);  // the rebuild drops the previous subscriptions
    benchmark::DoNotOptimize(a.get());
    end_tracking();
    // Each iteration uses a new element id, so it must drop its subscriptions here or they would
    // pile up.
    cleanup_element(e);
  }
  state.counters["live_signals"] = static_cast<double>(live.size());
}
BENCHMARK(BM_TrackingAndCleanupWithLiveSignals)->Arg(1'000)->Arg(10'000)->Arg(100'000);

}  // namespace

BENCHMARK_MAIN();
