/*
 * Adds up frame timings and event counts for each thread and turns them into text reports. The
 * free functions test the cached flag, fetch the calling thread's counters and pass on to the
 * member functions, which return text and do no output; write_stderr then prints it. Every
 * recorded frame goes into the totals first, may yield the one-time first-frame report, and closes
 * the window once a second has passed. Closing a window formats the totals before clearing them,
 * so that order has to stay.
 */
#include "lumbra2/perf/perf.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "support/utf8.hpp"

namespace lumbra2::perf {

namespace {

// Negative durations become 0 instead of wrapping to a huge unsigned number. Fractions are cut
// off, so 2999 ns counts as 2.
std::uint64_t micros(Clock::duration d) {
  if (d.count() <= 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(d).count());
}

std::uint64_t percentile(const std::vector<std::uint64_t>& sorted, double q) {
  const std::size_t n = sorted.size();
  const auto index = static_cast<std::size_t>(std::llround(q * static_cast<double>(n - 1)));
  return sorted[std::min(index, n - 1)];
}

void write_stderr(const std::string& text) {
  // Frames without a report produce empty text and so skip both the write and the flush.
  if (text.empty()) return;
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

std::string PerfCounters::record_frame(const FrameRecord& frame, Clock::time_point now) {
  // The durations are summed before the cut to microseconds, so the total can exceed the sum of
  // the parts: four phases of 900 ns give 0 each but a total of 3.
  const std::uint64_t total = micros(frame.rebuild + frame.layout + frame.display_list + frame.render);
  const std::uint64_t rebuild = micros(frame.rebuild);
  const std::uint64_t layout = micros(frame.layout);
  const std::uint64_t dl = micros(frame.display_list);
  const std::uint64_t render = micros(frame.render);

  // Counted before the window check below, so the frame that closes a window is part of its
  // summary.
  frames += 1;
  rebuild_us += rebuild;
  layout_us += layout;
  dl_us += dl;
  render_us += render;
  (*this)[PerfCounter::Draws] += frame.draws;
  (*this)[PerfCounter::Vertices] += frame.vertices;
  (*this)[PerfCounter::Commands] += frame.commands;
  frame_times.push_back(total);

  std::string out;
  // The flag survives flush, so this report appears once per object. Its first line shows this
  // frame's own values; the other two show the counters gathered so far, including counts made
  // before the frame.
  if (!first_frame_reported) {
    first_frame_reported = true;
    const auto& c = *this;
    fmt::format_to(std::back_inserter(out),
                   "[PROFILE first-frame] rebuild={}us layout={}us dl={}us render={}us TOTAL={}us  draws={} verts={} "
                   "cmds={}\n",
                   rebuild, layout, dl, render, total, frame.draws, frame.vertices, frame.commands);
    fmt::format_to(std::back_inserter(out),
                   "[PROFILE first-frame]   measure_visits={} Button_layout={} text_measure={} measure_grid_calls={} "
                   "probe={} estimated={}\n",
                   c[PerfCounter::MeasureVisits], c[PerfCounter::ButtonLayouts], c[PerfCounter::TextMeasures],
                   c[PerfCounter::GridCalls], c[PerfCounter::GridProbe], c[PerfCounter::GridEstimated]);
    fmt::format_to(std::back_inserter(out),
                   "[PROFILE first-frame]   apply_styles_calls={} iter={} rule_test={}  dl_visits={} culled={} "
                   "invisible={}\n",
                   c[PerfCounter::StyleCalls], c[PerfCounter::StyleIter], c[PerfCounter::StyleRuleTests],
                   c[PerfCounter::DlVisits], c[PerfCounter::DlCulled], c[PerfCounter::DlInvisible]);
  }

  // The first frame opens the window. Nothing but an arriving frame checks the time here, so after
  // a pause a window can cover far more than the second its label names.
  if (!window_start) {
    window_start = now;
  } else if (now - *window_start >= std::chrono::seconds(1)) {
    out += flush(now);
  }
  return out;
}

// Does not check how much time has passed or whether there were any frames; that choice belongs to
// the caller.
std::string PerfCounters::flush(Clock::time_point now) {
  std::vector<std::uint64_t> times = std::move(frame_times);
  // A moved-from vector is valid but its contents are unspecified; clear makes it surely empty for
  // the next window.
  frame_times.clear();
  std::sort(times.begin(), times.end());
  std::uint64_t avg = 0, p50 = 0, p95 = 0, p99 = 0;
  if (!times.empty()) {
    std::uint64_t sum = 0;
    for (auto t : times) sum += t;
    avg = sum / times.size();
    p50 = percentile(times, 0.5);
    p95 = percentile(times, 0.95);
    p99 = percentile(times, 0.99);
  }
  const auto& c = *this;
  // Keeps the divisions below defined when no frame was recorded. The per-frame figures then equal
  // the totals. The same holds for events and per_event.
  const std::uint64_t per_frame = std::max<std::uint64_t>(frames, 1);
  const std::uint64_t dispatches = c[PerfCounter::MouseMoveDispatches];
  const std::uint64_t per_event = std::max<std::uint64_t>(dispatches, 1);

  std::string out;
  // The iterator appends to out and can be passed by value again and again, so the lines follow
  // one another.
  auto line = std::back_inserter(out);
  fmt::format_to(line, "[PROFILE 1s] frames={} frame_us(avg/p50/p95/p99)={}/{}/{}/{}\n", frames, avg, p50, p95, p99);
  fmt::format_to(line, "  rebuild: {}us tot ({}us/frame, visits={})\n", rebuild_us, rebuild_us / per_frame,
                 c[PerfCounter::RebuildVisits]);
  fmt::format_to(line, "  animate: {}us tot ({}us/frame, visits={}, ticking={}, returning_true={})\n",
                 c[PerfTimer::AnimateUs], c[PerfTimer::AnimateUs] / per_frame, c[PerfCounter::AnimateVisits],
                 c[PerfCounter::AnimateTicking], c[PerfCounter::AnimateReturningTrue]);
  fmt::format_to(line,
                 "  layout:  {}us tot ({}us/frame, measure_visits={}, cache_hit={}, Button_layouts={}, "
                 "text_measures={}[{}us], grid_calls={}, grid_children={}, grid_estimated={}, grid_probe={})\n",
                 layout_us, layout_us / per_frame, c[PerfCounter::MeasureVisits], c[PerfCounter::MeasureCacheHits],
                 c[PerfCounter::ButtonLayouts], c[PerfCounter::TextMeasures], c[PerfTimer::TextMeasureUs],
                 c[PerfCounter::GridCalls], c[PerfCounter::GridChildren], c[PerfCounter::GridEstimated],
                 c[PerfCounter::GridProbe]);
  fmt::format_to(line, "  styles:  {}us tot ({}us/frame, calls={}, iter={}, rule_test={})\n", c[PerfTimer::StylesUs],
                 c[PerfTimer::StylesUs] / per_frame, c[PerfCounter::StyleCalls], c[PerfCounter::StyleIter],
                 c[PerfCounter::StyleRuleTests]);
  fmt::format_to(line, "  dl:      {}us tot ({}us/frame, visits={}, culled={}, invisible={}, commands={})\n", dl_us,
                 dl_us / per_frame, c[PerfCounter::DlVisits], c[PerfCounter::DlCulled], c[PerfCounter::DlInvisible],
                 c[PerfCounter::Commands]);
  fmt::format_to(line, "  render:  {}us tot ({}us/frame, draws={}, verts={})\n", render_us, render_us / per_frame,
                 c[PerfCounter::Draws], c[PerfCounter::Vertices]);
  fmt::format_to(line, "  events:  mousemove_dispatches={} ({}us tot, {}us/event, dfs_visits={}, avg_visits/event={})\n",
                 dispatches, c[PerfTimer::MouseMoveUs], c[PerfTimer::MouseMoveUs] / per_event,
                 c[PerfCounter::MouseMoveDfsVisits], c[PerfCounter::MouseMoveDfsVisits] / per_event);
  fmt::format_to(line, "  total_dispatch_visits={}\n", c[PerfCounter::TotalDispatchVisits]);

  // The resets come last because c refers to this same object and the lines above still read it.
  // The frame times were already emptied at the top.
  window_start = now;
  frames = 0;
  rebuild_us = layout_us = dl_us = render_us = 0;
  timers.fill(0);
  counters.fill(0);
  return out;
}

// The content is not interpreted: a value of "0" switches profiling on as well.
bool enabled_by(const char* value) noexcept {
  if (value == nullptr) return false;
  return support::utf8::is_valid(value);
}

bool detail::read_enabled() { return enabled_by(std::getenv("LUMBRA_PROFILE")); }

// Each thread gets its own set on first use, so counting needs no lock. Counts made on another
// thread do not show up in this thread's reports.
PerfCounters& thread_counters() {
  thread_local PerfCounters counters;
  return counters;
}

// Does not test the flag itself; incr and add do so before calling.
void detail::count(PerfCounter counter, std::uint64_t count) { thread_counters()[counter] += count; }

void add_time(PerfTimer timer, Clock::duration elapsed) {
  if (!is_enabled()) return;
  // Each span is cut to whole microseconds before it is added, so a thousand spans of 900 ns add
  // nothing.
  thread_counters()[timer] += micros(elapsed);
}

void record_frame(const FrameRecord& frame) {
  if (!is_enabled()) return;
  // The clock is read after the flag test, which spares a disabled run that cost.
  write_stderr(thread_counters().record_frame(frame, Clock::now()));
}

void flush(Clock::time_point now) {
  if (!is_enabled()) return;
  write_stderr(thread_counters().flush(now));
}

}  // namespace lumbra2::perf
