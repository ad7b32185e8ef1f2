// What a frame after a rebuild pays for keyboard focus and accessibility:
// the Tab order rebuilt and the mirror synchronised over 10,000 elements,
// half of them focusable, beside the floor of any such pass, a plain
// depth-first walk asking every element for its description. Goal: at most
// 3x the walk's time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lumbra2/a11y/focus.hpp"
#include "lumbra2/a11y/tree.hpp"
#include "lumbra2/testing/a11y_elements.hpp"
#include "lumbra2/widget/tree.hpp"

namespace {

using lumbra2::widget::A11yRole;
using lumbra2::testing::add_described;
using lumbra2::testing::box;
using lumbra2::testing::described;
using namespace lumbra2::widget;

constexpr int kGroups = 99;
constexpr int kPerGroup = 50;  // buttons, and as many labels

// A root over 99 cards of 50 buttons and 50 labels: 10,000 elements.
struct Form {
  Form() {
    root = add_described(tree, std::nullopt, box());
    for (int g = 0; g < kGroups; ++g) {
      const ElementId card = add_described(tree, root, described(A11yRole::Group).label("Card " + std::to_string(g)));
      for (int i = 0; i < kPerGroup; ++i) {
        const float y = static_cast<float>(i) * 30;
        add_described(tree, card, described(A11yRole::Button).label("Button " + std::to_string(i)).rect({0, y, 80, 30}));
        add_described(tree, card, described(A11yRole::Label).label("Label " + std::to_string(i)).rect({90, y, 80, 30}));
      }
    }
  }
  ElementTree tree;
  ElementId root = 0;
};

Form& form() {
  static Form f;
  return f;
}

void walk(const ElementTree& tree, ElementId id, std::size_t& described_count) {
  const ElementNode* node = tree.storage.get(id);
  if (node == nullptr) return;
  const std::optional<lumbra2::widget::AccessibilityInfo> info = node->element->accessibility_info();
  benchmark::DoNotOptimize(info);
  if (info) ++described_count;
  for (const ElementId child : node->children()) walk(tree, child, described_count);
}

void BM_DescriptionWalk(benchmark::State& state) {
  Form& f = form();
  for (auto _ : state) {
    std::size_t count = 0;
    walk(f.tree, f.root, count);
    benchmark::DoNotOptimize(count);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(f.tree.storage.size()));
}
BENCHMARK(BM_DescriptionWalk)->Unit(benchmark::kMicrosecond);

void BM_TabOrderAndSync(benchmark::State& state) {
  Form& f = form();
  lumbra2::a11y::FocusManager focus;
  lumbra2::a11y::A11yTree mirror;
  for (auto _ : state) {
    focus.rebuild_tab_order(f.tree, f.root);
    mirror.sync(f.tree, f.root);
  }
  if (focus.order.size() != kGroups * kPerGroup || mirror.nodes.size() != kGroups * (2 * kPerGroup + 1) + 1)
    state.SkipWithError("the order or the mirror is not the expected size");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(f.tree.storage.size()));
}
BENCHMARK(BM_TabOrderAndSync)->Unit(benchmark::kMicrosecond);

// Prints the time of the pass over the walk's after the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      // With repetitions the median stands for the benchmark.
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      const std::string& name = run.run_name.function_name;
      if (median || !times_.contains(name)) times_[name] = run.GetAdjustedRealTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto walk_time = times_.find("BM_DescriptionWalk");
    const auto ours = times_.find("BM_TabOrderAndSync");
    if (walk_time == times_.end() || ours == times_.end() || walk_time->second <= 0) return;
    std::printf("\ntab order + sync / description walk: %.2fx (goal <= 3x)\n", ours->second / walk_time->second);
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
