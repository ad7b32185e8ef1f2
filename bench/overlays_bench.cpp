// Overlays opening over a heavy page: the open signal set, the rebuild
// check, the layout pass and the first routed pointer move for a dialog, a
// popup menu, a popup panel and a portal, and one drag step of a floating
// window, over a page of 10,000 texts beside the same over 10 (goal: at
// most 1.25 times the time). And pointer moves over an open 1,000-entry
// menu beside a hand-written loop that finds the entry under the pointer in
// one pass over the heights (goal: at most 2 times). The drawing walk every
// frame pays is not counted. In the ratio table a column's rate is runs
// per second: ours / peer at least 0.8 and 0.5 meet the goals.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_ratios.hpp"
#include "lumbra2/app/handler/styling.hpp"
#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widget/basic.hpp"
#include "lumbra2/widget/tree.hpp"
#include "lumbra2/widgets/containers/column.hpp"
#include "lumbra2/widgets/overlay/dialog.hpp"
#include "lumbra2/widgets/overlay/floating_window.hpp"
#include "lumbra2/widgets/overlay/menu.hpp"
#include "lumbra2/widgets/overlay/popup_panel.hpp"
#include "lumbra2/widgets/overlay/portal.hpp"
#include "lumbra2/zss/style_engine.hpp"

namespace {

using namespace lumbra2;
namespace ov = lumbra2::widgets::overlay;
using widget::ElementId;
using widget::ElementTree;
using Clock = std::chrono::steady_clock;

constexpr float kWidth = 1280;
constexpr float kHeight = 800;

// A window showing a column of `texts` texts with the overlay after them.
struct Page {
  Page(int texts, std::unique_ptr<widget::Widget> overlay) {
    widgets::containers::Column column;
    for (int i = 0; i < texts; ++i) column = std::move(column).child(widget::Text("Reading " + std::to_string(i)));
    column = std::move(column).child(std::move(overlay));
    tree.window_size = {kWidth, kHeight};
    root = tree.insert_with_type_id_and_inline(column.create_element(), std::nullopt, column.type_id(), {});
    column.mount(tree, root);
    std::array<float, 4> clear{};
    (void)app::handler::apply_styles(tree, engine, clear);
    frame();
  }
  void frame() {
    tree.rebuild_if_needed(root);
    (void)tree.layout(root, {kWidth, kHeight, 0, kWidth, 0, kHeight});
    list.clear();
    tree.build_display_list(root, list, {0, 0, kWidth, kHeight});
  }
  void layout() {
    tree.rebuild_if_needed(root);
    (void)tree.layout(root, {kWidth, kHeight, 0, kWidth, 0, kHeight});
  }
  bool move(float x, float y) { return tree.handle_event(root, input::MouseMove{{x, y}}); }

  ElementTree tree;
  zss::StyleEngine engine;
  render::DisplayList list;
  ElementId root = 0;
};

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Opening: set, rebuild check, layout, first move; timed alone. Closing it
// again (a move to send the hide command, a layout) is not timed; the
// window size is known from the first frame.
void open_over(benchmark::State& state, int texts, std::unique_ptr<widget::Widget> overlay,
               signal::RwSignal<bool> open) {
  Page page(texts, std::move(overlay));
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    open.set(true);
    page.layout();
    benchmark::DoNotOptimize(page.move(640, 400));
    state.SetIterationTime(seconds(Clock::now() - start));
    open.set(false);
    (void)page.move(641, 400);
    page.layout();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()));
}

std::vector<ov::MenuItem> items(int n) {
  std::vector<ov::MenuItem> out;
  for (int i = 0; i < n; ++i) {
    ov::MenuItem item;
    item.id = std::to_string(i);
    item.label = "Entry " + std::to_string(i);
    item.separator = i % 10 == 9;
    out.push_back(std::move(item));
  }
  return out;
}

