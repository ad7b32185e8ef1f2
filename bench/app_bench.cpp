// The whole application in a real SDL window (run it under xvfb-run; it
// skips without a display): idle for 2 s with 200 styled texts, an unchanged
// frame forced every iteration, and 1280 x 800 with 2,000 styled cells of
// which one text changes per frame. Beside it, in the same binary and window
// size: an immediate-mode UI library on its SDL and OpenGL 3 backends (a
// full-window panel of buttons of the same sizes and texts), and the floors,
// a bare SDL_WaitEvent loop and a raw GL clear-and-swap. Idle CPU is the
// process's (getrusage, so the GL driver's threads count for every side).
// Every GL frame ends at glFinish after the swap, ours included, so that
// work the driver defers is counted in the frame that made it.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "idle_timer.hpp"
#include "imgui_peer.hpp"
#include "lumbra2/app/builder.hpp"
#include "lumbra2/app/handler/handler.hpp"
#include "lumbra2/app/run_entry.hpp"
#include "lumbra2/signal/runtime.hpp"
#include "lumbra2/signal/signal.hpp"
#include "lumbra2/testing/headless_app.hpp"
#include "lumbra2/testing/tree_elements.hpp"
#include "lumbra2/widget/basic.hpp"
#include "lumbra2/widget/styled.hpp"
#include "lumbra2/zss/computed_style.hpp"

namespace {

using namespace lumbra2;
using lumbra2::app::handler::AppHandler;
using namespace std::chrono_literals;

// Loaded by the immediate-mode peer; our own cells get their font size from kSheet.
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kWidth = 1280;
constexpr int kHeight = 800;
// 32 columns of 40 x 12 pitch hold 2,000 cells in 1280 x 756: every cell
// lies inside the window.
constexpr int kColumns = 32;
// Cell size plus gaps gives the 40 x 12 pitch. 2,000 cells in 32 columns need 63 rows, and 63 * 12
// = 756. A change here has to keep that within kHeight.
constexpr float kCellW = 38;
constexpr float kCellH = 11;
constexpr float kGap = 2;
constexpr float kRowGap = 1;
// Must agree with the font-size in kSheet, or the two sides draw text of different sizes.
constexpr float kFontPx = 9;
constexpr int kIdleCells = 200;
constexpr int kBusyCells = 2000;
constexpr auto kSettle = 300ms;
constexpr auto kIdle = 2s;
// Fixed iteration count of the drawing benchmarks; the warm-up frames come on top of it.
constexpr int kFrames = 300;
// Frames drawn before timing starts, so that first-use costs stay out of the figures.
constexpr int kWarmup = 10;

// Fill, radius, padding and colour of every cell come from this one sheet.
constexpr const char* kSheet =
    ".cell { background: #2A4A7A; border-radius: 3px; }\n"
    ".label { color: #F0F0F0; padding: 1px 2px; font-size: 9px; }\n";

// The text of cell i at a given generation: label(3, 0) is "R21" and label(3, 5) is "R26". The
// remainder keeps it to four digits, so a text never outgrows its cell by counting up.
std::string label(int i, int generation) {
  std::string text(1, 'R');
  text += std::to_string((i * 7 + generation) % 10000);
  return text;
}

using imgui_peer::display_error;

// True, with the benchmark skipped, when no window can be opened.
bool skipped_without_display(benchmark::State& state) {
  const std::string error = display_error();
  if (!error.empty()) state.SkipWithError(error.c_str());
  return !error.empty();
}

using idle_timer::IdleFigures;

// The idle span after kSettle.
class IdleTimer : public idle_timer::IdleTimer {
 public:
  // The counter is taken by reference and has to outlive the timer.
  IdleTimer(const std::atomic<long>& frames, std::function<void()> quit)
      : idle_timer::IdleTimer(frames, std::move(quit), kSettle, kIdle) {}
};

// Handed to the idle timer as its quit action. Pushing an event wakes a loop blocked in
// SDL_WaitEvent, and SDL lets any thread push.
void push_quit() {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
}

void report_idle(benchmark::State& state, const IdleFigures& f) {
  state.counters["cpu_ms"] = f.cpu_ms;
  state.counters["frames"] = static_cast<double>(f.frames);
}

// --- Ours ------------------------------------------------------------------

// A cell: fill and radius from its computed style, its text rebuilt from its
// own signal, so that changing one text rebuilds one cell.
class CellElement final : public testing::RebuildingElement {
 public:
  using RebuildingElement::RebuildingElement;
  // Ignores the constraints: the size is fixed so that the cells match the peer's buttons.
  widget::Size layout(const layout::Constraints&) override {
    rect.width = kCellW;
    rect.height = kCellH;
    return {kCellW, kCellH};
  }
  // A property the style lacks leaves the current value in place. The first corner's radius is
  // used for all four.
  void apply_computed_style(const zss::ComputedStyle& style) override {
    if (const auto c = style.background_color()) fill = c->to_linear();
    if (const auto r = style.border_radius_dimensions()) radius = (*r)[0].resolve(kCellW);
  }
  // Pushes just the cell's own rectangle; the text comes from the child that the builder in Cell
  // makes.
  void build_display_list(render::DisplayList& list, const widget::Rect&) override {
    list.push_rect(rect, fill, {radius, radius, radius, radius});
  }
  std::string_view element_type_name() const override { return "Cell"; }

