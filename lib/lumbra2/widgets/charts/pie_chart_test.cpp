/*
 * Exercises the pie chart without a window: a chart is built, laid out in a square box by laid_out
 * where geometry matters, then driven with mouse events, animate or update. Results are read from
 * the element's public fields and from the commands it writes to a display list. Expected
 * positions assume that the box starts at 0, 0 and that text is estimated at 0.6 of the font size
 * per character.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <variant>
#include <vector>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/testing/declared_style.hpp"
#include "lumbra2/widgets/charts/pie_chart.hpp"

namespace lumbra2::widgets::charts {
namespace {

namespace dl = lumbra2::render::display_list;
using std::chrono::milliseconds;
using testing::declared_style;

constexpr float kPi = std::numbers::pi_v<float>;

PieChart two_slices() { return PieChart().slice({"Water", 1, std::nullopt}).slice({"Heat", 3, std::nullopt}); }

// The chart's element laid out at `size` x `size`.
std::unique_ptr<PieChartElement> laid_out(const PieChart& chart, float size = 300, const char* style = "") {
  // PieChart creates a PieChartElement, so the static cast from the base pointer holds; release
  // passes ownership on to the new pointer.
  auto e = std::unique_ptr<PieChartElement>(static_cast<PieChartElement*>(chart.create_element().release()));
  e->apply_computed_style(declared_style(style));
  (void)e->layout({size, size, 0, size, 0, size});
  return e;
}

// True when the move was handled, which includes points inside the box that hit no slice.
bool move(PieChartElement& e, float x, float y) {
  widget::EventContext ctx;
  return e.handle_event(lumbra2::input::MouseMove{{x, y}}, ctx);
}

// The pointers refer to commands held by the list, so it must outlive them and stay unchanged.
std::vector<const dl::Text*> texts(const dl::DisplayList& list) {
  std::vector<const dl::Text*> out;
  for (const auto& c : list.commands()) {
    if (const auto* t = std::get_if<dl::Text>(&c)) out.push_back(t);
  }
  return out;
}

TEST(PieChart, NewChartDefaultsAndDonutClamp) {
  const PieChart chart;
  EXPECT_TRUE(chart.props.slices.empty());
  EXPECT_FALSE(chart.props.title);
  EXPECT_EQ(chart.props.start_angle, 90);
  EXPECT_TRUE(chart.props.show_tooltip);
  EXPECT_EQ(chart.props.legend_position, LegendPosition::None);
  const struct {
    float ratio;
    float stored;
  } cases[] = {{1.2f, 0.95f}, {-0.3f, 0}, {0.55f, 0.55f}, {NAN, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ratio);
    EXPECT_EQ(PieChart().donut(c.ratio).props.donut, c.stored);
  }
}

TEST(PieChart, AnglesDivideTheCircleCounterClockwiseFromTheStart) {
  auto e = laid_out(two_slices());
  // Water has 1 of 4, a quarter turn from 90 to 180 degrees; Heat takes the other three quarters
  // and ends at 450, not wrapped to 90.
  ASSERT_EQ(e->angles.size(), 2u);
  EXPECT_NEAR(e->angles[0].first, kPi / 2, 1e-5);
  EXPECT_NEAR(e->angles[0].second, kPi, 1e-5);
  EXPECT_NEAR(e->angles[1].first, kPi, 1e-5);
  EXPECT_NEAR(e->angles[1].second, 2.5f * kPi, 1e-5);

  // A negative slice takes no angle: it is not hovered, drawn or labelled.
  auto n = laid_out(PieChart()
                        .slice({"A", 1, std::nullopt})
                        .slice({"Minus", -5, std::nullopt})
                        .slice({"B", 1, std::nullopt})
                        .label_position(PieLabelPosition::Inside));
  EXPECT_EQ(n->angles[1].first, n->angles[1].second);
  EXPECT_NEAR(n->angles[2].second - n->angles[2].first, kPi, 1e-5);
  dl::DisplayList list;
  n->build_display_list(list, {});
  std::vector<std::string> labels;
  for (const dl::Text* t : texts(list)) labels.push_back(t->text);
  EXPECT_EQ(labels, (std::vector<std::string>{"A", "B"}));
  const PieGeometry g = n->geometry();
  // Steps of 0.05 radians at half the radius go once round the full pie. Each must hit a slice, so
  // a gap wider than a step would show, also where the angle wraps to 0.
  for (float a = 0; a < 2 * kPi; a += 0.05f) {
    move(*n, g.centre.x + 0.5f * g.radius * std::cos(a), g.centre.y - 0.5f * g.radius * std::sin(a));
    ASSERT_TRUE(n->hovered);
    EXPECT_NE(*n->hovered, 1u);
  }
}

TEST(PieChart, ASingleSliceIsHoveredAllRoundItsRing) {
  // From either start the wrapped start and end of the slice coincide, which slice_at must take as
  // a full circle and not as an empty one.
  for (const float start : {0.0f, 90.0f}) {
    SCOPED_TRACE(start);
    auto e = laid_out(PieChart().slice({"All", 5, std::nullopt}).donut(0.5f).start_angle(start));
    const PieGeometry g = e->geometry();
    const float r = (g.radius + g.inner_radius) / 2;
    for (float a = 0; a < 2 * kPi; a += 0.1f) {
      EXPECT_TRUE(move(*e, g.centre.x + r * std::cos(a), g.centre.y - r * std::sin(a)));
      EXPECT_EQ(e->hovered, 0u) << a;
    }
    // The hole and the corners hover nothing.
    move(*e, g.centre.x, g.centre.y);
    EXPECT_FALSE(e->hovered);
    // This point is inside the box but beyond the radius, so the move is handled without a hover;
    // 400, 400 is outside the box and ignored.
    EXPECT_TRUE(move(*e, 1, 1));
    EXPECT_FALSE(e->hovered);
    EXPECT_FALSE(move(*e, 400, 400));
  }
}

TEST(PieChart, TheTooltipOpensAwayFromTheRightAndTopEdges) {
  // The box goes 12 right of the pointer and 60 above it. At x 250 it would reach 262 + 80.8 =
  // 342.8, past 300, so it flips left; at y 40 it would start at -20, so it goes 16 below, to 56.
  struct Case {
    const char* name;
    lumbra2::input::Point pointer;
    float box_x;
    float box_y;
  };
  // "3 (75.0%)" at 12 is 64.8 wide, the box 80.8.
  const Case cases[] = {
      {"middle", {150, 200}, 162, 140},
      {"near the right edge", {250, 200}, 250 - 12 - 80.8f, 140},
      {"near the top", {140, 40}, 152, 56},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Heat spans a quarter turn to a full turn: below and left of the top.
    auto e = laid_out(two_slices().start_angle(0));
    move(*e, c.pointer.x, c.pointer.y);
    ASSERT_EQ(e->hovered, 1u);
    (void)e->animate(milliseconds(200));
    // Without a frame the tooltip amount stays 0 and nothing is drawn; 200 ms moves it by 6 x 0.2
    // x 2 = 2.4, held at 1. The chart has no title, labels or legend, so both texts are the
    // tooltip's.
    dl::DisplayList list;
    e->build_display_list(list, {});
    const std::vector<const dl::Text*> t = texts(list);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0]->text, "Heat");
    EXPECT_EQ(t[1]->text, "3 (75.0%)");
    EXPECT_NEAR(t[0]->bounds.x, c.box_x + 20, 1e-3);
    EXPECT_NEAR(t[0]->bounds.y, c.box_y + 8, 1e-3);
  }
}

TEST(PieChart, OutsideLabelsLeaveAMarginButKeepARadiusOfAtLeastNine) {
  // At 150 the plot is 118, less than the margin of 140, so the floor of 20 applies and gives 0.45
  // x 20 = 9.
  struct Case {
    float size;
    PieLabelPosition labels;
    float radius;
  } cases[] = {{300, PieLabelPosition::Outside, 0.45f * 128},
               {150, PieLabelPosition::Outside, 9},
               {300, PieLabelPosition::Inside, 0.45f * 268}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    auto e = laid_out(two_slices().label_position(c.labels), c.size);
    EXPECT_FLOAT_EQ(e->geometry().radius, c.radius);
  }
}

TEST(PieChart, OutsideLabelsHangOnLeaderLinesAwayFromTheCentre) {
  // A runs from 45 to 225 degrees, so its middle is 135, up and to the left; B's middle is 315,
  // down and to the right.
  auto e = laid_out(PieChart()
                        .slice({"A", 1, std::nullopt})
                        .slice({"B", 1, std::nullopt})
                        .start_angle(45)
                        .label_position(PieLabelPosition::Outside));
  dl::DisplayList list;
  e->build_display_list(list, {});
  std::vector<const dl::LineStrip*> lines;
  for (const auto& c : list.commands()) {
    if (const auto* l = std::get_if<dl::LineStrip>(&c)) lines.push_back(l);
  }
  ASSERT_EQ(lines.size(), 2u);
  // R = 0.45 x (268 - 140) = 57.6; the line runs from R + 8 to R + 24.
  const float d = 81.6f * std::cos(kPi / 4);
  EXPECT_NEAR(lines[0]->points[1].x, 150 - d, 1e-3);
  EXPECT_NEAR(lines[0]->points[1].y, 150 - d, 1e-3);
  EXPECT_FLOAT_EQ(lines[0]->color.a, 0.5f);
  const std::vector<const dl::Text*> t = texts(list);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_NEAR(t[0]->bounds.x, 150 - d - 6.6f, 1e-3);  // left of the line's end
  EXPECT_NEAR(t[1]->bounds.x, 150 + d, 1e-3);         // right of it
  EXPECT_EQ(t[0]->color, core::Color::from_hex("#64748b"));
}

TEST(PieChart, ALegendClickHidesASliceWhichAnUpdateKeepsHidden) {
  auto e = laid_out(two_slices().legend_position(LegendPosition::Bottom));
  // The build fills legend_rects, without which the click would find no entry.
  dl::DisplayList list;
  e->build_display_list(list, {});
  ASSERT_EQ(e->legend_rects.size(), 2u);
  const core::Rect water = e->legend_rects[0];
  widget::EventContext ctx;
  EXPECT_TRUE(
      e->handle_event(lumbra2::input::MouseDown{lumbra2::input::MouseButton::Left, {water.x + 2, water.y + 2}}, ctx));
  EXPECT_FALSE(e->animation.visible[0]);
  EXPECT_NEAR(e->angles[1].second - e->angles[1].first, 2 * kPi, 1e-5);
  widget::UpdateContext update;
  // Gas raises the visible total to 3 + 4 = 7, with Water's 1 left out, and begins after Heat's
  // 3/7 of a turn.
  e->update(two_slices().slice({"Gas", 4, std::nullopt}), update);
  EXPECT_EQ(e->animation.visible, (std::vector<bool>{false, true, true}));
  EXPECT_EQ(e->animation.visibility.size(), 3u);
  EXPECT_NEAR(e->angles[2].first, kPi / 2 + 2 * kPi * 3 / 7, 1e-5);
}

TEST(PieChart, AccessibilityNamesTheFirstLargestSlice) {
  // No layout is needed, as the text depends on the slices alone. Water and Gas tie at 3 and the
  // first wins: 3/7 is 42.9%, rounded to 43.
  const struct {
    PieChart chart;
    const char* label;
  } cases[] = {
      {PieChart(), "Pie chart (empty)"},
      {PieChart().slice({"Water", 3, {}}).slice({"Heat", 1, {}}).slice({"Gas", 3, {}}),
       "Pie chart: 3 slices, largest: Water (43%)"},
      {PieChart().slice({"A", 0, {}}).slice({"B", 0, {}}), "Pie chart: 2 slices, largest: A (0%)"},
  };
  for (const auto& c : cases) {
    auto e = c.chart.create_element();
    const auto info = e->accessibility_info();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->label, c.label);
    EXPECT_EQ(info->role, widget::A11yRole::Group);
  }
}

TEST(PieChart, StyleSetsLabelSizeColourAndEntranceDuration) {
  auto e = laid_out(two_slices().animated(true), 300,
                    "label-font-size: 15px; label-color: #ff0000; animation-duration: 200");
  EXPECT_EQ(e->label_font_size, 15);
  EXPECT_EQ(e->label_color, core::Color::from_hex("#ff0000"));
  EXPECT_FLOAT_EQ(e->animation.duration, 0.2f);
  EXPECT_EQ(e->animation.progress, 0);
  // The first frame both starts the entrance and advances it: 100 of 200 ms is half way.
  EXPECT_TRUE(e->animate(milliseconds(100)));
  EXPECT_TRUE(e->animation.started);
  EXPECT_FLOAT_EQ(e->animation.progress, 0.5f);
  e->apply_computed_style(declared_style("animation-duration: 1"));
  EXPECT_FLOAT_EQ(e->animation.duration, 0.01f);
  // No labels until the sweep passes 0.1.
  auto early = laid_out(two_slices().animated(true).label_position(PieLabelPosition::Inside));
  (void)early->animate(milliseconds(20));
  // 20 ms of the default 0.8 s is a progress of 0.025, which eases to 1 - 0.975^3, about 0.073.
  dl::DisplayList list;
  early->build_display_list(list, {});
  EXPECT_TRUE(texts(list).empty());
}

}  // namespace
}  // namespace lumbra2::widgets::charts
