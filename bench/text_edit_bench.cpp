// The text inputs at work: typing into and moving the caret of a wrapped,
// line-numbered editor of 10,000 and 100,000 lines, and typing at the end of
// a 1,000-character field, each with its tree's layout and display list,
// beside the immediate-mode library's multi-line and one-line inputs on the
// same text, visible size and font file (CPU only: NewFrame to Render).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "font_measure.hpp"
#include "imgui_peer.hpp"
// After the library's own header, whose export macro it uses.
#include <imgui/imgui_stdlib.h>

#include "lumbra2/app/handler/styling.hpp"
#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widget/tree.hpp"
#include "lumbra2/widgets/input/multiline_edit.hpp"
#include "lumbra2/widgets/input/multiline_edit/element.hpp"
#include "lumbra2/widgets/input/text_field.hpp"
#include "lumbra2/zss/style_engine.hpp"
#include "support/utf8.hpp"

namespace {

using namespace lumbra2;
using widgets::input::MultilineTextEdit;
using widgets::input::TextField;
using widgets::input::multiline_edit::MultilineTextEditElement;
namespace ev = lumbra2::input;

constexpr const char* kFont = bench_font::kPath;
using bench_font::font_measure;
constexpr float kPx = 14;
constexpr float kWrap = 600;
constexpr int kRows = 30;
// The editor's width: the wrap width, the gutter and both insets.
constexpr float kEditorWidth = kWrap + 48 + 14;
constexpr float kEditorHeight = kRows * 20 + 16;
constexpr float kWidth = 1280;
constexpr float kHeight = 800;

// Lines of 20 to 80 characters of Latin and Cyrillic words, the same for a
// given count.
std::string document(int lines) {
  static const std::array<const char*, 12> kWords = {"meter",   "reading", "value",   "device", "счётчик", "показание",
                                                     "значение", "объект",  "channel", "event",  "журнал",  "архив"};
  std::mt19937 rng(7);
  std::string text;
  for (int i = 0; i < lines; ++i) {
    if (i) text += '\n';
    const std::size_t want = 20 + rng() % 61;
    std::string line;
    std::size_t chars = 0;
    while (chars < want) {
      const std::string word = kWords[rng() % kWords.size()];
      const std::size_t n = support::utf8::char_count(word) + 1;
      if (chars + n > 80 && chars >= 20) break;
      line += word;
      line += ' ';
      chars += n;
    }
    text += line;
  }
  return text;
}

// One widget as a window's root, focused, with the font's measurer.
struct Window {
  explicit Window(const widget::Widget& root_widget, float width, float height) : width(width), height(height) {
    tree.window_size = {kWidth, kHeight};
    tree.text_measure = font_measure();
    root = tree.insert_with_type_id_and_inline(root_widget.create_element(), std::nullopt, root_widget.type_id(), {});
    root_widget.mount(tree, root);
    std::array<float, 4> clear{};
    (void)app::handler::apply_styles(tree, engine, clear);
    tree.focused = root;
    send(ev::FocusGained{});
    frame();
  }
  void send(const ev::Event& e) { tree.handle_event(root, e); }
  void frame() {
    (void)tree.layout(root, {width, height, 0, width, 0, height});
    list.clear();
    tree.build_display_list(root, list, {0, 0, kWidth, kHeight});
    benchmark::DoNotOptimize(list.commands().data());
  }
  widget::ElementTree tree;
  zss::StyleEngine engine;
  render::DisplayList list;
  widget::ElementId root = 0;
  float width;
  float height;
};

struct EditorWindow : Window {
  explicit EditorWindow(int lines)
      : Window(MultilineTextEdit::with_text(document(lines)).line_numbers(true).min_rows(kRows), kEditorWidth,
               kEditorHeight) {}
  MultilineTextEditElement& editor() { return dynamic_cast<MultilineTextEditElement&>(*tree.get(root)); }
  // The caret on the middle line, the view scrolled to it.
  void to_middle() {
    MultilineTextEditElement& e = editor();
    e.cursor_line = e.line_count() / 2;
    e.cursor_col = 5;
    e.ensure_cursor_visible();
    frame();
  }
};

// A typed character and its frame, then a Backspace, its frame and one
// without input (as the peer's key takes two), so that the line keeps its
// length however long the run.
void type_and_undo(Window& w) {
  w.send(ev::CharInput{U'x'});
  w.frame();
  w.send(ev::KeyDown{ev::Key::Backspace});
  w.frame();
  w.frame();
}

void BM_OursTypeEnd(benchmark::State& state) {
  EditorWindow w(static_cast<int>(state.range(0)));
  w.editor().ensure_cursor_visible();
  for (auto _ : state) type_and_undo(w);
}
BENCHMARK(BM_OursTypeEnd)->Arg(10000)->Arg(100000);

void BM_OursTypeMiddle(benchmark::State& state) {
  EditorWindow w(static_cast<int>(state.range(0)));
  w.to_middle();
  for (auto _ : state) type_and_undo(w);
}
BENCHMARK(BM_OursTypeMiddle)->Arg(10000)->Arg(100000);

// A key down, its frame and a frame without input, as the peer does it.
void BM_OursKey(benchmark::State& state, ev::Key::Name first, ev::Key::Name second) {
  EditorWindow w(static_cast<int>(state.range(0)));
  w.to_middle();
  bool flip = false;
  for (auto _ : state) {
    w.send(ev::KeyDown{flip ? second : first});
    flip = !flip;
    w.frame();
    w.frame();
  }
}
BENCHMARK_CAPTURE(BM_OursKey, LeftRight, ev::Key::Left, ev::Key::Right)->Arg(10000)->Arg(100000);
BENCHMARK_CAPTURE(BM_OursKey, UpDown, ev::Key::Up, ev::Key::Down)->Arg(10000)->Arg(100000);

void BM_OursDoubleClick(benchmark::State& state) {
  EditorWindow w(static_cast<int>(state.range(0)));
  w.to_middle();
  for (auto _ : state) {
    w.send(ev::DoubleClick{ev::MouseButton::Left, {48 + 30, 8 + 10 * 20 + 5}});
    w.send(ev::MouseUp{ev::MouseButton::Left, {48 + 30, 8 + 10 * 20 + 5}});
    w.frame();
  }
}
BENCHMARK(BM_OursDoubleClick)->Arg(10000)->Arg(100000);

void BM_OursFieldType(benchmark::State& state) {
  std::string text = document(40).substr(0, 1000);
  for (char& c : text) c = c == '\n' ? ' ' : c;
  Window w(TextField::with_text(text).width(zss::Dimension::px(300)), 300, 40);
  w.send(ev::KeyDown{ev::Key::End});
  // Typed and taken back, each with its frame, so that the field keeps its
  // 1,000 characters however long the run (the peer does the same).
  for (auto _ : state) {
    w.send(ev::CharInput{U'x'});
    w.frame();
    w.send(ev::KeyDown{ev::Key::Backspace});
    w.frame();
  }
  if (dynamic_cast<widgets::input::TextFieldElement&>(*w.tree.get(w.root)).text != text) {
    state.SkipWithError("the field's text changed");
  }
}
BENCHMARK(BM_OursFieldType);

// --- The peer ------------------------------------------------------------------

struct Peer {
  explicit Peer(std::string text, bool multiline) : text(std::move(text)), multiline(multiline) {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(kWidth, kHeight);
    io.DeltaTime = 1.0f / 60;
    io.Fonts->AddFontFromFileTTF(kFont, kPx, nullptr, io.Fonts->GetGlyphRangesCyrillic());
    unsigned char* pixels = nullptr;
    int w = 0;
    int h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    io.KeyMap[ImGuiKey_LeftArrow] = 1;
    io.KeyMap[ImGuiKey_RightArrow] = 2;
    io.KeyMap[ImGuiKey_UpArrow] = 3;
    io.KeyMap[ImGuiKey_DownArrow] = 4;
    io.KeyMap[ImGuiKey_End] = 5;
    io.KeyMap[ImGuiKey_Backspace] = 6;
    frame(true);
    frame(false);
  }
  ~Peer() { ImGui::DestroyContext(); }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  void frame(bool focus = false) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
    ImGui::Begin("w", nullptr, ImGuiWindowFlags_NoDecoration);
    if (focus) ImGui::SetKeyboardFocusHere();
    if (multiline) {
      ImGui::InputTextMultiline("##e", &text, ImVec2(kEditorWidth, kEditorHeight));
    } else {
      ImGui::SetNextItemWidth(300);
      ImGui::InputText("##f", &text);
    }
    ImGui::End();
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  }
  void key(int index) {
    ImGui::GetIO().KeysDown[index] = true;
    frame();
    ImGui::GetIO().KeysDown[index] = false;
    frame();
  }

