#pragma once
// A console reporter that, after the usual table, prints each goal as
// frames per second of two benchmarks and their ratio: fps of the first
// over the second's for a throughput goal, time of the first over the
// second's for a scaling goal.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace frame_times {

struct Goal {
  const char* goal;
  const char* a;
  const char* b;
  const char* limit;
  bool time = false;  // the ratio of times instead of frame rates
};

class FrameTimes : public benchmark::ConsoleReporter {
 public:
  FrameTimes(const char* title, std::vector<Goal> goals) : title_(title), goals_(std::move(goals)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      // With repetitions the median stands for the benchmark.
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      const std::string name = run.run_name.function_name;
      if (median || (run.run_type == Run::RT_Iteration && !seconds_.contains(name))) {
        seconds_[name] = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-48s %12s %12s %7s %8s\n", title_, "ours fps", "other fps", "ratio", "limit");
    for (const Goal& g : goals_) {
      const auto x = seconds_.find(g.a), y = seconds_.find(g.b);
      if (x == seconds_.end() || y == seconds_.end() || x->second <= 0 || y->second <= 0) continue;
      const double ratio = g.time ? x->second / y->second : y->second / x->second;
      std::printf("%-48s %12.1f %12.1f %6.2fx %8s\n", g.goal, 1 / x->second, 1 / y->second, ratio, g.limit);
    }
  }

 private:
  const char* title_;
  std::vector<Goal> goals_;
  std::map<std::string, double> seconds_;
};

// The body of main(): runs the registered benchmarks and the goals.
inline int run(int argc, char** argv, const char* title, std::vector<Goal> goals) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  FrameTimes reporter(title, std::move(goals));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace frame_times
