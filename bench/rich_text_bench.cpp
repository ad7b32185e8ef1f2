// A rich text of 200 runs (every fourth bold and coloured) wrapped at
// 600 px, laid out and drawn every frame, beside the immediate-mode library
// drawing the same runs with TextColored and SameLine, breaking where
// CalcTextSize says the next run would pass the width. Both measure with
// the same font file. CPU side only: neither side's frame is rendered.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "font_measure.hpp"
#include "frame_times.hpp"
#include "imgui_peer.hpp"
#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widgets/visual/rich_text.hpp"

namespace {

using namespace lumbra2;
namespace wv = lumbra2::widgets::visual;

constexpr int kRuns = 200;
constexpr float kWrap = 600;

std::string run_text(int i) { return (i % 4 == 0 ? "value" : "label") + std::to_string(i) + ": "; }

void BM_OursRichText(benchmark::State& state) {
  wv::RichText text;
  const core::Color bright = core::Color::from_hex("#F2F3F5");
  for (int i = 0; i < kRuns; ++i) {
    if (i % 4 == 0) {
      text = std::move(text).span(run_text(i), [&](wv::TextSpan s) { return std::move(s).bold(true).color(bright); });
    } else {
      text = std::move(text).text(run_text(i));
    }
  }
  text = std::move(text).font_size(13).width(zss::Dimension::px(kWrap));
  auto element = text.create_element();
  dynamic_cast<wv::RichTextElement&>(*element).text_measure = bench_font::font_measure();
  render::DisplayList list;
  for (auto _ : state) {
    (void)element->layout({1280, 800, 0, 1280, 0, 800});
    list.clear();
    element->build_display_list(list, {0, 0, 1280, 800});
    benchmark::DoNotOptimize(list.commands().data());
  }
}
BENCHMARK(BM_OursRichText);

void BM_ImGuiRichText(benchmark::State& state) {
  const imgui_peer::Context context(ImVec2(1280, 800), bench_font::kPath, 13);
  std::vector<std::string> runs;
  for (int i = 0; i < kRuns; ++i) runs.push_back(run_text(i));
  const ImVec4 plain(0.58f, 0.61f, 0.64f, 1), bright(0.95f, 0.95f, 0.96f, 1);
  for (auto _ : state) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(kWrap + 16, 800));
    ImGui::Begin("text", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
    float line = 0;
    for (int i = 0; i < kRuns; ++i) {
      const float w = ImGui::CalcTextSize(runs[i].c_str()).x;
      if (line > 0 && line + w <= kWrap) {
        ImGui::SameLine(0, 0);
      } else if (line > 0) {
        line = 0;
      }
      ImGui::TextColored(i % 4 == 0 ? bright : plain, "%s", runs[i].c_str());
      line += w;
    }
    ImGui::End();
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  }
}
BENCHMARK(BM_ImGuiRichText);

}  // namespace

int main(int argc, char** argv) {
  return frame_times::run(argc, argv, "goal (time, first / second)",
                          {{"200 runs wrapped at 600 px, ours / immediate-mode", "BM_OursRichText",
                            "BM_ImGuiRichText", "<= 1.5x", true}});
}
