// The animation pass after an idle wait: the wait is no frame time.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "lumbra2/app/handler/handler.hpp"
#include "lumbra2/testing/headless_app.hpp"
#include "lumbra2/testing/reactive.hpp"
#include "lumbra2/widgets/input/spin_box.hpp"

namespace lumbra2::app::handler {
namespace {

using namespace std::chrono_literals;
using testing::HeadlessApp;
using testing::root_factory;

// UI-thread state is reset on both sides of each test, so a run neither inherits reactive state
// from an earlier one nor leaves its own behind.
class IdleFrames : public ::testing::Test {
 protected:
  void SetUp() override { testing::reset_ui_thread(); }
  void TearDown() override { testing::reset_ui_thread(); }
};

TEST_F(IdleFrames, APressAfterARestStepsOnceUntilTheRepeatDelayHasPassed) {
  std::vector<double> changes;
  // Both lambdas capture changes by reference, so it is declared before app and outlives the
  // callback held in the tree.
  HeadlessApp app(App::new_(), root_factory([&changes] {
    return std::make_unique<widgets::input::SpinBox>(
        widgets::input::SpinBox().value(5).width(zss::Dimension::px(200)).on_change([&changes](double v) {
          changes.push_back(v);
        }));
  }));
  app.resume();
  (void)app.frame_if_asked();
  app.before_wait();

  // Two seconds after start-up the pointer presses plus and holds 0.3 s.
  app.advance(2s);
  // The id is read only after resume, which creates the main window; before that there is nothing
  // to dereference.
  const window::WindowId id = *app.handler->main_window_id;
  const window::WindowEvent events[] = {window::CursorMoved{186, 20},
                                        window::MouseInput{window::ElementState::Pressed, input::MouseButton::Left}};
  for (const window::WindowEvent& e : events) {
    app.main_window()->apply(e);
    app.handler->on_window_event(app.active(), id, e);
  }
  // This wait comes after the two-second rest. Were the rest counted as frame time, the held
  // button would be past its delay at once and step beyond 6.
  app.before_wait();
  // 18 frames of 16 ms make 288 ms of holding, still within the repeat delay, so the press alone
  // moves 5 to 6.
  for (int frame = 0; frame < 18; ++frame) {
    (void)app.frame_if_asked();
    app.advance(16ms);
    app.before_wait();
  }
  EXPECT_EQ(changes, (std::vector<double>{6})) << "the held button waits its whole delay";
}

}  // namespace
}  // namespace lumbra2::app::handler
