#pragma once
// The work in flight on the async runtime and its bridge, for the tests and
// tools that wait until the program has nothing left to do: tasks from
// their start to their end (less their idle waits), blocking jobs, and
// closures queued for the UI thread. Nothing is counted until a test or
// tool turns the count on; until then a mark costs one relaxed load.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace lumbra2::async_runtime {

// Marks made while the count is off are never counted, so turning it on
// or off leaves the numbers whole.
void track_activity(bool on) noexcept;

namespace detail {
extern std::atomic<bool> g_activity_tracked;
}

[[nodiscard]] inline bool activity_tracked() noexcept {
  return detail::g_activity_tracked.load(std::memory_order_relaxed);
}

struct Activity {
  std::size_t busy = 0;     // marks alive and not idle
  std::uint64_t ended = 0;  // busy marks ended so far; only grows
};
[[nodiscard]] Activity activity() noexcept;

// Busy from its making to its end; a move hands the count on.
class BusyMark {
 public:
  BusyMark() noexcept;
  BusyMark(BusyMark&& other) noexcept : counted_(other.counted_) { other.counted_ = false; }
  BusyMark(const BusyMark&) = delete;
  BusyMark& operator=(const BusyMark&) = delete;
  BusyMark& operator=(BusyMark&&) = delete;
  ~BusyMark();

 private:
  bool counted_ = false;
};

// Within a busy task: the task is idle while this lives (it waits for a
// message from outside or for a timer). It never takes the count below
// zero, so a wait outside any counted task changes nothing.
class IdleMark {
 public:
  IdleMark() noexcept;
  IdleMark(const IdleMark&) = delete;
  IdleMark& operator=(const IdleMark&) = delete;
  ~IdleMark();

 private:
  bool counted_ = false;
};

}  // namespace lumbra2::async_runtime
