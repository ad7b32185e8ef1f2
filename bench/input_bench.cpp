// Input latency and pointer routing.
//
// Click to frame (run it under xvfb-run; it skips without a display): a
// left click pushed with SDL_PushEvent (motion, press, release) onto a
// 200 x 100 box whose handler flips a signal that sets its colour, timed
// until the frame drawn with the new colour has been presented (swap, then
// glFinish). Beside it, in the same binary and a 1280 x 800 window: the
// immediate-mode library on its SDL2 and OpenGL 3 backends handling the
// same pushed click on a button of the same size, its colour drawn after the
// button so the frame that sees the click shows it. That library's SDL
// backend reads the pointer position from the system, so the pointer is
// first warped over the box for both.
//
// Pointer move: one CursorMoved through the application handler's
// on_window_event, over a tree of 2,000 cells (40 rows of 50), against the
// same tree's bare handle_event given the same MouseMove. Two points under
// different cells alternate, so the hover path changes every time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "imgui_peer.hpp"
#include "lumbra2/app/builder.hpp"
#include "lumbra2/app/handler/handler.hpp"
#include "lumbra2/app/run_entry.hpp"
#include "lumbra2/signal/runtime.hpp"
#include "lumbra2/signal/signal.hpp"
#include "lumbra2/testing/headless_app.hpp"
#include "lumbra2/testing/test_elements.hpp"
#include "lumbra2/testing/tree_elements.hpp"

namespace {

using namespace lumbra2;
using lumbra2::app::handler::AppHandler;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr widget::Rect kBox{100, 100, 200, 100};
constexpr int kClickX = 200;
constexpr int kClickY = 150;
constexpr int kClicks = 200;
constexpr int kWarmupClicks = 5;
// A click whose frame has not come after this many frames is a failure.
constexpr int kFrameBound = 20;

const core::Color kOff{0.16f, 0.29f, 0.48f, 1};
const core::Color kOn{0.13f, 0.75f, 0.38f, 1};

bool skipped_without_display(benchmark::State& state) {
  const std::string error = imgui_peer::display_error();
  if (!error.empty()) state.SkipWithError(error.c_str());
  return !error.empty();
}

// Motion to the point, then a left press and release there.
void push_click(std::uint32_t window) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = window;
  e.motion.x = kClickX;
  e.motion.y = kClickY;
  SDL_PushEvent(&e);
  for (const auto type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    e = SDL_Event{};
    e.type = type;
    e.button.windowID = window;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = kClickX;
    e.button.y = kClickY;
    SDL_PushEvent(&e);
  }
}

// --- Ours: click to frame ---------------------------------------------------

// A box at a fixed place whose colour follows `on`; a released left button
// over it flips the signal.
class ClickBox final : public testing::ScriptedElement {
 public:
  explicit ClickBox(signal::RwSignal<bool> on) : ScriptedElement("ClickBox"), on_(on) {
    rect = kBox;
    on_event = [this](const input::Event& e, widget::EventContext& ctx) {
      const auto* up = std::get_if<input::MouseUp>(&e);
      if (!up || up->button != input::MouseButton::Left) return false;
      on_.set(!on_.get_untracked());
      ctx.dirty |= widget::kDirtyRender;
      return true;
    };
  }
  void set_position(float, float) override {}
  void mount(widget::ElementTree&) override {
    signal::begin_tracking(id());
    (void)on_.get();
    signal::end_tracking();
  }
  void build_display_list(render::DisplayList& list, const widget::Rect&) override {
    drawn = on_.get_untracked();
    list.push_rect(rect, drawn ? kOn : kOff, {0, 0, 0, 0});
  }

  bool drawn = false;  // the value the last frame was drawn with

 private:
  signal::RwSignal<bool> on_;
};

