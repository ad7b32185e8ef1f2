/*
 * Checks the window builder, the DPI conversion and the shared window behaviour without a display.
 * The fixture runs an event loop on a headless platform, which keeps each window's state and a
 * list of the calls made on it. Tests set up the platform first, open a window through the
 * ordinary Window::new_, and then compare that state and the calls.
 */
#include "lumbra2/window/window.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "lumbra2/testing/tiny_png.hpp"
#include "lumbra2/window/headless.hpp"

namespace lumbra2::window {
namespace {

using ::testing::ElementsAre;

TEST(WindowBuilder, WithTitleChangesOnlyTheTitle) {
  const WindowBuilder defaults = WindowBuilder::new_();
  EXPECT_EQ(defaults.title, "LUMBRA2");
  EXPECT_EQ(defaults.width, 1280u);
  EXPECT_EQ(defaults.height, 720u);
  EXPECT_EQ(defaults.min_width, 400u);
  EXPECT_EQ(defaults.min_height, 300u);
  EXPECT_TRUE(defaults.resizable);
  EXPECT_FALSE(defaults.maximized);
  EXPECT_TRUE(defaults.decorations);
  EXPECT_FALSE(defaults.transparent);
  EXPECT_FALSE(defaults.fullscreen);

  // with_title is callable only on a temporary, which it moves from.
  WindowBuilder titled = WindowBuilder::new_().with_title("x");
  EXPECT_EQ(titled.title, "x");
  // With the title put back, one comparison covers all the other fields.
  titled.title = defaults.title;
  EXPECT_EQ(titled, defaults);
}

TEST(ScaleFromDpi, HorizontalDpiOver96AtLeastATenth) {
  // 144 / 96 is 1.5; 5 / 96 is about 0.05 and is raised to 0.1. Zero, negative, NaN and absent
  // values all fall back to 1.0.
  const std::vector<std::pair<std::optional<float>, double>> cases = {
      {192.0f, 2.0}, {144.0f, 1.5}, {96.0f, 1.0}, {5.0f, 0.1}, {0.0f, 1.0},
      {-96.0f, 1.0}, {std::nanf(""), 1.0}, {std::nullopt, 1.0},
  };
  for (const auto& [dpi, scale] : cases) EXPECT_EQ(scale_from_dpi(dpi), scale) << dpi.value_or(-1);
}

struct HeadlessWindowTest : ::testing::Test {
  std::shared_ptr<HeadlessPlatform> platform = std::make_shared<HeadlessPlatform>();
  // Uses platform, so it must be declared after it.
  EventLoop loop = EventLoop::with_platform(platform);

  std::shared_ptr<HeadlessWindow> open(const WindowBuilder& b = WindowBuilder::new_()) {
    auto w = Window::new_(loop.active(), b);
    // The cast is unchecked; it holds because this loop creates its windows on the headless
    // platform.
    return std::static_pointer_cast<HeadlessWindow>(w);
  }
};

TEST_F(HeadlessWindowTest, SizesArePhysicalPixelsOfTheLogicalSize) {
  // Set before the window opens, which takes its scale from it: 1280 by 720 becomes 1920 by 1080,
  // and the minimum of 400 by 300 becomes 600 by 450.
  platform->set_primary_monitor(Monitor{{2880, 1620}, 1.5});
  auto w = open();
  EXPECT_EQ(w->size(), (PhysicalSize{1920, 1080}));
  EXPECT_EQ(w->state().min_size, (PhysicalSize{600, 450}));
  EXPECT_EQ(w->scale_factor(), 1.5);
  EXPECT_EQ(w->id(), 1u);
  EXPECT_EQ(loop.active().find_window(1), w);
}

TEST_F(HeadlessWindowTest, AnIconThatDoesNotDecodeIsAnErrorAndTheIconStays) {
  auto w = open();
  ASSERT_TRUE(w->set_window_icon_from_png(lumbra2_testing::kTinyPng));
  ASSERT_TRUE(w->state().icon);
  const std::vector<std::uint8_t> pixels = w->state().icon->pixels;
  // Two RGBA pixels: opaque red, then blue at alpha 128.
  EXPECT_THAT(pixels, ElementsAre(255, 0, 0, 255, 0, 0, 255, 128));

  // No bytes, bytes that are no image, and a real PNG cut off after 40 bytes.
  const std::vector<std::vector<std::uint8_t>> bad = {
      {},
      {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'},
      std::vector<std::uint8_t>(lumbra2_testing::kTinyPng.begin(), lumbra2_testing::kTinyPng.begin() + 40),
  };
  for (const auto& bytes : bad) {
    auto result = w->set_window_icon_from_png(bytes);
    ASSERT_FALSE(result) << bytes.size();
    EXPECT_EQ(result.error().kind, IconError::Kind::Decode);
    EXPECT_FALSE(result.error().to_string().empty());
    EXPECT_EQ(w->state().icon->pixels, pixels);
  }
  // Only the good image reached the platform; the failed ones stopped at decoding.
  EXPECT_THAT(w->calls(), ElementsAre("set_window_icon(2x1)"));
}

TEST_F(HeadlessWindowTest, FocusDoesNothingWhileMinimisedOrHidden) {
  auto w = open();
  // Written straight into the state, so it leaves no entry in the calls compared below.
  w->state().focused = false;
  w->set_minimized(true);
  w->focus();
  EXPECT_FALSE(w->has_focus());
  w->set_minimized(false);
  w->set_visible(false);
  w->focus();
  EXPECT_FALSE(w->has_focus());
  w->set_visible(true);
  w->focus();
  EXPECT_TRUE(w->has_focus());
  // A focus() that has no effect is still recorded, hence three of them.
  EXPECT_THAT(w->calls(), ElementsAre("set_minimized(true)", "focus()", "set_minimized(false)",
                                      "set_visible(false)", "focus()", "set_visible(true)", "focus()"));
}

TEST_F(HeadlessWindowTest, ARefusedWindowStopsTheProgram) {
  platform->refuse_windows(true);
  // The death test runs the statement in a child process, so the test program itself goes on.
  EXPECT_DEATH(open(), "Failed to create window");
}

}  // namespace
}  // namespace lumbra2::window
