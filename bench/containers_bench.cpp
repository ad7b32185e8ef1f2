// The containers at work: a signal change that reruns a Reactive returning
// 1,000 rows, then restyle, layout and the display-list walk, beside an
// immediate-mode frame submitting the same rows; and a ShowIf over a large
// subtree flipped every frame, at two sizes and beside a subtree hidden by
// a test element's visibility flag.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "frame_times.hpp"
#include "imgui_peer.hpp"
#include "lumbra2/app/handler/styling.hpp"
#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/signal/signal.hpp"
#include "lumbra2/testing/tree_elements.hpp"
#include "lumbra2/widget/basic.hpp"
#include "lumbra2/widget/tree.hpp"
#include "lumbra2/widgets/containers/column.hpp"
#include "lumbra2/widgets/containers/padding.hpp"
#include "lumbra2/widgets/containers/reactive.hpp"
#include "lumbra2/widgets/containers/row.hpp"
#include "lumbra2/widgets/containers/show_if.hpp"
#include "lumbra2/zss/parser.hpp"
#include "lumbra2/zss/style_engine.hpp"

namespace {

using namespace lumbra2;
using namespace lumbra2::widgets::containers;
using core::ElementId;
using widget::ElementTree;

constexpr float kWidth = 1280;
constexpr float kHeight = 800;
constexpr int kRows = 1000;
constexpr const char* kSheet = "Text { font-size: 14px; color: #e0e0e0; } Row { gap: 8px; }";

std::string label(int i) { return "Meter " + std::to_string(i); }
std::string value(int i, std::size_t changed) {
  return std::to_string(i == static_cast<int>(changed % kRows) ? changed : 0) + " kWh";
}

// A window's tree and its passes, from one root widget.
struct Window {
  explicit Window(const widget::Widget& root_widget) {
    auto sheet = zss::parse_stylesheet_str(kSheet);
    if (sheet) engine = zss::StyleEngine(std::move(*sheet));
    tree.window_size = {kWidth, kHeight};
    root = tree.insert_with_type_id_and_inline(root_widget.create_element(), std::nullopt, root_widget.type_id(), {});
    root_widget.mount(tree, root);
  }
  void frame(bool draw) {
    tree.rebuild_if_needed(root);
    std::array<float, 4> clear{};
    (void)app::handler::apply_styles(tree, engine, clear);
    (void)tree.layout(root, {kWidth, kHeight, 0, kWidth, 0, kHeight});
    if (!draw) return;
    list.clear();
    tree.build_display_list(root, list, {0, 0, kWidth, kHeight});
    benchmark::DoNotOptimize(list.commands().data());
  }
  ElementTree tree;
  zss::StyleEngine engine;
  render::DisplayList list;
  ElementId root = 0;
};

// One signal change per frame; the Reactive's closure builds the column of
// rows again, with one value text changed.
void BM_OursReactiveRows(benchmark::State& state) {
  const auto changed = signal::use_signal<std::size_t>(0);
  int runs = 0;
  Window window{Reactive([&] {
    ++runs;
    const std::size_t n = changed.get();
    std::vector<BoxedWidget> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
      rows.push_back(into_widget(
          Row().child(Padding::all(4).child(Row().child(widget::Text(label(i))).child(widget::Text(value(i, n)))))));
    }
    return Column().children(std::move(rows));
  })};
  window.frame(true);
  std::size_t n = 0;
  for (auto _ : state) {
    changed.set(++n);
    window.frame(true);
  }
  if (runs != static_cast<int>(n) + 1) state.SkipWithError("the closure did not run once per frame");
  state.counters["commands"] = static_cast<double>(window.list.commands().size());
}
BENCHMARK(BM_OursReactiveRows);

void BM_ImGuiRows(benchmark::State& state) {
  const imgui_peer::Context context(ImVec2(kWidth, kHeight));
  std::size_t n = 0;
  for (auto _ : state) {
    ++n;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
    ImGui::Begin("rows", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
    for (int i = 0; i < kRows; ++i) {
      ImGui::TextUnformatted(label(i).c_str());
      ImGui::SameLine();
      ImGui::TextUnformatted(value(i, n).c_str());
    }
    ImGui::End();
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  }
}
BENCHMARK(BM_ImGuiRows);

BoxedWidget texts(int n) {
  std::vector<BoxedWidget> items;
  items.reserve(n);
  for (int i = 0; i < n; ++i) items.push_back(into_widget(widget::Text(label(i))));
  return into_widget(Column().children(std::move(items)));
}

// A ShowIf over n texts, flipped every frame; nothing below it may rebuild.
void show_if_flip(benchmark::State& state, int n) {
  const auto shown = signal::use_signal<std::size_t>(1);
  int runs = 0;
  Window window{Column().child(ShowIf(shown, 1).child([&] {
    ++runs;
    return texts(n);
  }))};
  window.frame(false);
  std::size_t frame = 0;
  for (auto _ : state) {
    shown.set(++frame % 2);
    window.frame(false);
  }
  if (runs != 1) state.SkipWithError("a flip ran the closure");
}
void BM_ShowIfFlip2k(benchmark::State& state) { show_if_flip(state, 2000); }
BENCHMARK(BM_ShowIfFlip2k);
void BM_ShowIfFlip20k(benchmark::State& state) { show_if_flip(state, 20000); }
BENCHMARK(BM_ShowIfFlip20k);

// The same subtree under a test element whose visibility flag flips.
void visibility_flip(benchmark::State& state, int n) {
  Window window{Column()};
  auto hider = std::make_unique<testing::ScriptedElement>();
  hider->hint = widget::LayoutHint::Padding{};
  testing::ScriptedElement* flag = hider.get();
  const ElementId id = window.tree.insert_with_type_id(std::move(hider), window.root, typeid(testing::ScriptedElement));
  mount_child(window.tree, id, *texts(n));
  window.frame(false);
  for (auto _ : state) {
    flag->visible = !flag->visible;
    window.frame(false);
  }
}
void BM_VisibilityFlip2k(benchmark::State& state) { visibility_flip(state, 2000); }
BENCHMARK(BM_VisibilityFlip2k);
void BM_VisibilityFlip20k(benchmark::State& state) { visibility_flip(state, 20000); }
BENCHMARK(BM_VisibilityFlip20k);

}  // namespace

int main(int argc, char** argv) {
  return frame_times::run(argc, argv, "goal", {
      // Frames per second of ours over the other's: at least the limit.
      {"1,000 rows rerun, ours / immediate-mode", "BM_OursReactiveRows", "BM_ImGuiRows", ">= 0.5x"},
      // Time of the first over the second: at most the limit.
      {"ShowIf flip, 20,000 / 2,000 elements (time)", "BM_ShowIfFlip20k", "BM_ShowIfFlip2k", "<= 1.5x", true},
      {"ShowIf / visibility flag, 2,000 (time)", "BM_ShowIfFlip2k", "BM_VisibilityFlip2k", "<= 1.2x", true},
      {"ShowIf / visibility flag, 20,000 (time)", "BM_ShowIfFlip20k", "BM_VisibilityFlip20k", "<= 1.2x", true},
  });
}
