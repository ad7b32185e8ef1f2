/*
 * Checks the bar the way a caller sees it: build a widget, create its element, lay it out, then
 * read the display list by position. The order of the commands is part of what is checked, with
 * the track first, the fill or the moving segment second and the label third. Motion is driven by
 * passing fixed times to animate(), so the results do not depend on a clock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <variant>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/testing/declared_style.hpp"
#include "lumbra2/widgets/visual/progress_bar.hpp"

namespace lumbra2::widgets::visual {
namespace {

namespace dl = render::display_list;
using namespace std::chrono_literals;

// Lays the element out first, because drawing reads the bounds that layout() stores.
render::DisplayList drawn(widget::Element& e, float width) {
  (void)e.layout({width, 100, 0, width, 0, 100});
  render::DisplayList list;
  e.build_display_list(list, {0, 0, width, 100});
  return list;
}

TEST(ProgressBar, HoldsItsValueWithinZeroAndOne) {
  const std::pair<float, float> cases[] = {
      {-0.5f, 0}, {1.7f, 1}, {0.25f, 0.25f}, {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const auto& [given, held] : cases) EXPECT_EQ(ProgressBar::with_value(given).props.value, held) << given;

  // A value of 0 draws the track only.
  auto e = ProgressBar::with_value(-0.5f).create_element();
  const render::DisplayList list = drawn(*e, 200);
  ASSERT_EQ(list.commands().size(), 1u);
  const auto& track = std::get<dl::RoundedRect>(list.commands()[0]);
  EXPECT_EQ(track.rect, (core::Rect{0, 0, 200, 8}));
  EXPECT_EQ(track.color, core::Color::from_hex("#E5E7EB"));
  // Half of the default height of 8, which gives the track round ends.
  EXPECT_EQ(track.corner_radii, (dl::Radii{4, 4, 4, 4}));
}

TEST(ProgressBar, DrawsTheFillAndTheLabelAboveTheBar) {
  auto e = ProgressBar::with_value(0.425f).show_label(true).create_element();
  const render::DisplayList list = drawn(*e, 200);
  ASSERT_EQ(list.commands().size(), 3u);
  const auto& fill = std::get<dl::RoundedRect>(list.commands()[1]);
  // 200 × 0.425.
  EXPECT_FLOAT_EQ(fill.rect.width, 85);
  EXPECT_EQ(fill.color, core::Color::from_hex("#3B82F6"));
  const auto& label = std::get<dl::Text>(list.commands()[2]);
  // 0.425 × 100 is 42.5, and the label drops the fraction.
  EXPECT_EQ(label.text, "42%");
  // Centred, (200 - 40) / 2 = 80, and starting 16 above the bar's top edge, so the label lies
  // outside the bounds that layout() returned.
  EXPECT_EQ(label.bounds, (core::Rect{80, -16, 40, 14}));
  EXPECT_EQ(label.font_size, 12);
  EXPECT_EQ(label.color, core::Color::from_hex("#374151"));
  // Formatting without decimals rounds the exact half 42.5 to the even neighbour, 42.
  EXPECT_EQ(e->accessibility_info()->value, "42%");
  EXPECT_EQ(e->accessibility_info()->role, widget::A11yRole::ProgressBar);
}

TEST(ProgressBar, TakesItsFillFromAccentElseBackground) {
  struct Case {
    const char* style;
    const char* fill;
  };
  // With a background alone, track and fill share its colour; an accent changes the fill only.
  const Case cases[] = {
      {"background-color: #FF0000", "#FF0000"},
      {"background-color: #FF0000; accent-color: #00FF00", "#00FF00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    auto e = ProgressBar::with_value(0.5f).create_element();
    e->apply_computed_style(testing::declared_style(std::string(c.style) + "; height: 6px; width: 50%"));
    const render::DisplayList list = drawn(*e, 200);
    // 50% of 200 wide and 6 high, so the radius checked below is 3.
    EXPECT_EQ(std::get<dl::RoundedRect>(list.commands()[0]).rect, (core::Rect{0, 0, 100, 6}));
    const auto& fill = std::get<dl::RoundedRect>(list.commands()[1]);
    EXPECT_EQ(fill.color, core::Color::from_hex(c.fill));
    EXPECT_EQ(fill.corner_radii, (dl::Radii{3, 3, 3, 3}));
  }
}

TEST(ProgressBar, MovesAnEndlessSegmentHalfTheWidthASecond) {
  auto e = ProgressBar::with_value(0).indeterminate(true).create_element();
  auto& bar = dynamic_cast<ProgressBarElement&>(*e);
  EXPECT_TRUE(e->animate(1s));
  EXPECT_FLOAT_EQ(bar.phase, 0.5f);
  const render::DisplayList list = drawn(*e, 200);
  ASSERT_EQ(list.commands().size(), 2u);
  const core::Rect segment = std::get<dl::RoundedRect>(list.commands()[1]).rect;
  // 0.5 × 200 for the left end and 0.3 × 200 for the width.
  EXPECT_EQ(segment.x, 100);
  EXPECT_FLOAT_EQ(segment.width, 60);
  EXPECT_TRUE(e->animate(1s));  // at exactly 1 the segment stays
  EXPECT_FLOAT_EQ(bar.phase, 1);
  // 20 ms adds 0.01. Once past 1 the phase is set to -0.3 outright; the excess is not carried
  // over.
  EXPECT_TRUE(e->animate(20ms));
  EXPECT_FLOAT_EQ(bar.phase, -0.3f);

  auto still = ProgressBar::with_value(0.5f).create_element();
  // A bar with a known value asks for no further ticks, and its phase does not move.
  EXPECT_FALSE(still->animate(1s));
  EXPECT_EQ(dynamic_cast<ProgressBarElement&>(*still).phase, 0);
}

TEST(ProgressBar, AnUnboundedWidthStaysUnbounded) {
  auto e = ProgressBar::with_value(0.5f).create_element();
  // Without a style width, layout() gives back the maximum as it stands, even when it is infinite.
  EXPECT_TRUE(std::isinf(e->layout({0, 100, 0, std::numeric_limits<float>::infinity(), 0, 100}).width));
}

}  // namespace
}  // namespace lumbra2::widgets::visual
