// A virtual list of built-in rows (title, secondary line, trailing text)
// scrolled one wheel step (40 px) a frame at 1280 x 800, headless on Mesa:
// the wheel event, layout, the display list and our renderer until
// glFinish, over 100,000 rows and over 1,000 (the same stretch of rows in
// both), beside an immediate-mode UI library drawing the same rows
// through its list clipper (a Selectable and two TextDisabled a row) with
// its OpenGL 3 backend in the same context. The ratios are printed after
// the runs.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui/backends/imgui_impl_opengl3.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>

#include "bench_ratios.hpp"
#include "gpu_frame_content.hpp"
#include "lumbra2/app/handler/styling.hpp"
#include "lumbra2/widget/tree.hpp"
#include "lumbra2/widgets/data/list_view.hpp"
#include "lumbra2/zss/style_engine.hpp"

namespace {

using namespace lumbra2;
using namespace gpu_frame;
using widgets::data::ListItem;
using widgets::data::ListView;
using widgets::data::ListViewElement;

// Both lists use this height, so a given scroll offset shows the same rows on either side.
constexpr float kRowHeight = 48;
constexpr float kStep = 40;
// 800 * 48 = 38,400 px. The short list is 1,000 * 48 = 48,000 px tall and can scroll 47,200 in an
// 800 px view, so neither count reaches its end.
constexpr float kSpan = 800 * kRowHeight;  // within both counts

// Depends on the index alone, so both lists build identical strings and both pay for building them
// within the frame.
ListItem row(std::size_t i) {
  ListItem item("Device " + std::to_string(i));
  item.secondary = "Heat meter, reading " + std::to_string(i % 97);
  item.trailing = std::to_string(i % 60) + " min";
  return item;
}

// Wall time of one frame, taken as the benchmark's time.
template <class Frame>
void run_frames(benchmark::State& state, Frame&& frame) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    frame();
    // Blocks until the GPU has finished; without it the clock would stop once the commands were
    // queued.
    glFinish();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  // One byte a frame, so the reported bytes per second reads as frames per second.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()));
}

void ours_list(benchmark::State& state, std::size_t count) {
  Ours ours;
  if (!ours.error.empty()) {
    state.SkipWithError(("no headless GPU: " + ours.error).c_str());
    return;
  }
  const ListView view = ListView::virtual_new(count, row).item_height(kRowHeight);
  widget::ElementTree tree;
  tree.window_size = {kWidth, kHeight};
  zss::StyleEngine engine;
  const widget::ElementId root =
      tree.insert_with_type_id_and_inline(view.create_element(), std::nullopt, view.type_id(), {});
  view.mount(tree, root);
  // Kept across frames to read the scroll position; a rebuild must leave this element in place.
  auto& list_element = dynamic_cast<ListViewElement&>(*tree.get(root));
  dl::DisplayList list;
  std::array<float, 4> clear{};
  const auto frame = [&](float delta) {
    (void)tree.handle_event(root, input::MouseWheel{delta, 0, {640, 400}});
    tree.rebuild_if_needed(root);
    (void)app::handler::apply_styles(tree, engine, clear);
    (void)tree.layout(root, {kWidth, kHeight, 0, kWidth, 0, kHeight});
    // The list is reused, so the last frame's commands go before the new ones are built. The
    // counter at the end reads what the final frame left here.
    list.clear();
    tree.build_display_list(root, list, {0, 0, kWidth, kHeight});
    benchmark::DoNotOptimize(ours.frame(list));
  };
  frame(0);  // rasterises the glyphs once
  glFinish();
  // A negative delta scrolls down. At 38,360, 38,360 + 40 reaches kSpan, so the next event is
  // +38,400 and returns the list to the top.
  run_frames(state, [&] { frame(list_element.scroll_y + kStep >= kSpan ? kSpan : -kStep); });
  state.counters["commands"] = static_cast<double>(list.commands().size());
}
void BM_OursListView100K(benchmark::State& state) { ours_list(state, 100000); }
void BM_OursListView1K(benchmark::State& state) { ours_list(state, 1000); }
// Manual time makes the library use the value run_frames passes to SetIterationTime.
BENCHMARK(BM_OursListView100K)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursListView1K)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ImGuiListView100K(benchmark::State& state) {
  Ours ours;  // the same context
  if (!ours.error.empty()) {
    state.SkipWithError(("no headless GPU: " + ours.error).c_str());
    return;
  }
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // Stops ImGui from reading or writing its settings file, which could carry window state between
  // runs.
  io.IniFilename = nullptr;
  ImFontConfig config;
  // The bytes belong to font_file(), so the atlas must not free them when the context is
  // destroyed.
  config.FontDataOwnedByAtlas = false;
  (void)io.Fonts->AddFontFromMemoryTTF(const_cast<std::uint8_t*>(font_file().bytes.data()),
                                       static_cast<int>(font_file().bytes.size()), 14, &config);
  // No platform backend runs here, so the display size and time step are set by hand.
  io.DisplaySize = ImVec2(kWidth, kHeight);
  io.DeltaTime = 1.0f / 60;
  ImGui_ImplOpenGL3_Init("#version 330 core");
  Target target;
  constexpr int kCount = 100000;
  float scroll = 0;
  const auto frame = [&] {
    // Wraps at the same offset as the other list, 38,360 being the last before 0.
    scroll = scroll + kStep >= kSpan ? 0 : scroll + kStep;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
    ImGui::Begin("list", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
    ImGui::BeginChild("rows", ImVec2(kWidth, kHeight));
    ImGui::SetScrollY(scroll);
    ImGuiListClipper clipper;
    // Giving the height spares the clipper from measuring a row. An 800 px view holds about 17
    // rows of 48 px, so few of the 100,000 are built.
    clipper.Begin(kCount, kRowHeight);
    while (clipper.Step()) {
      for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
        const ListItem item = row(static_cast<std::size_t>(i));
        ImGui::PushID(i);
        // 44 px plus ImGui's default 4 px item spacing advances 48 px, the height the clipper was
        // told.
        ImGui::Selectable(item.title.c_str(), i == 3, 0, ImVec2(0, kRowHeight - 4));
        ImGui::SameLine(300);
        ImGui::TextDisabled("%s", item.secondary->c_str());
        ImGui::SameLine(kWidth - 80);
        ImGui::TextDisabled("%s", item.trailing->c_str());
        ImGui::PopID();
      }
    }
    ImGui::EndChild();
    ImGui::End();
    ImGui::Render();
    target.bind_and_clear();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  };
  // An untimed first frame takes the one-time setup, such as the font texture.
  frame();
  glFinish();
  run_frames(state, frame);
  // The backend goes first, since its state hangs on the ImGui context and its GL objects need the
  // context that `ours` holds until return.
  ImGui_ImplOpenGL3_Shutdown();
  ImGui::DestroyContext();
}
BENCHMARK(BM_ImGuiListView100K)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The first pair shows whether a frame's cost grows with the row count, the second how it
  // compares with ImGui.
  return bench_ratios::run(argc, argv,
                           {{"BM_OursListView100K", "BM_OursListView1K"},
                            {"BM_OursListView100K", "BM_ImGuiListView100K"}});
}
