#pragma once
// Frame profiler of the UI thread, switched on by LUMBRA_PROFILE. When it is
// off every entry point returns after one check of a cached flag.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumbra2::perf {

enum class PerfTimer : std::size_t {
  StylesUs,
  AnimateUs,
  MouseMoveUs,
  TextMeasureUs,  // stays last: the timer count follows from it
};
inline constexpr std::size_t kTimerCount = std::to_underlying(PerfTimer::TextMeasureUs) + 1;

enum class PerfCounter : std::size_t {
  RebuildVisits,
  AnimateVisits,
  AnimateReturningTrue,
  AnimateTicking,
  MeasureVisits,
  MeasureCacheHits,
  GridCalls,
  GridChildren,
  GridEstimated,
  GridProbe,
  ButtonLayouts,
  TextMeasures,
  DlVisits,
  DlCulled,
  DlInvisible,
  TotalDispatchVisits,
  MouseMoveDfsVisits,
  MouseMoveDispatches,
  StyleCalls,
  StyleIter,
  StyleRuleTests,
  Draws,
  Vertices,
  Commands,  // stays last: the counter count follows from it
};
inline constexpr std::size_t kCounterCount = std::to_underlying(PerfCounter::Commands) + 1;

using Clock = std::chrono::steady_clock;

// What the frame pipeline reports for one rendered frame.
struct FrameRecord {
  Clock::duration rebuild{};
  Clock::duration layout{};
  Clock::duration display_list{};
  Clock::duration render{};
  std::uint64_t draws = 0;
  std::uint64_t vertices = 0;
  std::uint64_t commands = 0;
};

struct PerfCounters {
  std::vector<std::uint64_t> frame_times;  // each frame's total (µs) since the last summary
  std::optional<Clock::time_point> window_start;
  std::uint64_t frames = 0;
  std::uint64_t rebuild_us = 0;
  std::uint64_t layout_us = 0;
  std::uint64_t dl_us = 0;
  std::uint64_t render_us = 0;
  std::array<std::uint64_t, kTimerCount> timers{};
  std::array<std::uint64_t, kCounterCount> counters{};
  bool first_frame_reported = false;

  std::uint64_t& operator[](PerfCounter c) { return counters[std::to_underlying(c)]; }
  std::uint64_t operator[](PerfCounter c) const { return counters[std::to_underlying(c)]; }
  std::uint64_t& operator[](PerfTimer t) { return timers[std::to_underlying(t)]; }
  std::uint64_t operator[](PerfTimer t) const { return timers[std::to_underlying(t)]; }

  // Counts the frame; returns the report text it produces (the first-frame
  // report and/or a summary), empty when there is none.
  [[nodiscard]] std::string record_frame(const FrameRecord& frame, Clock::time_point now);
  // Returns the summary of the window and starts a new one at `now`.
  [[nodiscard]] std::string flush(Clock::time_point now);
};

// Whether a value of LUMBRA_PROFILE switches profiling on: any valid UTF-8
// text, the empty one included; absent (nullptr) or invalid text does not.
[[nodiscard]] bool enabled_by(const char* value) noexcept;
namespace detail {
// Reads LUMBRA_PROFILE; is_enabled keeps the answer.
[[nodiscard]] bool read_enabled();
void count(PerfCounter counter, std::uint64_t count);
}  // namespace detail

// Decided from the environment on the first call, then cached. Inline, as
// are the counters: hot loops count with profiling off, where a call costs
// more than the test.
[[nodiscard]] inline bool is_enabled() {
  static const bool enabled = detail::read_enabled();
  return enabled;
}

// The calling thread's counters (the UI thread is the only one that records).
PerfCounters& thread_counters();

inline void incr(PerfCounter counter) {
  if (is_enabled()) detail::count(counter, 1);
}
inline void add(PerfCounter counter, std::uint64_t count) {
  if (is_enabled()) detail::count(counter, count);
}
void add_time(PerfTimer timer, Clock::duration elapsed);
// Called once per rendered frame; writes the reports to standard error.
void record_frame(const FrameRecord& frame);
// Writes the summary to standard error and starts a new window at `now`.
void flush(Clock::time_point now);

}  // namespace lumbra2::perf
