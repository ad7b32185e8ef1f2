// The property grid at work, shaped like the theme editor's: 42 rows of
// 36 px, a name column of 180, 400 px high. One typed character in a value
// edit and its frame (restyle, layout, display list), beside an
// immediate-mode InputText in a 42-row two-column table; a drag step on the
// open colour picker (update, on_change, the 196 cells and 12 bands drawn
// again), beside the immediate-mode ColorPicker3 dragged the same way. Both
// with the same font file. CPU side only: neither side's frame is rendered.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "font_measure.hpp"
#include "frame_times.hpp"
#include "imgui_peer.hpp"
#include "widget_window.hpp"
#include "lumbra2/widgets/data/property_grid.hpp"
#include "lumbra2/widgets/data/property_grid/element.hpp"

namespace {

using namespace lumbra2;
namespace wd = lumbra2::widgets::data;

constexpr float kWidth = 1280;
constexpr float kHeight = 800;
constexpr int kRows = 42;
constexpr float kRowHeight = 36;

using Window = bench_window::WidgetWindow;

std::vector<wd::Property> theme_rows() {
  std::vector<wd::Property> rows;
  for (int i = 0; i < kRows; ++i) {
    const std::string name = "property-" + std::to_string(i);
    switch (i % 4) {
      case 0:
        rows.push_back({name, wd::PropertyValue::color({0.2f, 0.4f, 0.8f, 1})});
        break;
      case 1:
        rows.push_back({name, wd::PropertyValue::number(i)});
        break;
      case 2:
        rows.push_back({name, wd::PropertyValue::boolean(i % 8 == 2)});
        break;
      default:
        rows.push_back({name, wd::PropertyValue::text("value " + std::to_string(i))});
    }
  }
  return rows;
}

wd::PropertyGrid theme_grid(wd::PropertyValue* changed) {
  return wd::PropertyGrid()
      .properties(theme_rows())
      .name_width(180)
      .row_height(kRowHeight)
      .width(zss::Dimension::px(600))
      .height(zss::Dimension::px(400))
      .allow_add_remove(true)
      .on_change([changed](std::size_t, wd::PropertyValue v) { *changed = std::move(v); });
}

void BM_OursTypeIntoValue(benchmark::State& state) {
  wd::PropertyValue changed;
  Window window{theme_grid(&changed), kWidth, kHeight, bench_font::font_measure()};
  // Row 3 holds a text: its value cell starts at 180.
  window.send(input::MouseDown{input::MouseButton::Left, {300, 3 * kRowHeight + 10}});
  window.frame();
  std::size_t n = 0;
  for (auto _ : state) {
    // Typing and erasing by turns keeps the text's length steady.
    if (n++ % 2 == 0) {
      window.send(input::CharInput{U'a'});
    } else {
      window.send(input::KeyDown{input::Key::Backspace});
    }
    window.frame();
  }
  // The edit is open on row 3 with its text: the keys reached it.
  const auto* grid = dynamic_cast<const wd::property_grid::PropertyGridElement*>(window.tree.get(window.root));
  state.counters["editing_row"] = grid && grid->editing_row ? static_cast<double>(*grid->editing_row) : -1;
  state.counters["edit_bytes"] = grid ? static_cast<double>(grid->edit_text.size()) : -1;
}
BENCHMARK(BM_OursTypeIntoValue);

void BM_ImGuiTypeIntoValue(benchmark::State& state) {
  const imgui_peer::Context context(ImVec2(kWidth, kHeight), bench_font::kPath, 12);
  ImGuiIO& io = ImGui::GetIO();
  std::vector<std::array<char, 64>> values(kRows);
  for (int i = 0; i < kRows; ++i) std::snprintf(values[i].data(), values[i].size(), "value %d", i);
  const auto frame = [&values] {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(600, 400));
    ImGui::Begin("grid", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
    if (ImGui::BeginTable("props", 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_ScrollY)) {
      ImGui::TableSetupColumn("name", ImGuiTableColumnFlags_WidthFixed, 180);
      ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthStretch);
      for (int i = 0; i < kRows; ++i) {
        ImGui::TableNextRow(0, kRowHeight);
        ImGui::TableSetColumnIndex(0);
        ImGui::Text("property-%d", i);
        ImGui::TableSetColumnIndex(1);
        ImGui::PushID(i);
        ImGui::SetNextItemWidth(-1);
        ImGui::InputText("##v", values[i].data(), values[i].size());
        ImGui::PopID();
      }
      ImGui::EndTable();
    }
    ImGui::End();
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  };
  io.KeyMap[ImGuiKey_Backspace] = 1;
  // A click into row 3's input, so it holds the keyboard.
  io.MousePos = ImVec2(300, 3 * kRowHeight + 10);
  frame();
  io.MouseDown[0] = true;
  frame();
  io.MouseDown[0] = false;
  frame();
  std::size_t n = 0;
  for (auto _ : state) {
    if (n++ % 2 == 0) {
      io.AddInputCharacter('a');
    } else {
      io.KeysDown[1] = true;
    }
    frame();
    io.KeysDown[1] = false;
  }
}
BENCHMARK(BM_ImGuiTypeIntoValue);

