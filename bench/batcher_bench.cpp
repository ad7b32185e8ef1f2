// One 1280 × 800 frame of 3,000 rounded rectangles and 10,000 glyph-sized
// image quads: the display list and batcher against an immediate-mode draw
// list building the same content, and against a raw loop writing the same
// vertices. The ratios are printed after the runs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "imgui_peer.hpp"
#include "lumbra2/render/batcher/batcher.hpp"
#include "lumbra2/testing/fake_glyph_shaper.hpp"

namespace {

using namespace lumbra2;
namespace dl = render::display_list;

constexpr int kRects = 3000;
constexpr int kImages = 10000;
constexpr std::size_t kVertices = (kRects + kImages) * 4;
constexpr std::size_t kIndices = (kRects + kImages) * 6;

struct Placement {
  float x, y;
};

// Rects on a 60 × 50 grid of 21 × 16 cells, images on a 160 × 63 grid of
// 8 × 12 cells; both fit the window.
Placement rect_at(int i) { return {float(i % 60) * 21.0f, float(i / 60) * 16.0f}; }
Placement image_at(int i) { return {float(i % 160) * 8.0f, float(i / 160) * 12.0f}; }

const core::Color kFill{0.2f, 0.4f, 0.8f, 1};
const core::Color kWhite{1, 1, 1, 1};

void fill_list(dl::DisplayList& list) {
  list.clear();
  for (int i = 0; i < kRects; ++i) {
    const Placement p = rect_at(i);
    list.push_rect({p.x, p.y, 20, 14}, kFill, {4, 4, 4, 4});
  }
  for (int i = 0; i < kImages; ++i) {
    const Placement p = image_at(i);
    list.push_image({p.x, p.y, 7, 11}, 1, {0, 0, 0.01f, 0.01f}, kWhite);
  }
}

void BM_ListFillAndBatch(benchmark::State& state) {
  dl::DisplayList list;
  render::batcher::Batcher batcher;
  lumbra2::testing::FakeGlyphShaper atlas;
  for (auto _ : state) {
    fill_list(list);
    auto ops = batcher.process(list, atlas);
    benchmark::DoNotOptimize(ops.data());
  }
}
BENCHMARK(BM_ListFillAndBatch);

void BM_BatcherProcess(benchmark::State& state) {
  dl::DisplayList list;
  fill_list(list);
  render::batcher::Batcher batcher;
  lumbra2::testing::FakeGlyphShaper atlas;
  for (auto _ : state) {
    auto ops = batcher.process(list, atlas);
    benchmark::DoNotOptimize(ops.data());
  }
}
BENCHMARK(BM_BatcherProcess);

void BM_ImGuiDrawList(benchmark::State& state) {
  const imgui_peer::Context context;
  const ImU32 fill = IM_COL32(51, 102, 204, 255);
  const auto texture = reinterpret_cast<ImTextureID>(std::intptr_t{1});
  for (auto _ : state) {
    ImGui::NewFrame();
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    for (int i = 0; i < kRects; ++i) {
      const Placement p = rect_at(i);
      draw->AddRectFilled(ImVec2(p.x, p.y), ImVec2(p.x + 20, p.y + 14), fill, 4.0f);
    }
    for (int i = 0; i < kImages; ++i) {
      const Placement p = image_at(i);
      draw->AddImage(texture, ImVec2(p.x, p.y), ImVec2(p.x + 7, p.y + 11), ImVec2(0, 0), ImVec2(0.01f, 0.01f));
    }
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  }
}
BENCHMARK(BM_ImGuiDrawList);

// The floor: the same vertex and index count written by one loop into one
// array reserved up front.
void BM_RawFloor(benchmark::State& state) {
  std::vector<render::Vertex> vertices;
  std::vector<std::uint32_t> indices;
  vertices.reserve(kVertices);
  indices.reserve(kIndices);
  for (auto _ : state) {
    vertices.clear();
    indices.clear();
    for (int q = 0; q < kRects + kImages; ++q) {
      const Placement p = q < kRects ? rect_at(q) : image_at(q - kRects);
      const float x1 = p.x + 20, y1 = p.y + 14;
      const auto k = static_cast<std::uint32_t>(vertices.size());
      vertices.push_back({{p.x, p.y}, {0, 0}, {0.2f, 0.4f, 0.8f, 1}, {4, 4, 4, 4}, {}});
      vertices.push_back({{x1, p.y}, {1, 0}, {0.2f, 0.4f, 0.8f, 1}, {4, 4, 4, 4}, {}});
      vertices.push_back({{x1, y1}, {1, 1}, {0.2f, 0.4f, 0.8f, 1}, {4, 4, 4, 4}, {}});
      vertices.push_back({{p.x, y1}, {0, 1}, {0.2f, 0.4f, 0.8f, 1}, {4, 4, 4, 4}, {}});
      indices.insert(indices.end(), {k, k + 1, k + 2, k, k + 2, k + 3});
    }
    benchmark::DoNotOptimize(vertices.data());
    benchmark::DoNotOptimize(indices.data());
  }
}
BENCHMARK(BM_RawFloor);

// A cache hit: two string hashes and one map lookup, whatever the cache
// holds. A frame touches its own runs, so the hits cycle over the same
// 1,000 while the cache holds 1,000 or 100,000.
void BM_ShapedCacheHit(benchmark::State& state) {
  dl::DisplayList empty;
  render::batcher::Batcher batcher;
  lumbra2::testing::FakeGlyphShaper atlas;
  batcher.process(empty, atlas);
  const auto runs = static_cast<int>(state.range(0));
  std::vector<std::string> texts;
  texts.reserve(runs);
  for (int i = 0; i < runs; ++i) {
    texts.push_back("Reading " + std::to_string(i));
    batcher.shape_text_cached_spacing(atlas, texts.back(), 13, 0, false, std::nullopt, 0);
  }
  int i = 0;
  for (auto _ : state) {
    auto glyphs = batcher.shape_text_cached_spacing(atlas, texts[i], 13, 0, false, std::nullopt, 0);
    benchmark::DoNotOptimize(glyphs.get());
    i = (i + 7919) % 1000;
  }
  if (atlas.shape_calls != runs) state.SkipWithError("a lookup missed");
}
BENCHMARK(BM_ShapedCacheHit)->Arg(1000)->Arg(100000);

// Keeps each benchmark's CPU time per iteration (the mean when repeated) so
// the ratios can be printed.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !times.contains(run.run_name.str())) {
        times[run.run_name.str()] = run.GetAdjustedCPUTime();
      } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean") {
        times[run.run_name.str()] = run.GetAdjustedCPUTime();  // the mean wins over single runs
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

void print_ratio(const RatioReporter& r, const char* what, const char* a, const char* b, const char* goal) {
  const auto ta = r.times.find(a), tb = r.times.find(b);
  if (ta == r.times.end() || tb == r.times.end() || tb->second <= 0) return;
  std::printf("%-44s %6.2f  (%s)\n", what, ta->second / tb->second, goal);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  print_ratio(reporter, "list fill + process / immediate-mode build", "BM_ListFillAndBatch", "BM_ImGuiDrawList",
              "goal <= 1");
  print_ratio(reporter, "process / raw floor", "BM_BatcherProcess", "BM_RawFloor", "goal <= 2");
  print_ratio(reporter, "cache hit, 100000 / 1000 runs", "BM_ShapedCacheHit/100000", "BM_ShapedCacheHit/1000",
              "goal about 1");
  benchmark::Shutdown();
  return 0;
}
