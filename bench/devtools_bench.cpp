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
// The whole-frame goal (the panel open on each tab against the panel
// hidden, on the headless platform until glFinish) has no benchmark here
// yet.
#include <benchmark/benchmark.h>

#include <string>
#include <typeindex>
#include <vector>

#include "frame_times.hpp"
#include "imgui_peer.hpp"
#include "lumbra2/devtools/dev_tools.hpp"
#include "lumbra2/devtools/inspector.hpp"
#include "lumbra2/devtools/panel.hpp"
#include "lumbra2/testing/tree_elements.hpp"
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
    auto element = std::make_unique<testing::ScriptedElement>("Box");
    element->rect = {0, 0, 10, 10};
    return tree.insert_with_type_id(std::move(element), parent, std::type_index(typeid(testing::ScriptedElement)));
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
    list.set_logical_size(kWidth, kHeight);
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

}  // namespace

int main(int argc, char** argv) {
  return frame_times::run(argc, argv, "goal (CPU)", {
      // Frames per second of ours over the other's: at least the limit.
      {"Elements tab, 20,000 rows, beside TreeNodeEx", "BM_OursElementsTab", "BM_ImGuiTree", ">= 1.00"},
  });
}