// A point on a loop through the square, so every step changes the colour.
ImVec2 drag_point(std::size_t n, float x0, float y0, float side) {
  const float t = static_cast<float>(n % 120) / 120.0f * (side - 10);
  return {x0 + 5 + t, y0 + side - 5 - t};
}

void BM_OursPickerDrag(benchmark::State& state) {
  wd::PropertyValue changed;
  Window window{theme_grid(&changed), kWidth, kHeight, bench_font::font_measure()};
  // Row 0 holds a colour: a press on its value opens the picker below it;
  // the square is at (180 + 12, 36 + 2 + 12), 140 on a side.
  window.send(input::MouseDown{input::MouseButton::Left, {300, 10}});
  window.frame();
  const float sx = 180 + 12, sy = kRowHeight + 2 + 12;
  window.send(input::MouseDown{input::MouseButton::Left, {sx + 70, sy + 70}});
  window.frame();
  std::size_t n = 0;
  for (auto _ : state) {
    const ImVec2 p = drag_point(n++, sx, sy, 140);
    window.send(input::MouseMove{{p.x, p.y}});
    window.frame();
    benchmark::DoNotOptimize(changed);
  }
  state.counters["overlay_commands"] = static_cast<double>(window.list.overlays().at(0).size());
}
BENCHMARK(BM_OursPickerDrag);

void BM_ImGuiPickerDrag(benchmark::State& state) {
  const imgui_peer::Context context(ImVec2(kWidth, kHeight), bench_font::kPath, 12);
  float colour[3] = {0.2f, 0.4f, 0.8f};
  ImGuiIO& io = ImGui::GetIO();
  const auto frame = [&colour] {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(188, 164));
    ImGui::Begin("picker", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
    ImGui::SetNextItemWidth(164);
    ImGui::ColorPicker3("##c", colour, ImGuiColorEditFlags_PickerHueBar | ImGuiColorEditFlags_NoInputs |
                                           ImGuiColorEditFlags_NoSidePreview);
    ImGui::End();
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  };
  io.MousePos = ImVec2(60, 60);
  frame();
  io.MouseDown[0] = true;
  frame();
  std::size_t n = 0;
  for (auto _ : state) {
    const ImVec2 p = drag_point(n++, 8, 8, 120);
    io.MousePos = ImVec2(p.x, p.y);
    frame();
    benchmark::DoNotOptimize(colour);
  }
}
BENCHMARK(BM_ImGuiPickerDrag);

}  // namespace

int main(int argc, char** argv) {
  return frame_times::run(argc, argv, "goal (time, first / second)",
                          {{"typing into a value, ours / immediate-mode", "BM_OursTypeIntoValue",
                            "BM_ImGuiTypeIntoValue", "<= 1.0x", true},
                           {"colour picker drag step, ours / immediate-mode", "BM_OursPickerDrag",
                            "BM_ImGuiPickerDrag", "<= 1.0x", true}});
}
