// Start-up on the headless platform: the main window as configured, the
// GPU objects, the first build of the root and the registrations.
#include <gtest/gtest.h>

#include "lumbra2/app/handler/handler.hpp"
#include "lumbra2/app/handler/styling.hpp"
#include "lumbra2/gpu/renderer.hpp"
#include "lumbra2/signal/signal.hpp"
#include "lumbra2/testing/headless_app.hpp"
#include "lumbra2/testing/reactive.hpp"
#include "lumbra2/testing/tree_elements.hpp"
#include "support/log.hpp"

namespace lumbra2::app::handler {
namespace {

using testing::HeadlessApp;
using testing::root_factory;

// An empty tag that makes Box a widget type of its own.
struct RootTag {};
using Box = testing::TestWidget<RootTag>;

RootFactory box_root() {
  return root_factory([] { return std::make_unique<Box>("root"); });
}

class AppStart : public ::testing::Test {
 protected:
  void SetUp() override { testing::reset_ui_thread(); }
  void TearDown() override {
    // Capture is switched off here as well, because a test that ends early would otherwise leave
    // the log pointing at a vector that no longer exists.
    support::log::set_capture(nullptr);
    testing::reset_ui_thread();
  }
};

struct SizeCase {
  std::optional<float> width_fraction;
  window::Monitor monitor;
  std::uint32_t logical_width;
  std::uint32_t physical_width;
};

TEST_F(AppStart, MainWindowTakesItsWidthFromTheMonitorFraction) {
  // The fraction applies to the monitor's logical width: 3840 / 2.0 = 1920, and half of that is
  // 960, or 1920 device pixels. 0.0001 gives 0.192, which is raised to 1 logical pixel. Without a
  // fraction the default of 1280 holds.
  const std::vector<SizeCase> cases = {
      {0.5f, {{3840, 2160}, 2.0}, 960, 1920},
      {0.0001f, {{3840, 2160}, 2.0}, 1, 2},
      {std::nullopt, {{3840, 2160}, 2.0}, 1280, 2560},
  };
  for (const SizeCase& c : cases) {
    AppBuilder config = App::new_();
    config.width_fraction = c.width_fraction;
    // The monitor goes in at construction, as the width is worked out during resume.
    HeadlessApp app(std::move(config), box_root(), c.monitor);
    app.resume();
    auto window = app.main_window();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->state().builder.width, c.logical_width);
    EXPECT_EQ(app.handler->size.width, c.physical_width);
    EXPECT_EQ(app.handler->scale_factor, 2.0);
  }
}

TEST_F(AppStart, ResumeCreatesTheWindowGpuAndRootAndAsksForTheFirstFrame) {
  HeadlessApp app(App::new_().with_title("x").with_devtools_open(true),
                  root_factory([] { return std::make_unique<Box>(Box("root").with_child(std::make_unique<Box>("leaf"))); }));
  AppHandler& h = *app.handler;
  EXPECT_FALSE(h.gpu_ready);
  // The panel's open state comes from the configuration, so it holds before there is any window.
  EXPECT_TRUE(h.devtools.is_open());
  app.resume();
  auto window = app.main_window();
  ASSERT_TRUE(window);
  EXPECT_EQ(window->state().title, "x");
  EXPECT_TRUE(window->state().builder.resizable);
  EXPECT_TRUE(h.gpu_ready && h.gpu && h.renderer);
  EXPECT_EQ(h.size, (window::PhysicalSize{1280, 720}));
  ASSERT_TRUE(h.root);
  EXPECT_EQ(h.tree.root, h.root);
  EXPECT_TRUE(h.tree.text_measure);
  EXPECT_EQ(h.tree.clipboard, h.clipboard);
  EXPECT_FALSE(h.needs_a11y_sync);
  EXPECT_TRUE(window->redraw_pending());

  // A second resume with the window in place builds nothing new.
  const core::ElementId root = *h.root;
  // A repeated resume must keep the root's id, otherwise the elements' state would be lost each
  // time the application is resumed.
  app.resume();
  EXPECT_EQ(h.root, root);
  EXPECT_EQ(app.platform->windows_created(), 1u);

  // The first frame opens the developer panel's element view at the root.
  EXPECT_TRUE(app.frame_if_asked());
  EXPECT_TRUE(h.devtools.expanded.contains(root));
  EXPECT_EQ(h.devtools.frame_timings.size(), 1u);
}

TEST_F(AppStart, SignalChangesReachTheMainWindow) {
  HeadlessApp app(App::new_(), box_root());
  app.resume();
  // Takes out the request for the first frame, so that the later ones can only come from the
  // signal and the posted task.
  ASSERT_TRUE(app.take_redraw());
  auto s = signal::use_signal(0);
  s.set(1);
  EXPECT_TRUE(app.take_redraw()) << "the window is the signal runtime's notifier";
  async_runtime::run_on_main_thread([] {});
  EXPECT_TRUE(app.take_redraw()) << "and the main-thread bridge's";
}

TEST_F(AppStart, ABadWindowIconIsReportedAndStartUpGoesOn) {
  HeadlessApp app(App::new_().with_window_icon_png(std::vector<std::uint8_t>{}), box_root());
  ::testing::internal::CaptureStderr();
  app.resume();
  const std::string err = ::testing::internal::GetCapturedStderr();
  // rfind with a start of 0 can match only at the beginning, so this tests the prefix. The single
  // newline below shows that the failure is reported once.
  EXPECT_EQ(err.rfind("[lumbra2] failed to set window icon: ", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  EXPECT_FALSE(app.main_window()->state().icon);
  EXPECT_TRUE(app.handler->gpu_ready);
}

// Asks for a rebuild again after every build.
class Restless : public testing::ScriptedElement {
 public:
  // Always true, so the build loop can never run out of work and only its round limit ends it.
  bool needs_rebuild() const override { return true; }
  std::vector<std::unique_ptr<widget::Widget>> build_children() override {
    ++builds;
    return {};
  }
  int builds = 0;
};

class RestlessWidget : public widget::Widget {
 public:
  std::unique_ptr<widget::Element> create_element() const override { return std::make_unique<Restless>(); }
  // Accepts an existing Restless, which lets a rebuild keep the element and its build counter.
  bool can_update(const widget::Element& e) const override { return dynamic_cast<const Restless*>(&e); }
};

TEST_F(AppStart, AFirstBuildThatNeverSettlesStillStartsWithOneWarning) {
  HeadlessApp app(App::new_(), root_factory([] { return std::make_unique<RestlessWidget>(); }));
  std::vector<std::string> lines;
  // The capture holds a pointer to lines, so it is ended again before the vector goes out of
  // scope.
  support::log::set_capture(&lines);
  app.resume();
  support::log::set_capture(nullptr);
  ASSERT_TRUE(app.handler->root);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("first build did not settle after 64 rounds"), std::string::npos) << lines[0];
  auto* restless = testing::element_of<Restless>(app.handler->tree, *app.handler->root);
  ASSERT_TRUE(restless);
  // At least one build for each round allowed. The bound is open upwards, so builds outside the
  // counted rounds do not fail the test.
  EXPECT_GE(restless->builds, kMaxFirstBuildRounds);
}

TEST_F(AppStart, OnlyTheOpenGlBackendsFindAnAdapter) {
  testing::use_threadsafe_death_tests();
  // The block runs in a child process, so ending the program there does not end the test run. The
  // whole start-up is inside it, because the adapter is looked for only on resume.
  EXPECT_DEATH(
      {
        HeadlessApp app(App::new_().with_gpu_backend(GpuBackend::Vulkan), box_root());
        app.resume();
      },
      "Failed to find suitable adapter");
}

}  // namespace
}  // namespace lumbra2::app::handler