  // Opaque black until a computed style with a background arrives.
  core::Color fill{0, 0, 0, 1};
  float radius = 0;
};

class Cell final : public widget::Widget {
 public:
  explicit Cell(signal::RwSignal<std::string> text) : text_(text) {}
  std::unique_ptr<widget::Element> create_element() const override {
    // A local copy for the lambda to capture, so the builder does not depend on this widget still
    // existing when it runs again.
    const auto text = text_;
    return std::make_unique<CellElement>(
        [text] {
          // The signal is read inside the builder, so each rebuild picks up the text that was set
          // last.
          std::vector<std::unique_ptr<widget::Widget>> out;
          out.push_back(widget::into_widget(widget::styled(widget::Text(text.get())).class_("label")));
          return out;
        },
        "Cell");
  }
  // The cast gives null for an element of another type, which then cannot be reused for a cell.
  bool can_update(const widget::Element& element) const override {
    return dynamic_cast<const CellElement*>(&element) != nullptr;
  }

 private:
  signal::RwSignal<std::string> text_;
};

// An empty type that sets the grid's TestWidget apart from those made with other tags.
struct GridTag {};

// Builds the root: one grid with a styled Cell per signal, in the order of the vector. The closure
// keeps its own vector, so the factory can run after the caller's reference is gone.
app::RootFactory grid_of(const std::vector<signal::RwSignal<std::string>>& texts) {
  return testing::root_factory([texts] {
    auto grid = std::make_unique<testing::TestWidget<GridTag>>("Grid");
    grid->setup = [](testing::ScriptedElement& e) {
      // The row gap comes before the column gap here, the reverse of the x, y order in ImGui's
      // ItemSpacing.
      e.hint = widget::LayoutHint::Grid{kColumns, kRowGap, kGap, false};
    };
    for (const auto& text : texts) grid->children.push_back(widget::into_widget(widget::styled(Cell(text)).class_("cell")));
    return std::unique_ptr<widget::Widget>(std::move(grid));
  });
}

// Idle asks for no frames, Forced requests a redraw every iteration with nothing changed, and
// Changing sets one text per iteration and leaves the redraw to the signal.
enum class Mode { Idle, Forced, Changing };

// Forwards to the application's handler and drives the measured part.
class Driver final : public window::ApplicationHandler {
 public:
  // Keeps references to the handler, the state and the texts, all of which must outlive the
  // driver.
  Driver(AppHandler& app, Mode mode, benchmark::State& state, std::vector<signal::RwSignal<std::string>>& texts)
      : app_(app), mode_(mode), state_(state), texts_(texts) {}

