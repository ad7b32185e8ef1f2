// The virtual list scrolled 37 px a frame over 1,000 and 1,000,000 text
// rows in 800 x 600: rebuild, restyle, layout and the display-list walk of
// each frame (the CPU side; no GPU here), beside an immediate-mode child
// window drawing the same rows through its list clipper, scrolled alike.
// And momentum over a scroll view of a column of 10,000 text rows (animate,
// layout, display list) beside a floor that finds the first visible row by
// binary search and pushes one translation and the same text commands.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <chrono>
#include <vector>
#include <memory>
#include <string>

#include "bench_ratios.hpp"
#include "imgui_peer.hpp"
#include "lumbra2/app/handler/styling.hpp"
#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widget/basic.hpp"
#include "lumbra2/widget/tree.hpp"
#include "lumbra2/widgets/containers/column.hpp"
#include "lumbra2/widgets/containers/stack.hpp"
#include "lumbra2/widgets/containers/virtual_flex.hpp"
#include "lumbra2/widgets/scroll/scroll_view.hpp"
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

constexpr int kColumnRows = 10000;
constexpr auto kFrame = std::chrono::nanoseconds(16'666'667);

// A scroll view over a column of 10,000 text rows, styled and laid out.
struct ScrollColumn {
  ScrollColumn() {
    std::vector<BoxedWidget> rows;
    rows.reserve(kColumnRows);
    for (int i = 0; i < kColumnRows; ++i) rows.push_back(std::make_unique<widget::Text>(label(i)));
    const Stack root_widget = Stack().child(widgets::scroll::ScrollView().child(Column().children(std::move(rows))));
    tree.window_size = {kWidth, kHeight};
    if (auto sheet = zss::parse_stylesheet_str("Text { font-size: 14px; color: #e0e0e0; }")) {
      engine = zss::StyleEngine(std::move(*sheet));
    }
    root = tree.insert_with_type_id_and_inline(root_widget.create_element(), std::nullopt, root_widget.type_id(), {});
    root_widget.mount(tree, root);
    tree.rebuild_if_needed(root);
    std::array<float, 4> clear{};
    (void)app::handler::apply_styles(tree, engine, clear);
    (void)tree.layout(root, {kWidth, kHeight, 0, kWidth, 0, kHeight});
  }
  widgets::scroll::ScrollViewElement& view() {
    return dynamic_cast<widgets::scroll::ScrollViewElement&>(*tree.get(tree.storage.get(root)->children()[0]));
  }
  widget::ElementTree tree;
  zss::StyleEngine engine;
  widget::ElementId root = 0;
};

// One frame of each side, out of line so that a profiler can count it.
[[gnu::noinline]] void ours_momentum_frame(widget::ElementTree& tree, widget::ElementId root,
                                           render::DisplayList& list) {
  (void)tree.animate(kFrame);
  (void)tree.layout(root, {kWidth, kHeight, 0, kWidth, 0, kHeight});
  list.clear();
  tree.build_display_list(root, list, {0, 0, kWidth, kHeight});
  benchmark::DoNotOptimize(list.commands().data());
}

void BM_OursScrollViewMomentum(benchmark::State& state) {
  ScrollColumn column;
  widget::ElementTree& tree = column.tree;
  const widget::ElementId root = column.root;
  render::DisplayList list;
  auto& view = column.view();
  // The first pass calls every element just inserted; the fling is what is measured.
  for (int i = 0; i < 4; ++i) {
    (void)tree.animate(kFrame);
    (void)tree.layout(root, {kWidth, kHeight, 0, kWidth, 0, kHeight});
    list.clear();
    tree.build_display_list(root, list, {0, 0, kWidth, kHeight});
  }
  for (auto _ : state) {
    // Keep a fling going over the middle of the column.
    if (!view.scroller.momentum || view.scroller.offset.y > 100000) {
      view.scroller.offset.y = 1000;
      view.scroller.velocity.y = 3000;
      view.scroller.momentum = true;
      // As a wheel step would: the next animation pass takes the view up.
      view.mark_dirty(widget::kDirtyRender);
    }
    ours_momentum_frame(tree, root, list);
  }
  state.counters["commands"] = static_cast<double>(list.commands().size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_OursScrollViewMomentum);

// The same motion and commands by hand: row tops searched, one translation.
// The rows lie where the column above places them, so both push the same
// text commands.
[[gnu::noinline]] void floor_momentum_frame(const std::vector<std::string>& texts, const std::vector<float>& tops,
                                            const std::vector<float>& heights, core::Color colour, float offset,
                                            render::DisplayList& list) {
  list.clear();
  list.push_clip({-1, -1, kWidth + 2, kHeight + 2});
  list.push_transform(core::Transform::translate(0, std::trunc(-offset)));
  auto first = std::upper_bound(tops.begin(), tops.end(), offset) - tops.begin();
  if (first > 0) --first;
  for (auto i = static_cast<std::size_t>(first); i < tops.size() && tops[i] < offset + kHeight; ++i) {
    list.push_text(texts[i], {0, tops[i], kWidth, heights[i]}, colour, 14);
  }
  list.pop_transform();
  list.pop_clip();
  benchmark::DoNotOptimize(list.commands().data());
}

void BM_FloorScrollMomentum(benchmark::State& state) {
  std::vector<std::string> texts;
  std::vector<float> tops;
  std::vector<float> heights;
  {
    ScrollColumn column;
    const widget::ElementNode* rows = column.tree.storage.get(column.tree.storage.get(column.root)->children()[0]);
    for (const widget::ElementId id : column.tree.storage.get(rows->children()[0])->children()) {
      const auto b = column.tree.get(id)->bounds();
      tops.push_back(b.y);
      heights.push_back(b.height);
    }
  }
  for (int i = 0; i < kColumnRows; ++i) texts.push_back(label(i));
  const float content = tops.back() + heights.back();
  const core::Color colour = core::Color::from_hex("#e0e0e0");
  render::DisplayList list;
  float offset = 1000;
  float velocity = 3000;
  const float dt = std::chrono::duration<float>(kFrame).count();
  for (auto _ : state) {
    velocity *= std::pow(0.98f, 60 * dt);
    offset = std::clamp(offset + velocity * dt, 0.0f, content - kHeight);
    if (velocity < 0.3f || offset > 100000) {
      offset = 1000;
      velocity = 3000;
    }
    floor_momentum_frame(texts, tops, heights, colour, offset, list);
  }
  state.counters["commands"] = static_cast<double>(list.commands().size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_FloorScrollMomentum);

}  // namespace

int main(int argc, char** argv) {
  return bench_ratios::run(argc, argv,
                           {{"BM_OursVirtualRows1M", "BM_OursVirtualRows1K"},
                            {"BM_OursVirtualRows1K", "BM_ImGuiClippedRows1K"},
                            {"BM_OursVirtualRows1M", "BM_ImGuiClippedRows1M"},
                            {"BM_OursScrollViewMomentum", "BM_FloorScrollMomentum"}});
}
