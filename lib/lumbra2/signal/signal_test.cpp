/*
 * Exercises signals from creation to redraw: who a read subscribes, which writes notify, how
 * writes from other threads arrive, and which misuses stop the program. Most tests build an
 * element that reads a signal, change the signal and then look at the dirty set and at the redraw
 * counts of a window. Tests with worker threads join the worker first and then drain the posted
 * writes with poll_main_thread_callbacks. Cases that end the process or need an unset UI thread
 * record run their statement in a child process through the death-test macros.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "lumbra2/async_runtime/main_thread.hpp"
#include "lumbra2/signal/signal.hpp"
#include "lumbra2/testing/reactive.hpp"

namespace {

using namespace lumbra2::signal;
using lumbra2::async_runtime::poll_main_thread_callbacks;
using lumbra2::async_runtime::run_on_main_thread;
using lumbra2::testing::CountingWindow;

// Adds a stand-alone element build to the shared fixture. Because begin_tracking drops the
// element's earlier subscriptions, calling build again for one element replaces what it reads
// instead of adding to it.
class SignalTest : public lumbra2::testing::ReactiveTest {
 protected:
  // An element build that reads through `read`.
  template <class F>
  void build(ElementId element, F read) {
    begin_tracking(element);
    read();
    end_tracking();
  }
};

// get records a reader only when the tracking stack or the current effect is set, and
// get_untracked records none even inside a build. The change to "b" therefore finds no subscriber.
TEST_F(SignalTest, UntrackedReadsRecordNobody) {
  auto s = use_signal<std::string>("a");
  EXPECT_EQ(s.get(), "a");  // no build, no effect
  EXPECT_EQ(s.get_untracked(), "a");
  const ElementId e = element();
  build(e, [&] { (void)s.get_untracked(); });
  s.set("b");
  EXPECT_FALSE(has_dirty_elements());
  EXPECT_TRUE(dirty_element_ids().empty());
}

// record_read subscribes only the top of the tracking stack, so with `outer` below `inner` the
// read belongs to `inner` alone.
TEST_F(SignalTest, NestedBuildsSubscribeOnlyTheInnermost) {
  auto s = use_signal(1);
  const ElementId outer = element(), inner = element();
  begin_tracking(outer);
  begin_tracking(inner);
  (void)s.get();
  end_tracking();
  end_tracking();
  s.set(2);
  EXPECT_TRUE(is_element_dirty(inner));
  EXPECT_FALSE(is_element_dirty(outer));
}

TEST_F(SignalTest, ChangeMarksReadersAndRequestsRedrawsEqualValueDoesNothing) {
  auto window = std::make_shared<CountingWindow>();
  set_window(window);
  auto s = use_signal<std::vector<int>>({1, 2});
  const ElementId e = element();
  build(e, [&] { (void)s.get(); });

  // apply_set compares before it stores and returns on equality, so neither the dirty set nor the
  // redraw count moves.
  s.set({1, 2});
  EXPECT_FALSE(is_element_dirty(e));
  EXPECT_EQ(window->redraws, 0);

  s.set({1, 2, 3});
  EXPECT_TRUE(is_element_dirty(e));
  EXPECT_EQ(window->redraws, 1);
  EXPECT_EQ(s.get_untracked(), (std::vector<int>{1, 2, 3}));

  // Readers stay subscribed: a second change marks the element again.
  clear_element_dirty(e);
  s.set({4});
  EXPECT_TRUE(is_element_dirty(e));
  EXPECT_EQ(window->redraws, 2);
}

// The comparison in apply_set is the type's own ==. A NaN write therefore notifies each time,
// while writing 0.0 over -0.0 returns before the store.
TEST_F(SignalTest, FloatEqualityIsIeee) {
  struct Case {
    double held, written;
    bool notifies;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {nan, nan, true},    // NaN equals nothing, itself included
      {-0.0, 0.0, false},  // 0.0 == -0.0
      {1.5, 1.5, false},
      {1.5, 2.5, true},
  };
  for (const auto& c : cases) {
    auto s = use_signal(c.held);
    const ElementId e = element();
    build(e, [&] { (void)s.get(); });
    s.set(c.written);
    EXPECT_EQ(is_element_dirty(e), c.notifies) << c.held << " <- " << c.written;
    clear_element_dirty(e);
  }
  // The held zero keeps its sign bit, which shows that an equal write is dropped rather than
  // stored silently.
  auto s = use_signal(-0.0);
  s.set(0.0);
  EXPECT_TRUE(std::signbit(s.get_untracked())) << "an equal write keeps the held value";
}

// Neither set_always nor update compares values. The three redraws come from set_always(5), the
// empty update and the update from 5 to 15.
TEST_F(SignalTest, SetAlwaysAndUpdateNotifyWithoutChange) {
  auto window = std::make_shared<CountingWindow>();
  set_window(window);
  auto s = use_signal(5);
  const ElementId e = element();
  build(e, [&] { (void)s.get(); });

  s.set_always(5);
  EXPECT_TRUE(is_element_dirty(e));
  clear_element_dirty(e);
  s.update([](int&) {});
  EXPECT_TRUE(is_element_dirty(e));
  s.update([](int& v) { v += 10; });
  EXPECT_EQ(s.get_untracked(), 15);
  EXPECT_EQ(window->redraws, 3);
}

// notify_subscribers asks the notifiers whether or not the signal has readers, so one change gives
// `a` one request and `b` two.
TEST_F(SignalTest, ChangeWithoutReadersStillAsksEveryNotifier) {
  auto a = std::make_shared<CountingWindow>();
  auto b = std::make_shared<CountingWindow>();
  set_notifier(a);
  add_notifier(b);
  add_notifier(b);
  auto s = use_signal(0);
  s.set(1);
  EXPECT_EQ(a->redraws, 1);
  EXPECT_EQ(b->redraws, 2);  // registered twice, asked twice
  EXPECT_FALSE(has_dirty_elements());
}

// The second build starts by dropping the subscriptions to both signals and then records `b`
// again, so only a change of `b` marks the element.
TEST_F(SignalTest, RebuildThatNoLongerReadsIsNotMarked) {
  auto a = use_signal(0);
  auto b = use_signal(0);
  const ElementId e = element();
  build(e, [&] { (void)a.get(); (void)b.get(); });
  build(e, [&] { (void)b.get(); });
  a.set(1);
  EXPECT_FALSE(is_element_dirty(e));
  b.set(1);
  EXPECT_TRUE(is_element_dirty(e));
}

TEST_F(SignalTest, SubscribeElementAndOutOfRangeHandle) {
  auto s = use_signal(0);
  const ElementId e = element();
  s.subscribe_element(e);
  s.set(1);
  EXPECT_TRUE(is_element_dirty(e));
  clear_element_dirty(e);

  // An id of 1073741824, far past the signals created here. subscribe_element compares it with the
  // signal count and returns, whereas a read through the same handle would end the program.
  RwSignal<int> unknown(1u << 30);
  unknown.subscribe_element(e);  // ignored
  s.set(2);
  EXPECT_EQ(dirty_element_ids(), std::vector<ElementId>{e});
}

// The surplus end_tracking calls must not disturb the later build: only `inner` ends up
// subscribed, since the read before it finds an empty stack. Clearing an element that is not dirty
// leaves the set as it was.
TEST_F(SignalTest, EndingTrackingTooOftenAndClearingACleanElementChangeNothing) {
  auto s = use_signal(0);
  const ElementId outer = element(), inner = element(), clean = element();
  end_tracking();  // nothing tracked: nothing to end
  begin_tracking(outer);
  begin_tracking(inner);
  end_tracking();
  end_tracking();
  end_tracking();  // one too many: the stack stays empty
  (void)s.get();   // read outside any build
  build(inner, [&] { (void)s.get(); });
  s.set(1);
  clear_element_dirty(clean);
  EXPECT_EQ(dirty_element_ids(), std::vector<ElementId>{inner});
}

// A flip every frame clears an element and marks it again while other
// elements come and go: each dirty element is listed once, and an element
// cleared before another enters is not listed in its place.
TEST_F(SignalTest, ElementsClearedAndMarkedAgainAreListedOnceEach) {
  auto s = use_signal(0);
  auto t = use_signal(0);
  const ElementId f = element(), g = element(), h = element();
  build(f, [&] { (void)s.get(); });
  build(g, [&] { (void)s.get(); });
  build(h, [&] { (void)t.get(); });
  // Sorting both sides keeps the comparison independent of the order in which the dirty set stores
  // its ids.
  const auto sorted = [](std::vector<ElementId> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  // Each write differs from the value held, or it would be dropped as equal. In the first two
  // frames `t` goes 0, 1, -1, 101, 2, -2, 102, and `s` goes 0, 1, -1, 2, -2.
  for (int frame = 1; frame <= 3; ++frame) {
    SCOPED_TRACE(frame);
    t.set(frame);
    clear_element_dirty(h);
    s.set(frame);  // f and g enter after h left
    EXPECT_EQ(sorted(dirty_element_ids()), sorted({f, g}));
    t.set(-frame);
    clear_element_dirty(h);
    s.set(-frame);  // f and g are dirty already
    EXPECT_EQ(sorted(dirty_element_ids()), sorted({f, g}));
    t.set(frame + 100);
    EXPECT_EQ(sorted(dirty_element_ids()), sorted({f, g, h}));
    for (ElementId id : {f, g, h}) clear_element_dirty(id);
    EXPECT_FALSE(has_dirty_elements());
  }
}

// The marking walks the per-element index, so an element that read two signals is visited once and
// one that read nothing has no entry. Effects are outside that index: the single run counted is
// the one made at creation.
TEST_F(SignalTest, MarkAllReactiveDirtyMarksEveryReaderOnce) {
  auto window = std::make_shared<CountingWindow>();
  set_window(window);
  auto a = use_signal(0);
  auto b = use_signal(0);
  const ElementId reads_both = element(), reads_a = element(), reads_nothing = element();
  build(reads_both, [&] { (void)a.get(); (void)b.get(); });
  build(reads_a, [&] { (void)a.get(); });
  build(reads_nothing, [] {});
  int effect_runs = 0;
  create_effect([&] {
    (void)a.get();
    ++effect_runs;
  });

  mark_all_reactive_dirty();
  auto dirty = dirty_element_ids();
  std::sort(dirty.begin(), dirty.end());
  EXPECT_EQ(dirty, (std::vector<ElementId>{reads_both, reads_a}));
  EXPECT_EQ(window->redraws, 1);
  drain_and_run_effects();
  EXPECT_EQ(effect_runs, 1) << "no effect is queued";
}

TEST_F(SignalTest, ContainerValuesCompareByContent) {
  auto set_signal = use_signal(std::set<std::string>{"a", "b"});
  auto map_signal = use_signal(std::map<std::string, int>{{"x", 1}});
  auto opt_signal = use_signal(std::optional<std::string>{});
  auto shared = use_signal(SharedValue<std::vector<std::string>>({"d1", "d2"}));
  const ElementId e = element();
  build(e, [&] {
    (void)set_signal.get();
    (void)map_signal.get();
    (void)opt_signal.get();
    (void)shared.get();
  });

  // Each of these writes builds a new object with equal contents. A set orders its members, so
  // {"b", "a"} equals {"a", "b"}, and SharedValue compares what its pointers refer to, not the
  // pointers.
  set_signal.set({"b", "a"});
  map_signal.set({{"x", 1}});
  opt_signal.set(std::nullopt);
  shared.set(SharedValue<std::vector<std::string>>({"d1", "d2"}));  // another list, same content
  EXPECT_FALSE(is_element_dirty(e));

  // Holds its own reference to the two-entry list. The later write puts another pointer into the
  // signal and leaves that list untouched, so its size stays 2.
  const auto first = shared.get_untracked();
  EXPECT_TRUE(first.shares_with(shared.get_untracked())) << "a read copies the reference";
  shared.set(SharedValue<std::vector<std::string>>({"d1"}));
  EXPECT_TRUE(is_element_dirty(e));
  EXPECT_EQ(first->size(), 2u) << "earlier reads keep their list";
}

// The cost of tracking must follow the element's own reads; the index that
// makes it so must stay consistent with every subscriber set.
TEST_F(SignalTest, CleanupForgetsSubscriptionsAmongManySignals) {
  std::vector<RwSignal<int>> many;
  for (int i = 0; i < 2000; ++i) many.push_back(use_signal(i));
  const ElementId e = element(), other = element();
  // Signal 7 is read twice but enters the element's list once, so the index holds 7 and 1500 for
  // `e`.
  build(e, [&] { (void)many[7].get(); (void)many[1500].get(); (void)many[7].get(); });
  build(other, [&] { (void)many[7].get(); });

  cleanup_element(e);
  many[7].set(-1);
  many[1500].set(-1);
  EXPECT_EQ(dirty_element_ids(), std::vector<ElementId>{other});
  // The changes above test the subscriber sets of the signals; this call tests the per-element
  // index. If `e` were left in either one, it would show up in the dirty list.
  mark_all_reactive_dirty();
  EXPECT_EQ(dirty_element_ids(), std::vector<ElementId>{other});

  // A cleaned-up element may be tracked again from scratch.
  build(e, [&] { (void)many[1500].get(); });
  many[1500].set(-2);
  EXPECT_TRUE(is_element_dirty(e));
}

// --- other threads ---------------------------------------------------------

TEST_F(SignalTest, OffThreadSetIsForwardedAndAppliedInPostingOrder) {
  // Registered with the async runtime and not as a signal notifier, so its count measures
  // postings: two set calls and one set_always make 3.
  auto window = std::make_shared<CountingWindow>();
  lumbra2::async_runtime::set_async_window(window);
  auto s = use_signal(0);
  const ElementId e = element();
  build(e, [&] { (void)s.get(); });

  std::thread([s] {
    EXPECT_FALSE(is_main_thread());
    s.set(1);
    s.set(2);
    s.set_always(3);
  }).join();
  EXPECT_EQ(s.get_untracked(), 0) << "nothing happens before the drain";
  EXPECT_FALSE(is_element_dirty(e));
  EXPECT_EQ(window->redraws, 3);

  poll_main_thread_callbacks();
  // The writes are applied as 1, 2, 3, and the last one posted has to win; another order could
  // leave an older value behind.
  EXPECT_EQ(s.get_untracked(), 3);
  EXPECT_TRUE(is_element_dirty(e));
}

TEST_F(SignalTest, ForwardedEqualSetChangesNothing) {
  auto window = std::make_shared<CountingWindow>();
  lumbra2::async_runtime::set_async_window(window);
  // A separate window takes the redraws of direct changes, so `window` counts only the request
  // made by the posting.
  set_window(std::make_shared<CountingWindow>());
  auto s = use_signal(0);
  const ElementId e = element();
  build(e, [&] { (void)s.get(); });
  std::thread([s] { s.set(5); }).join();
  s.set(5);  // the UI thread got there first
  // Removes the mark left by the direct write of 5. If the drained write of the same value
  // notified, the element would be dirty again.
  clear_element_dirty(e);
  poll_main_thread_callbacks();
  EXPECT_FALSE(is_element_dirty(e));
  EXPECT_EQ(window->redraws, 1) << "the posting itself still woke the UI loop";
}

// Fresh processes: the UI thread record is process-wide and set once.
TEST(MainThreadRecord, FirstInitWinsAndNoThreadCountsBeforeIt) {
  lumbra2::testing::use_threadsafe_death_tests();
  EXPECT_EXIT(
      {
        bool ok = !is_main_thread();
        std::thread([&] { ok = ok && !is_main_thread(); }).join();
        init_main_thread();
        std::thread([&] {
          // A second init finds a thread already recorded and changes nothing. The main thread
          // cached "no" before the first init, but the raised change count makes it check again,
          // so its final answer is true.
          init_main_thread();
          ok = ok && !is_main_thread();
        }).join();
        ok = ok && is_main_thread();
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(MainThreadRecord, CreatingTheRuntimeRecordsTheUiThreadSoEarlySetsAreForwarded) {
  lumbra2::testing::use_threadsafe_death_tests();
  EXPECT_EXIT(
      {
        // No init_main_thread: the window does not exist yet.
        auto s = use_signal(0);
        bool other_is_main = true;
        std::thread([&] {
          other_is_main = is_main_thread();
          // The worker is not the recorded thread, so the value is posted and the signal still
          // reads 0 until the drain stores 7.
          s.set(7);
        }).join();
        const bool waited = s.get_untracked() == 0;
        poll_main_thread_callbacks();
        std::exit(!other_is_main && waited && s.get_untracked() == 7 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The main thread's own use_signal cannot correct the record, because creating a runtime records a
// thread only when none is set. After the claim the write of 2 is applied at once instead of being
// posted, and the worker's 3 arrives through the drain.
TEST(MainThreadRecord, AClaimOverridesAWorkerThatTouchedSignalsFirst) {
  lumbra2::testing::use_threadsafe_death_tests();
  EXPECT_EXIT(
      {
        // The worker's runtime records the worker as the UI thread.
        std::thread([] { (void)use_signal(1).get_untracked(); }).join();
        const bool stale = !is_main_thread();
        auto s = use_signal(0);
        claim_main_thread();
        s.set(2);
        const bool direct = s.get_untracked() == 2;
        std::thread([s] { s.set(3); }).join();
        poll_main_thread_callbacks();
        std::exit(stale && is_main_thread() && direct && s.get_untracked() == 3 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// --- programming errors ----------------------------------------------------

struct Tripwire {
  RwSignal<int> target;
  // Shared so that setting the flag after use_signal reaches the copy stored in the signal.
  // Temporaries destroyed on the way there still see false and read nothing.
  std::shared_ptr<bool> armed;
  ~Tripwire() {
    if (armed && *armed) (void)target.get_untracked();
  }
  bool operator==(const Tripwire&) const { return true; }
};

TEST(SignalDeath, ProgrammingErrorsStopTheProgram) {
  lumbra2::testing::use_threadsafe_death_tests();
  // Handles carry only an id, so one of the wrong type can be made from a valid id. The mismatch
  // is found when the type tag of the stored box is compared.
  EXPECT_DEATH(
      {
        auto s = use_signal(1);
        RwSignal<std::string> wrong(s.id());
        (void)wrong.get();
      },
      "^Signal type mismatch\n$");
  EXPECT_DEATH(
      {
        auto s = use_signal(1);
        RwSignal<double> wrong(s.id());
        (void)wrong.get_untracked();
      },
      "Signal type mismatch");
  // The write goes through the same tag check before it compares values, so an int signal is not
  // converted to long.
  EXPECT_DEATH(
      {
        auto s = use_signal(1);
        RwSignal<long> wrong(s.id());
        wrong.set(2);
      },
      "Signal type mismatch");
  // update holds the runtime exclusively while the callable runs, so even a shared access from
  // inside it conflicts.
  EXPECT_DEATH(
      {
        auto s = use_signal(1);
        s.update([&](int&) { (void)s.get_untracked(); });
      },
      "re-entrant use of the signal runtime");
  // The notifier is called from within the write, while apply_set still holds the runtime, and its
  // read then asks for the runtime a second time.
  EXPECT_DEATH(
      {
        struct Meddler : RedrawNotifier {
          // RwSignal has no default constructor, so the member starts with id 0 and is assigned
          // the real handle below.
          RwSignal<int> s{0};
          void request_redraw() override { (void)s.get(); }
        };
        auto s = use_signal(1);
        auto m = std::make_shared<Meddler>();
        m->s = s;
        set_notifier(m);
        s.set(2);
      },
      "re-entrant use of the signal runtime");
  // Ids are positions in the signal list. With one signal the only valid id is 0, so id 1 is the
  // first one out of range.
  EXPECT_DEATH(
      {
        (void)use_signal(1);
        (void)RwSignal<int>(1).get();
      },
      "signal index out of range: the index is 1 but this thread has 1 signals");
  // The Tripwire lives in the worker's runtime and is destroyed along with it. Its destructor then
  // reads a signal of the runtime that is being torn down.
  EXPECT_DEATH(
      {
        std::thread([] {
          auto target = use_signal(0);
          auto armed = std::make_shared<bool>(false);
          (void)use_signal(Tripwire{target, armed});
          *armed = true;
        }).join();  // the Tripwire's destructor runs at thread end
      },
      "was used while its thread was ending");
}

// A type of the test's own, so that the expected message can name it. `serial` lets two values
// differ, which a set needs in order to go past the equality check.
struct Meter {
  int serial = 0;
  bool operator==(const Meter&) const = default;
};

// Another thread sees a runtime of its own: reading or changing a value there
// would silently act on the wrong signals, so every access off the UI thread
// stops, naming the value's type. A set is forwarded instead (see above);
// applying one on a thread that is not the UI thread stops as well.
TEST(SignalDeath, ValuesAreUsedOnTheUiThreadOnly) {
  lumbra2::testing::use_threadsafe_death_tests();
  // Used as a regular expression, so the parentheses in the type name are escaped.
  const char* message = "check failed: a signal of \\(anonymous namespace\\)::Meter used off the UI thread";
  // The worker gets an empty runtime of its own. The thread check comes before the slot lookup, so
  // the message names the thread error and not an index out of range.
  EXPECT_DEATH(
      {
        auto s = use_signal(Meter{});
        std::thread([s] { (void)s.get(); }).join();
      },
      message);
  EXPECT_DEATH(
      {
        auto s = use_signal(Meter{});
        std::thread([s] { (void)s.get_untracked(); }).join();
      },
      message);
  // update does not forward as the set functions do; it stops before the callable is run.
  EXPECT_DEATH(
      {
        auto s = use_signal(Meter{});
        std::thread([s] { s.update([](Meter& m) { ++m.serial; }); }).join();
      },
      message);
  EXPECT_DEATH(
      {
        auto s = use_signal(Meter{});
        s.set(Meter{1});
        // A drain on a worker: the forwarded set is applied off the UI thread.
        std::thread([s] {
          // Posted because the main thread is the recorded one. The drain calls apply_set
          // directly, which checks the thread and stops instead of posting the value again.
          s.set(Meter{2});
          poll_main_thread_callbacks();
        }).join();
      },
      message);
}

}  // namespace