  void on_resume(window::ActiveEventLoop& loop) override { app_.on_resume(loop); }
  void on_window_event(window::ActiveEventLoop& loop, window::WindowId id, const window::WindowEvent& event) override {
    // Counts the redraw before passing it on; the counter is atomic because the idle timer reads
    // it too.
    if (std::holds_alternative<window::RedrawRequested>(event)) ++frames_;
    app_.on_window_event(loop, id, event);
  }
  // Ends the idle run. The timer's quit action sends an event through the proxy, and once the
  // timer is done that event closes the loop instead of reaching the application.
  void on_user_event(window::ActiveEventLoop& loop, window::LumbraUserEvent event) override {
    if (timer_ && timer_->done) {
      loop.exit();
      return;
    }
    app_.on_user_event(loop, std::move(event));
  }
  // Serves as the frame boundary. Idle merely forwards and starts its timer. The other modes
  // finish the last frame's GL work, pass the warm-up, ask the benchmark whether to go on, and
  // then prepare the next frame.
  void before_wait(window::ActiveEventLoop& loop) override {
    if (mode_ == Mode::Idle) {
      app_.before_wait(loop);
      // Idle starts once the first frame is on screen: under load, start-up
      // and the driver's first shader builds can outlast the settling time.
      if (!timer_ && frames_.load() > 0) {
        // Made once, on the first pass after a redraw. The callback owns its proxy, through which
        // it can wake the loop.
        timer_ = std::make_unique<IdleTimer>(
            frames_, [proxy = loop.create_proxy()] { (void)proxy.send_event(window::ExitEvent{}); });
      }
      return;
    }
    glFinish();  // the frame just presented, on the handler's current context
    // KeepRunning has not been called yet, so these passes are untimed. Each requests a redraw
    // itself, since nothing has changed that would cause one.
    if (warmup_ < kWarmup) {
      ++warmup_;
      app_.before_wait(loop);
      app_.request_main_redraw();
      return;
    }
    // The event loop owns the control flow, so the benchmark is advanced by KeepRunning rather
    // than by a range-for. The first call starts the clock; the call after the last iteration
    // returns false and stops it.
    if (!state_.KeepRunning()) {
      loop.exit();
      return;
    }
    ++iterations_;
    if (mode_ == Mode::Changing) {
      // Walks through the cells in turn. Iteration 1 changes cell 1 from "R7" to "R8", and with
      // 2,000 cells iteration 2,000 comes back to cell 0. The new text differs from the old, so
      // there is a real change to draw.
      const int i = static_cast<int>(iterations_ % texts_.size());
      texts_[static_cast<std::size_t>(i)].set(label(i, static_cast<int>(iterations_)));
    }
    // Comes after the signal is set, so the application meets the change in this same pass.
    app_.before_wait(loop);
    if (mode_ == Mode::Forced) app_.request_main_redraw();
  }

  // Includes the warm-up frames; run_ours subtracts them.
  long measured_frames() const { return frames_.load(); }
  long iterations() const { return iterations_; }
  // Default figures if no frame was ever drawn and the timer was therefore never made.
  IdleFigures idle() const { return timer_ ? timer_->figures : IdleFigures{}; }

