// The developer panel's Elements tab.
//
// Elements tab: 20,000 expanded rows (a root, 100 groups of 199 leaves),
// each frame the tab's build_display_list in a 1280 x 800 frame plus one
// hit_test_tree at a pointer that moves every frame, CPU only. Beside it the
// immediate-mode library submitting the same tree with TreeNodeEx in a
// 334 x 767 child window (open nodes DefaultOpen, leaves Leaf |
// NoTreePushOnOpen), NewFrame to Render. Goal: at least its frames per
// second.
//
// Whole frame: a page of 10,000 elements (a scroll view over a column of
// 5,000 rows of a box and a text, one text changed per frame) in 1280 x 800,
// the handler's whole frame on the headless platform until glFinish, with
// the panel open on each tab (Elements with the root expanded to depth 4
// and a row selected; Styles over a 1,000-rule sheet of which 20 match the
// selected row; Profiler with a full ring; Events with 200 entries) against
// the same frame with the panel hidden. Goal: at most 1.5 times its time.
// The table's Time column is the wall time until glFinish (the software
// rasteriser works on threads of its own); the goal lines compare CPU time.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <chrono>
#include <string>
#include <typeindex>
#include <vector>

#include "frame_times.hpp"
#include "imgui_peer.hpp"
#include "lumbra2/devtools/dev_tools.hpp"
#include "lumbra2/devtools/inspector.hpp"
#include "lumbra2/devtools/panel.hpp"
#include "lumbra2/signal/signal.hpp"
#include "lumbra2/testing/headless_app.hpp"
#include "lumbra2/testing/reactive.hpp"
#include "lumbra2/testing/tree_elements.hpp"
#include "lumbra2/widget/basic.hpp"
#include "lumbra2/widgets/containers/column.hpp"
#include "lumbra2/widgets/containers/decorated_box.hpp"
#include "lumbra2/widgets/containers/row.hpp"
#include "lumbra2/widgets/scroll/scroll_view.hpp"
#include "lumbra2/zss/parser.hpp"
#include "lumbra2/zss/style_engine.hpp"

namespace {

using namespace lumbra2;

constexpr int kGroups = 100;
constexpr int kLeaves = 199;
constexpr float kWidth = 1280;
constexpr float kHeight = 800;

struct Tree {
  widget::ElementTree tree;
  core::ElementId root = 0;
  std::vector<core::ElementId> groups;

