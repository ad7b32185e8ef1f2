// The form controls at work: a form of 60 rows (a labelled checkbox, a
// toggle, a spin box) with one toggle flipped and one spin box stepped per
// frame, through event handling, animation, restyle, layout and the
// display-list walk, beside an immediate-mode frame of 60 rows of two
// checkboxes and an integer input; and the animation pass over 2,000 idle
// small widgets with one check mark moving, beside 2,000 plain boxes with
// one box moving.
// CPU side only: neither side's frame is rendered.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frame_times.hpp"
#include "imgui_peer.hpp"
#include "lumbra2/app/handler/styling.hpp"
#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widget/tree.hpp"
#include "lumbra2/widgets/containers/animated_size.hpp"
#include "lumbra2/widgets/containers/column.hpp"
#include "lumbra2/widgets/containers/decorated_box.hpp"
#include "lumbra2/widgets/containers/gesture_detector.hpp"
#include "lumbra2/widgets/containers/padding.hpp"
#include "lumbra2/widgets/containers/row.hpp"
#include "lumbra2/widgets/feedback/tooltip.hpp"
#include "lumbra2/widgets/input/checkbox.hpp"
#include "lumbra2/widgets/input/spin_box.hpp"
#include "lumbra2/widgets/input/toggle.hpp"
#include "lumbra2/zss/parser.hpp"
#include "lumbra2/zss/style_engine.hpp"