  std::string text;
  bool multiline;
};

void BM_ImGuiType(benchmark::State& state) {
  Peer p(document(static_cast<int>(state.range(0))), true);
  for (auto _ : state) {
    ImGui::GetIO().AddInputCharacter('x');
    p.frame();
    p.key(6);  // Backspace, and a frame without input
  }
}
BENCHMARK(BM_ImGuiType)->Arg(10000)->Arg(100000);

void BM_ImGuiKey(benchmark::State& state, int first, int second) {
  Peer p(document(static_cast<int>(state.range(0))), true);
  bool flip = false;
  for (auto _ : state) {
    p.key(flip ? second : first);
    flip = !flip;
  }
}
BENCHMARK_CAPTURE(BM_ImGuiKey, LeftRight, 1, 2)->Arg(10000)->Arg(100000);
BENCHMARK_CAPTURE(BM_ImGuiKey, UpDown, 3, 4)->Arg(10000)->Arg(100000);

void BM_ImGuiFieldType(benchmark::State& state) {
  std::string text = document(40).substr(0, 1000);
  for (char& c : text) c = c == '\n' ? ' ' : c;
  Peer p(text, false);
  p.key(5);
  for (auto _ : state) {
    ImGui::GetIO().AddInputCharacter('x');
    p.frame();
    // Backspace down for one frame; its release rides on the next typing.
    ImGui::GetIO().KeysDown[6] = true;
    p.frame();
    ImGui::GetIO().KeysDown[6] = false;
  }
  if (p.text != text) state.SkipWithError("the field's text changed");
}
BENCHMARK(BM_ImGuiFieldType);

