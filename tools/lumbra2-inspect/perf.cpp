// perf: the frame profiler's report for frames given on stdin.
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "inspect.hpp"
#include "lumbra2/perf/perf.hpp"

namespace lumbra2_inspect {
namespace {

using lumbra2::perf::PerfCounter;
using lumbra2::perf::PerfCounters;
using lumbra2::perf::PerfTimer;

// The position of each name matters, because bump casts the index found here straight to a
// PerfCounter, so the order must follow that enum. The size comes from kCounterCount, and a list
// with too few names would still compile, leaving empty names at its end.
constexpr std::array<std::string_view, lumbra2::perf::kCounterCount> kCounterNames = {
    "RebuildVisits", "AnimateVisits",       "AnimateReturningTrue", "AnimateTicking", "MeasureVisits",
    "MeasureCacheHits", "GridCalls",        "GridChildren",         "GridEstimated",  "GridProbe",
    "ButtonLayouts", "TextMeasures",        "DlVisits",             "DlCulled",       "DlInvisible",
    "TotalDispatchVisits", "MouseMoveDfsVisits", "MouseMoveDispatches", "StyleCalls", "StyleIter",
    "StyleRuleTests", "Draws",              "Vertices",             "Commands",
};
constexpr std::array<std::string_view, lumbra2::perf::kTimerCount> kTimerNames = {
    "StylesUs", "AnimateUs", "MouseMoveUs", "TextMeasureUs"};

// The whole word has to be digits: "12x" stops at the x and gives nullopt, as do an empty word, a
// minus sign and a value beyond 64 bits.
std::optional<std::uint64_t> number(std::string_view word) {
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

// The results are views into the line, so the caller must keep that string alive and unchanged
// while it uses them.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '\r')) ++pos;
    std::size_t end = pos;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
    // After trailing blanks end equals pos, and this test keeps an empty word out of the result.
    if (end > pos) out.push_back(line.substr(pos, end - pos));
    pos = end;
  }
  return out;
}

// `count NAME N`: a counter or a timer (microseconds) of that name.
bool bump(PerfCounters& counters, std::string_view name, std::uint64_t n) {
  for (std::size_t i = 0; i < kCounterNames.size(); ++i) {
    if (kCounterNames[i] == name) {
      counters[static_cast<PerfCounter>(i)] += n;
      return true;
    }
  }
  for (std::size_t i = 0; i < kTimerNames.size(); ++i) {
    if (kTimerNames[i] == name) {
      counters[static_cast<PerfTimer>(i)] += n;
      return true;
    }
  }
  return false;
}

int frames(std::span<const std::string_view> args) {
  if (!args.empty()) return usage_error("perf");
  PerfCounters counters;
  // The clock is never read. Each frame's time is this fixed point plus its MS, so the times
  // passed on depend on the input alone.
  const auto start = lumbra2::perf::Clock::time_point(std::chrono::hours(1));
  std::string report;
  std::istringstream input(read_stdin());
  std::string line;
  for (int line_no = 1; std::getline(input, line); ++line_no) {
    const auto w = words(line);
    const std::string where = "line " + std::to_string(line_no) + ": ";
    // Blank lines are skipped but still counted, so error messages give the true line number.
    if (w.empty()) continue;
    if (w[0] == "count") {
      const auto n = w.size() == 3 ? number(w[2]) : std::nullopt;
      if (!n) return fail(where + "expected count NAME N");
      if (!bump(counters, w[1], *n)) return fail(where + "unknown counter " + std::string(w[1]));
      continue;
    }
    if (w.size() != 5 && w.size() != 8) return fail(where + "expected MS REBUILD LAYOUT DL RENDER [DRAWS VERTS CMDS]");
    // Zero-filled, so a five-word line leaves draws, vertices and commands at 0. The check on
    // w.size() above keeps the index within the eight slots.
    std::array<std::uint64_t, 8> v{};
    for (std::size_t i = 0; i < w.size(); ++i) {
      const auto n = number(w[i]);
      if (!n) return fail(where + "not a number: " + std::string(w[i]));
      v[i] = *n;
    }
    using std::chrono::microseconds;
    const lumbra2::perf::FrameRecord frame{microseconds(v[1]), microseconds(v[2]), microseconds(v[3]),
                                           microseconds(v[4]), v[5], v[6], v[7]};
    // The line "16 100 200 300 400" becomes a frame of 100, 200, 300 and 400 microseconds at start
    // plus 16 ms. Count lines above it have already been added to counters.
    report += counters.record_frame(frame, start + std::chrono::milliseconds(v[0]));
  }
  // Output waits until the input has been read to its end, so a bad line produces its error and no
  // partial report.
  std::fwrite(report.data(), 1, report.size(), stdout);
  return 0;
}

int perf_main(std::span<const std::string_view> args) {
  if (!args.empty() && args[0] == "frames") return frames(args.subspan(1));
  return usage_error("perf");
}

const GroupRegistration kPerf("perf",
                              "perf frames < LINES  (MS REBUILD LAYOUT DL RENDER [DRAWS VERTS CMDS] | count NAME N)",
                              perf_main);

}  // namespace
}  // namespace lumbra2_inspect