namespace {

using namespace lumbra2;
using namespace lumbra2::widgets::containers;
using namespace std::chrono_literals;
using widget::ElementId;
using widget::ElementTree;
namespace wi = lumbra2::widgets::input;

constexpr float kWidth = 1280;
constexpr float kHeight = 800;
constexpr int kRows = 60;
constexpr float kRowHeight = 40;
constexpr float kToggleX = 220;
constexpr float kSpinX = 280;
constexpr float kSpinWidth = 120;
constexpr int kIdle = 2000;

std::string label(int i) { return "Read profile " + std::to_string(i); }

struct Window {
  explicit Window(const widget::Widget& root_widget) {
    tree.window_size = {kWidth, kHeight};
    root = tree.insert_with_type_id_and_inline(root_widget.create_element(), std::nullopt, root_widget.type_id(), {});
    root_widget.mount(tree, root);
  }
  void frame() {
    tree.rebuild_if_needed(root);
    std::array<float, 4> clear{};
    (void)app::handler::apply_styles(tree, engine, clear);
    (void)tree.layout(root, {kWidth, kHeight, 0, kWidth, 0, kHeight});
    list.clear();
    tree.build_display_list(root, list, {0, 0, kWidth, kHeight});
    benchmark::DoNotOptimize(list.commands().data());
  }
  void click(float x, float y) {
    (void)tree.handle_event(root, input::MouseDown{input::MouseButton::Left, {x, y}});
    (void)tree.handle_event(root, input::MouseUp{input::MouseButton::Left, {x, y}});
  }
  ElementTree tree;
  zss::StyleEngine engine;
  render::DisplayList list;
  ElementId root = 0;
};

// Rows 40 high: the checkbox at 0, the toggle at 220, the spin box at 280.
BoxedWidget form() {
  std::vector<BoxedWidget> rows;
  rows.reserve(kRows);
  for (int i = 0; i < kRows; ++i) {
    rows.push_back(into_widget(Row()
                                   .child(Column().width(zss::Dimension::px(kToggleX)).child(wi::Checkbox(i % 2 == 0).label(label(i))))
                                   .child(Column().width(zss::Dimension::px(kSpinX - kToggleX)).child(wi::Toggle(false)))
                                   .child(wi::SpinBox().max(1'000'000).width(zss::Dimension::px(kSpinWidth)))));
  }
  return into_widget(Column().children(std::move(rows)));
}

void BM_OursForm60(benchmark::State& state) {
  const BoxedWidget root = form();
  Window window{*root};
  window.frame();
  std::size_t n = 0;
  for (auto _ : state) {
    const float y = static_cast<float>(n % kRows) * kRowHeight + kRowHeight / 2 - 8;
    window.click(kToggleX + 10, y);
    window.click(kSpinX + kSpinWidth - 10, y);
    (void)window.tree.animate(16ms);
    window.frame();
    ++n;
  }
  state.counters["commands"] = static_cast<double>(window.list.commands().size());
}
BENCHMARK(BM_OursForm60);

void BM_ImGuiForm60(benchmark::State& state) {
  const imgui_peer::Context context(ImVec2(kWidth, kHeight));
  std::vector<char> checked(kRows), toggled(kRows);
  std::vector<int> values(kRows);
  std::size_t n = 0;
  for (auto _ : state) {
    toggled[n % kRows] = !toggled[n % kRows];
    ++values[n % kRows];
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
    ImGui::Begin("form", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
    for (int i = 0; i < kRows; ++i) {
      ImGui::PushID(i);
      bool c = checked[i] != 0, t = toggled[i] != 0;
      ImGui::Checkbox(label(i).c_str(), &c);
      ImGui::SameLine(kToggleX);
      ImGui::Checkbox("##t", &t);
      ImGui::SameLine(kSpinX);
      ImGui::SetNextItemWidth(kSpinWidth);
      ImGui::InputInt("##v", &values[i]);
      checked[i] = c;
      toggled[i] = t;
      ImGui::PopID();
    }
    ImGui::End();
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData());
    ++n;
  }
}
BENCHMARK(BM_ImGuiForm60);

// 2,000 idle instances of the six widgets, one check mark in motion.
void BM_AnimateIdleSmallWidgets(benchmark::State& state) {
  std::vector<BoxedWidget> items;
  items.reserve(kIdle);
  for (int i = 0; i < kIdle; ++i) {
    switch (i % 6) {
      case 0: items.push_back(into_widget(GestureDetector())); break;
      case 1: items.push_back(into_widget(AnimatedSize(Padding()))); break;
      case 2: items.push_back(into_widget(widgets::feedback::Tooltip(Padding(), "tip"))); break;
      case 3: items.push_back(into_widget(wi::SpinBox())); break;
      case 4: items.push_back(into_widget(wi::Checkbox(false))); break;
      default: items.push_back(into_widget(wi::Toggle(false))); break;
    }
  }
  const Column root = Column().children(std::move(items));
  Window window{root};
  window.frame();
  auto& moving = dynamic_cast<wi::CheckboxElement&>(*window.tree.get(window.tree.storage.get(window.root)->children()[4]));
  for (auto _ : state) {
    // Flipped again once it settles, so one mark is always moving.
    if (!moving.needs_repaint()) {
      widget::EventContext ctx;
      (void)moving.handle_event(input::MouseDown{input::MouseButton::Left, {moving.bounds().x + 1, moving.bounds().y + 1}}, ctx);
    }
    benchmark::DoNotOptimize(window.tree.animate(16ms));
  }
}
BENCHMARK(BM_AnimateIdleSmallWidgets);

// 2,000 plain boxes, one of them moving the plainest way a box can: one
// style transition of its background, as long as the check box's colours
// take, started again each time it settles, as the check mark above is by a
// press.
void BM_AnimatePlainBoxes(benchmark::State& state) {
  constexpr std::size_t kMoving = 4;
  std::vector<BoxedWidget> items;
  items.reserve(kIdle);
  for (int i = 0; i < kIdle; ++i) {
    if (i == kMoving) {
      items.push_back(into_widget(DecoratedBox()));
    } else {
      items.push_back(into_widget(Padding()));
    }
  }
  const Column root = Column().children(std::move(items));
  Window window{root};
  window.frame();
  auto& moving =
      dynamic_cast<DecoratedBoxElement&>(*window.tree.get(window.tree.storage.get(window.root)->children()[kMoving]));
  namespace za = zss::animation;
  moving.fields.transitions.add_spec({"background-color", za::Easing::ease(), 0.15f, 0});
  const core::Color white{1, 1, 1, 1}, blue{0.05f, 0.22f, 0.91f, 1};
  bool forward = false;
  for (auto _ : state) {
    if (!moving.needs_repaint()) {
      forward = !forward;
      za::AnimatedPropertyMap from;
      from.set_color("background-color", forward ? white : blue);
      za::AnimatedPropertyMap to;
      to.set_color("background-color", forward ? blue : white);
      moving.fields.transitions.start_transition(from, to);
      moving.mark_dirty(widget::kDirtyRender);
    }
    benchmark::DoNotOptimize(window.tree.animate(16ms));
  }
  state.counters["moving"] = moving.needs_repaint() ? 1 : 0;
}
BENCHMARK(BM_AnimatePlainBoxes);

}  // namespace

int main(int argc, char** argv) {
  return frame_times::run(argc, argv, "goal (time, first / second)",
                          {{"form of 60 rows, ours / immediate-mode", "BM_OursForm60", "BM_ImGuiForm60", "<= 1.0x", true},
                           {"animation pass, 2,000 small widgets / boxes", "BM_AnimateIdleSmallWidgets",
                            "BM_AnimatePlainBoxes", "<= 1.3x", true}});
}
