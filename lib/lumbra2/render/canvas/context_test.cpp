/*
 * Checks the drawing context together with the tessellator behind it, mostly by reading the public
 * vertex, index and strip vectors after a few calls. Expected indices are spelled out, so the
 * tests also pin the order in which triangles are emitted. The flush test goes one step further
 * and reads the commands that arrive in a display list. Tests that count plain fan vertices set
 * the fringe width to 0 first, because a new context has a fringe of 1.
 */
#include "lumbra2/render/canvas/context.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "lumbra2/render/canvas/tessellator.hpp"
#include "lumbra2/render/display_list/display_list.hpp"

namespace lumbra2::render::canvas {
namespace {

namespace dl = render::display_list;
using Vec2 = std::array<float, 2>;

const Color kRed{1, 0, 0, 1};
const std::vector<Point> kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

TEST(CanvasContext, StartsWithBlackOneWideLinesAndAOnePixelFringe) {
  const CanvasContext context({3, 4});
  EXPECT_EQ(context.color, (Color{0, 0, 0, 1}));
  EXPECT_EQ(context.line_width, 1.0f);
  EXPECT_EQ(context.aa_width, 1.0f);
  EXPECT_EQ(context.offset, (Point{3, 4}));
}

TEST(Tessellator, PlainFanAroundTheFirstPoint) {
  CanvasContext context;
  context.aa_width = 0;
  // Two points span no area, so the fill returns before it touches the vectors.
  const std::vector<Point> two = {{0, 0}, {1, 1}};
  context.fill_polygon(two);
  EXPECT_TRUE(context.vertices.empty());
  const std::vector<Point> triangle = {{0, 0}, {4, 0}, {0, 4}};
  context.fill_polygon(triangle, kRed);
  EXPECT_EQ(context.indices, (std::vector<std::uint32_t>{0, 1, 2}));
  context.fill_polygon(kSquare);  // a second polygon counts from the first's end
  EXPECT_EQ(context.vertices.size(), 7u);
  // The triangle took vertices 0 to 2, so the square's fan starts at base 3: (3, 4, 5) and (3, 5,
  // 6).
  EXPECT_EQ((std::vector<std::uint32_t>(context.indices.begin() + 3, context.indices.end())),
            (std::vector<std::uint32_t>{3, 4, 5, 3, 5, 6}));
  EXPECT_EQ(context.vertices[0].color, (std::array<float, 4>{1, 0, 0, 1}));
  EXPECT_EQ(context.vertices[0].data, (std::array<float, 4>{}));
}

TEST(Tessellator, AntiAliasedSquareHasAFadingRingOnePixelOut) {
  CanvasContext context;
  context.fill_polygon(kSquare, kRed);
  ASSERT_EQ(context.vertices.size(), 8u);
  // Two fan triangles give 6 indices and four edges of two triangles give 24, 30 together.
  ASSERT_EQ(context.indices.size(), 30u);
  // The square's mean is (5, 5), so the corner (0, 0) is pushed along (-5, -5). One pixel along
  // that diagonal is 1/√2, about 0.707, on each axis.
  const float d = 1 / std::sqrt(2.0f);
  EXPECT_FLOAT_EQ(context.vertices[4].position[0], -d);
  EXPECT_FLOAT_EQ(context.vertices[4].position[1], -d);
  EXPECT_FLOAT_EQ(context.vertices[6].position[0], 10 + d);
  EXPECT_EQ(context.vertices[4].color, (std::array<float, 4>{1, 0, 0, 0}));
  // The fan, then two triangles per edge, the closing edge last.
  EXPECT_EQ((std::vector<std::uint32_t>(context.indices.begin(), context.indices.begin() + 12)),
            (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 0, 1, 5, 0, 5, 4}));
  // Edge 3 runs from inner vertex 3 back to 0, whose outer partners are 7 and 4.
  EXPECT_EQ((std::vector<std::uint32_t>(context.indices.end() - 6, context.indices.end())),
            (std::vector<std::uint32_t>{3, 0, 4, 3, 4, 7}));
}

TEST(Tessellator, APointOnTheMeanKeepsItsOuterVertex) {
  CanvasContext context;
  // The mean of these five points is (2, 0), which is also a point.
  const std::vector<Point> points = {{2, 0}, {4, 2}, {4, -2}, {0, -2}, {0, 2}};
  // The first point has distance 0 from the mean, so there is no direction to push it in and
  // dividing by the distance would give NaN. Its outer vertex is number 5, right after the five
  // inner ones.
  tessellate_fill_polygon_aa(points, kRed, 1, context);
  EXPECT_EQ(context.vertices[5].position, (Vec2{2, 0}));
  EXPECT_EQ(context.indices.size(), 9u * 5 - 6);
}

TEST(CanvasContext, FlushAppendsRectsThenLinesThenOneCanvas) {
  dl::DisplayList list;
  {
    CanvasContext context({100, 50});
    context.draw_line(0, 0, 10, 0);
    std::move(context).flush(list);
  }
  // Nothing was filled, so the line strip is the only command and no empty canvas follows it.
  ASSERT_EQ(list.commands().size(), 1u);
  EXPECT_EQ(std::get<dl::LineStrip>(list.commands()[0]).points, (std::vector<Point>{{100, 50}, {110, 50}}));

  list.clear();
  CanvasContext context({100, 50});
  context.rects.push_back({{0, 0, 5, 5}, kRed, {}});
  context.aa_width = 0;
  context.fill_polygon(kSquare, kRed);
  context.line_width = 3;
  context.draw_line(1, 1, 2, 2);
  // No colour is passed here, so this fill is red like the one before. It lands in the same vertex
  // vector although a line was drawn in between.
  context.fill_polygon(kSquare);
  std::move(context).flush(list);
  ASSERT_EQ(list.commands().size(), 3u);
  EXPECT_TRUE(std::holds_alternative<dl::RoundedRect>(list.commands()[0]));
  EXPECT_EQ(std::get<dl::LineStrip>(list.commands()[1]).width, 3);
  EXPECT_EQ(std::get<dl::LineStrip>(list.commands()[1]).color, kRed);
  const auto& canvas = std::get<dl::Canvas>(list.commands()[2]);
  // Two squares of four vertices each share the one canvas command, as there is no fringe to
  // double them.
  EXPECT_EQ(canvas.vertices.size(), 8u);
  EXPECT_EQ(canvas.vertices[0].position, (Vec2{100, 50}));  // moved once
}

TEST(CanvasContext, SegmentsThatMeetJoinOneStripOfTheSameLook) {
  CanvasContext context;
  context.draw_line(0, 0, 10, 0);
  context.draw_line(10, 0, 10, 10);  // joins
  context.draw_line(10, 10, 20, 10);
  context.line_width = 2;
  context.draw_line(20, 10, 30, 10);  // another width
  // The width still matches, but the last strip ended at (30, 10), not at (0, 50).
  context.draw_line(0, 50, 5, 50);    // another start
  context.color = kRed;
  // The width is 2 already and the next segment starts where the last ended, so the colour alone
  // forces the new strip.
  context.line_width = 2;
  context.draw_line(5, 50, 9, 50);  // another colour
  ASSERT_EQ(context.line_strips.size(), 4u);
  EXPECT_EQ(context.line_strips[0].points, (std::vector<Point>{{0, 0}, {10, 0}, {10, 10}, {20, 10}}));
  EXPECT_EQ(context.line_strips[1].points, (std::vector<Point>{{20, 10}, {30, 10}}));
  EXPECT_EQ(context.line_strips[2].points, (std::vector<Point>{{0, 50}, {5, 50}}));
  EXPECT_EQ(context.line_strips[3].color, kRed);
}

}  // namespace
}  // namespace lumbra2::render::canvas
