// Tree dynamics: rebuilding a list that keeps its types against one whose
// every element is created afresh; pointer routing in trees of growing size
// (cost should follow depth); the display-list walk beside an immediate-mode
// draw list filled with the same rects, and with most of it scrolled out.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "imgui_peer.hpp"
#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/testing/tree_elements.hpp"
#include "lumbra2/widget/tree.hpp"

namespace {

using namespace lumbra2::widget;
using lumbra2::testing::element_of;
using lumbra2::testing::RebuildingElement;
using lumbra2::testing::RebuildingWidget;
using lumbra2::testing::ScriptedElement;
using lumbra2::testing::TestWidget;
namespace input = lumbra2::input;

// Empty tags that only make types differ: TestWidget<KindA> and TestWidget<KindB> are unrelated to
// the tree, and Plain supplies the type id of the scripted elements.
struct KindA {};
struct KindB {};
struct Plain {};

constexpr int kListSize = 1000;

// A root that rebuilds its 1,000 children; `flip` alternates the widget type
// on every rebuild so that nothing can be kept.
void rebuild_list(benchmark::State& state, bool flip) {
  ElementTree tree;
  // The closure below captures this by reference, so a flip shows up in the next rebuild.
  bool use_b = false;
  const ElementId root = tree.insert_with_type_id(std::make_unique<RebuildingElement>([&] {
                                                    std::vector<std::unique_ptr<Widget>> out;
                                                    out.reserve(kListSize);
                                                    for (int i = 0; i < kListSize; ++i) {
                                                      if (use_b) {
                                                        out.push_back(std::make_unique<TestWidget<KindB>>());
                                                      } else {
                                                        out.push_back(std::make_unique<TestWidget<KindA>>());
                                                      }
                                                    }
                                                    return out;
                                                  }),
                                                  std::nullopt, typeid(RebuildingWidget));
  // The first build is untimed and creates the children, so that the loop measures rebuilding
  // alone.
  tree.rebuild_if_needed(root);
  auto* element = element_of<RebuildingElement>(tree, root);
  // The first child's id serves as a witness: it survives if the rebuild keeps the element and
  // changes if the element is created afresh.
  const ElementId first = tree.storage.get(root)->children().front();
  for (auto _ : state) {
    if (flip) use_b = !use_b;
    element->force_rebuild();
    // The element is flagged and its id put in the pending set before rebuild_if_needed is asked
    // to act; both are repeated for each iteration.
    tree.rebuild_pending.insert(root);
    tree.rebuild_if_needed(root);
  }
  const bool kept = tree.storage.get(root)->children().front() == first;
  // The child should be kept exactly when flip is false, so equal values mean failure. With flip
  // true and the old id still in front, kept is true and the run is reported as an error.
  if (kept == flip) state.SkipWithError("the rebuild did not keep or replace as intended");
  state.SetItemsProcessed(state.iterations() * kListSize);
}

void BM_RebuildListTypesMatch(benchmark::State& state) { rebuild_list(state, false); }
BENCHMARK(BM_RebuildListTypesMatch);
void BM_RebuildListTypesChange(benchmark::State& state) { rebuild_list(state, true); }
BENCHMARK(BM_RebuildListTypesChange);

// A tree of fan-out 10 and the given depth below the root; children split
// their parent's width into ten columns, so one element per level lies
// under a point. Leaves take presses.
struct RoutingTree {
  // Builds the tree level by level. When the loop ends, level holds only the deepest elements, and
  // those get the handler. The root is 1,000,000 wide so that even at depth 5 a leaf is still 10
  // wide.
  explicit RoutingTree(int depth) {
    root = add(std::nullopt, {0, 0, 1e6f, 100});
    std::vector<ElementId> level = {root};
    for (int d = 0; d < depth; ++d) {
      std::vector<ElementId> next;
      for (ElementId parent : level) {
        // A copy, because add() inserts into the tree while the parent's bounds are still in use.
        const Rect b = tree.get(parent)->bounds();
        // A parent at x 400,000 with width 100,000 puts its child 5 at 450,000 with width 10,000.
        for (int i = 0; i < 10; ++i) next.push_back(add(parent, {b.x + b.width / 10 * i, 0, b.width / 10, 100}));
      }
      level = std::move(next);
    }
    for (ElementId leaf : level) {
      // Returns true for a press only; moves and releases come back as not handled.
      element_of<ScriptedElement>(tree, leaf)->on_event = [](const input::Event& e, EventContext&) {
        return std::holds_alternative<input::MouseDown>(e);
      };
    }
  }
  ElementId add(std::optional<ElementId> parent, Rect rect) {
    auto element = std::make_unique<ScriptedElement>();
    element->rect = rect;
    return tree.insert_with_type_id(std::move(element), parent, typeid(Plain));
  }
  ElementTree tree;
  ElementId root = 0;
};

// Keyed by the number of leaves, which is 10 to the power of the depth. The whole tree is larger:
// depth 3 has 1 + 10 + 100 + 1000 = 1,111 elements.
const std::map<int, int> kDepthOf = {{1000, 3}, {10000, 4}, {100000, 5}};

void BM_RouteMouseMove(benchmark::State& state) {
  RoutingTree t(kDepthOf.at(static_cast<int>(state.range(0))));
  // Two points under different leaves, so the hover path changes each time.
  const input::Event moves[] = {input::MouseMove{{0.4537e6f, 50}}, input::MouseMove{{0.5461e6f, 50}}};
  // The low bit picks the move. The points lie at x 453,700 and 546,100, in the root's columns 4
  // and 5, so the two paths share only the root.
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(t.tree.handle_event(t.root, moves[i++ & 1]));
  }
  state.counters["elements"] = static_cast<double>(t.tree.storage.size());
}
BENCHMARK(BM_RouteMouseMove)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_RouteMouseDown(benchmark::State& state) {
  RoutingTree t(kDepthOf.at(static_cast<int>(state.range(0))));
  const input::Event press = input::MouseDown{input::MouseButton::Left, {0.4537e6f, 50}};
  const input::Event release = input::MouseUp{input::MouseButton::Left, {0.4537e6f, 50}};
  for (auto _ : state) {
    benchmark::DoNotOptimize(t.tree.handle_event(t.root, press));
    // The release is left out of the timing but has to be sent, so that the next press starts with
    // the button up.
    state.PauseTiming();
    t.tree.handle_event(t.root, release);
    state.ResumeTiming();
  }
  // Checked once after the loop, since a press that no leaf took would make the times meaningless.
  if (!t.tree.last_click) state.SkipWithError("no element took the press");
  state.counters["elements"] = static_cast<double>(t.tree.storage.size());
}
BENCHMARK(BM_RouteMouseDown)->Arg(1000)->Arg(10000)->Arg(100000);