class ClickBoxWidget final : public widget::Widget {
 public:
  ClickBoxWidget(signal::RwSignal<bool> on, ClickBox** made) : on_(on), made_(made) {}
  std::unique_ptr<widget::Element> create_element() const override {
    auto box = std::make_unique<ClickBox>(on_);
    *made_ = box.get();
    return box;
  }
  bool can_update(const widget::Element&) const override { return false; }

 private:
  signal::RwSignal<bool> on_;
  ClickBox** made_;
};

struct RootTag {};

// Forwards to the application's handler; pushes one click per iteration
// after the previous click's frame was presented.
class ClickDriver final : public window::ApplicationHandler {
 public:
  ClickDriver(AppHandler& app, benchmark::State& state, signal::RwSignal<bool> on, ClickBox* const& box)
      : app_(app), state_(state), on_(on), box_(box) {}

  void on_resume(window::ActiveEventLoop& loop) override {
    app_.on_resume(loop);
    if (!warped_ && app_.main_window_id) {
      warped_ = true;
      SDL_WarpMouseInWindow(SDL_GetWindowFromID(*app_.main_window_id), kClickX, kClickY);
    }
  }
  void on_window_event(window::ActiveEventLoop& loop, window::WindowId id, const window::WindowEvent& event) override {
    app_.on_window_event(loop, id, event);
    if (!std::holds_alternative<window::RedrawRequested>(event)) return;
    glFinish();  // the frame just presented, on the handler's current context
    if (!pending_) return;
    ++frames_waited_;
    if (box_ == nullptr || box_->drawn != expected_) return;
    pending_ = false;
    if (timed_) {
      state_.SetIterationTime(std::chrono::duration<double>(Clock::now() - pushed_).count());
    }
  }
  void on_user_event(window::ActiveEventLoop& loop, window::LumbraUserEvent event) override {
    app_.on_user_event(loop, std::move(event));
  }
  void before_wait(window::ActiveEventLoop& loop) override {
    app_.before_wait(loop);
    if (pending_) {
      if (frames_waited_ > kFrameBound) {
        failed_ = true;
        loop.exit();
        return;
      }
      // Not shown yet: keep drawing (as the peer's loop does) so a lost
      // click ends at the bound instead of a wait that never wakes.
      app_.request_main_redraw();
      return;
    }
    timed_ = clicks_ >= kWarmupClicks;
    if (timed_ && !state_.KeepRunning()) {
      loop.exit();
      return;
    }
    ++clicks_;
    pending_ = true;
    expected_ = !on_.get_untracked();
    frames_waited_ = 0;
    pushed_ = Clock::now();
    push_click(*app_.main_window_id);
  }

  bool failed() const { return failed_; }

 private:
  AppHandler& app_;
  benchmark::State& state_;
  signal::RwSignal<bool> on_;
  ClickBox* const& box_;
  bool warped_ = false;
  bool pending_ = false;
  bool expected_ = false;  // the colour the pending click's frame shows
  bool timed_ = false;  // the pending click is an iteration, not a warm-up
  bool failed_ = false;
  int clicks_ = 0;
  int frames_waited_ = 0;
  Clock::time_point pushed_;
};

void BM_OursClickToFrame(benchmark::State& state) {
  if (skipped_without_display(state)) return;
  const signal::RwSignal<bool> on = signal::use_signal(false);
  ClickBox* box = nullptr;
  app::AppBuilder config = app::AppBuilder::new_();
  config.width = kWidth;
  config.height = kHeight;
  app::InitialStyle style = app::initial_style(config);
  window::EventLoop loop = app::create_event_loop_or_stop();
  const app::RootFactory root = testing::root_factory([on, &box] {
    auto r = std::make_unique<testing::TestWidget<RootTag>>("Root");
    r->setup = [](testing::ScriptedElement& e) { e.rect = {0, 0, kWidth, kHeight}; };
    r->children.push_back(std::make_unique<ClickBoxWidget>(on, &box));
    return std::unique_ptr<widget::Widget>(std::move(r));
  });
  auto handler = AppHandler::new_(std::move(config), root, std::move(style.engine), style.dark, loop.active().now());
  handler->proxy = loop.create_proxy();
  ClickDriver driver(*handler, state, on, box);
  app::run_event_loop_or_stop(loop, driver);
  if (driver.failed()) state.SkipWithError("a click's frame did not come");
}
BENCHMARK(BM_OursClickToFrame)->Iterations(kClicks)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- The immediate-mode library: the same click ----------------------------

