/*
 * Exercises effects through real signals: when they run, what they subscribe to, who owns them and
 * how the drain ends. Most cases create an effect that counts its runs, set a signal, drain and
 * compare the count; creating with create_effect already accounts for one run. Setting a signal
 * only queues its readers, so a count moves at the drain and not at the set. The death tests cover
 * use of the runtime from inside a cleanup, which ends the process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lumbra2/signal/signal.hpp"
#include "lumbra2/testing/reactive.hpp"
#include "support/log.hpp"

namespace {

using namespace lumbra2::signal;

// The tests share container_build, which lets them create effects inside an element's build
// without a real container.
class EffectTest : public lumbra2::testing::ReactiveTest {
 protected:
  // The reactive container's build: tracking and a scope around the builder.
  template <class F>
  void container_build(ElementId container, F builder) {
    // Tracking encloses the scope, so a read in the builder would subscribe the container, while
    // effects created there are owned by it.
    begin_tracking(container);
    begin_element_scope(container);
    builder();
    end_element_scope();
    end_tracking();
  }
};

TEST_F(EffectTest, RunsAtOnceAndSubscribesItselfNotTheElementBeingBuilt) {
  auto s = use_signal(1);
  const ElementId e = element();
  std::vector<int> seen;
  // The read happens during the container's build but inside the effect, so only the effect may
  // become a subscriber.
  container_build(e, [&] { create_effect([&] { seen.push_back(s.get()); }); });
  EXPECT_EQ(seen, std::vector<int>{1});

  s.set(2);
  // A dirty element here would mean that the read had leaked into the surrounding build.
  EXPECT_FALSE(is_element_dirty(e));
  EXPECT_EQ(seen, std::vector<int>{1}) << "reruns wait for the drain";
  drain_and_run_effects();
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

TEST_F(EffectTest, TwoChangesBeforeTheDrainRunItOnce) {
  auto s = use_signal(0);
  int runs = 0;
  create_effect([&] {
    (void)s.get();
    (void)s.get();  // one dependency however often it is read
    ++runs;
  });
  s.set(1);
  s.set(2);
  drain_and_run_effects();
  // One run at creation and one for both changes together.
  EXPECT_EQ(runs, 2);
}

TEST_F(EffectTest, WritesSettleWithinOneDrain) {
  // An effect feeding its own input until the value is stable, and a second
  // effect following the first one's output.
  auto input = use_signal(0);
  auto doubled = use_signal(0);
  std::vector<int> followed;
  // At creation v is 0 and input becomes 1. The drain then runs it with 1, 2 and 3, and the run
  // with 3 writes no new input, so it settles with doubled at 6.
  create_effect([&] {
    const int v = input.get();
    if (v < 3) input.set(v + 1);
    doubled.set(v * 2);
  });
  create_effect([&] { followed.push_back(doubled.get()); });
  drain_and_run_effects();
  EXPECT_EQ(input.get_untracked(), 3);
  EXPECT_EQ(doubled.get_untracked(), 6);
  // Only the last value is checked, since how many intermediate values the follower sees depends
  // on the batches.
  EXPECT_EQ(followed.back(), 6);
}

TEST_F(EffectTest, RunThatNoLongerReadsIsNotQueued) {
  auto gate = use_signal(true);
  auto a = use_signal(0);
  int runs = 0;
  create_effect([&] {
    ++runs;
    if (gate.get()) (void)a.get();
  });
  // The second run finds the gate closed and reads only the gate, so its dependency on a is gone
  // and setting a queues nothing.
  gate.set(false);
  drain_and_run_effects();
  a.set(1);
  drain_and_run_effects();
  EXPECT_EQ(runs, 2);
}

// Follows one effect through registered, run, pending and disposed. Only the explicit run in the
// middle counts, hence the final 1.
TEST_F(EffectTest, CleanupOfAPendingEffectDisposesIt) {
  auto s = use_signal(0);
  const ElementId e = element();
  int runs = 0;
  EffectId id = 0;
  container_build(e, [&] {
    id = create_effect_with_cleanup([&]() -> std::optional<Cleanup> {
      (void)s.get();
      ++runs;
      return std::nullopt;
    });
  });
  EXPECT_EQ(runs, 0) << "registered, not run";
  s.set(1);
  EXPECT_EQ(runs, 0) << "no dependencies before its first run";
  run_effect(id);
  s.set(2);  // now pending
  cleanup_element(e);
  cleanup_element(e);  // the second call disposes nothing
  drain_and_run_effects();
  // Running a disposed id is allowed and does nothing: its slot still exists but is no longer
  // alive.
  run_effect(id);
  s.set(3);
  drain_and_run_effects();
  EXPECT_EQ(runs, 1);
}

TEST_F(EffectTest, CleanupRunsBeforeTheNextRunAndAtDisposal) {
  auto s = use_signal(0);
  const ElementId e = element();
  std::vector<std::string> log;
  container_build(e, [&] {
    const EffectId id = create_effect_with_cleanup([&]() -> std::optional<Cleanup> {
      const int v = s.get();
      log.push_back("run " + std::to_string(v));
      // v is captured by value, so each cleanup names the run that returned it and not the
      // signal's current value.
      return Cleanup([&log, v] { log.push_back("cleanup " + std::to_string(v)); });
    });
    run_effect(id);
  });
  s.set(1);
  drain_and_run_effects();
  // Nothing is pending at this point; the last log entry comes from disposal alone.
  cleanup_element(e);
  EXPECT_EQ(log, (std::vector<std::string>{"run 0", "cleanup 0", "run 1", "cleanup 1"}));
}

// A reactive container that creates an effect in its builder: a rebuild
// replaces the effect instead of adding one more live one.
TEST_F(EffectTest, RebuildDisposesTheEffectsOfThePreviousBuild) {
  auto s = use_signal(0);
  const ElementId container = element();
  int runs = 0;
  auto builder = [&] { create_effect([&] { (void)s.get(); ++runs; }); };
  container_build(container, builder);
  // The second begin_element_scope disposes the first build's effect before the builder adds its
  // own.
  container_build(container, builder);
  EXPECT_EQ(runs, 2) << "each build runs its new effect once";

  runs = 0;
  s.set(1);
  drain_and_run_effects();
  // Without that disposal both effects would still be subscribed and this count would be 2.
  EXPECT_EQ(runs, 1) << "one rebuild leaves one live effect";

  cleanup_element(container);
  runs = 0;
  s.set(2);
  drain_and_run_effects();
  EXPECT_EQ(runs, 0);
}

TEST_F(EffectTest, NestedScopesOwnTheirOwnEffects) {
  auto s = use_signal(0);
  const ElementId outer = element(), inner = element();
  int outer_runs = 0, inner_runs = 0;
  container_build(outer, [&] {
    create_effect([&] { (void)s.get(); ++outer_runs; });
    container_build(inner, [&] { create_effect([&] { (void)s.get(); ++inner_runs; }); });
  });
  // Cleaning up the inner element must not reach the outer one's effect: after the change the
  // outer count goes from 1 to 2 and the inner one stays at 1.
  cleanup_element(inner);  // descendants are cleaned up one by one
  s.set(1);
  drain_and_run_effects();
  EXPECT_EQ(outer_runs, 2);
  EXPECT_EQ(inner_runs, 1);
  end_element_scope();  // on an empty stack: nothing
}

TEST_F(EffectTest, NestedRunKeepsTheOuterEffectRecording) {
  auto a = use_signal(0);
  auto b = use_signal(0);
  int inner_runs = 0, outer_runs = 0;
  // The inner effect reads no signal, so it can run only when the outer one calls it.
  const EffectId inner = create_effect_with_cleanup([&]() -> std::optional<Cleanup> {
    ++inner_runs;
    return std::nullopt;
  });
  create_effect([&] {
    ++outer_runs;
    run_effect(inner);
    (void)b.get();  // read after the nested run
  });
  (void)a;
  // Reruns the outer effect only if its read of b was recorded after the nested run had ended. If
  // the nested run left its own state behind, the outer count would stay at 1.
  b.set(1);
  drain_and_run_effects();
  EXPECT_EQ(outer_runs, 2);
  // One nested call for each of the two outer runs.
  EXPECT_EQ(inner_runs, 2);
}

TEST_F(EffectTest, DrainRunsOnlyPendingEffects) {
  auto s = use_signal(0);
  int registered_runs = 0, reader_runs = 0;
  const EffectId registered = create_effect_with_cleanup([&]() -> std::optional<Cleanup> {
    (void)s.get();
    ++registered_runs;
    return std::nullopt;
  });
  create_effect([&] {
    (void)s.get();
    ++reader_runs;
  });
  std::vector<std::string> lines;
  // Captures log lines to show that an ordinary drain gives no warning. The capture is removed
  // again before the local vector goes away.
  support::log::set_capture(&lines);
  drain_and_run_effects();  // nothing changed: nothing runs
  s.set(1);
  drain_and_run_effects();
  support::log::set_capture(nullptr);
  EXPECT_EQ(registered_runs, 0) << "never run, so it read nothing it could wait for";
  EXPECT_EQ(reader_runs, 2);
  EXPECT_TRUE(lines.empty());
  run_effect(registered);
  EXPECT_EQ(registered_runs, 1);
}

TEST_F(EffectTest, RunawayEffectIsStoppedAfterTheBoundAndResumedNextDrain) {
  auto s = use_signal(0);
  int runs = 0;
  bool stop = false;
  // The run at creation already sets the signal to 1, so the effect is pending before the first
  // drain.
  container_build(element(), [&] {
    create_effect([&] {
      ++runs;
      const int v = s.get();
      if (!stop) s.set(v + 1);  // always a new value
    });
  });

  std::vector<std::string> lines;
  support::log::set_capture(&lines);
  // Drops the creation run from the count, leaving only the runs made by the drain.
  runs = 0;
  drain_and_run_effects();
  // Each run queues the next, so the drain goes on until the bound and leaves exactly one effect
  // queued, as the warning below says.
  EXPECT_EQ(runs, static_cast<int>(kMaxEffectRunsPerDrain));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("effect drain stopped after 10000 runs with 1 effects still pending"), std::string::npos)
      << lines[0];

  // Still pending: the next frame's drain goes on with it.
  runs = 0;
  drain_and_run_effects();
  EXPECT_EQ(runs, static_cast<int>(kMaxEffectRunsPerDrain));
  support::log::set_capture(nullptr);

  // The effect left in the queue runs once more, sets nothing, and the drain ends by itself.
  stop = true;
  runs = 0;
  drain_and_run_effects();
  EXPECT_EQ(runs, 1);
}

// The first run only stores the cleanup. The second calls it while the runtime is held, and even
// an untracked read is then a re-entrant use.
TEST(EffectDeath, CleanupUsingTheRuntimeStops) {
  lumbra2::testing::use_threadsafe_death_tests();
  EXPECT_DEATH(
      {
        auto s = use_signal(0);
        const EffectId id = create_effect_with_cleanup([s]() -> std::optional<Cleanup> {
          (void)s.get();
          return Cleanup([s] { (void)s.get_untracked(); });
        });
        run_effect(id);
        run_effect(id);
      },
      "re-entrant use of the signal runtime");
  // An index far beyond the slots of this thread reaches the range check in effect_at.
  EXPECT_DEATH(run_effect(1u << 30), "effect index out of range");
}

// A cleanup runs while the runtime is held, before the next run and at
// disposal; setting a signal there stops the program on both paths.
TEST(EffectDeath, CleanupSettingASignalStops) {
  lumbra2::testing::use_threadsafe_death_tests();
  // Taking the two signals separately lets one case write a signal the effect does not read, so
  // the stop cannot be put down to an effect that triggers itself.
  const auto effect_whose_cleanup_sets = [](RwSignal<int> read, RwSignal<int> written) {
    return create_effect_with_cleanup([read, written]() -> std::optional<Cleanup> {
      (void)read.get();
      return Cleanup([written] { written.set(1); });
    });
  };
  EXPECT_DEATH(
      {
        auto s = use_signal(0);
        auto other = use_signal(0);
        const EffectId id = effect_whose_cleanup_sets(s, other);
        run_effect(id);
        s.set(1);
        drain_and_run_effects();  // the rerun calls the cleanup first
      },
      "^re-entrant use of the signal runtime");
  // The effect is created inside the scope so that the element owns it. Running it after the scope
  // has closed changes no ownership, and cleanup_element still finds it and calls its cleanup.
  EXPECT_DEATH(
      {
        auto s = use_signal(0);
        const ElementId e = lumbra2::testing::new_element();
        begin_element_scope(e);
        const EffectId id = effect_whose_cleanup_sets(s, s);
        end_element_scope();
        run_effect(id);
        cleanup_element(e);  // disposal calls the cleanup
      },
      "^re-entrant use of the signal runtime");
}

}  // namespace