constexpr int kRows = 10000;
constexpr float kRowHeight = 20;

// A clipping scroll container of 10,000 rows that each draw one rect; its
// viewport shows the given fraction of them.
struct DrawTree {
  // The scroll offset centres the viewport on the rows. A fraction of 0.1 gives a height of about
  // 20,000 and an offset of about 90,000, so roughly rows 4,500 to 5,499 show; 1.0 gives an offset
  // of 0.
  explicit DrawTree(float visible_fraction) {
    root = add(std::nullopt, {0, 0, 1280, kRows * kRowHeight});
    const float height = kRows * kRowHeight * visible_fraction;
    const ElementId scroller = add(root, {0, 0, 1280, height});
    auto* s = element_of<ScriptedElement>(tree, scroller);
    s->clips = true;
    s->scroll = {0, (kRows * kRowHeight - height) / 2};
    // Rows are placed in unscrolled content coordinates, 20 apart, so the last one starts at
    // 199,980.
    for (int i = 0; i < kRows; ++i) add(scroller, {0, i * kRowHeight, 1280, kRowHeight});
  }
  ElementId add(std::optional<ElementId> parent, Rect rect) {
    auto element = std::make_unique<ScriptedElement>();
    element->rect = rect;
    // Set for the root and the scroller too, not just for the rows.
    element->draws = true;
    return tree.insert_with_type_id(std::move(element), parent, typeid(Plain));
  }
  ElementTree tree;
  ElementId root = 0;
};

void walk(benchmark::State& state, float visible_fraction) {
  DrawTree t(visible_fraction);
  lumbra2::render::DisplayList list;
  // Covers the full height of the rows, so what is cut out in the scrolled case is cut by the
  // scroller and not by this viewport.
  const Rect viewport{0, 0, 1280, kRows * kRowHeight};
  for (auto _ : state) {
    list.clear();
    t.tree.build_display_list(t.root, list, viewport);
    benchmark::DoNotOptimize(list.commands().data());
  }
  // The command count of the last walk, which shows how much of the tree was drawn.
  state.counters["commands"] = static_cast<double>(list.commands().size());
}