void BM_ImGuiClickToFrame(benchmark::State& state) {
  if (skipped_without_display(state)) return;
  imgui_peer::SdlWindow window(kWidth, kHeight, true);
  imgui_peer::WindowContext peer(window);
  if (!peer.ready()) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  bool on = false;
  bool hovered = false;
  // One frame; true when the click changed `on` in it.
  const auto frame = [&] {
    const bool was = on;
    peer.poll();
    peer.begin_frame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
    ImGui::Begin("input", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGui::SetCursorPos(ImVec2(kBox.x, kBox.y));
    if (ImGui::Button("box", ImVec2(kBox.width, kBox.height))) on = !on;
    hovered = ImGui::IsItemHovered();
    // The box's colour drawn after the button, so this frame shows the click.
    const core::Color c = on ? kOn : kOff;
    ImGui::GetWindowDrawList()->AddRectFilled(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(),
                                              ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a)));
    ImGui::End();
    peer.present();
    return on != was;
  };
  // The pointer over the box, warped again until the window has it (a
  // loaded machine may map the window after the first warp). A warp to
  // where the pointer already is moves nothing, so it comes from aside.
  for (int i = 0; i < 100 && !hovered; ++i) {
    if (i % 10 == 0) SDL_WarpMouseInWindow(window.window(), 10, 10);
    if (i % 10 == 1) SDL_WarpMouseInWindow(window.window(), kClickX, kClickY);
    frame();
  }
  if (!hovered) {
    state.SkipWithError("the pointer never reached the window");
    return;
  }
  const std::uint32_t id = SDL_GetWindowID(window.window());
  // One click until its frame is presented; false when it never came.
  const auto click = [&]() -> std::optional<Clock::duration> {
    const Clock::time_point pushed = Clock::now();
    push_click(id);
    for (int i = 0; i < kFrameBound; ++i) {
      if (frame()) return Clock::now() - pushed;
    }
    return std::nullopt;
  };
  for (int i = 0; i < kWarmupClicks; ++i) {
    if (!click()) {
      state.SkipWithError("a click's frame did not come");
      return;
    }
  }
  for (auto _ : state) {
    const auto took = click();
    if (!took) {
      state.SkipWithError("a click's frame did not come");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(*took).count());
  }
}
BENCHMARK(BM_ImGuiClickToFrame)->Iterations(kClicks)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- Pointer move over 2,000 cells ------------------------------------------

constexpr int kRows = 40;
constexpr int kColumns = 50;
constexpr float kCellW = 25.6f;
constexpr float kCellH = 20;

// A box at a fixed place that takes no event and keeps nothing of one, so
// that every iteration does the same work.
class Cell final : public testing::PlainElement {
 public:
  explicit Cell(widget::Rect r) : rect_(r) {}
  widget::Rect bounds() const override { return rect_; }
  void set_position(float, float) override {}
  bool hit_test(float x, float y) const override { return rect_.contains(x, y); }
  std::string_view element_type_name() const override { return "Cell"; }

 private:
  widget::Rect rect_;
};

struct CellNode {
  widget::Rect rect;
  std::vector<CellNode> children;
};

class CellWidget final : public widget::Widget {
 public:
  explicit CellWidget(const CellNode& node) : node_(node) {}
  std::unique_ptr<widget::Element> create_element() const override { return std::make_unique<Cell>(node_.rect); }
  bool can_update(const widget::Element&) const override { return false; }
  void mount(widget::ElementTree& tree, core::ElementId id) const override {
    for (const CellNode& child : node_.children) {
      const CellWidget widget(child);
      const core::ElementId c =
          tree.insert_with_type_id(widget.create_element(), id, std::type_index(typeid(CellWidget)));
      widget.mount(tree, c);
    }
  }

