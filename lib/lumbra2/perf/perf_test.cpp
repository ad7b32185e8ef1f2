/*
 * Checks which values switch profiling on, the exact report texts and that a disabled profiler
 * leaves no trace. Most of the report tests drive a local PerfCounters with made-up time points,
 * so their results do not depend on how fast the machine is. The free functions depend on a flag
 * cached for the whole process; the disabled case therefore runs in this process, while the
 * enabled one needs a child process of its own.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "lumbra2/perf/perf.hpp"
#include "lumbra2/testing/reactive.hpp"

namespace {

using namespace lumbra2::perf;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// The whole time goes into one phase, so the frame's total equals the argument exactly.
FrameRecord frame_of(microseconds total) {
  FrameRecord f;
  f.render = total;
  return f;
}

// Without a newline find returns npos, and substr then yields the whole text.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(Profiler, EnabledByAnyValidText) {
  struct Case {
    const char* value;
    bool enabled;
  };
  const Case cases[] = {
      {nullptr, false}, {"", true}, {"1", true}, {"да", true},
      {"\xff", false},  {"a\xc3", false},  // truncated sequence
      {"\xed\xa0\x80", false},            // a surrogate is not text
  };
  // Streaming a null char pointer is undefined, hence the replacement text for the first case.
  for (const auto& c : cases) EXPECT_EQ(enabled_by(c.value), c.enabled) << (c.value ? c.value : "(unset)");
}

TEST(Profiler, SummaryOfFourFrames) {
  PerfCounters p;
  const auto t0 = Clock::time_point{} + std::chrono::hours(1);
  // Presetting the flag and the window start silences both reports, so record_frame must return
  // empty text four times.
  p.first_frame_reported = true;
  p.window_start = t0;
  for (int us : {10, 20, 30, 40}) EXPECT_EQ(p.record_frame(frame_of(microseconds(us)), t0 + milliseconds(10)), "");
  const std::string summary = p.flush(t0 + milliseconds(500));
  // The average is 100 / 4 = 25. The ranks over indices 0 to 3 are 1.5, 2.85 and 2.97, which round
  // to 2, 3 and 3, hence 30, 40 and 40.
  EXPECT_EQ(first_line(summary), "[PROFILE 1s] frames=4 frame_us(avg/p50/p95/p99)=25/30/40/40");
  EXPECT_TRUE(p.frame_times.empty());
  EXPECT_EQ(p.frames, 0u);
  // An explicit flush restarts the window even though only half a second has passed.
  EXPECT_EQ(p.window_start, t0 + milliseconds(500));
}

TEST(Profiler, FirstFrameReportThenOneSummaryAfterASecond) {
  PerfCounters p;
  // Set before the first frame. These counts must show in the first report and again in the
  // summary, because the first report clears nothing.
  p[PerfCounter::MeasureVisits] = 3;
  p[PerfCounter::StyleCalls] = 2;
  p[PerfCounter::DlCulled] = 1;
  const auto t0 = Clock::time_point{} + std::chrono::hours(1);
  FrameRecord first{microseconds(100), microseconds(200), microseconds(300), microseconds(401), 5, 60, 7};
  EXPECT_EQ(p.record_frame(first, t0),
            "[PROFILE first-frame] rebuild=100us layout=200us dl=300us render=401us TOTAL=1001us  draws=5 verts=60 "
            "cmds=7\n"
            "[PROFILE first-frame]   measure_visits=3 Button_layout=0 text_measure=0 measure_grid_calls=0 probe=0 "
            "estimated=0\n"
            "[PROFILE first-frame]   apply_styles_calls=2 iter=0 rule_test=0  dl_visits=0 culled=1 invisible=0\n");

  p[PerfTimer::MouseMoveUs] = 90;
  p[PerfCounter::MouseMoveDispatches] = 4;
  p[PerfCounter::MouseMoveDfsVisits] = 10;
  p[PerfTimer::TextMeasureUs] = 12;
  p[PerfCounter::TotalDispatchVisits] = 33;
  FrameRecord second{microseconds(1), microseconds(2), microseconds(3), microseconds(4), 1, 2, 3};
  // 1200 ms is past the one-second limit, so this frame closes the window and is counted in it.
  // The totals 1001 and 10 average to 505 after truncation, and the median rank 0.5 rounds up to
  // the larger value. The other rates are cut too: 101 / 2 = 50, 90 / 4 = 22 and 10 / 4 = 2.
  EXPECT_EQ(p.record_frame(second, t0 + milliseconds(1200)),
            "[PROFILE 1s] frames=2 frame_us(avg/p50/p95/p99)=505/1001/1001/1001\n"
            "  rebuild: 101us tot (50us/frame, visits=0)\n"
            "  animate: 0us tot (0us/frame, visits=0, ticking=0, returning_true=0)\n"
            "  layout:  202us tot (101us/frame, measure_visits=3, cache_hit=0, Button_layouts=0, text_measures=0[12us], "
            "grid_calls=0, grid_children=0, grid_estimated=0, grid_probe=0)\n"
            "  styles:  0us tot (0us/frame, calls=2, iter=0, rule_test=0)\n"
            "  dl:      303us tot (151us/frame, visits=0, culled=1, invisible=0, commands=10)\n"
            "  render:  405us tot (202us/frame, draws=6, verts=62)\n"
            "  events:  mousemove_dispatches=4 (90us tot, 22us/event, dfs_visits=10, avg_visits/event=2)\n"
            "  total_dispatch_visits=33\n");
  // flush clears the counters but must leave this flag set, or every window would bring another
  // first-frame report.
  EXPECT_TRUE(p.first_frame_reported);
  EXPECT_EQ(p[PerfCounter::Draws], 0u);
  EXPECT_EQ(p[PerfTimer::MouseMoveUs], 0u);
}

// Both divisors would be zero here; the summary must still print, with zeros.
TEST(Profiler, EmptySummaryAndNoMouseMoves) {
  PerfCounters p;
  const std::string s = p.flush(Clock::now());
  EXPECT_EQ(first_line(s), "[PROFILE 1s] frames=0 frame_us(avg/p50/p95/p99)=0/0/0/0");
  EXPECT_NE(s.find("  events:  mousemove_dispatches=0 (0us tot, 0us/event, dfs_visits=0, avg_visits/event=0)\n"),
            std::string::npos);
}

TEST(Profiler, DisabledEntryPointsTouchNothing) {
  // The flag is read once per process, so unsetting the variable here could come too late. The
  // test is skipped instead.
  if (std::getenv("LUMBRA_PROFILE") != nullptr) GTEST_SKIP() << "profiling is switched on for this run";
  EXPECT_FALSE(is_enabled());
  incr(PerfCounter::Draws);
  add(PerfCounter::Vertices, 5);
  add_time(PerfTimer::StylesUs, milliseconds(3));
  record_frame(frame_of(microseconds(10)));
  const auto& p = thread_counters();
  EXPECT_EQ(p.frames, 0u);
  EXPECT_EQ(p[PerfCounter::Draws], 0u);
  EXPECT_EQ(p[PerfTimer::StylesUs], 0u);
  // Capacity, unlike size, would also reveal a frame time that was stored and cleared again.
  EXPECT_EQ(p.frame_times.capacity(), 0u) << "nothing allocated";
}

// The variable has to be set before the first is_enabled call, as the answer is cached. The child
// process keeps that answer away from the other tests. Its exit code reports that 2999 ns were
// counted as 2, and the pattern checks the text on standard error, reaching into the report's
// second line for the button count.
TEST(Profiler, EnvironmentSwitchesTheFirstFrameReportOn) {
  lumbra2::testing::use_threadsafe_death_tests();
  EXPECT_EXIT(
      {
        setenv("LUMBRA_PROFILE", "", 1);
        incr(PerfCounter::ButtonLayouts);
        add_time(PerfTimer::TextMeasureUs, std::chrono::nanoseconds(2999));
        record_frame(frame_of(microseconds(7)));
        std::exit(thread_counters()[PerfTimer::TextMeasureUs] == 2 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "^\\[PROFILE first-frame\\] rebuild=0us layout=0us dl=0us render=7us TOTAL=7us"
                                    ".*Button_layout=1 ");
}

}  // namespace
