/*
 * Turns small display lists into draws and checks the vertices against numbers worked out by hand.
 * A test pushes commands onto the fixture's list, then vertices() runs Batcher::process at a
 * chosen scale and keeps the resulting draw in `last`, where pipeline, texture, indices and line
 * instances can be read afterwards. Positions are expected in logical pixels, while many of the
 * packed sizes, radii and widths are in device pixels. List and batcher live for the whole test,
 * so a new case starts with list.clear(), and the size checks would show anything left over from
 * the previous run.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "lumbra2/render/batcher/batcher.hpp"
#include "lumbra2/testing/fake_glyph_shaper.hpp"

namespace lumbra2::render::batcher {
namespace {

using core::Color;
using core::Rect;
using display_list::DisplayList;
using Vec2 = std::array<float, 2>;
using Vec4 = std::array<float, 4>;

const Color kRed{1, 0, 0, 1};
const Color kBlue{0, 0, 1, 1};

class EmissionTest : public ::testing::Test {
 protected:
  // The vertices of the one draw the list makes.
  std::vector<Vertex> vertices(float scale = 1) {
    // Must be set before process(), which converts to device pixels while it builds the vertices.
    batcher.scale_factor = scale;
    auto ops = batcher.process(list, atlas);
    EXPECT_EQ(ops.size(), 1u);
    // EXPECT_EQ records a failure but carries on, so this return keeps ops[0] from being read in
    // an empty vector.
    if (ops.size() != 1) return {};
    // Moved out of the variant and then copied on return, so `last` still holds its own vertices.
    // Any op other than a Draw would throw here.
    last = std::move(std::get<Draw>(ops[0]));
    return last.vertices;
  }

  DisplayList list;
  Batcher batcher;
  lumbra2::testing::FakeGlyphShaper atlas;
  // Keeps the draw of the last successful vertices() call; a call that fails its size check leaves
  // it unchanged.
  Draw last;
};

TEST(PackColor, RoundsClampedChannelsIntoOneFloat) {
  // Red is the high byte, then green, then blue. The largest packed value, 2^24 - 1, is still an
  // exact float, so comparing with EXPECT_EQ is sound.
  EXPECT_EQ(pack_color({1, 0, 0, 1}), 255.0f * 65536);
  // 0.5 · 255 = 127.5 rounds to 128 and 0.25 · 255 = 63.75 rounds to 64.
  EXPECT_EQ(pack_color({0.5f, 0.25f, 1, 1}), 128.0f * 65536 + 64 * 256 + 255);
  // Out-of-range channels clamp instead of spilling into a neighbour.
  EXPECT_EQ(pack_color({-1, 2, 0, 1}), 255.0f * 256);
}

TEST_F(EmissionTest, SquareRectWithBorder) {
  list.push_rect_bordered({10, 20, 30, 40}, kRed, {}, {kBlue, 1});
  const auto v = vertices(2);
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0].position, (Vec2{10, 20}));
  EXPECT_EQ(v[2].position, (Vec2{40, 60}));
  EXPECT_EQ(v[0].uv, (Vec2{0, 0}));
  EXPECT_EQ(v[2].uv, (Vec2{1, 1}));
  EXPECT_EQ(v[0].color, (Vec4{1, 0, 0, 1}));
  // Border width 1 and size 30 by 40 are doubled by the scale: 2, 60 and 80. The height shares its
  // float with a low byte of 255, while the positions above stay unscaled.
  EXPECT_EQ(v[0].data2, (Vec4{2, 255, 60, 80 * 256 + 255}));
}

TEST_F(EmissionTest, RoundedRectsGrowOneLogicalPixel) {
  // any_rounded asks for a radius above 0.5, so exactly 0.5 still counts as square and the quad
  // does not grow.
  list.push_rect({0, 0, 20, 10}, kRed, {0.5f, 0.5f, 0.5f, 0.5f});
  auto v = vertices();
  EXPECT_EQ(v[0].position, (Vec2{0, 0}));
  EXPECT_EQ(v[0].data2[1], 0);  // no border, no packed colour
  list.clear();
  // One corner above the threshold is enough to grow all four sides.
  list.push_rect({0, 0, 20, 10}, kRed, {0.6f, 0, 0, 0});
  v = vertices();
  EXPECT_EQ(v[0].position, (Vec2{-1, -1}));
  EXPECT_EQ(v[2].position, (Vec2{21, 11}));
  // The uv runs past 0..1 by one pixel's share of each side, 1/20 across and 1/10 down, so 0..1
  // still spans the rectangle itself.
  EXPECT_EQ(v[0].uv, (Vec2{-1.0f / 20, -1.0f / 10}));
  EXPECT_EQ(v[2].uv, (Vec2{1 + 1.0f / 20, 1 + 1.0f / 10}));
  EXPECT_FLOAT_EQ(v[0].data[0], 0.6f);
  // A rounded quad of no height would divide by zero: it is skipped.
  list.clear();
  list.push_rect({0, 0, 20, 10}, kRed, {});
  batcher.process_command(
      display_list::RoundedRect{{}, {}, ClipRect::unbounded(), {0, 0, 20, 0}, kRed, {2, 2, 2, 2}}, atlas);
  EXPECT_EQ(vertices().size(), 4u);
}

TEST_F(EmissionTest, SquarePerSideBordersSnapToDevicePixels) {
  list.push_rect_per_side_border({10.2f, 10.2f, 20, 20}, kRed, {}, std::nullopt, {{1, 2, 3, 4}, {0, 0, 1, 0.5f}});
  const auto v = vertices(1.5f);
  // 10.2 · 1.5 = 15.3 snaps to 15, which is 10 logical; the far edge 30.2 · 1.5 = 45.3 snaps to
  // 45, which is 30.
  EXPECT_EQ(v[0].position, (Vec2{10, 10}));
  EXPECT_EQ(v[2].position, (Vec2{30, 30}));
  // The snapped size in device pixels, 45 - 15 = 30 each way. With square corners this block has
  // no radii to carry.
  EXPECT_EQ(v[0].data, (Vec4{30, 30, 0, 0}));
  // round(1.5)·256 + round(3), round(4.5)·256 + round(6)
  EXPECT_EQ(v[0].data2, (Vec4{-50.5f, 255, 2 * 256 + 3, 5 * 256 + 6}));
}

TEST_F(EmissionTest, RoundedPerSideBordersKeepTheRectangle) {
  list.push_opacity(0.5f);
  list.push_rect_per_side_border({10, 10, 20, 20}, kRed, {4, 4, 4, 4}, std::nullopt, {{1, 1, 1, 1}, kBlue});
  const auto v = vertices();
  EXPECT_EQ(v[0].position, (Vec2{9, 9}));
  // With rounded corners the same block carries the radii instead of the size, and the quad grows
  // by one pixel as for a plain rounded rectangle.
  EXPECT_EQ(v[0].data, (Vec4{4, 4, 4, 4}));
  EXPECT_EQ(v[0].data2[0], -1.5f);
  EXPECT_EQ(v[0].color[3], 0.5f);
}

TEST_F(EmissionTest, OutlineImageAndShadows) {
  list.push_outline({10, 10, 10, 10}, kRed, 2, 0, {3, 3, 3, 3});
  auto v = vertices(2);
  // The quad reaches 2 logical pixels outside the rectangle, 10 - 2 = 8, while the radii 3 and the
  // width 2 are doubled to 6 and 4 for scale 2.
  EXPECT_EQ(v[0].position, (Vec2{8, 8}));
  EXPECT_EQ(v[0].data, (Vec4{6, 6, 6, 6}));
  EXPECT_EQ(v[0].data2, (Vec4{-3, 0, 4, 0}));

  list.clear();
  list.push_image({0, 0, 7, 11}, 9, {0.25f, 0.5f, 0.25f, 0.125f}, kBlue);
  v = vertices();
  EXPECT_EQ(last.texture, TextureId::image_id(9));
  EXPECT_EQ(last.pipeline, PipelineKind::Image);
  // The source region is given as origin and extent, so the right edge is 0.25 + 0.25 = 0.5 and
  // the bottom 0.5 + 0.125 = 0.625.
  EXPECT_EQ(v[1].uv, (Vec2{0.5f, 0.5f}));
  EXPECT_EQ(v[2].uv, (Vec2{0.5f, 0.625f}));
  EXPECT_EQ(v[0].data, (Vec4{2, 0, 0, 0}));

  list.clear();
  list.push_shadow({10, 10, 20, 10}, kRed, 4, 2, 3, {1, 2, 3, 6});  // 6 clamps to 5
  v = vertices(2);
  // Offset (2, 3) moves the rectangle and the blur 4 widens it on each side: left 10 + 2 - 4 = 8,
  // right 30 + 2 + 4 = 36, bottom 20 + 3 + 4 = 27.
  EXPECT_EQ(v[0].position, (Vec2{8, 9}));
  EXPECT_EQ(v[2].position, (Vec2{36, 27}));
  // The four radii are averaged after clamping to half the height: (1 + 2 + 3 + 5) / 4 = 2.75.
  EXPECT_EQ(v[0].data, (Vec4{4, 2.75f, 20, 10}));  // logical, not scaled

  list.clear();
  list.push_inner_shadow({10, 10, 20, 10}, kRed, 4, 2, 3, {});
  v = vertices();
  EXPECT_EQ(last.pipeline, PipelineKind::InnerShadow);
  // An inner shadow stays within its rectangle, so the quad neither moves nor grows and the offset
  // travels in data2.
  EXPECT_EQ(v[0].position, (Vec2{10, 10}));
  EXPECT_EQ(v[0].data2, (Vec4{2, 3, 0, 0}));
}

core::LinearGradient linear(float angle, std::vector<core::ColorStop> stops) { return {angle, std::move(stops)}; }

TEST_F(EmissionTest, AxisGradientsBecomeBands) {
  // At 90 degrees the colour runs left to right. Two stops make one band, so the left corners 0
  // and 3 take the first colour and the right ones the second.
  list.push_gradient_rect({0, 0, 100, 20}, linear(90, {{kRed, 0.0f}, {kBlue, 1.0f}}), {});
  auto v = vertices();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0].color, (Vec4{1, 0, 0, 1}));
  EXPECT_EQ(v[3].color, (Vec4{1, 0, 0, 1}));
  EXPECT_EQ(v[1].color, (Vec4{0, 0, 1, 1}));
  EXPECT_EQ(v[0].uv, (Vec2{0, 0}));
  EXPECT_EQ(v[2].uv, (Vec2{1, 1}));
  EXPECT_EQ(v[0].data2, (Vec4{0, 0, 100, 20 * 256 + 255}));

  const Color green{0, 1, 0, 1};
  list.clear();
  // Stops without positions spread evenly to 0, 0.5 and 1, which gives two bands of four vertices
  // each.
  const std::vector<core::ColorStop> three = {{kRed, std::nullopt}, {green, std::nullopt}, {kBlue, std::nullopt}};
  list.push_gradient_rect({0, 0, 10, 100}, linear(0, three), {});
  v = vertices();
  ASSERT_EQ(v.size(), 8u);
  // Bottom to top: the last stop ends at the top edge.
  EXPECT_EQ(v[0].position, (Vec2{0, 50}));
  EXPECT_EQ(v[0].color, (Vec4{0, 1, 0, 1}));
  EXPECT_EQ(v[4].position, (Vec2{0, 0}));
  EXPECT_EQ(v[4].color, (Vec4{0, 0, 1, 1}));
  EXPECT_EQ(v[7].color, (Vec4{0, 1, 0, 1}));
}

TEST_F(EmissionTest, DiagonalGradientIsOneQuadSampledAtItsCorners) {
  EXPECT_NEAR(linear_gradient_corner_t(45, 0, 0), 0.5f, 1e-6);
  // The centre is 0.5 and the gradient has length 1 here, so this corner adds its distance along
  // the diagonal: 0.5 + 0.7071 = 1.2071.
  EXPECT_NEAR(linear_gradient_corner_t(45, 1, 0), 1.2071f, 1e-4);
  EXPECT_NEAR(linear_gradient_corner_t(45, 1, 1), 0.5f, 1e-6);
  EXPECT_NEAR(linear_gradient_corner_t(45, 0, 1), -0.2071f, 1e-4);
  const Color black{0, 0, 0, 1}, white{1, 1, 1, 1};
  list.push_gradient_rect({0, 0, 10, 10}, linear(45, {{black, 0.0f}, {white, 1.0f}}), {});
  const auto v = vertices();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_NEAR(v[0].color[0], 0.5f, 1e-5);
  EXPECT_EQ(v[1].color[0], 1.0f);  // sampling clamps
  EXPECT_NEAR(v[2].color[0], 0.5f, 1e-5);
  EXPECT_EQ(v[3].color[0], 0.0f);
}

TEST_F(EmissionTest, GradientsWithoutTwoStopsFillPlainly) {
  list.push_gradient_rect({0, 0, 10, 10}, linear(90, {}), {});
  auto v = vertices();
  EXPECT_EQ(v[0].color, (Vec4{0, 0, 0, 0}));
  list.clear();
  // A single stop gives its colour to the whole rectangle, wherever it is placed.
  list.push_gradient_rect({0, 0, 10, 10}, linear(90, {{kBlue, 0.3f}}), {});
  v = vertices();
  EXPECT_EQ(v[0].color, (Vec4{0, 0, 1, 1}));
}

TEST_F(EmissionTest, RadialAndConicGradientsAreMeshes) {
  core::RadialGradient radial;
  radial.segments = 0;
  radial.stops = {{kRed, 0.0f}, {kBlue, 1.0f}};
  list.push_gradient_rect({0, 0, 40, 40}, radial, {});
  auto v = vertices();
  // Zero segments still yield a grid of 4 by 4 cells: 5 · 5 = 25 vertices and 16 · 6 = 96 indices.
  EXPECT_EQ(v.size(), 25u);
  EXPECT_EQ(last.indices.size(), 96u);
  // Rows are 5 vertices wide, so the first cell has 0 and 1 above 5 and 6 and is split along the
  // diagonal from 0 to 6.
  EXPECT_EQ((std::vector<std::uint32_t>(last.indices.begin(), last.indices.begin() + 6)),
            (std::vector<std::uint32_t>{0, 1, 6, 0, 6, 5}));
  EXPECT_EQ(v[12].color, (Vec4{1, 0, 0, 1}));  // the centre
  EXPECT_EQ(v[0].color, (Vec4{0, 0, 1, 1}));   // a corner lies past the radius
  EXPECT_EQ(v[6].uv, (Vec2{0.25f, 0.25f}));
  EXPECT_EQ(v[6].position, (Vec2{10, 10}));

  core::ConicGradient conic;
  conic.segments = 8;
  conic.stops = {{kRed, 0.0f}, {kBlue, 1.0f}};
  list.clear();
  list.push_gradient_rect({0, 0, 40, 40}, conic, {});
  v = vertices();
  // 8 segments make 9 vertices a row, so 4 · 9 is the start of the middle row, level with the
  // centre.
  EXPECT_EQ(v.size(), 81u);
  // Straight left of the centre: atan2(0, -0.5) + π = 2π, which wraps to 0.
  EXPECT_EQ(v[4 * 9 + 0].color, (Vec4{1, 0, 0, 1}));
  // Straight right: atan2(0, 0.5) + π = π, half way.
  EXPECT_NEAR(v[4 * 9 + 8].color[2], 0.5f, 1e-5);
}

// A strip is one instance a segment: its ends through the transform, the
// colour faded by the opacity, the width; no vertices of its own.
TEST_F(EmissionTest, LineStripsAreOneInstanceASegmentSkippingZeroLengthOnes) {
  list.push_transform(core::Transform::translate(5, 1));
  list.push_opacity(0.5f);
  list.push_line_strip({{0, 0}, {10, 0}, {10, 0}, {10, 10}, {10, 10.0005f}}, kRed, 2);
  // vertices() also returns an empty list when the op count is wrong, but it has then already
  // failed the test.
  EXPECT_TRUE(vertices().empty());
  EXPECT_EQ(last.pipeline, PipelineKind::Line);
  EXPECT_TRUE(last.indices.empty());
  // Of the four segments, the repeated point and the one 0.0005 long are dropped. The other two
  // are shifted by (5, 1).
  EXPECT_EQ(last.lines, (std::vector<LineInstance>{{{5, 1, 15, 1}, {1, 0, 0, 0.5f}, 2},
                                                   {{15, 1, 15, 11}, {1, 0, 0, 0.5f}, 2}}));
  // Strips whose points all coincide leave nothing to draw.
  list.clear();
  list.push_line_strip({{3, 3}, {3, 3}, {3, 3.0001f}}, kRed, 2);
  EXPECT_TRUE(batcher.process(list, atlas).empty());
}

TEST_F(EmissionTest, CanvasVerticesAreCopiedAfterTheBucketsOwn) {
  list.push_rect({0, 0, 1, 1}, kRed, {});
  std::vector<Vertex> tri(3);
  tri[1].position = {4, 0};
  tri[2].position = {0, 4};
  for (auto& t : tri) t.color = {0, 1, 0, 0.5f};
  list.push_transform(core::Transform::translate(10, 0));
  list.push_opacity(0.5f);
  list.push_canvas(tri, {0, 1, 2});
  const auto v = vertices();
  ASSERT_EQ(v.size(), 7u);
  // The rectangle already holds 4 vertices and 6 indices, so the canvas indices 0, 1, 2 are raised
  // by 4.
  EXPECT_EQ((std::vector<std::uint32_t>(last.indices.begin() + 6, last.indices.end())),
            (std::vector<std::uint32_t>{4, 5, 6}));
  EXPECT_EQ(v[5].position, (Vec2{14, 0}));
  // The list's opacity multiplies the vertex's own alpha: 0.5 · 0.5 = 0.25.
  EXPECT_EQ(v[5].color, (Vec4{0, 1, 0, 0.25f}));
}

}  // namespace
}  // namespace lumbra2::render::batcher
