// A line chart's path: a polyline of 100,000 points (a noisy sine across a
// 1280 x 800 frame, width 1, anti-aliased) through the chart canvas into
// the display list and the batcher's vertex arrays, beside an
// immediate-mode draw list's anti-aliased polyline of the same points (CPU
// only on both sides). The ratio is printed after the runs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench_ratios.hpp"
#include "imgui_peer.hpp"
#include "lumbra2/render/batcher/batcher.hpp"
#include "lumbra2/render/canvas/context.hpp"
#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/testing/fake_glyph_shaper.hpp"

namespace {

using namespace lumbra2;
namespace dl = render::display_list;

constexpr int kPoints = 100000;

std::vector<core::Point> series() {
  std::vector<core::Point> points;
  points.reserve(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    const float x = 1280.0f * static_cast<float>(i) / kPoints;
    const float y = 400 + 300 * std::sin(static_cast<float>(i) * 0.002f) + 20 * std::sin(static_cast<float>(i) * 0.7f);
    points.push_back({x, y});
  }
  return points;
}

void BM_OursPolyline100K(benchmark::State& state) {
  const std::vector<core::Point> points = series();
  dl::DisplayList list;
  render::batcher::Batcher batcher;
  lumbra2::testing::FakeGlyphShaper atlas;
  std::size_t vertices = 0;
  for (auto _ : state) {
    list.clear();
    render::canvas::CanvasContext canvas;
    canvas.color = {0.33f, 0.44f, 0.78f, 1};
    canvas.line_width = 1;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
      canvas.draw_line(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y);
    }
    std::move(canvas).flush(list);
    auto ops = batcher.process(list, atlas);
    benchmark::DoNotOptimize(ops.data());
    vertices = ops.size();
  }
  state.counters["commands"] = static_cast<double>(list.commands().size());
  state.counters["ops"] = static_cast<double>(vertices);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_OursPolyline100K);

void BM_ImGuiPolyline100K(benchmark::State& state) {
  const imgui_peer::Context context;
  std::vector<ImVec2> points;
  for (const core::Point& p : series()) points.emplace_back(p.x, p.y);
  ImGui::GetStyle().AntiAliasedLines = true;
  std::size_t vertices = 0;
  for (auto _ : state) {
    ImGui::NewFrame();
    ImDrawList* draw = ImGui::GetForegroundDrawList();
    draw->AddPolyline(points.data(), static_cast<int>(points.size()), IM_COL32(84, 112, 198, 255), ImDrawFlags_None,
                      1.0f);
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData());
    vertices = static_cast<std::size_t>(ImGui::GetDrawData()->TotalVtxCount);
  }
  state.counters["vertices"] = static_cast<double>(vertices);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_ImGuiPolyline100K);

}  // namespace

int main(int argc, char** argv) {
  return bench_ratios::run(argc, argv, {{"BM_OursPolyline100K", "BM_ImGuiPolyline100K"}});
}
