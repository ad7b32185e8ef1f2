// The table view in 1280 x 800, headless on Mesa in one EGL context, DejaVu
// Sans 13 px on both sides; time is wall time from the event until glFinish.
//
// Scrolling: a virtual table of 10 columns, a wheel step of three rows a
// frame over 1,000 and 100,000 rows (the same stretch of rows in both,
// within both ends): the event, rebuild, restyle, layout, display list and
// our renderer; beside an immediate-mode table with a vertical scroll and
// a list clipper, one text per cell, rendered by its OpenGL 3 backend.
//
// Sorting: a header click on the 100,000-row table whose on_sort
// stable-sorts an index list by the column's texts and rebuilds the table
// over it, until the next frame is drawn; beside std::stable_sort of the
// same keys with the same comparator alone. Its counters split a click:
// the page's sort (sort_ms), the frame up to the renderer's submission
// (frame_ms) and the wait for the rasteriser (gpu_wait_ms).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui/backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "bench_ratios.hpp"
#include "gpu_frame_content.hpp"
#include "lumbra2/app/handler/styling.hpp"
#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/signal/signal.hpp"
#include "lumbra2/widget/tree.hpp"
#include "lumbra2/widgets/containers/reactive.hpp"
#include "lumbra2/widgets/containers/stack.hpp"
#include "lumbra2/widgets/data/table_view.hpp"
#include "lumbra2/widgets/data/table_view/element.hpp"
#include "lumbra2/zss/style_engine.hpp"

namespace {

using namespace lumbra2;
using namespace lumbra2::widgets::data;
using gpu_frame::kHeight;
using gpu_frame::kWidth;

constexpr std::size_t kColumns = 10;
constexpr float kRowHeight = 40;
// The stretch scrolled before wrapping is 500 rows of 40 px, or 20,000 px. It must stay well under
// the shorter table, whose 1,000 rows are 40,000 px tall, or the two row counts would no longer
// scroll through the same rows.
constexpr std::size_t kSpanRows = 500;

// A text that sorts in no simple order: its row scrambled.
std::string cell(std::size_t row, std::size_t column) {
  // The multiplication runs in std::size_t, so with 64 bits row 99,999 gives about 2.7e14 without
  // wrapping. Row 0 of column 1 becomes "D40503:1" and row 1 of column 0 becomes "D427799:0".
  // Digits compare as text, so "D427799" sorts before "D5". The immediate-mode table repeats this
  // formula inline, and both must change together to keep the cell texts equal.
  const std::size_t key = (row * 2654435761u + column * 40503u) % 1000003u;
  return "D" + std::to_string(key) + ":" + std::to_string(column);
}

std::vector<TableColumn> columns() {
  std::vector<TableColumn> out;
  for (std::size_t c = 0; c < kColumns; ++c) out.push_back(TableColumn::flex("Column " + std::to_string(c), 1));
  return out;
}

// A tree whose root is the widget, laid out and drawn at the frame's size.
struct Window {
  explicit Window(const widget::Widget& root_widget) {
    tree.window_size = {static_cast<float>(kWidth), static_cast<float>(kHeight)};
    root = tree.insert_with_type_id_and_inline(root_widget.create_element(), std::nullopt, root_widget.type_id(), {});
    root_widget.mount(tree, root);
  }
  // The steps depend on each other in this order: rebuilding settles which elements exist, styles
  // feed layout, and the display list is walked from laid-out elements. The call returns after the
  // renderer has submitted its work, so a caller that wants the drawing finished must follow it
  // with glFinish.
  void frame(gpu_frame::Ours& gpu) {
    tree.rebuild_if_needed(root);
    std::array<float, 4> clear{};
    (void)app::handler::apply_styles(tree, engine, clear);
    const float w = static_cast<float>(kWidth);
    const float h = static_cast<float>(kHeight);
    (void)tree.layout(root, {w, h, 0, w, 0, h});
    // One list is reused across frames, so the previous frame's commands are dropped before the
    // walk fills it again.
    list.clear();
    tree.build_display_list(root, list, {0, 0, w, h});
    benchmark::DoNotOptimize(gpu.frame(list));
  }
  // Walks down from the root, taking the first child each time, until the cast to a table
  // succeeds. The table must therefore lie on that chain, as it does under the single-child Stack
  // in ours_scroll. The reference is into the tree and is only good while that element lives.
  table_view::TableViewElement& table() {
    core::ElementId id = root;
    while (!dynamic_cast<table_view::TableViewElement*>(tree.get(id))) id = tree.storage.get(id)->children()[0];
    return dynamic_cast<table_view::TableViewElement&>(*tree.get(id));
  }

