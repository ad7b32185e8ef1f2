// The open pickers at work. A drag in the colour picker's square: one
// pointer move through the tree (on_change storing the value) and the
// frame's restyle, layout and display list of the open panel (256 square
// cells, 12 hue bands, sliders, preview), beside the immediate-mode colour
// picker with its hue bar dragged the same way. A press on the open date
// picker's Next button and its frame, beside the same calendar drawn by
// hand with the immediate-mode library (title, two arrow buttons, weekday
// labels, a 6 x 7 grid of selectable days from the same calendar
// arithmetic). CPU side only: neither side's frame is rendered.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "frame_times.hpp"
#include "imgui_peer.hpp"
#include "widget_window.hpp"
#include "lumbra2/widgets/input/color_picker.hpp"
#include "lumbra2/widgets/input/date_picker.hpp"

namespace {

using namespace lumbra2;
namespace wi = lumbra2::widgets::input;

constexpr float kWidth = 1280;
constexpr float kHeight = 800;
// The panel's square with the field at the origin: (16, 60), 200 x 200.
constexpr float kSquareX = 16;
constexpr float kSquareY = 60;

using Window = bench_window::WidgetWindow;

// A point on a loop through the square, so every move changes the colour.
ImVec2 drag_point(std::size_t n, float x0, float y0) {
  const float t = static_cast<float>(n % 180);
  return {x0 + 10 + t, y0 + 190 - t};
}

void BM_OursColorPickerDrag(benchmark::State& state) {
  wi::ColorValue picked;
  const wi::ColorPicker picker =
      wi::ColorPicker(wi::ColorValue{59, 130, 246, 255}).on_change([&picked](wi::ColorValue c) { picked = c; });
  Window window{picker, kWidth, kHeight};
  window.press(10, 10);
  window.release(10, 10);
  window.press(kSquareX + 100, kSquareY + 100);
  window.frame();
  std::size_t n = 0;
  for (auto _ : state) {
    const ImVec2 p = drag_point(n++, kSquareX, kSquareY);
    (void)window.tree.handle_event(window.root, input::MouseMove{{p.x, p.y}});
    window.frame();
    benchmark::DoNotOptimize(picked);
  }
  state.counters["overlay_commands"] = static_cast<double>(window.list.overlays().at(0).size());
}
BENCHMARK(BM_OursColorPickerDrag);

void BM_ImGuiColorPickerDrag(benchmark::State& state) {
  const imgui_peer::Context context(ImVec2(kWidth, kHeight));
  float colour[4] = {59 / 255.0f, 130 / 255.0f, 246 / 255.0f, 1};
  ImGuiIO& io = ImGui::GetIO();
  const auto frame = [&colour] {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(260, 386));
    ImGui::Begin("picker", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
    ImGui::SetNextItemWidth(228);
    ImGui::ColorPicker4("##c", colour, ImGuiColorEditFlags_PickerHueBar);
    ImGui::End();
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  };
  // The press lands in the square; from then on the button is held.
  io.MousePos = ImVec2(60, 60);
  frame();
  io.MouseDown[0] = true;
  frame();
  std::size_t n = 0;
  for (auto _ : state) {
    const ImVec2 p = drag_point(n++, 8, 8);
    io.MousePos = ImVec2(p.x, p.y);
    frame();
    benchmark::DoNotOptimize(colour);
  }
}
BENCHMARK(BM_ImGuiColorPickerDrag);

void BM_OursDatePickerNext(benchmark::State& state) {
  const wi::DatePicker picker = wi::DatePicker().value(wi::Date{2026, 3, 5});
  Window window{picker, kWidth, kHeight};
  window.press(10, 10);
  window.release(10, 10);
  window.frame();
  for (auto _ : state) {
    window.press(258, 44 + 22);
    window.release(258, 44 + 22);
    window.frame();
  }
}
BENCHMARK(BM_OursDatePickerNext);

void BM_ImGuiDatePickerNext(benchmark::State& state) {
  static constexpr const char* kWeekdays[] = {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};
  static constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                            "July",    "August",   "September", "October", "November", "December"};
  const imgui_peer::Context context(ImVec2(kWidth, kHeight));
  ImGuiIO& io = ImGui::GetIO();
  std::int32_t year = 2026;
  std::uint32_t month = 3;
  std::uint32_t chosen = 5;
  // The pointer rests on Next; the button goes down and up on alternate
  // frames, so every second frame is a click.
  io.MousePos = ImVec2(258, 22);
  bool down = false;
  for (auto _ : state) {
    down = !down;
    io.MouseDown[0] = down;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(280, 300));
    ImGui::Begin("calendar", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
    ImGui::SetCursorPos(ImVec2(8, 8));
    if (ImGui::ArrowButton("prev", ImGuiDir_Left)) month = month == 1 ? (--year, 12) : month - 1;
    ImGui::SameLine(110);
    ImGui::Text("%s %d", kMonths[month - 1], year);
    ImGui::SameLine(244);
    if (ImGui::ArrowButton("next", ImGuiDir_Right)) month = month == 12 ? (++year, 1) : month + 1;
    for (int k = 0; k < 7; ++k) {
      if (k > 0) ImGui::SameLine(6 + 38.0f * static_cast<float>(k));
      ImGui::TextUnformatted(kWeekdays[k]);
    }
    const std::uint32_t first = wi::first_weekday(year, month);
    const std::uint32_t days = wi::days_in_month(year, month);
    char label[8];
    for (std::uint32_t p = 0; p < 42; ++p) {
      if (p % 7 != 0) ImGui::SameLine(6 + 38.0f * static_cast<float>(p % 7));
      const bool in_month = p >= first && p < first + days;
      const std::uint32_t d = p - first + 1;
      std::snprintf(label, sizeof label, in_month ? "%u" : "##%u", in_month ? d : p);
      if (ImGui::Selectable(label, in_month && d == chosen, 0, ImVec2(36, 36)) && in_month) chosen = d;
    }
    ImGui::End();
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  }
}
BENCHMARK(BM_ImGuiDatePickerNext);

}  // namespace

int main(int argc, char** argv) {
  return frame_times::run(argc, argv, "goal (time, first / second)",
                          {{"colour square drag, ours / immediate-mode", "BM_OursColorPickerDrag",
                            "BM_ImGuiColorPickerDrag", "<= 1.0x", true},
                           {"date picker Next, ours / immediate-mode", "BM_OursDatePickerNext",
                            "BM_ImGuiDatePickerNext", "<= 1.0x", true}});
}