// Per-frame times beside each other: the growth from 10,000 to 100,000
// lines and ours against the peer's frame for the same input.
class FrameTimes : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      seconds_[run.benchmark_name()] = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-44s %11s %11s %7s %8s\n", "goal", "first us", "second us", "ratio", "limit");
    for (const char* b : {"BM_OursTypeEnd", "BM_OursTypeMiddle", "BM_OursKey/LeftRight", "BM_OursKey/UpDown",
                          "BM_OursDoubleClick"}) {
      line(std::string(b) + " 100k / 10k", std::string(b) + "/100000", std::string(b) + "/10000", "<= 1.3x");
    }
    for (const char* n : {"10000", "100000"}) {
      const std::string s = std::string("/") + n;
      line(std::string("type end / peer ") + n, "BM_OursTypeEnd" + s, "BM_ImGuiType" + s, "<= 1x");
      line(std::string("type middle / peer ") + n, "BM_OursTypeMiddle" + s, "BM_ImGuiType" + s, "<= 1x");
      line(std::string("left-right / peer ") + n, "BM_OursKey/LeftRight" + s, "BM_ImGuiKey/LeftRight" + s, "<= 1x");
      line(std::string("up-down / peer ") + n, "BM_OursKey/UpDown" + s, "BM_ImGuiKey/UpDown" + s, "<= 1x");
    }
    line("field, 1,000 characters / peer", "BM_OursFieldType", "BM_ImGuiFieldType", "<= 1x");
  }

 private:
  void line(const std::string& goal, const std::string& a, const std::string& b, const char* limit) const {
    const auto x = seconds_.find(a), y = seconds_.find(b);
    if (x == seconds_.end() || y == seconds_.end() || y->second <= 0) return;
    std::printf("%-44s %11.2f %11.2f %6.2fx %8s\n", goal.c_str(), x->second * 1e6, y->second * 1e6,
                x->second / y->second, limit);
  }
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  FrameTimes reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
