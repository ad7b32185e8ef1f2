#pragma once
// Shared helpers of the reactive tests: a counting window and a fixture that
// leaves the UI thread's runtime as a fresh test expects it.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "lumbra2/async_runtime/main_thread.hpp"
#include "lumbra2/signal/signal.hpp"
#include "lumbra2/core/element_id.hpp"

namespace lumbra2::testing {

// Death tests re-run the binary instead of forking: safe with the runtime's
// threads around, and the child starts with fresh process-wide state.
inline void use_threadsafe_death_tests() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

class CountingWindow : public signal::MainWindow {
 public:
  void request_redraw() override { redraws.fetch_add(1); }
  bool is_fullscreen() const override { return fullscreen; }
  void set_fullscreen(bool on) override {
    fullscreen = on;
    switches += 1;
  }
  std::atomic<int> redraws{0};
  bool fullscreen = false;
  int switches = 0;
};

inline core::ElementId new_element() { return core::next_element_id(); }

// Clears what earlier tests left on this thread: dirty marks, pending
// effects and callbacks, registered windows.
inline void reset_ui_thread() {
  async_runtime::poll_main_thread_callbacks();
  signal::drain_and_run_effects();
  for (auto id : signal::dirty_element_ids()) signal::clear_element_dirty(id);
  signal::clear_window();
  async_runtime::clear_async_window();
}

class ReactiveTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_ui_thread(); }
  void TearDown() override {
    for (auto id : elements_) signal::cleanup_element(id);
    reset_ui_thread();
  }
  // A fresh element id, forgotten by the runtime when the test ends.
  core::ElementId element() { return elements_.emplace_back(new_element()); }

 private:
  std::vector<core::ElementId> elements_;
};

}  // namespace lumbra2::testing
