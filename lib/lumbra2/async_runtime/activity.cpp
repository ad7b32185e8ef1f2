/*
 * Keeps two process-wide counters, marks now busy and marks ended, which the mark objects change
 * as they are made and destroyed.
 */
#include "lumbra2/async_runtime/activity.hpp"

namespace lumbra2::async_runtime {

namespace detail {
std::atomic<bool> g_activity_tracked{false};
}

namespace {

std::atomic<std::size_t> g_busy{0};
std::atomic<std::uint64_t> g_ended{0};

}  // namespace

void track_activity(bool on) noexcept { detail::g_activity_tracked.store(on); }

// Two loads, not one snapshot; busy is read first to match the order in ~BusyMark.
Activity activity() noexcept { return {g_busy.load(), g_ended.load()}; }

BusyMark::BusyMark() noexcept : counted_(activity_tracked()) {
  if (counted_) g_busy.fetch_add(1);
}

BusyMark::~BusyMark() {
  if (!counted_) return;
  // Ended first: a reader that sees the work gone sees it ended.
  g_ended.fetch_add(1);
  g_busy.fetch_sub(1);
}

IdleMark::IdleMark() noexcept {
  if (!activity_tracked()) return;
  std::size_t busy = g_busy.load();
  // A failed exchange reloads `busy`, so zero is tested again before each try.
  while (busy > 0 && !g_busy.compare_exchange_weak(busy, busy - 1)) {
  }
  // On success `busy` still holds the old, nonzero value.
  counted_ = busy > 0;
}

IdleMark::~IdleMark() {
  if (counted_) g_busy.fetch_add(1);
}

}  // namespace lumbra2::async_runtime
