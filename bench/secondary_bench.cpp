// A secondary window's frame beside the main window's frame of the same
// scene, both headless on the same GPU device. The secondary frame leaves out
// the overlays, statistics and accessibility work, so it should cost at most
// about what the main frame does. Frames are timed by the wall clock, as
// the GPU does most of the work.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

#include "bench_ratios.hpp"
#include "lumbra2/app/handler/handler.hpp"
#include "lumbra2/app/handler/secondary.hpp"
#include "lumbra2/gpu/renderer.hpp"
#include "lumbra2/testing/tree_elements.hpp"
#include "lumbra2/window/headless.hpp"

namespace {

using lumbra2::app::AppBuilder;
using lumbra2::app::WidgetFactory;
using lumbra2::app::handler::AppHandler;
using lumbra2::testing::ScriptedElement;
struct Scene {};
struct Cell {};

constexpr int kCells = 400;

// A 400 × 300 root with 400 drawn 16 × 16 cells.
WidgetFactory scene() {
  return [](lumbra2::widget::BuildContext&) -> std::unique_ptr<lumbra2::widget::Widget> {
    auto root = std::make_unique<lumbra2::testing::TestWidget<Scene>>("Scene");
    root->setup = [](ScriptedElement& e) {
      e.rect = {0, 0, 400, 300};
      e.draws = true;
    };
    for (int i = 0; i < kCells; ++i) {
      auto cell = std::make_unique<lumbra2::testing::TestWidget<Cell>>("Cell");
      cell->setup = [i](ScriptedElement& e) {
        e.rect = {static_cast<float>(i % 20 * 20), static_cast<float>(i / 20 * 15), 16, 16};
        e.draws = true;
      };
      root->children.push_back(std::move(cell));
    }
    return root;
  };
}

struct App {
  App() {
    platform = std::make_shared<lumbra2::window::HeadlessPlatform>();
    loop.emplace(lumbra2::window::EventLoop::with_platform(platform));
    AppBuilder config = AppBuilder::new_();
    config.width = 400;
    config.height = 300;
    handler = AppHandler::new_(std::move(config), std::make_shared<const WidgetFactory>(scene()),
                               lumbra2::zss::StyleEngine::empty(), false, platform->now());
    handler->init(loop->active());
    lumbra2::app::WindowConfig c;
    c.id = "bench";
    c.width = 400;
    c.height = 300;
    handler->open_secondary_window(loop->active(), c, scene());
    secondary = handler->secondary.begin()->second.get();
  }
  std::shared_ptr<lumbra2::window::HeadlessPlatform> platform;
  std::optional<lumbra2::window::EventLoop> loop;
  std::unique_ptr<AppHandler> handler;
  lumbra2::app::handler::SecondaryWindow* secondary = nullptr;
};

App& app() {
  static App a;
  return a;
}

void BM_MainFrame(benchmark::State& state) {
  App& a = app();
  // Each frame in full, as after an exposure: an unchanged one draws nothing.
  for (auto _ : state) {
    a.handler->renderer->forget_presented();
    a.handler->render_main_frame();
  }
  state.SetBytesProcessed(state.iterations());
}

void BM_SecondaryFrame(benchmark::State& state) {
  App& a = app();
  for (auto _ : state) {
    a.secondary->renderer->forget_presented();
    a.handler->render_secondary_frame(*a.secondary);
  }
  state.SetBytesProcessed(state.iterations());
}

BENCHMARK(BM_MainFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SecondaryFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return bench_ratios::run(argc, argv, {{"BM_SecondaryFrame", "BM_MainFrame"}});
}
