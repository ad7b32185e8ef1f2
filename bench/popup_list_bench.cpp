// The popup lists at work, each with its tree's layout and display list,
// beside the immediate-mode library's combo over a list clipper of
// selectable rows on the same labels (Latin and Cyrillic) and font file,
// CPU only (NewFrame to Render):
// - a dropdown of 10,000 items (and of 100) with an automatic width: the
//   press that opens it with its frame, and a pointer move over the open
//   list scrolled to its end with its frame, beside a frame of the open
//   combo (and the same move);
// - a combobox and a searchable multi-select of the same 10,000 items, open:
//   one typed character and one Backspace (a query of one or two letters),
//   each with its filter and frame, beside two frames that filter the
//   labels with the library's text filter and list the passing ones.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "font_measure.hpp"
#include "frame_times.hpp"
#include "imgui_peer.hpp"
#include "lumbra2/app/handler/styling.hpp"
#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widget/tree.hpp"
#include "lumbra2/widgets/input/combobox.hpp"
#include "lumbra2/widgets/input/dropdown.hpp"
#include "lumbra2/widgets/input/multiselect.hpp"
#include "lumbra2/zss/style_engine.hpp"

namespace {

using namespace lumbra2;
namespace wi = lumbra2::widgets::input;
namespace ev = lumbra2::input;

constexpr const char* kFont = bench_font::kPath;
using bench_font::font_measure;
constexpr float kPx = 14;
constexpr float kWidth = 1280;
constexpr float kHeight = 800;
constexpr float kFieldWidth = 240;
constexpr float kRow = 36;
constexpr float kListTop = 44;  // the field's 40 and the gap

// Latin and Cyrillic labels, every one different.
std::string label(int i) {
  static const std::array<const char*, 6> kWords = {"Счётчик", "Meter", "Узел учёта", "Device", "Объект", "Gateway"};
  return std::string(kWords[static_cast<std::size_t>(i) % kWords.size()]) + " " + std::to_string(10000 + i);
}
std::vector<wi::DropdownItem> items(int n) {
  std::vector<wi::DropdownItem> out;
  out.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out.push_back(wi::DropdownItem::simple(label(i)));
  return out;
}

// One widget as a window's root with the font's measurer, styled and laid out.
struct Window {
  explicit Window(const widget::Widget& root_widget) {
    tree.window_size = {kWidth, kHeight};
    tree.text_measure = font_measure();
    root = tree.insert_with_type_id_and_inline(root_widget.create_element(), std::nullopt, root_widget.type_id(), {});
    root_widget.mount(tree, root);
    std::array<float, 4> clear{};
    (void)app::handler::apply_styles(tree, engine, clear);
    frame();
  }
  bool send(const ev::Event& e) { return tree.handle_event(root, e); }
  void press(float x, float y) {
    (void)send(ev::MouseDown{ev::MouseButton::Left, {x, y}});
    (void)send(ev::MouseUp{ev::MouseButton::Left, {x, y}});
  }
  void frame() {
    (void)tree.layout(root, {kWidth, kHeight, 0, kWidth, 0, kHeight});
    list.clear();
    tree.build_display_list(root, list, {0, 0, kWidth, kHeight});
    benchmark::DoNotOptimize(list.commands().data());
  }
  template <class E>
  E& element() {
    return dynamic_cast<E&>(*tree.get(root));
  }
  widget::ElementTree tree;
  zss::StyleEngine engine;
  render::DisplayList list;
  widget::ElementId root = 0;
};

void ours_dropdown_open(benchmark::State& state, int n) {
  Window w(wi::Dropdown::with_items(items(n)));
  for (auto _ : state) {
    w.press(10, 20);  // opens
    w.frame();
    state.PauseTiming();
    w.press(10, 20);  // closes
    state.ResumeTiming();
  }
  if (!w.element<wi::DropdownElement>().bounds().width) state.SkipWithError("not laid out");
}
void BM_OursDropdownOpen100(benchmark::State& state) { ours_dropdown_open(state, 100); }
void BM_OursDropdownOpen10K(benchmark::State& state) { ours_dropdown_open(state, 10000); }
BENCHMARK(BM_OursDropdownOpen100);
BENCHMARK(BM_OursDropdownOpen10K);

void ours_dropdown_hover(benchmark::State& state, int n) {
  Window w(wi::Dropdown::with_items(items(n)));
  w.press(10, 20);
  (void)w.send(ev::MouseWheel{-1e9f, 0, {10, 100}});
  w.frame();
  if (w.element<wi::DropdownElement>().list_scroll() <= 0) state.SkipWithError("the list did not scroll");
  bool flip = false;
  for (auto _ : state) {
    (void)w.send(ev::MouseMove{{20, kListTop + (flip ? 50 : 90)}});
    w.frame();
    flip = !flip;
  }
}
void BM_OursDropdownHover100(benchmark::State& state) { ours_dropdown_hover(state, 100); }
void BM_OursDropdownHover10K(benchmark::State& state) { ours_dropdown_hover(state, 10000); }
BENCHMARK(BM_OursDropdownHover100);
BENCHMARK(BM_OursDropdownHover10K);

// A combobox holding "a", open, with a second letter typed and taken back.
void BM_OursComboboxType(benchmark::State& state) {
  Window w(wi::Combobox().items(items(10000)).text("a").width(zss::Dimension::px(kFieldWidth)));
  w.tree.focused = w.root;
  (void)w.send(ev::FocusGained{});
  w.press(kFieldWidth - 20, 20);
  w.frame();
  if (!w.element<wi::ComboboxElement>().open()) state.SkipWithError("not open");
  for (auto _ : state) {
    (void)w.send(ev::CharInput{U'e'});
    w.frame();
    (void)w.send(ev::KeyDown{ev::Key::Backspace});
    w.frame();
  }
}
BENCHMARK(BM_OursComboboxType);

void BM_OursMultiselectSearch(benchmark::State& state) {
  Window w(wi::Multiselect(items(10000)).searchable(true).width(zss::Dimension::px(kFieldWidth)));
  w.press(20, 20);
  (void)w.send(ev::CharInput{U'a'});
  w.frame();
  if (!w.element<wi::MultiselectElement>().open()) state.SkipWithError("not open");
  for (auto _ : state) {
    (void)w.send(ev::CharInput{U'e'});
    w.frame();
    (void)w.send(ev::KeyDown{ev::Key::Backspace});
    w.frame();
  }
}
BENCHMARK(BM_OursMultiselectSearch);

// --- The peer ------------------------------------------------------------------

struct Peer {
  explicit Peer(int n) : labels(static_cast<std::size_t>(n)) {
    for (int i = 0; i < n; ++i) labels[static_cast<std::size_t>(i)] = label(i);
    ImGuiIO& io = ImGui::GetIO();
    // A click on the combo opens it; it stays open while nothing else is clicked.
    io.MousePos = ImVec2(20, 16);
    (void)frame();
    io.MouseDown[0] = true;
    (void)frame();
    io.MouseDown[0] = false;
    open = frame();
  }

