// Buttons at work, on the CPU (render excluded): 2,000 buttons under one
// sheet restyled every frame (the sheet alternates between two variants),
// laid out and drawn into the display list, and the same page with nothing
// restyled, beside an immediate-mode frame of 2,000 buttons with per-frame
// style pushes; and a pointer move from one button onto its neighbour
// pushed through routing, the transition starts and the frame's passes, on
// pages of 2,000 and 20,000 buttons, beside the immediate-mode frame with
// the pointer moved.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "frame_times.hpp"
#include "imgui_peer.hpp"
#include "lumbra2/app/handler/styling.hpp"
#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widget/tree.hpp"
#include "lumbra2/widgets/buttons/button.hpp"
#include "lumbra2/widgets/containers/column.hpp"
#include "lumbra2/zss/parser.hpp"
#include "lumbra2/zss/style_engine.hpp"

namespace {

using namespace lumbra2;
using widget::ElementId;
using widget::ElementTree;
using widgets::buttons::Button;
using widgets::containers::BoxedWidget;
using widgets::containers::Column;
using widgets::containers::into_widget;

constexpr float kWidth = 1280;
constexpr float kHeight = 800;
constexpr float kRowHeight = 32.8f;  // 8 + 14 x 1.2 + 8

std::string sheet(const char* background, const char* radius) {
  return std::string("Button { background-color: ") + background +
         "; color: #F0F0F0; border-width: 1px; border-color: #404040; border-radius: " + radius +
         "; padding-left: 16px; padding-right: 16px; padding-top: 8px; padding-bottom: 8px; "
         "transition: background-color 150ms } "
         "Button:hover { background-color: #3050A0 } Button:active { background-color: #203070 }";
}

zss::StyleEngine engine_of(const std::string& text) {
  auto parsed = zss::parse_stylesheet_str(text);
  return parsed ? zss::StyleEngine(std::move(*parsed)) : zss::StyleEngine();
}

std::string label(int i) { return "Meter " + std::to_string(i); }

struct Page {
  explicit Page(int buttons) {
    std::vector<BoxedWidget> items;
    items.reserve(buttons);
    for (int i = 0; i < buttons; ++i) items.push_back(into_widget(Button(label(i)).on_click([] {})));
    const Column column = Column().children(std::move(items));
    tree.window_size = {kWidth, kHeight};
    root = tree.insert_with_type_id_and_inline(column.create_element(), std::nullopt, column.type_id(), {});
    column.mount(tree, root);
    frame(engines[0]);
  }
  void frame(const zss::StyleEngine& engine) {
    tree.rebuild_if_needed(root);
    std::array<float, 4> clear{};
    (void)app::handler::apply_styles(tree, engine, clear);
    (void)tree.layout(root, {kWidth, kHeight, 0, kWidth, 0, kHeight});
    list.clear();
    tree.build_display_list(root, list, {0, 0, kWidth, kHeight});
    benchmark::DoNotOptimize(list.commands().data());
  }

  std::array<zss::StyleEngine, 2> engines{engine_of(sheet("#202020", "4px")), engine_of(sheet("#282828", "6px"))};
  ElementTree tree;
  render::DisplayList list;
  ElementId root = 0;
};

void BM_OursRestyled2k(benchmark::State& state) {
  Page page(2000);
  std::size_t n = 0;
  for (auto _ : state) {
    page.tree.mark_needs_style(page.root);
    page.frame(page.engines[++n % 2]);
  }
  state.counters["commands"] = static_cast<double>(page.list.commands().size());
}
BENCHMARK(BM_OursRestyled2k);

void BM_OursStill2k(benchmark::State& state) {
  Page page(2000);
  for (auto _ : state) page.frame(page.engines[0]);
}
BENCHMARK(BM_OursStill2k);

// Onto the neighbour and back, one move a frame.
void hover_move(benchmark::State& state, int buttons) {
  Page page(buttons);
  std::size_t n = 0;
  for (auto _ : state) {
    const float y = (++n % 2) ? kRowHeight * 1.5f : kRowHeight * 0.5f;
    (void)page.tree.handle_event(page.root, input::MouseMove{{10, y}});
    page.frame(page.engines[0]);
  }
}
void BM_OursHoverMove2k(benchmark::State& state) { hover_move(state, 2000); }
BENCHMARK(BM_OursHoverMove2k);
void BM_OursHoverMove20k(benchmark::State& state) { hover_move(state, 20000); }
BENCHMARK(BM_OursHoverMove20k);

void imgui_buttons(benchmark::State& state, bool move) {
  const imgui_peer::Context context(ImVec2(kWidth, kHeight));
  std::vector<std::string> labels;
  for (int i = 0; i < 2000; ++i) labels.push_back(label(i));
  std::size_t n = 0;
  for (auto _ : state) {
    ++n;
    if (move) ImGui::GetIO().MousePos = ImVec2(10, (n % 2) ? kRowHeight * 1.5f : kRowHeight * 0.5f);
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
    ImGui::Begin("buttons", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
    const float shade = (n % 2) ? 0.125f : 0.157f;
    for (const std::string& text : labels) {
      ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(shade, shade, shade, 1));
      ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.19f, 0.31f, 0.63f, 1));
      ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0.13f, 0.19f, 0.44f, 1));
      ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, (n % 2) ? 4.0f : 6.0f);
      if (ImGui::Button(text.c_str())) benchmark::ClobberMemory();
      ImGui::PopStyleVar();
      ImGui::PopStyleColor(3);
    }
    ImGui::End();
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  }
}
void BM_ImGuiButtons2k(benchmark::State& state) { imgui_buttons(state, false); }
BENCHMARK(BM_ImGuiButtons2k);
void BM_ImGuiHoverMove2k(benchmark::State& state) { imgui_buttons(state, true); }
BENCHMARK(BM_ImGuiHoverMove2k);

}  // namespace

int main(int argc, char** argv) {
  return frame_times::run(argc, argv, "goal (CPU, render excluded)", {
      // Frames per second of ours over the other's: at least the limit.
      {"2,000 buttons restyled, ours / immediate-mode", "BM_OursRestyled2k", "BM_ImGuiButtons2k", ">= 0.5x"},
      {"2,000 buttons still, ours / immediate-mode", "BM_OursStill2k", "BM_ImGuiButtons2k", ">= 1x"},
      {"pointer move, ours / immediate-mode, 2,000", "BM_OursHoverMove2k", "BM_ImGuiHoverMove2k", ">= 1x"},
      // Time of the first over the second: at most the limit.
      {"pointer move, 20,000 / 2,000 (time)", "BM_OursHoverMove20k", "BM_OursHoverMove2k", "<= 1.5x", true},
  });
}