  widget::ElementTree tree;
  zss::StyleEngine engine;
  render::DisplayList list;
  core::ElementId root = 0;
};

double ms_between(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Each frame timed until glFinish; `gpu_wait_ms`, when given, sums the
// glFinish waits: the software rasteriser's share.
template <class Frame>
void timed(benchmark::State& state, Frame&& frame, double* gpu_wait_ms = nullptr) {
  // Benchmarks using this helper must be registered with UseManualTime, because the time reported
  // is the one handed to SetIterationTime, in seconds. The frame callback should leave glFinish to
  // this loop, or the wait would move out of gpu_wait_ms and into the submission part.
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    frame();
    const auto submitted = std::chrono::steady_clock::now();
    glFinish();
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    if (gpu_wait_ms) *gpu_wait_ms += ms_between(submitted, end);
  }
  // One byte is counted per iteration, so the bytes-per-second figure reads as iterations per
  // second.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()));
}

void ours_scroll(benchmark::State& state, std::size_t rows) {
  gpu_frame::Ours gpu;
  if (!gpu.error.empty()) {
    state.SkipWithError(("no headless GPU: " + gpu.error).c_str());
    return;
  }
  const widgets::containers::Stack root =
      widgets::containers::Stack().child(TableView::virtual_new(columns(), rows, [](std::size_t r) {
        CellTexts texts;
        for (std::size_t c = 0; c < kColumns; ++c) texts.push_back(cell(r, c));
        return texts;
      }));
  Window window(root);
  // Untimed frames take the first build, styling and glyph work out of the measurement, and the
  // glFinish after them keeps their pending drawing from being charged to the first timed frame.
  for (int i = 0; i < 3; ++i) window.frame(gpu);
  glFinish();
  table_view::TableViewElement& table = window.table();
  const float span = kSpanRows * kRowHeight;
  // Three rows of 40 px make a delta of -120, aimed at the middle of the window so that the event
  // lands on the table.
  const input::MouseWheel step{-3 * kRowHeight, 0, {640, 400}};
  double gpu_wait_ms = 0;
  timed(
      state,
      [&] {
        // The wrap comes before the step, so a wrapping frame still handles a wheel event. With
        // steps of 120 the offset climbs to 19,920; there 19,920 + 120 reaches 20,000, so it
        // returns to 0 and the event moves it on to 120.
        if (table.scroll_y + 3 * kRowHeight >= span) table.set_scroll_offset(0);
        (void)window.tree.handle_event(window.root, step);
        window.frame(gpu);
      },
      &gpu_wait_ms);
  state.counters["gpu_wait_ms"] = gpu_wait_ms / static_cast<double>(state.iterations());
  state.counters["commands"] = static_cast<double>(window.list.commands().size());
  state.counters["cached"] = static_cast<double>(table.row_cache.size());
}
void BM_OursTableScroll1K(benchmark::State& state) { ours_scroll(state, 1000); }
void BM_OursTableScroll100K(benchmark::State& state) { ours_scroll(state, 100000); }
BENCHMARK(BM_OursTableScroll1K)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursTableScroll100K)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ImGuiTableScroll100K(benchmark::State& state) {
  // Declared before the target and the backend set-up because both need a current GL context;
  // being first, it is also destroyed last.
  gpu_frame::Ours gpu;  // the same context
  if (!gpu.error.empty()) {
    state.SkipWithError(("no headless GPU: " + gpu.error).c_str());
    return;
  }
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  ImFontConfig config;
  // The bytes belong to font_file(), so the atlas must not free them. The const_cast is there only
  // because the call takes a non-const pointer.
  config.FontDataOwnedByAtlas = false;
  const auto& font = gpu_frame::font_file();
  io.Fonts->AddFontFromMemoryTTF(const_cast<std::uint8_t*>(font.bytes.data()), static_cast<int>(font.bytes.size()),
                                 gpu_frame::kPx, &config);
  io.DisplaySize = ImVec2(static_cast<float>(kWidth), static_cast<float>(kHeight));
  // No platform backend runs here to supply the display size and elapsed time, so both are set by
  // hand.
  io.DeltaTime = 1.0f / 60;
  ImGui_ImplOpenGL3_Init("#version 330 core");
  gpu_frame::Target target;
  constexpr int kRows = 100000;
  float scroll = 0;
  float row = 0;
  char text[32];
  const auto frame = [&] {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("table", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
    if (ImGui::BeginTable("rows", static_cast<int>(kColumns), ImGuiTableFlags_ScrollY | ImGuiTableFlags_RowBg |
                                                                  ImGuiTableFlags_BordersInnerV)) {
      ImGui::TableSetupScrollFreeze(0, 1);
      for (std::size_t c = 0; c < kColumns; ++c) ImGui::TableSetupColumn(("Column " + std::to_string(c)).c_str());
      ImGui::TableHeadersRow();
      // Must sit between BeginTable and EndTable: with ScrollY the table has its own scrolling
      // child window, and that is the current window here. Outside the pair it would scroll the
      // enclosing window instead.
      ImGui::SetScrollY(scroll);
      ImGuiListClipper clipper;
      clipper.Begin(kRows);
      while (clipper.Step()) {
        // The clipper is started without a row height and measures it from the first row, so the
        // height is not positive until then. The last good value is kept, because the wrap and
        // step in the timed loop are computed from it.
        row = clipper.ItemsHeight > 0 ? clipper.ItemsHeight : row;
        for (int r = clipper.DisplayStart; r < clipper.DisplayEnd; ++r) {
          ImGui::TableNextRow();
          for (std::size_t c = 0; c < kColumns; ++c) {
            ImGui::TableSetColumnIndex(static_cast<int>(c));
            const std::size_t key = (static_cast<std::size_t>(r) * 2654435761u + c * 40503u) % 1000003u;
            // The text goes into a stack buffer rather than a new string. The longest possible is
            // "D1000002:9", ten characters and a terminator, well within 32.
            std::snprintf(text, sizeof text, "D%zu:%zu", key, c);
            ImGui::TextUnformatted(text);
          }
        }
      }
      ImGui::EndTable();
    }
    ImGui::End();
    ImGui::Render();
    target.bind_and_clear();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  };
  // Besides warming up, these frames let the clipper fill in the row height. While it is 0, the
  // step below compares 0 >= 0 and scroll would stay at 0.
  for (int i = 0; i < 3; ++i) frame();
  glFinish();
  timed(state, [&] {
    // In rows, scroll goes 0, 3, 6 up to 498, where 498 + 3 reaches 500 and it returns to 0. This
    // mirrors the stretch covered by our table.
    scroll = scroll + 3 * row >= kSpanRows * row ? 0 : scroll + 3 * row;
    frame();
  });
  // The backend keeps its state in the current ImGui context, so it is shut down before that
  // context is destroyed.
  ImGui_ImplOpenGL3_Shutdown();
  ImGui::DestroyContext();
}
BENCHMARK(BM_ImGuiTableScroll100K)->UseManualTime()->Unit(benchmark::kMillisecond);

// The texts of column 0 and 1, the keys the clicks sort by.
struct Keys {
  std::array<std::vector<std::string>, 2> columns;
  Keys() {
    for (std::size_t c = 0; c < 2; ++c) {
      columns[c].reserve(100000);
      for (std::size_t r = 0; r < 100000; ++r) columns[c].push_back(cell(r, c));
    }
  }
};
const Keys& keys() {
  // Built on the first call and shared by both sorting benchmarks. Each calls this before its
  // timed loop, so making the 200,000 strings is not measured.
  static const Keys k;
  return k;
}

void BM_OursTableSortClick(benchmark::State& state) {
  gpu_frame::Ours gpu;
  if (!gpu.error.empty()) {
    state.SkipWithError(("no headless GPU: " + gpu.error).c_str());
    return;
  }
  const Keys& k = keys();
  std::vector<std::size_t> base(100000);
  std::iota(base.begin(), base.end(), 0);
  // Shared between the table builder and its on_sort handler: the handler rewrites the order in
  // place and the next build reads it.
  auto order = std::make_shared<std::vector<std::size_t>>(base);
  auto version = signal::use_signal<std::size_t>(0);
  double sort_ms = 0, frame_ms = 0, gpu_wait_ms = 0;
  // Reading the signal while building ties this builder to it, so a later set makes the next
  // frame's rebuild run it again. The keys, base list and sort total are captured by reference and
  // must outlive the window, which their earlier declaration ensures.
  const auto table = [order, version, &k, &base, &sort_ms] {
    (void)version.get();
    // The row callback reads a snapshot, so a table already built keeps its order while a click
    // rewrites the shared list. Copying the 100,000 indices happens during the rebuild and so
    // counts towards frame_ms.
    auto view = std::make_shared<const std::vector<std::size_t>>(*order);
    return TableView::virtual_new(columns(), view->size(),
                                  [view](std::size_t r) {
                                    CellTexts texts;
                                    for (std::size_t c = 0; c < kColumns; ++c) texts.push_back(cell((*view)[r], c));
                                    return texts;
                                  })
        .sortable(true)
        .on_sort([order, version, &k, &base, &sort_ms](std::size_t column, SortDirection) {
          const auto start = std::chrono::steady_clock::now();
          // The modulo keeps the index within the two key columns. The direction argument is
          // ignored, so the sort is ascending whichever one is passed.
          const std::vector<std::string>& texts = k.columns[column % 2];
          *order = base;
          // Starting again from row order gives each click on a column the same input, and leaves
          // equal texts in row order rather than in the order of the previous click.
          std::ranges::stable_sort(*order, [&texts](std::size_t a, std::size_t b) { return texts[a] < texts[b]; });
          sort_ms += ms_between(start, std::chrono::steady_clock::now());
          // Runs after the sort time is taken, so notifying the table is not part of sort_ms. The
          // counter's value has no meaning of its own; it only has to differ from the last one.
          // The untracked read avoids subscribing to the signal being set.
          version.set(version.get_untracked() + 1);
        });
  };
  const widgets::containers::Stack root = widgets::containers::Stack().child(table);
  Window window(root);
  for (int i = 0; i < 3; ++i) window.frame(gpu);
  glFinish();
  // Alternating the two first columns: each click is an ascending sort.
  bool second = false;
  timed(
      state,
      [&] {
        // Ten equal columns across 1280 px are 128 px wide, so x = 64 is the middle of column 0
        // and x = 192 the middle of column 1. Clicking the same header twice running could ask for
        // the other direction.
        const float x = second ? 128 + 64 : 64;
        second = !second;
        (void)window.tree.handle_event(window.root, input::MouseDown{input::MouseButton::Left, {x, 20}});
        (void)window.tree.handle_event(window.root, input::MouseUp{input::MouseButton::Left, {x, 20}});
        // Started after both mouse events, so the sort done in the handler stays out of frame_ms.
        const auto start = std::chrono::steady_clock::now();
        window.frame(gpu);
        frame_ms += ms_between(start, std::chrono::steady_clock::now());
      },
      &gpu_wait_ms);
  const auto n = static_cast<double>(state.iterations());
  state.counters["sort_ms"] = sort_ms / n;
  state.counters["frame_ms"] = frame_ms / n;
  state.counters["gpu_wait_ms"] = gpu_wait_ms / n;
}
BENCHMARK(BM_OursTableSortClick)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StableSortKeys(benchmark::State& state) {
  const Keys& k = keys();
  std::vector<std::size_t> base(100000);
  std::iota(base.begin(), base.end(), 0);
  std::vector<std::size_t> order;
  bool second = false;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const std::vector<std::string>& texts = k.columns[second ? 1 : 0];
    second = !second;
    // The copy is timed here because the click handler makes it inside its timed section too; the
    // columns also alternate from 0 as the clicks do.
    order = base;
    std::ranges::stable_sort(order, [&texts](std::size_t a, std::size_t b) { return texts[a] < texts[b]; });
    benchmark::DoNotOptimize(order.data());
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_StableSortKeys)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Benchmarks are paired by name as strings, so renaming a function above means renaming it here
  // as well.
  return bench_ratios::run(argc, argv,
                           {{"BM_OursTableScroll100K", "BM_OursTableScroll1K"},
                            {"BM_OursTableScroll100K", "BM_ImGuiTableScroll100K"},
                            {"BM_OursTableSortClick", "BM_StableSortKeys"}});
}