 private:
  const CellNode& node_;
};

CellNode grid() {
  CellNode root{{0, 0, kWidth, kHeight}, {}};
  for (int r = 0; r < kRows; ++r) {
    CellNode row{{0, r * kCellH, kWidth, kCellH}, {}};
    for (int c = 0; c < kColumns; ++c) row.children.push_back({{c * kCellW, r * kCellH, kCellW, kCellH}, {}});
    root.children.push_back(std::move(row));
  }
  return root;
}

// The handler on the headless platform with the grid as its tree.
struct GridApp {
  GridApp()
      : app(app::AppBuilder::new_().with_width(kWidth).with_height(kHeight),
            testing::root_factory([this] { return std::make_unique<CellWidget>(cells); })) {
    app.resume();
  }
  const CellNode cells = grid();
  testing::HeadlessApp app;
};

// Under cells in different rows and columns.
constexpr input::Point kPoints[] = {{410, 310}, {870, 530}};

void BM_MoveThroughHandler(benchmark::State& state) {
  GridApp g;
  AppHandler& h = *g.app.handler;
  const window::WindowId id = *h.main_window_id;
  const window::WindowEvent moves[] = {window::CursorMoved{kPoints[0].x, kPoints[0].y},
                                       window::CursorMoved{kPoints[1].x, kPoints[1].y}};
  std::size_t i = 0;
  for (auto _ : state) h.on_window_event(g.app.active(), id, moves[i++ & 1]);
  state.counters["elements"] = static_cast<double>(h.tree.storage.size());
}
BENCHMARK(BM_MoveThroughHandler);

void BM_MoveBareTree(benchmark::State& state) {
  GridApp g;
  AppHandler& h = *g.app.handler;
  const input::Event moves[] = {input::MouseMove{kPoints[0]}, input::MouseMove{kPoints[1]}};
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(h.tree.handle_event(*h.root, moves[i++ & 1]));
  state.counters["elements"] = static_cast<double>(h.tree.storage.size());
}
BENCHMARK(BM_MoveBareTree);

// --- The goals beside each other -------------------------------------------

// Each benchmark's time per iteration (manual time for the clicks, CPU time
// for the moves), the mean when repeated.
class GoalReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
      const std::string name = run.run_name.function_name;
      if (!mean && (run.run_type != Run::RT_Iteration || times_.contains(name))) continue;
      times_[name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime(), run.time_unit};
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-44s %10s %10s %7s %8s\n", "goal", "ours", "peer", "ratio", "limit");
    line("click to presented frame, ms vs immediate-mode", "BM_OursClickToFrame", "BM_ImGuiClickToFrame", true,
         "<= 1.5x");
    line("pointer move, 2,000 cells, ns vs bare tree", "BM_MoveThroughHandler", "BM_MoveBareTree", false, "<= 1.2x");
  }

 private:
  struct Times {
    double real = 0;
    double cpu = 0;
    benchmark::TimeUnit unit = benchmark::kNanosecond;
  };
  void line(const char* goal, const char* ours, const char* peer, bool real, const char* limit) const {
    const auto a = times_.find(ours), b = times_.find(peer);
    if (a == times_.end() || b == times_.end()) return;
    const double x = real ? a->second.real : a->second.cpu;
    const double y = real ? b->second.real : b->second.cpu;
    if (y <= 0) return;
    std::printf("%-44s %10.3f %10.3f %6.2fx %8s\n", goal, x, y, x / y, limit);
  }
  std::map<std::string, Times> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  signal::claim_main_thread();
  if (!imgui_peer::display_error().empty()) std::printf("input_bench: no display, the clicks skip; run it under xvfb-run\n");
  GoalReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