void BM_WalkAllVisible(benchmark::State& state) { walk(state, 1.0f); }
BENCHMARK(BM_WalkAllVisible);
void BM_WalkTenthVisible(benchmark::State& state) { walk(state, 0.1f); }
BENCHMARK(BM_WalkTenthVisible);

// The floor of the walk: the same rects pushed by one loop.
void BM_PushRectsFloor(benchmark::State& state) {
  lumbra2::render::DisplayList list;
  for (auto _ : state) {
    // Cleared and refilled like the list in walk(), so that both reuse the capacity of earlier
    // iterations.
    list.clear();
    for (int i = 0; i < kRows; ++i) {
      list.push_rect(Rect{0, i * kRowHeight, 1280, kRowHeight}, lumbra2::core::Color{1, 0, 0, 1}, {0, 0, 0, 0});
    }
    benchmark::DoNotOptimize(list.commands().data());
  }
}
BENCHMARK(BM_PushRectsFloor);

void BM_ImGuiSameRects(benchmark::State& state) {
  const imgui_peer::Context context;
  for (auto _ : state) {
    ImGui::NewFrame();
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    for (int i = 0; i < kRows; ++i) {
      // Takes two opposite corners instead of a position and a size, so row 1 runs from y 20 to y
      // 40.
      draw->AddRectFilled(ImVec2(0, i * kRowHeight), ImVec2(1280, (i + 1) * kRowHeight), IM_COL32(255, 0, 0, 255));
    }
    // Part of the timed work, because the draw data is only complete after Render.
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  }
}
BENCHMARK(BM_ImGuiSameRects);

// CPU time per iteration of each benchmark, for the ratios printed last.
class Times : public benchmark::ConsoleReporter {
 public:
  // Keeps the first plain run of a benchmark, then lets a mean replace it. With three repetitions
  // the first one's time is stored and later overwritten by their mean. run_name leaves out the
  // aggregate suffix, so both land under the same key.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
      if (mean || (run.run_type == Run::RT_Iteration && !cpu.contains(run.run_name.str()))) {
        cpu[run.run_name.str()] = run.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Gives 0 when either benchmark has no time, for example because a filter left it out, or when
  // the divisor is 0. A printed 0.00 therefore means that there was nothing to compare.
  double ratio(const std::string& a, const std::string& b) const {
    return cpu.contains(a) && cpu.contains(b) && cpu.at(b) > 0 ? cpu.at(a) / cpu.at(b) : 0;
  }
  std::map<std::string, double> cpu;
};

}  // namespace

int main(int argc, char** argv) {
  // Removes the flags it knows from argv, so what is left afterwards can be reported as
  // unrecognised.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Times times;
  // Fills times through ReportRuns, so the ratios can only be computed after this returns.
  benchmark::RunSpecifiedBenchmarks(&times);
  // Each row prints a's time over b's, and the names have to match the registered ones including
  // the argument, as in BM_RouteMouseMove/1000. The goal is only printed as text; missing it does
  // not change the exit code.
  const struct {
    const char* what;
    const char* a;
    const char* b;
    const char* goal;
  } ratios[] = {
      {"rebuild, types match / types change", "BM_RebuildListTypesMatch", "BM_RebuildListTypesChange", "<= 0.5"},
      {"mouse move, 100k / 1k elements", "BM_RouteMouseMove/100000", "BM_RouteMouseMove/1000", "<= 2.5"},
      {"mouse down, 100k / 1k elements", "BM_RouteMouseDown/100000", "BM_RouteMouseDown/1000", "<= 2.5"},
      {"walk 10k rects / immediate-mode draw list", "BM_WalkAllVisible", "BM_ImGuiSameRects", "<= 3"},
      {"walk 10k rects / the same rects pushed in a loop", "BM_WalkAllVisible", "BM_PushRectsFloor", "(the floor)"},
      {"walk, 90% scrolled out / all visible", "BM_WalkTenthVisible", "BM_WalkAllVisible", "<= 0.4"},
  };
  std::printf("\n");
  for (const auto& r : ratios) std::printf("%-44s %6.2f  (goal %s)\n", r.what, times.ratio(r.a, r.b), r.goal);
  benchmark::Shutdown();
  return 0;
}