void BM_OpenDialog(benchmark::State& state, int texts) {
  const auto open = signal::use_signal(false);
  open_over(state, texts, std::make_unique<ov::Dialog>(ov::ConfirmDialog::new_("t", "m", open, [](bool) {})), open);
}
void BM_OpenMenu(benchmark::State& state, int texts) {
  const auto open = signal::use_signal(false);
  open_over(state, texts, std::make_unique<ov::PopupMenu>(ov::PopupMenu().items(items(12)).open(open)), open);
}
void BM_OpenPanel(benchmark::State& state, int texts) {
  const auto open = signal::use_signal(false);
  widgets::containers::Column content;
  for (int i = 0; i < 12; ++i) content = std::move(content).child(widget::Text("Theme " + std::to_string(i)));
  open_over(state, texts, std::make_unique<ov::PopupPanel>(ov::PopupPanel().open(open).child(std::move(content))), open);
}
void BM_OpenPortal(benchmark::State& state, int texts) {
  const auto open = signal::use_signal(false);
  widgets::containers::Column content;
  for (int i = 0; i < 12; ++i) content = std::move(content).child(widget::Text("Driver " + std::to_string(i)));
  open_over(state, texts, std::make_unique<ov::Portal>(ov::Portal().open(open).child(std::move(content))), open);
}

// One drag step of a window moved by its title bar: the move and the
// layout that places the window's content anew.
void BM_DragWindow(benchmark::State& state, int texts) {
  widgets::containers::Column content;
  for (int i = 0; i < 12; ++i) content = std::move(content).child(widget::Text("Field " + std::to_string(i)));
  Page page(texts,
            std::make_unique<ov::FloatingWindow>(
                ov::FloatingWindow("Device").open(signal::use_signal(true)).child(std::move(content))));
  (void)page.move(150, 110);
  (void)page.tree.handle_event(page.root, input::MouseDown{input::MouseButton::Left, {150, 110}});
  float dx = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    dx = dx > 200 ? 0 : dx + 1;
    (void)page.move(150 + dx, 110);
    page.layout();
    state.SetIterationTime(seconds(Clock::now() - start));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()));
}

// Moves over an open 1,000-entry menu, routed by the tree.
constexpr int kEntries = 1000;

void BM_MenuMoves(benchmark::State& state) {
  const auto open = signal::use_signal(true);
  const auto position = signal::use_signal(input::Point{0, 0});
  Page page(0, std::make_unique<ov::PopupMenu>(ov::PopupMenu().items(items(kEntries)).open(open).position(position)));
  page.frame();
  float y = 0;
  for (auto _ : state) {
    y = y > 790 ? 0 : y + 7;
    benchmark::DoNotOptimize(page.move(50, y));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()));
}

// The floor: one pass over the entry heights, finding the one under the
// pointer and the menu's height.
void BM_MenuMovesFloor(benchmark::State& state) {
  std::vector<float> heights;
  for (const ov::MenuItem& item : items(kEntries)) heights.push_back(item.separator ? 9 : 32);
  float y = 0;
  for (auto _ : state) {
    y = y > 790 ? 0 : y + 7;
    float top = 4;
    int found = -1;
    for (std::size_t i = 0; i < heights.size(); ++i) {
      if (found < 0 && y >= top && y < top + heights[i]) found = static_cast<int>(i);
      top += heights[i];
    }
    benchmark::DoNotOptimize(found);
    benchmark::DoNotOptimize(top);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()));
}

// A page of 10 texts and one of 10,000, apart, so that the ratio table
// sets them side by side.
#define OVER_PAGES(F)                                                              \
  void F##_10(benchmark::State& state) { F(state, 10); }                           \
  void F##_10000(benchmark::State& state) { F(state, 10000); }                     \
  BENCHMARK(F##_10)->UseManualTime()->Unit(benchmark::kMicrosecond);               \
  BENCHMARK(F##_10000)->UseManualTime()->Unit(benchmark::kMicrosecond);
OVER_PAGES(BM_OpenDialog)
OVER_PAGES(BM_OpenMenu)
OVER_PAGES(BM_OpenPanel)
OVER_PAGES(BM_OpenPortal)
OVER_PAGES(BM_DragWindow)
BENCHMARK(BM_MenuMoves)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MenuMovesFloor)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return bench_ratios::run(argc, argv,
                           {{"BM_OpenDialog_10000", "BM_OpenDialog_10"},
                            {"BM_OpenMenu_10000", "BM_OpenMenu_10"},
                            {"BM_OpenPanel_10000", "BM_OpenPanel_10"},
                            {"BM_OpenPortal_10000", "BM_OpenPortal_10"},
                            {"BM_DragWindow_10000", "BM_DragWindow_10"},
                            {"BM_MenuMoves", "BM_MenuMovesFloor"}});
}
