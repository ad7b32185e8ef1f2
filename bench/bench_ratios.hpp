#pragma once
// A console reporter that, after the usual table, sets each of our
// benchmarks' throughput beside its peers' as a ratio, so one run shows both
// and how far apart they are.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench_ratios {

struct Pair {
  std::string ours;
  std::string peer;
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::vector<Pair> pairs) : pairs_(std::move(pairs)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      auto it = run.counters.find("bytes_per_second");
      if (it == run.counters.end()) continue;
      const std::string& name = run.run_name.function_name;
      // With repetitions the median stands for the benchmark: one run
      // slowed by another process moves it least.
      if (median || !rates_.count(name)) rates_[name] = it->second.value;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-34s %-34s %11s %11s %7s\n", "ours", "peer", "ours MiB/s", "peer MiB/s", "ratio");
    for (const Pair& p : pairs_) {
      auto a = rates_.find(p.ours);
      auto b = rates_.find(p.peer);
      if (a == rates_.end() || b == rates_.end() || b->second <= 0) continue;
      std::printf("%-34s %-34s %11.1f %11.1f %6.2fx\n", p.ours.c_str(), p.peer.c_str(), a->second / 1048576.0,
                  b->second / 1048576.0, a->second / b->second);
    }
  }

 private:
  std::vector<Pair> pairs_;
  std::map<std::string, double> rates_;
};

// The body of main(): runs the registered benchmarks and the ratio table.
// Freed memory stays with the process, so that every iteration of ours and
// the peers' alike measures the work and not the system handing out fresh
// pages again (on a loaded virtual machine that cost swamps the rest).
inline int run(int argc, char** argv, std::vector<Pair> pairs) {
  mallopt(M_MMAP_THRESHOLD, 512 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(std::move(pairs));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench_ratios