  // One frame; true when the combo was open. With a filter, only the
  // labels passing it are listed.
  bool frame(ImGuiTextFilter* filter = nullptr) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
    ImGui::Begin("w", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
    ImGui::SetNextItemWidth(kFieldWidth);
    const bool shown = ImGui::BeginCombo("##c", labels[selected].c_str());
    if (shown) {
      if (filter) {
        passing.clear();
        for (std::size_t i = 0; i < labels.size(); ++i) {
          if (filter->PassFilter(labels[i].c_str())) passing.push_back(static_cast<int>(i));
        }
      }
      const int count = filter ? static_cast<int>(passing.size()) : static_cast<int>(labels.size());
      if (scroll_to_end) ImGui::SetScrollY(ImGui::GetScrollMaxY());
      ImGuiListClipper clipper;
      clipper.Begin(count);
      while (clipper.Step()) {
        for (int k = clipper.DisplayStart; k < clipper.DisplayEnd; ++k) {
          const std::size_t i = static_cast<std::size_t>(filter ? passing[static_cast<std::size_t>(k)] : k);
          if (ImGui::Selectable(labels[i].c_str(), i == selected)) selected = i;
        }
      }
      ImGui::EndCombo();
    }
    ImGui::End();
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData());
    return shown;
  }

  imgui_peer::Context context{ImVec2(kWidth, kHeight), kFont, kPx};
  std::vector<std::string> labels;
  std::vector<int> passing;
  std::size_t selected = 0;
  bool scroll_to_end = false;
  bool open = false;
};

void BM_ImGuiComboOpen10K(benchmark::State& state) {
  Peer p(10000);
  if (!p.open) state.SkipWithError("the combo did not open");
  for (auto _ : state) benchmark::DoNotOptimize(p.frame());
}
BENCHMARK(BM_ImGuiComboOpen10K);

void BM_ImGuiComboHover10K(benchmark::State& state) {
  Peer p(10000);
  p.scroll_to_end = true;
  (void)p.frame();
  (void)p.frame();
  bool flip = false;
  for (auto _ : state) {
    ImGui::GetIO().MousePos = ImVec2(30, kListTop + (flip ? 50 : 90));
    benchmark::DoNotOptimize(p.frame());
    flip = !flip;
  }
}
BENCHMARK(BM_ImGuiComboHover10K);

// "ae" and then "a" again: two filtered frames.
void BM_ImGuiComboFilter(benchmark::State& state) {
  Peer p(10000);
  if (!p.open) state.SkipWithError("the combo did not open");
  ImGuiTextFilter two;
  std::strcpy(two.InputBuf, "ae");
  two.Build();
  ImGuiTextFilter one;
  std::strcpy(one.InputBuf, "a");
  one.Build();
  for (auto _ : state) {
    benchmark::DoNotOptimize(p.frame(&two));
    benchmark::DoNotOptimize(p.frame(&one));
  }
}
BENCHMARK(BM_ImGuiComboFilter);

}  // namespace

int main(int argc, char** argv) {
  return frame_times::run(
      argc, argv, "goal (time, first / second)",
      {{"dropdown 10,000: open press + frame / open combo", "BM_OursDropdownOpen10K", "BM_ImGuiComboOpen10K",
        "<= 1.0x", true},
       {"dropdown 10,000: move at end + frame / combo", "BM_OursDropdownHover10K", "BM_ImGuiComboHover10K", "<= 1.0x", true},
       {"dropdown open: 10,000 / 100 items", "BM_OursDropdownOpen10K", "BM_OursDropdownOpen100", "<= 1.3x", true},
       {"dropdown move at end: 10,000 / 100 items", "BM_OursDropdownHover10K", "BM_OursDropdownHover100",
        "<= 1.3x", true},
       {"combobox 10,000: type + Backspace / filtered combo", "BM_OursComboboxType", "BM_ImGuiComboFilter", "<= 1.0x",
        true},
       {"multi-select 10,000: search / filtered combo", "BM_OursMultiselectSearch", "BM_ImGuiComboFilter", "<= 1.0x",
        true}});
}
