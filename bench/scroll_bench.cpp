// The virtual list scrolled 37 px a frame over 1,000 and 1,000,000 text
// rows in 800 x 600: rebuild, restyle, layout and the display-list walk of
// each frame (the CPU side; no GPU here), beside an immediate-mode child
// window drawing the same rows through its list clipper, scrolled alike.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>

#include "bench_ratios.hpp"
#include "imgui_peer.hpp"
#include "lumbra2/app/handler/styling.hpp"
#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widget/basic.hpp"
#include "lumbra2/widget/tree.hpp"
#include "lumbra2/widgets/containers/stack.hpp"
#include "lumbra2/widgets/containers/virtual_flex.hpp"
#include "lumbra2/zss/parser.hpp"
#include "lumbra2/zss/style_engine.hpp"

namespace {

using namespace lumbra2;
using namespace lumbra2::widgets::containers;

constexpr float kWidth = 800;
constexpr float kHeight = 600;
constexpr float kStep = 37;
constexpr float kRowHeight = 20;

std::string label(std::size_t i) { return "Device " + std::to_string(i) + " reading"; }

void ours_virtual_rows(benchmark::State& state, std::size_t count) {
  const auto items = std::make_shared<const ItemBuilder>(
      [](std::size_t i) -> std::unique_ptr<widget::Widget> { return std::make_unique<widget::Text>(label(i)); });
  // Below a stack, as a page holds its lists.
  const Stack root_widget = Stack().child(VirtualFlex::grid_with_builder_arc(1, count, items).row_height(kRowHeight));
  widget::ElementTree tree;
  tree.window_size = {kWidth, kHeight};
  zss::StyleEngine engine;
  if (auto sheet = zss::parse_stylesheet_str("Text { font-size: 14px; color: #e0e0e0; }")) {
    engine = zss::StyleEngine(std::move(*sheet));
  }
  const widget::ElementId root =
      tree.insert_with_type_id_and_inline(root_widget.create_element(), std::nullopt, root_widget.type_id(), {});
  root_widget.mount(tree, root);
  render::DisplayList list;
  const auto frame = [&] {
    tree.rebuild_if_needed(root);
    std::array<float, 4> clear{};
    (void)app::handler::apply_styles(tree, engine, clear);
    (void)tree.layout(root, {kWidth, kHeight, 0, kWidth, 0, kHeight});
    list.clear();
    tree.build_display_list(root, list, {0, 0, kWidth, kHeight});
    benchmark::DoNotOptimize(list.commands().data());
  };
  for (int i = 0; i < 4; ++i) frame();
  auto& list_element = dynamic_cast<VirtualFlexElement&>(*tree.get(tree.storage.get(root)->children()[0]));
  const float span = 500 * kRowHeight;  // the same stretch of rows in both counts, within both ends
  for (auto _ : state) {
    list_element.offset = list_element.offset + kStep >= span ? 0 : list_element.offset + kStep;
    list_element.mark_dirty(widget::kDirtyAll);
    frame();
  }
  state.counters["commands"] = static_cast<double>(list.commands().size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()));
}
void BM_OursVirtualRows1K(benchmark::State& state) { ours_virtual_rows(state, 1000); }
void BM_OursVirtualRows1M(benchmark::State& state) { ours_virtual_rows(state, 1000000); }
BENCHMARK(BM_OursVirtualRows1K);
BENCHMARK(BM_OursVirtualRows1M);

void imgui_clipped_rows(benchmark::State& state, int count) {
  const imgui_peer::Context context(ImVec2(kWidth, kHeight));
  float scroll = 0;
  const float span = 500 * kRowHeight;
  for (auto _ : state) {
    scroll = scroll + kStep >= span ? 0 : scroll + kStep;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
    ImGui::Begin("list", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
    ImGui::BeginChild("rows", ImVec2(kWidth, kHeight));
    ImGui::SetScrollY(scroll);
    ImGuiListClipper clipper;
    clipper.Begin(count, kRowHeight);
    while (clipper.Step()) {
      for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
        const std::string text = label(static_cast<std::size_t>(i));
        ImGui::TextUnformatted(text.c_str());
      }
    }
    ImGui::EndChild();
    ImGui::End();
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()));
}
void BM_ImGuiClippedRows1K(benchmark::State& state) { imgui_clipped_rows(state, 1000); }
void BM_ImGuiClippedRows1M(benchmark::State& state) { imgui_clipped_rows(state, 1000000); }
BENCHMARK(BM_ImGuiClippedRows1K);
BENCHMARK(BM_ImGuiClippedRows1M);

}  // namespace

int main(int argc, char** argv) {
  return bench_ratios::run(argc, argv,
                           {{"BM_OursVirtualRows1M", "BM_OursVirtualRows1K"},
                            {"BM_OursVirtualRows1K", "BM_ImGuiClippedRows1K"},
                            {"BM_OursVirtualRows1M", "BM_ImGuiClippedRows1M"}});
}
