/*
 * Checks the pieces charts share: the palette, the text width estimate, the animation state and
 * the legend. The animation tests drive ChartAnimationState by hand, setting its targets and then
 * calling tick with fixed steps, so the expected amounts follow from speed times time. The legend
 * tests go through the legend helper, which draws into a local display list and returns the
 * commands for inspection.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/testing/text_input.hpp"
#include "lumbra2/widgets/charts/animation.hpp"
#include "lumbra2/widgets/charts/render/legend.hpp"
#include "lumbra2/widgets/charts/types.hpp"

namespace lumbra2::widgets::charts {
namespace {

namespace dl = lumbra2::render::display_list;
using std::chrono::milliseconds;

TEST(ChartPalette, RepeatsEveryTenEntries) {
  EXPECT_EQ(palette_color(10), palette_color(0));
  EXPECT_EQ(palette_color(0), core::Color::from_hex("#5470c6"));
  // 13 mod 10 is 3, the fourth entry of the palette.
  EXPECT_EQ(palette_color(13), core::Color::from_hex("#ee6666"));
  EXPECT_EQ(palette_color(9), core::Color::from_hex("#48b8d0"));
  const TooltipColors tooltip;
  EXPECT_EQ(tooltip.background, core::Color::from_hex("#1e293b"));
  EXPECT_EQ(tooltip.font_size, 12);
}

TEST(ChartTextWidth, CountsCharactersNotBytesWithoutAMeasurer) {
  struct Case {
    const char* text;
    float size;
    // Without a measurer the width is characters x size x 0.6. The two Cyrillic letters take four
    // bytes in UTF-8 but count as two, so 2 x 10 x 0.6 = 12.
    float width;
  } cases[] = {{"abc", 10, 18}, {"Дж", 10, 12}, {"", 10, 0}, {"a", 20, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_FLOAT_EQ(estimate_text_width(c.text, c.size, nullptr), c.width);
  }
  // With a measurer the 0.6 estimate is not used: two characters of 5 give 10, where the estimate
  // would give 12.
  const auto measure = std::make_shared<testing::FixedMeasure>(5);
  EXPECT_FLOAT_EQ(estimate_text_width("Дж", 10, measure), 10);
}

TEST(ChartAnimation, TheEntranceRunsOnlyOnceStarted) {
  ChartAnimationState s;
  s.progress = 0.25f;
  (void)s.tick(milliseconds(100));
  EXPECT_EQ(s.progress, 0.25f);
  s.progress = 0;
  s.started = true;
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(s.tick(milliseconds(100)));
  EXPECT_NEAR(s.progress, 0.5f, 1e-6);
  // Four ticks of 100 ms bring the progress to half, so the entrance lasts 800 ms. The eased value
  // is cubic ease-out: 1 - (1 - 0.5)^3 = 0.875.
  EXPECT_NEAR(s.eased, 0.875f, 1e-6);
  // Ten more ticks go well past the end, which shows that both values stop at exactly 1 and that a
  // finished state reports no more work.
  for (int i = 0; i < 10; ++i) (void)s.tick(milliseconds(100));
  EXPECT_EQ(s.progress, 1);
  EXPECT_EQ(s.eased, 1);
  EXPECT_FALSE(s.tick(milliseconds(100)));
}

TEST(ChartAnimation, VisibilityMovesAtItsSpeedAndLandsExactly) {
  ChartAnimationState s;
  s.ensure_series_count(3);
  EXPECT_EQ(s.visibility, (std::vector<float>{1, 1, 1}));
  s.visibility = {0.5f, std::numeric_limits<float>::quiet_NaN(), 1};
  s.visible = {true, false, false};
  const auto frame = std::chrono::nanoseconds(1'000'000'000 / 60);
  (void)s.tick(frame);
  EXPECT_EQ(s.visibility[1], 0);  // not a number: the target at once
  // Visibility moves by 6 a second, so one frame of 1/60 s takes 1 down to 0.9.
  EXPECT_NEAR(s.visibility[2], 0.9f, 1e-5);
  // Starts at one frame because the tick above has already moved the first series. From 0.5 to 1
  // at 6 a second takes about 0.083 s, or five frames; the bound of 1 s ends the loop if the value
  // never arrives.
  float elapsed = 1.0f / 60;
  while (s.visibility[0] < 1 && elapsed < 1) {
    (void)s.tick(frame);
    elapsed += 1.0f / 60;
  }
  EXPECT_NEAR(elapsed, 0.083f, 0.01f);
  for (int i = 0; i < 60; ++i) (void)s.tick(frame);
  EXPECT_EQ(s.visibility[0], 1);
  EXPECT_EQ(s.visibility[2], 0);
  EXPECT_FALSE(s.tick(frame));
  s.ensure_series_count(1);
  EXPECT_EQ(s.visible, std::vector<bool>{true});
}

TEST(ChartAnimation, HoverAndTooltipAmountsFollowTheHoveredItem) {
  ChartAnimationState s;
  s.hovered = 0;
  EXPECT_TRUE(s.tick(milliseconds(50)));
  // The hover amount gains 6 x 0.05 x 1.5 = 0.45 in 50 ms and the tooltip amount 0.6, so the
  // tooltip is ahead on the way in.
  EXPECT_NEAR(s.hover_amount, 6 * 0.05f * 1.5f, 1e-5);
  EXPECT_NEAR(s.tooltip_amount, 6 * 0.05f * 2, 1e-5);
  (void)s.tick(milliseconds(500));
  EXPECT_EQ(s.hover_amount, 1);
  s.hovered.reset();
  (void)s.tick(milliseconds(500));
  EXPECT_EQ(s.tooltip_amount, 0);
}

// Draws at font size 10 without a measurer, so a character is 6 wide. One colour is given, which
// leaves later entries to the fallback grey. The commands are copied out because the list dies
// with the call.
std::vector<dl::DrawCommand> legend(const core::Rect& area, std::vector<std::string> labels,
                                    std::vector<float> visibility, std::vector<core::Rect>* hits = nullptr) {
  dl::DisplayList list;
  const std::vector<core::Color> colors{core::Color::from_hex("#ff0000")};
  std::vector<core::Rect> rects =
      render::render_legend_items(list, area, labels, colors, visibility, 10, core::Color{0, 0, 0, 1}, nullptr);
  if (hits) *hits = std::move(rects);
  return {list.commands().begin(), list.commands().end()};
}

TEST(ChartLegend, CentresTheRowAndDimsHiddenEntries) {
  // "ab" and "cde" at 10: 12 and 18 wide; swatch 8, gap 12; total 12+12+18+12+16 = 70.
  std::vector<core::Rect> hits;
  const auto commands = legend({0, 0, 200, 20}, {"ab", "cde"}, {1, 0}, &hits);
  ASSERT_EQ(commands.size(), 4u);
  const auto& swatch = std::get<dl::RoundedRect>(commands[0]);
  // The row is 70 wide in 200, so it starts at (200 - 70) / 2 = 65; the swatch of 8 sits at (20 -
  // 8) / 2 = 6 from the top.
  EXPECT_EQ(swatch.rect, (core::Rect{65, 6, 8, 8}));
  EXPECT_EQ(swatch.corner_radii, (dl::Radii{4, 4, 4, 4}));
  EXPECT_EQ(swatch.color.a, 1);
  const auto& text = std::get<dl::Text>(commands[1]);
  EXPECT_EQ(text.text, "ab");
  EXPECT_EQ(text.bounds, (core::Rect{77, 5, 12, 12}));
  EXPECT_EQ(text.color.a, 1);
  const auto& hidden_swatch = std::get<dl::RoundedRect>(commands[2]);
  EXPECT_EQ(hidden_swatch.rect.x, 65 + 12 + 12 + 16);
  EXPECT_FLOAT_EQ(hidden_swatch.color.a, 0.3f);
  EXPECT_FLOAT_EQ(std::get<dl::Text>(commands[3]).color.a, 0.4f);
  ASSERT_EQ(hits.size(), 2u);
  // The hit is gap 12 + text 12 + 4 = 28 wide and font size 10 + 6 = 16 high, starting 2 above the
  // swatch.
  EXPECT_EQ(hits[0], (core::Rect{65, 4, 28, 16}));
  EXPECT_EQ(hits[1], (core::Rect{105, 4, 34, 16}));
}

TEST(ChartLegend, NeverWrapsAndDrawsNothingWithoutRoom) {
  const auto wide = legend({10, 0, 20, 20}, {"a long label"}, {});
  ASSERT_EQ(wide.size(), 2u);
  // Twelve characters need 72 + 12 = 84 in an area of 20, so the row is not centred but starts at
  // the area's left edge.
  EXPECT_EQ(std::get<dl::RoundedRect>(wide[0]).rect.x, 10);
  EXPECT_EQ(std::get<dl::RoundedRect>(wide[0]).color.a, 1);  // no visibility given: 1
  EXPECT_TRUE(legend({0, 0, 0.5f, 20}, {"a"}, {1}).empty());
  EXPECT_TRUE(legend({0, 0, 200, 20}, {}, {}).empty());
}

}  // namespace
}  // namespace lumbra2::widgets::charts