 private:
  AppHandler& app_;
  Mode mode_;
  benchmark::State& state_;
  std::vector<signal::RwSignal<std::string>>& texts_;
  std::atomic<long> frames_{0};  // before the timer that reads it
  // Null until the first idle frame. Members are destroyed in reverse order, so the timer goes
  // before the counter it refers to.
  std::unique_ptr<IdleTimer> timer_;
  int warmup_ = 0;
  long iterations_ = 0;
};

// Builds the application by hand, wraps its handler in a Driver and runs the event loop. The
// signals are made first because the grid and the driver both need them.
void run_ours(benchmark::State& state, Mode mode, int cells) {
  if (skipped_without_display(state)) return;
  // A static initialiser runs once per process, so the three benchmarks that come through here
  // make a single claim.
  static const bool claimed = (signal::claim_main_thread(), true);
  (void)claimed;
  std::vector<signal::RwSignal<std::string>> texts;
  for (int i = 0; i < cells; ++i) texts.push_back(signal::use_signal(label(i, 0)));
  app::AppBuilder config = app::AppBuilder::new_().with_styles_str(kSheet);
  config.width = kWidth;
  config.height = kHeight;
  // Has to read the config before it is moved into the handler below.
  app::InitialStyle style = app::initial_style(config);
  window::EventLoop loop = app::create_event_loop_or_stop();
  auto handler =
      AppHandler::new_(std::move(config), grid_of(texts), std::move(style.engine), style.dark, loop.active().now());
  handler->proxy = loop.create_proxy();
  Driver driver(*handler, mode, state, texts);
  const long before = driver.measured_frames();
  if (mode == Mode::Idle) {
    // One iteration is a whole idle session. The driver has one timer for its lifetime, which is
    // why the benchmark is registered with a single iteration.
    for (auto _ : state) app::run_event_loop_or_stop(loop, driver);
    report_idle(state, driver.idle());
    return;
  }
  // Not inside a loop over the state: the driver calls KeepRunning itself.
  app::run_event_loop_or_stop(loop, driver);
  // Shows the cells were drawn: a rect and a text each.
  state.counters["commands"] = static_cast<double>(handler->display_list.commands().size());
  // At least 1, so that a run that ended before its first iteration does not divide by zero.
  const double n = static_cast<double>(std::max(driver.iterations(), 1L));
  // Shows whether each iteration really drew: 310 redraws less 10 for warm-up, over 300
  // iterations, gives 1.
  state.counters["frames_per_iter"] = static_cast<double>(driver.measured_frames() - before - kWarmup) / n;
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_OursIdle(benchmark::State& state) { run_ours(state, Mode::Idle, kIdleCells); }
// Real time, because an idle loop spends next to no CPU time; the CPU figure is reported
// separately as cpu_ms.
BENCHMARK(BM_OursIdle)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
void BM_OursForcedFrame(benchmark::State& state) { run_ours(state, Mode::Forced, kIdleCells); }
BENCHMARK(BM_OursForcedFrame)->Iterations(kFrames)->UseRealTime()->Unit(benchmark::kMillisecond);
void BM_OursChangingText(benchmark::State& state) { run_ours(state, Mode::Changing, kBusyCells); }
BENCHMARK(BM_OursChangingText)->Iterations(kFrames)->UseRealTime()->Unit(benchmark::kMillisecond);

// --- Peers and floors ------------------------------------------------------

using imgui_peer::SdlWindow;

// The floor for idling: a window without GL and a loop that blocks until an event comes.
void BM_BareWaitLoop(benchmark::State& state) {
  if (skipped_without_display(state)) return;
  SdlWindow w(kWidth, kHeight, false);
  IdleFigures figures;
  for (auto _ : state) {
    // Stays at zero, as this loop draws nothing.
    std::atomic<long> frames{0};
    {
      IdleTimer timer(frames, push_quit);
      SDL_Event e;
      while (SDL_WaitEvent(&e) != 0) {
        // Other events are taken off the queue and dropped.
        if (e.type == SDL_QUIT && timer.done) break;
      }
      while (!timer.done) std::this_thread::yield();
      // The timer's figures are final once it has posted.
      std::this_thread::sleep_for(1ms);
      figures = timer.figures;
    }
  }
  report_idle(state, figures);
}
BENCHMARK(BM_BareWaitLoop)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The floor for a frame: drain the events, clear, swap and wait for the GL to finish.
void BM_RawClearSwap(benchmark::State& state) {
  if (skipped_without_display(state)) return;
  SdlWindow w(kWidth, kHeight, true);
  if (!w.ok()) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  const auto frame = [&] {
    SDL_Event e;
    // Emptying the queue keeps window events from piling up over the run.
    while (SDL_PollEvent(&e) != 0) {
    }
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0.05f, 0.05f, 0.08f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(w.window());
    glFinish();
  };
  for (int i = 0; i < kWarmup; ++i) frame();
  for (auto _ : state) frame();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RawClearSwap)->Iterations(kFrames)->UseRealTime()->Unit(benchmark::kMillisecond);

// The library's usual loop: poll, new frame, one full-window panel of
// buttons, render, swap.
struct ImGuiPeer {
  // Declared before the context, which is built from it and so must also be destroyed first.
  SdlWindow w{kWidth, kHeight, true};
  imgui_peer::WindowContext context{w};
  std::vector<std::string> labels;
  // Stays false if the context could not be set up; callers check it before the first frame().
  bool ready = false;

  explicit ImGuiPeer(int cells) {
    if (!context.ready()) return;
    // Fonts have to be in the atlas before the first frame begins.
    ImGui::GetIO().Fonts->AddFontFromFileTTF(kFont, kFontPx);
    ImGuiStyle& style = ImGui::GetStyle();
    style.FrameRounding = 3;
    // Horizontal then vertical, matching the sheet's "1px 2px", which is vertical first.
    style.FramePadding = ImVec2(2, 1);
    style.WindowPadding = ImVec2(0, 0);
    style.ItemSpacing = ImVec2(kGap, kRowGap);
    // The sheet's #2A4A7A as fractions: 42, 74 and 122 over 255 give 0.16, 0.29 and 0.48.
    style.Colors[ImGuiCol_Button] = ImVec4(0.16f, 0.29f, 0.48f, 1);
    style.Colors[ImGuiCol_Text] = ImVec4(0.94f, 0.94f, 0.94f, 1);
    for (int i = 0; i < cells; ++i) labels.push_back(label(i, 0));
    ready = true;
  }
  // False once a quit arrived.
  bool frame() {
    // Kept until the end, so the frame is completed even when a quit has arrived.
    const bool running = context.poll();
    context.begin_frame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
    ImGui::Begin("cells", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
    for (std::size_t i = 0; i < labels.size(); ++i) {
      // ImGui derives a button's identity from its label, and labels can coincide: at change 7,
      // cell 7 becomes "R56" while cell 8 still reads "R56". The index keeps them apart.
      ImGui::PushID(static_cast<int>(i));
      // Stays on the current row except at multiples of 32, where a new row starts.
      if (i % kColumns != 0) ImGui::SameLine();
      ImGui::Button(labels[i].c_str(), ImVec2(kCellW, kCellH));
      ImGui::PopID();
    }
    ImGui::End();
    context.present();
    return running;
  }
};

// Draws without pause for the whole span, as this kind of library does in its usual loop, so its
// CPU time gives a sense of scale rather than a floor.
void BM_ImGuiIdle(benchmark::State& state) {
  if (skipped_without_display(state)) return;
  ImGuiPeer peer(kIdleCells);
  if (!peer.ready) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  IdleFigures figures;
  for (auto _ : state) {
    std::atomic<long> frames{0};
    IdleTimer timer(frames, push_quit);
    while (peer.frame() || !timer.done) ++frames;
    // As in the bare loop, leaves the timer a moment to complete its figures.
    std::this_thread::sleep_for(1ms);
    figures = timer.figures;
  }
  report_idle(state, figures);
}
BENCHMARK(BM_ImGuiIdle)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ImGuiChangingText(benchmark::State& state) {
  if (skipped_without_display(state)) return;
  ImGuiPeer peer(kBusyCells);
  if (!peer.ready) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  for (int i = 0; i < kWarmup; ++i) peer.frame();
  long n = 0;
  for (auto _ : state) {
    ++n;
    // The same rotation and texts as the driver's Changing mode, so both sides change the same
    // cell at the same step.
    const int i = static_cast<int>(n % kBusyCells);
    peer.labels[static_cast<std::size_t>(i)] = label(i, static_cast<int>(n));
    peer.frame();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ImGuiChangingText)->Iterations(kFrames)->UseRealTime()->Unit(benchmark::kMillisecond);

// --- The goals beside each other -------------------------------------------

class GoalReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // With repetitions, each figure is the median's.
      if (run.error_occurred || (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")) continue;
      // Keyed by function name, so a later run of the same benchmark overwrites the earlier one; a
      // median, reported after its repetitions, is what remains.
      auto& figures = runs_[run.run_name.function_name];
      for (const auto& [name, counter] : run.counters) figures[name] = counter.value;
      // Milliseconds, because each benchmark here is registered with that unit.
      figures["ms"] = run.GetAdjustedRealTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    // Gives nothing for a benchmark that was filtered out or skipped, and the goal lines that need
    // it are then left out.
    const auto get = [&](const std::string& run, const std::string& name) -> std::optional<double> {
      auto r = runs_.find(run);
      if (r == runs_.end()) return std::nullopt;
      auto f = r->second.find(name);
      if (f == r->second.end()) return std::nullopt;
      return f->second;
    };
    std::printf("\n%-44s %10s %10s %7s %8s\n", "goal", "ours", "floor", "ratio", "limit");
    const auto line = [&](const char* goal, std::optional<double> ours, std::optional<double> peer, const char* limit) {
      if (!ours || !peer || *peer <= 0) return;
      std::printf("%-44s %10.2f %10.2f %6.2fx %8s\n", goal, *ours, *peer, *ours / *peer, limit);
    };
    // Unlike the lines above, accepts a peer of zero, since an idle loop may use no measurable CPU
    // time; cpu_ratio deals with that case.
    const auto idle_line = [&](const char* goal, std::optional<double> ours, std::optional<double> peer,
                               const char* limit) {
      if (!ours || !peer) return;
      std::printf("%-44s %10.3f %10.3f %6.2fx %8s\n", goal, *ours, *peer, idle_timer::cpu_ratio(*ours, *peer), limit);
    };
    idle_line("idle 2 s, CPU ms vs bare wait loop", get("BM_OursIdle", "cpu_ms"), get("BM_BareWaitLoop", "cpu_ms"),
              "<= 2x");
    idle_line("idle 2 s, CPU ms vs immediate-mode (scale)", get("BM_OursIdle", "cpu_ms"), get("BM_ImGuiIdle", "cpu_ms"),
              "-");
    line("forced frame, ms vs raw clear-and-swap", get("BM_OursForcedFrame", "ms"), get("BM_RawClearSwap", "ms"),
         "<= 1.5x");
    // In frames per second higher is better, so this limit is a lower bound where the others are
    // upper bounds.
    line("2,000 cells, fps vs immediate-mode buttons", get("BM_OursChangingText", "fps"),
         get("BM_ImGuiChangingText", "fps"), ">= 0.7x");
    if (const auto f = get("BM_OursIdle", "frames")) std::printf("idle frames drawn by ours: %.0f (goal 0)\n", *f);
  }

 private:
  // Benchmark name, then figure name, to value.
  std::map<std::string, std::map<std::string, double>> runs_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // A missing display counts as nothing to do, not as a failure, hence the zero exit code.
  if (!display_error().empty()) {
    std::printf("app_bench: no display; run it under xvfb-run\n");
    return 0;
  }
  GoalReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