  Tree() {
    root = add(std::nullopt);
    for (int g = 0; g < kGroups; ++g) {
      groups.push_back(add(root));
      for (int l = 0; l < kLeaves; ++l) add(groups.back());
    }
  }
  core::ElementId add(std::optional<core::ElementId> parent) {
    auto element = std::make_unique<lumbra2::testing::ScriptedElement>("Box");
    element->rect = {0, 0, 10, 10};
    return tree.insert_with_type_id(std::move(element), parent, std::type_index(typeid(lumbra2::testing::ScriptedElement)));
  }
};

void BM_OursElementsTab(benchmark::State& state) {
  const Tree t;
  devtools::DevTools d = devtools::DevTools::new_();
  d.visible = true;
  d.expanded.insert(t.root);
  for (const core::ElementId g : t.groups) d.expanded.insert(g);
  d.selected = t.groups[0];
  const zss::StyleEngine engine;
  const core::Rect content = devtools::content_rect(kWidth, kHeight, d.panel_width);
  render::DisplayList list;
  std::size_t frame = 0;
  for (auto _ : state) {
    list.clear();
    list.set_viewport_size(kWidth, kHeight);
    d.build_display_list(list, t.tree, engine);
    const float y = content.y + static_cast<float>(++frame % 700);
    const devtools::TreeHit hit = devtools::hit_test_tree(t.tree, d.expanded, content, d.elements_scroll,
                                                          content.x + 40, y, false);
    benchmark::DoNotOptimize(hit);
    benchmark::DoNotOptimize(list.overlays().data());
  }
  if (devtools::count_visible_nodes(t.tree, t.root, d.expanded) != 1 + kGroups * (kLeaves + 1)) {
    state.SkipWithError("not 20,001 rows");
  }
}
BENCHMARK(BM_OursElementsTab);

void BM_ImGuiTree(benchmark::State& state) {
  const imgui_peer::Context context(ImVec2(kWidth, kHeight));
  std::vector<std::string> labels;
  for (int i = 0; i < 1 + kGroups * (kLeaves + 1); ++i) labels.push_back("Box##" + std::to_string(i));
  for (auto _ : state) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(kWidth - 350, 0));
    ImGui::SetNextWindowSize(ImVec2(350, kHeight));
    ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
    ImGui::BeginChild("tree", ImVec2(334, 767));
    std::size_t n = 0;
    if (ImGui::TreeNodeEx(labels[n++].c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
      for (int g = 0; g < kGroups; ++g) {
        if (ImGui::TreeNodeEx(labels[n++].c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
          for (int l = 0; l < kLeaves; ++l) {
            ImGui::TreeNodeEx(labels[n++].c_str(), ImGuiTreeNodeFlags_Leaf | ImGuiTreeNodeFlags_NoTreePushOnOpen);
          }
          ImGui::TreePop();
        } else {
          n += kLeaves;
        }
      }
      ImGui::TreePop();
    }
    ImGui::EndChild();
    ImGui::End();
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  }
}
BENCHMARK(BM_ImGuiTree);

// --- The whole frame ----------------------------------------------------------

constexpr int kPageRows = 5000;

std::string page_sheet() {
  std::string sheet = "DecoratedBox { width: 16px; height: 16px; background: #3B82F6; }\n"
                      "Text { font-size: 13px; color: #202020; }\n";
  for (int i = 0; i < 980; ++i) sheet += ".unused" + std::to_string(i) + " { width: " + std::to_string(i) + "px; }\n";
  for (int i = 0; i < 20; ++i) sheet += "Row { gap: " + std::to_string(4 + i % 2) + "px; }\n";
  return sheet;
}

app::RootFactory page(signal::RwSignal<int> changing) {
  using namespace widgets::containers;
  return lumbra2::testing::root_factory([changing]() -> std::unique_ptr<widget::Widget> {
    std::vector<BoxedWidget> rows;
    rows.reserve(kPageRows);
    rows.push_back(into_widget(Row().child(DecoratedBox()).child(lumbra2::testing::RebuildingWidget([changing] {
      std::vector<std::unique_ptr<widget::Widget>> text;
      text.push_back(std::make_unique<widget::Text>("Reading " + std::to_string(changing.get())));
      return text;
    }))));
    for (int i = 1; i < kPageRows; ++i) {
      rows.push_back(into_widget(Row().child(DecoratedBox()).child(widget::Text("Device " + std::to_string(i)))));
    }
    return std::make_unique<widgets::scroll::ScrollView>(
        widgets::scroll::ScrollView().child(Column().children(std::move(rows))));
  });
}

std::optional<core::ElementId> first_row(const widget::ElementTree& tree, core::ElementId id) {
  const widget::ElementNode* node = tree.storage.get(id);
  if (!node) return std::nullopt;
  if (node->element->element_type_name() == "Row") return id;
  for (const core::ElementId child : node->children()) {
    if (auto found = first_row(tree, child)) return found;
  }
  return std::nullopt;
}

void whole_frame(benchmark::State& state, std::optional<devtools::DevToolsTab> tab) {
  lumbra2::testing::reset_ui_thread();
  auto sheet = zss::parse_stylesheet_str(page_sheet());
  if (!sheet) {
    state.SkipWithError("sheet");
    return;
  }
  const signal::RwSignal<int> changing = signal::use_signal(0);
  app::AppBuilder config = app::AppBuilder::new_().with_width(1280).with_height(800);
  config.base_stylesheet = std::move(*sheet);
  lumbra2::testing::HeadlessApp app(std::move(config), page(changing));
  app.resume();
  app::handler::AppHandler& h = *app.handler;
  for (int i = 0; i < 3; ++i) h.render_main_frame();
  devtools::DevTools& d = h.devtools;
  if (tab) {
    d.visible = true;
    d.active_tab = *tab;
    d.auto_expand(h.tree, 4);
    d.selected = first_row(h.tree, *h.root);
    for (int i = 0; i < 240; ++i) d.record_frame_timing({.layout_us = 900, .display_list_us = 800, .render_us = 2000});
    for (int i = 0; i < 200; ++i) d.log_event({"MouseDown(Left)", "Handled", 10.0 * i});
  }
  glFinish();
  int n = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    changing.set(++n);
    h.render_main_frame();
    glFinish();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  if (h.tree.storage.size() < 2 * kPageRows) state.SkipWithError("the page is not built");
}

void BM_FramePanelHidden(benchmark::State& state) { whole_frame(state, std::nullopt); }
void BM_FrameElements(benchmark::State& state) { whole_frame(state, devtools::DevToolsTab::Elements); }
void BM_FrameStyles(benchmark::State& state) { whole_frame(state, devtools::DevToolsTab::Styles); }
void BM_FrameProfiler(benchmark::State& state) { whole_frame(state, devtools::DevToolsTab::Profiler); }
void BM_FrameEvents(benchmark::State& state) { whole_frame(state, devtools::DevToolsTab::Events); }
BENCHMARK(BM_FramePanelHidden)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameElements)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameStyles)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameProfiler)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameEvents)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return frame_times::run(argc, argv, "goal", {
      // Frames per second of ours over the other's: at least the limit.
      {"Elements tab, 20,000 rows, beside TreeNodeEx", "BM_OursElementsTab", "BM_ImGuiTree", ">= 1.00"},
      // Time with the panel over time without: at most the limit.
      {"frame, Elements tab / panel hidden", "BM_FrameElements", "BM_FramePanelHidden", "<= 1.50", true},
      {"frame, Styles tab / panel hidden", "BM_FrameStyles", "BM_FramePanelHidden", "<= 1.50", true},
      {"frame, Profiler tab / panel hidden", "BM_FrameProfiler", "BM_FramePanelHidden", "<= 1.50", true},
      {"frame, Events tab / panel hidden", "BM_FrameEvents", "BM_FramePanelHidden", "<= 1.50", true},
  });
}
