// Which Rect program draws which triangles.
#include "lumbra2/gpu/rect_modes.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

namespace lumbra2::gpu {
namespace {

using ::testing::ElementsAre;
using render::Vertex;

// Sets colour, data and data2 and leaves position and uv at whatever a new Vertex holds. The alpha
// is 1, so a square, borderless triangle made from this comes out of rect_runs as OpaqueFill;
// tests that want Fill lower color[3] first.
Vertex with(std::array<float, 4> data, std::array<float, 4> data2) {
  Vertex v;
  v.color = {1, 0, 0, 1};
  v.data = data;
  v.data2 = data2;
  return v;
}

// rect_mode sees one vertex, not a triangle, so the plain fill row expects Fill even though its
// alpha is 1. The rows on or near a threshold pin the fallback to Any.
TEST(RectModes, EachVertexDataPicksTheGeneralProgramsMode) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    Vertex vertex;
    RectMode want;
  };
  // With data2[0] at 0 the four values of data act as radii: 0.4 still counts as square, 0.5 is
  // too close to call and 3 is rounded. A positive data2[0] is a uniform border. In the sharp
  // per-side row data holds 40 and 20 but does not make the mode Rounded, because data2[0] is -51;
  // at -10, the threshold itself, the answer is Any.
  const Case cases[] = {
      {"plain fill", with({0, 0, 0, 0}, {0, 0, 0, 0}), RectMode::Fill},
      {"radii under half a pixel", with({0.4f, 0, 0.2f, 0}, {0, 0, 0, 0}), RectMode::Fill},
      {"rounded", with({6, 6, 6, 6}, {0, 0, 0, 0}), RectMode::Rounded},
      {"one rounded corner", with({0, 0, 3, 0}, {0, 0, 0, 0}), RectMode::Rounded},
      {"rounded with a border", with({8, 8, 8, 8}, {2, 255, 64, 64 * 256 + 255}), RectMode::Rounded},
      {"square border", with({0, 0, 0, 0}, {3, 255, 0, 0}), RectMode::SquareBorder},
      {"sharp per-side border", with({40, 20, 0, 0}, {-51, 255, 256 + 2, 0}), RectMode::SharpSides},
      {"outline ring", with({4, 4, 4, 4}, {-3, 0, 2, 0}), RectMode::Any},
      {"rounded per-side border", with({4, 4, 4, 4}, {-2, 255, 256, 256}), RectMode::Any},
      {"a border of half a pixel", with({0, 0, 0, 0}, {0.5f, 255, 0, 0}), RectMode::Any},
      {"a radius of half a pixel", with({0.5f, 0, 0, 0}, {0, 0, 0, 0}), RectMode::Any},
      {"at the sharp-border threshold", with({0, 0, 0, 0}, {-10, 0, 0, 0}), RectMode::Any},
      {"NaN border", with({0, 0, 0, 0}, {nan, 0, 0, 0}), RectMode::Any},
      {"NaN radius", with({nan, 0, 0, 0}, {0, 0, 0, 0}), RectMode::Any},
  };
  for (const Case& c : cases) EXPECT_EQ(rect_mode(c.vertex), c.want) << c.name;
}

// The area is left empty, and RectRun's equality compares it too, so an expectation built with
// this also checks that the run carries no area of its own.
RectRun run(std::uint32_t first, std::uint32_t count, RectMode mode) { return {first, count, mode, std::nullopt}; }

// Two triangles a quad, as the batcher emits them.
void add_quad(std::vector<Vertex>& v, std::vector<std::uint32_t>& i, const Vertex& proto) {
  // Read before the four vertices are pushed, so it is the number of the first new one. Taken
  // afterwards, the indices would point past this quad.
  const auto base = static_cast<std::uint32_t>(v.size());
  for (int k = 0; k < 4; ++k) v.push_back(proto);
  for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) i.push_back(base + k);
}

// Joining happens between neighbours alone. The two leading fills become one run of 12 indices,
// while the last fill stays separate because the rounded quad is drawn between them and draw order
// has to hold.
TEST(RectModes, RunsFollowDrawOrderAndJoinNeighboursOfOneMode) {
  Vertex fill = with({0, 0, 0, 0}, {0, 0, 0, 0});
  // At an alpha of 1 these quads would be OpaqueFill; half keeps them plain Fill.
  fill.color[3] = 0.5f;
  const Vertex rounded = with({6, 6, 6, 6}, {0, 0, 0, 0});
  std::vector<Vertex> v;
  std::vector<std::uint32_t> i;
  add_quad(v, i, fill);
  add_quad(v, i, fill);
  add_quad(v, i, rounded);
  add_quad(v, i, fill);
  EXPECT_THAT(rect_runs(v, i),
              ElementsAre(run(0, 12, RectMode::Fill), run(12, 6, RectMode::Rounded),
                          run(18, 6, RectMode::Fill)));
  EXPECT_TRUE(rect_runs(v, {}).empty());
}

TEST(RectModes, OpaqueFillsAreThoseWhoseThreeAlphasAreOne) {
  const Vertex opaque = with({0, 0, 0, 0}, {0, 0, 0, 0});
  Vertex faint = opaque;
  // Just short of 1, to show that the test for opacity is exact and does not round.
  faint.color[3] = 0.999f;
  Vertex rounded = with({6, 6, 6, 6}, {0, 0, 0, 0});
  // Two opaque triangles, one with a faint corner, an opaque rounded quad.
  const std::vector<Vertex> v = {opaque, opaque, opaque, faint, rounded, rounded, rounded};
  // Four triangles: (0, 1, 2) and (2, 1, 0) are opaque whatever their winding and join into 6
  // indices; (0, 1, 3) has the faint corner and drops to Fill; (4, 5, 6) is opaque too but stays
  // Rounded, since opacity matters for fills alone.
  const std::vector<std::uint32_t> i = {0, 1, 2, 2, 1, 0, 0, 1, 3, 4, 5, 6};
  EXPECT_THAT(rect_runs(v, i), ElementsAre(run(0, 6, RectMode::OpaqueFill), run(6, 3, RectMode::Fill),
                                           run(9, 3, RectMode::Rounded)));
}

TEST(RectModes, TrianglesTheirVerticesDoNotAgreeOnGoToTheGeneralProgram) {
  Vertex fill = with({0, 0, 0, 0}, {0, 0, 0, 0});
  fill.color[3] = 0.5f;
  std::vector<Vertex> v;
  std::vector<std::uint32_t> i;
  add_quad(v, i, fill);
  // A canvas triangle whose corners carry different data, then one whose
  // colours alone differ (still one mode).
  v.push_back(fill);
  // Vertex 5 is the odd one out: its radius of 6 differs from the zeros of vertices 4 and 6, so
  // the triangle (4, 5, 6) has no single mode.
  v.push_back(with({6, 0, 0, 0}, {0, 0, 0, 0}));
  v.push_back(fill);
  i.insert(i.end(), {4, 5, 6});
  Vertex blue = fill;
  blue.color = {0, 0, 1, 0.5f};
  v.push_back(blue);
  // Vertices 4, 6 and 7 agree bit for bit in data and data2. The blue corner changes only the
  // colour, which has no say in the mode beyond the alpha test.
  i.insert(i.end(), {4, 6, 7});
  EXPECT_THAT(rect_runs(v, i), ElementsAre(run(0, 6, RectMode::Fill), run(6, 3, RectMode::Any),
                                           run(9, 3, RectMode::Fill)));
  // An index past the vertices, then an incomplete last triangle.
  std::vector<std::uint32_t> bad = {0, 1, 2, 0, 2, 99, 0, 1};
  // The triangle (0, 2, 99) and the two leftover indices are both Any and adjacent, so they join
  // into one run of 3 + 2 = 5 indices. No index is lost, even from a malformed batch.
  EXPECT_THAT(rect_runs(v, bad), ElementsAre(run(0, 3, RectMode::Fill), run(3, 5, RectMode::Any)));
}

// A box as the batcher emits it: corners clockwise from the top left, uv
// 0..1, its size in data2.
void add_box(std::vector<Vertex>& v, std::vector<std::uint32_t>& i, float x, float y, float w, float h,
             std::array<float, 4> color, float radius, float border) {
  const auto base = static_cast<std::uint32_t>(v.size());
  const float xs[] = {x, x + w, x + w, x}, ys[] = {y, y, y + h, y + h};
  const float us[] = {0, 1, 1, 0}, vs[] = {0, 0, 1, 1};
  for (int k = 0; k < 4; ++k) {
    // The width goes into data2[2] as it is, the height into data2[3] times 256 plus 255: a height
    // of 128 gives 33023. cut_large_boxes takes the size from data2, so w and h have to match the
    // positions set below.
    Vertex c = with({radius, radius, radius, radius}, {border, 255, w, h * 256 + 255});
    c.position = {xs[k], ys[k]};
    c.uv = {us[k], vs[k]};
    c.color = color;
    v.push_back(c);
  }
  for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) i.push_back(base + k);
}

// The plain quads before and after the box show that other runs pass through unchanged and in
// place, and that the new vertices and indices are numbered after the whole batch, not after the
// box.
TEST(RectModes, ALargeBoxIsDrawnInBandsAroundAFillOfItsInside) {
  std::vector<Vertex> v;
  std::vector<std::uint32_t> i;
  add_quad(v, i, with({0, 0, 0, 0}, {0, 0, 0, 0}));
  // Inside the 8-px corners and 8 more: uv 0.125..0.875, device pixels
  // (the program's half-pixel shift) from 32 + 16 + 1 to 32 + 112.
  add_box(v, i, 32, 0, 128, 128, {1, 1, 1, 1}, 8, 0);
  add_quad(v, i, with({0, 0, 0, 0}, {0, 0, 0, 0}));
  const auto runs = rect_runs(v, i);
  ASSERT_EQ(runs.size(), 3u);
  const auto cut = cut_large_boxes(runs, v, i, 1);
  ASSERT_TRUE(cut.has_value());
  // The 16 logical pixels left out on each side give 48 to 144 across. The half-pixel shift makes
  // that 48.5 to 144.5, and the whole pixels within are [49, 144). Down, 16 to 112 gives [17, 112)
  // in the same way.
  const PixelRect inside{49, 17, 144, 112};
  // Stands for no limit on a band's outer side, where the quad's own edge ends the drawing. It has
  // to equal the value cut_large_boxes uses, because the areas are compared exactly.
  constexpr std::int64_t far = std::int64_t{1} << 40;
  // All four bands draw the box's own indices again and differ only in area. The top and bottom
  // bands take the full width and the side bands only rows 17 to 112, so no pixel lies in two
  // bands; an overlap would blend a translucent box twice. The fill starts at index 18, after
  // three quads of 6, and comes before runs[2] to keep the draw order.
  EXPECT_THAT(cut->runs, ElementsAre(runs[0], RectRun{6, 6, RectMode::Rounded, PixelRect{-far, -far, far, 17}},
                                     RectRun{6, 6, RectMode::Rounded, PixelRect{-far, 112, far, far}},
                                     RectRun{6, 6, RectMode::Rounded, PixelRect{-far, 17, 49, 112}},
                                     RectRun{6, 6, RectMode::Rounded, PixelRect{144, 17, far, 112}},
                                     RectRun{18, 6, RectMode::OpaqueFill, inside}, runs[2]));
  // The inside's fill, numbered after the batch's vertices, a quarter
  // pixel past the inside before the half-pixel shift.
  EXPECT_THAT(cut->indices, ElementsAre(12, 13, 14, 12, 14, 15));
  ASSERT_EQ(cut->vertices.size(), 4u);
  // 49 - 0.5 - 0.25 = 48.25 and 144 - 0.5 + 0.25 = 143.75. The quad reaches a little past the
  // inside so that its edges cannot miss a pixel, and the run's area trims the excess.
  EXPECT_EQ(cut->vertices[0].position, (std::array<float, 2>{48.25f, 16.25f}));
  EXPECT_EQ(cut->vertices[2].position, (std::array<float, 2>{143.75f, 111.75f}));
  EXPECT_EQ(rect_mode(cut->vertices[0]), RectMode::Fill);
  EXPECT_EQ(cut->vertices[0].color, (std::array<float, 4>{1, 1, 1, 1}));
}

// The inside's rows that an opaque draw after the batch crosses from side
// to side take no fill; the rest keep the fill they had, a quad a band.
TEST(RectModes, AnInsideIsFilledOnlyInTheRowsLaterOpaqueDrawsLeave) {
  std::vector<Vertex> v;
  std::vector<std::uint32_t> i;
  add_box(v, i, 32, 0, 128, 128, {1, 1, 1, 1}, 8, 0);  // inside 49..144 x 17..112
  using Rows = std::vector<std::pair<float, float>>;
  struct Case {
    const char* name;
    std::vector<PixelRect> painted;
    Rows fills;  // top and bottom of each fill quad, before the shift
  };
  // Painted rows [40, 60) end the first fill at 40 - 0.25 = 39.75 and start the next at 60 - 0.75
  // = 59.25. The overlapping stripes, given here out of order, act as one from 30 to 70. A stripe
  // starting at column 50 leaves column 49 uncovered, so it counts for nothing, and one ending at
  // row 17 stops just before the inside, as y1 is exclusive.
  const Case cases[] = {
      {"nothing painted", {}, {{16.25f, 111.75f}}},
      {"a stripe across", {{0, 40, 200, 60}}, {{16.25f, 39.75f}, {59.25f, 111.75f}}},
      {"two stripes that overlap", {{0, 45, 200, 70}, {0, 30, 200, 50}}, {{16.25f, 29.75f}, {69.25f, 111.75f}}},
      {"a stripe one column short", {{50, 40, 200, 60}}, {{16.25f, 111.75f}}},
      {"rows up to the inside's top edge", {{0, 0, 200, 17}}, {{16.25f, 111.75f}}},
      {"the first and last rows", {{49, 17, 144, 18}, {49, 111, 144, 112}}, {{17.25f, 110.75f}}},
      {"all of it", {{0, 0, 300, 300}}, {}},
  };
  for (const Case& c : cases) {
    const auto cut = cut_large_boxes(rect_runs(v, i), v, i, 1, c.painted);
    ASSERT_TRUE(cut.has_value()) << c.name;
    Rows fills;
    // Each fill is four vertices, with k the top left corner and k + 2 the bottom right, so these
    // two give the whole rectangle.
    for (std::size_t k = 0; k + 4 <= cut->vertices.size(); k += 4) {
      EXPECT_EQ(cut->vertices[k].position[0], 48.25f) << c.name;
      EXPECT_EQ(cut->vertices[k + 2].position[0], 143.75f) << c.name;
      fills.emplace_back(cut->vertices[k].position[1], cut->vertices[k + 2].position[1]);
    }
    EXPECT_EQ(fills, c.fills) << c.name;
    // Four bands, and one fill run over the inside for all its quads.
    ASSERT_EQ(cut->runs.size(), c.fills.empty() ? 4u : 5u) << c.name;
    // One run is enough for several quads: its area is the whole inside, and the painted rows stay
    // empty because no quad covers them. Its first index is 6, right after the box's own indices.
    if (!c.fills.empty()) {
      EXPECT_EQ(cut->runs.back(), (RectRun{6, static_cast<std::uint32_t>(6 * c.fills.size()), RectMode::OpaqueFill,
                                           PixelRect{49, 17, 144, 112}}))
          << c.name;
    }
  }
}

// insides counts the fill runs that follow the four bands. At 63 high, 16 off the top and bottom
// leaves 31, under kLargeBoxInside; a radius of 48 takes 48 + 8 from each side of 128 and leaves
// 16. An alpha of 0.0005 is treated as nothing only when there is a border.
TEST(RectModes, WhatOfABoxIsCut) {
  struct Case {
    const char* name;
    std::array<float, 4> color;
    float w, h, radius, border;
    bool cut;
    std::size_t insides;
  };
  const Case cases[] = {
      {"a border over a transparent fill: bands alone", {1, 0, 0, 0}, 128, 128, 8, 2, true, 0},
      {"a faint fill under a border, dropped there", {1, 0, 0, 0.0005f}, 128, 128, 8, 2, true, 0},
      {"a faint fill without a border, drawn", {1, 0, 0, 0.0005f}, 128, 128, 8, 0, true, 1},
      {"a translucent fill", {1, 0, 0, 0.5f}, 128, 128, 8, 0, true, 1},
      {"an inside under 32 pixels", {1, 1, 1, 1}, 128, 63, 8, 0, false, 0},
      {"radii leaving too little inside", {1, 1, 1, 1}, 128, 128, 48, 0, false, 0},
  };
  for (const Case& c : cases) {
    std::vector<Vertex> v;
    std::vector<std::uint32_t> i;
    add_box(v, i, 0, 0, c.w, c.h, c.color, c.radius, c.border);
    const auto cut = cut_large_boxes(rect_runs(v, i), v, i, 1);
    ASSERT_EQ(cut.has_value(), c.cut) << c.name;
    if (cut) {
      EXPECT_EQ(cut->runs.size(), 4 + c.insides) << c.name;
    }
  }
  // Two colours (a gradient), or a quad not square to the axes.
  std::vector<Vertex> v;
  std::vector<std::uint32_t> i;
  add_box(v, i, 0, 0, 128, 128, {1, 1, 1, 1}, 8, 0);
  v[2].color = {0, 0, 1, 1};
  EXPECT_FALSE(cut_large_boxes(rect_runs(v, i), v, i, 1).has_value());
  // Put back so that the slanted edge is the only reason left to refuse the cut.
  v[2].color = v[0].color;
  v[2].position[0] += 1;
  EXPECT_FALSE(cut_large_boxes(rect_runs(v, i), v, i, 1).has_value());
}

// Device pixels (the shift moves a fill's edges half a pixel on, so
// pixel k's centre sits at logical k / scale): which thin fills go.
TEST(RectModes, FillsHoldingNoPixelCentreAreDropped) {
  struct Case {
    const char* name;
    float x, y, w, h, scale, radius, border;
    bool dropped;
  };
  // A fill goes when no whole number lies in its span times the scale. From 10.2 to 10.55 there is
  // none, while 10.8 to 11.15 holds 11. At scale 2, 10.05 to 10.45 becomes 20.1 to 20.9 and goes,
  // but 10.3 to 10.7 becomes 20.6 to 21.4 and holds 21. A span that starts or ends exactly on a
  // centre is kept, so the rasteriser's tie rule does not matter.
  const Case cases[] = {
      {"a third of a pixel between two centres", 10.2f, 0, 0.35f, 12, 1, 0, 0, true},
      {"a third of a pixel over a centre", 10.8f, 0, 0.35f, 12, 1, 0, 0, false},
      {"a flat line between two rows", 0, 4.1f, 30, 0.5f, 1, 0, 0, true},
      {"ending on a centre, kept", 10.5f, 0, 0.5f, 12, 1, 0, 0, false},
      {"starting on a centre, kept", 11, 0, 0.5f, 12, 1, 0, 0, false},
      {"none across at scale 2", 10.05f, 0, 0.4f, 12, 2, 0, 0, true},
      {"one across at scale 2", 10.3f, 0, 0.4f, 12, 2, 0, 0, false},
      {"a wide fill", 10.2f, 0, 30, 12, 1, 0, 0, false},
      {"rounded: its edges are smoothed", 10.2f, 0, 0.35f, 12, 1, 3, 0, false},
      {"a square border: smoothed too", 10.2f, 0, 0.35f, 12, 1, 0, 2, false},
      {"at an infinite place", std::numeric_limits<float>::infinity(), 0, 0.35f, 12, 1, 0, 0, false},
  };
  for (const Case& c : cases) {
    std::vector<Vertex> v;
    std::vector<std::uint32_t> i;
    // The large boxes on both sides of the thin one leave the batch something to draw and show the
    // renumbering: vertices 4 to 7 go, and 8 to 11 become 4 to 7.
    add_box(v, i, 0, 0, 40, 40, {1, 1, 1, 1}, 0, 0);
    add_box(v, i, c.x, c.y, c.w, c.h, {1, 0, 0, 0.8f}, c.radius, c.border);
    add_box(v, i, 0, 20, 40, 10, {0, 0, 1, 1}, 0, 0);
    // The shift is half a device pixel expressed in logical pixels, so it shrinks as the scale
    // grows.
    const auto kept = drop_empty_fills(v, i, c.scale, c.scale, 0.5f / c.scale);
    if (c.dropped) {
      ASSERT_TRUE(kept.has_value()) << c.name;
      EXPECT_THAT(kept->indices, ElementsAre(0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7)) << c.name;
      EXPECT_THAT(kept->vertices, ElementsAre(v[0], v[1], v[2], v[3], v[8], v[9], v[10], v[11])) << c.name;
    } else {
      EXPECT_FALSE(kept.has_value()) << c.name;
    }
  }
}

TEST(RectModes, OnlyWholeFillQuadsSquareToTheAxesAreDropped) {
  std::vector<Vertex> v;
  std::vector<std::uint32_t> i;
  add_box(v, i, 10.2f, 0, 0.35f, 12, {1, 0, 0, 1}, 0, 0);
  // Alone in its batch: kept, so the batch still draws.
  EXPECT_FALSE(drop_empty_fills(v, i, 1, 1, 0.5f).has_value());
  // Turned off the axes, or its triangles in another order.
  add_box(v, i, 0, 0, 40, 40, {1, 1, 1, 1}, 0, 0);
  std::vector<Vertex> turned = v;
  turned[1].position[1] += 0.1f;
  EXPECT_FALSE(drop_empty_fills(turned, i, 1, 1, 0.5f).has_value());
  std::vector<std::uint32_t> reordered = i;
  // The first triangle becomes (0, 2, 1), which no longer matches the 0, 1, 2, 0, 2, 3 pattern
  // that marks a quad, even though it covers the same area.
  std::swap(reordered[1], reordered[2]);
  EXPECT_FALSE(drop_empty_fills(v, reordered, 1, 1, 0.5f).has_value());
  // A lone triangle and an incomplete one stay in place around a dropped
  // quad, their vertices numbered as first named; an index past the
  // vertices drops nothing.
  std::vector<std::uint32_t> mixed = {6, 5, 4};
  mixed.insert(mixed.end(), i.begin(), i.begin() + 6);
  // The thin quad now starts at index 3, so quads have to be found at offsets that are not
  // multiples of 6. What remains is 6, 5, 4, 4, 7, numbered 0, 1, 2, 2, 3 by first appearance.
  mixed.insert(mixed.end(), {4, 7});
  const auto kept = drop_empty_fills(v, mixed, 1, 1, 0.5f);
  ASSERT_TRUE(kept.has_value());
  EXPECT_THAT(kept->indices, ElementsAre(0, 1, 2, 2, 3));
  EXPECT_THAT(kept->vertices, ElementsAre(v[6], v[5], v[4], v[7]));
  mixed.push_back(99);
  EXPECT_FALSE(drop_empty_fills(v, mixed, 1, 1, 0.5f).has_value());
  // Across, not down: another vertical scale keeps a row it now holds.
  std::vector<Vertex> line;
  std::vector<std::uint32_t> li;
  add_box(line, li, 0, 0, 40, 40, {1, 1, 1, 1}, 0, 0);
  add_box(line, li, 0, 4.1f, 30, 0.5f, {1, 0, 0, 1}, 0, 0);
  EXPECT_TRUE(drop_empty_fills(line, li, 1, 1, 0.5f).has_value());
  // With the shift of 0.5 the line spans 4.6 to 5.1 logical pixels down. At a scale of 1 that
  // misses the centres 4.5 and 5.5; at 2 it is 9.2 to 10.2 and holds 9.5.
  EXPECT_FALSE(drop_empty_fills(line, li, 1, 2, 0.5f).has_value());
}

// A quad over (x, y, w, h) of the vertex's data and colour.
void add_box(std::vector<Vertex>& v, std::vector<std::uint32_t>& i, const Vertex& proto, float x, float y, float w,
             float h) {
  // Taken before add_quad grows the vector, since the four corners are then placed by number.
  // Unlike the other add_box, this one writes neither uv nor a size into data2, so its quads suit
  // the grouping tests and not the cutting ones.
  const auto base = static_cast<std::uint32_t>(v.size());
  add_quad(v, i, proto);
  v[base].position = {x, y};
  v[base + 1].position = {x + w, y};
  v[base + 2].position = {x + w, y + h};
  v[base + 3].position = {x, y + h};
}

// Each triangle of `indices` once in `grouped`, every two whose boxes
// widened by `margin` meet in their old order, and the runs those of the
// new order.
void expect_same_pixels(const std::vector<Vertex>& v, const std::vector<std::uint32_t>& indices,
                        const GroupedRuns& grouped, float margin) {
  // A failed ASSERT leaves only this helper, not the test that called it. Checking the length
  // first keeps the lookups below within grouped.indices.
  ASSERT_EQ(grouped.indices.size(), indices.size());
  EXPECT_EQ(grouped.runs, rect_runs(v, grouped.indices));
  // A triangle is known by its three indices in order. That works because each quad in these tests
  // has vertices of its own, so no two triangles share a key; with repeated triangles the search
  // below would keep the last match.
  const auto key = [](const std::vector<std::uint32_t>& idx, std::size_t t) {
    return std::array{idx[3 * t], idx[3 * t + 1], idx[3 * t + 2]};
  };
  const std::size_t n = indices.size() / 3;
  // n marks a triangle not found yet, as real places run from 0 to n - 1.
  std::vector<std::size_t> moved_to(n, n);
  for (std::size_t t = 0; t < n; ++t) {
    for (std::size_t u = 0; u < n; ++u) {
      if (key(grouped.indices, u) == key(indices, t)) moved_to[t] = u;
    }
    ASSERT_LT(moved_to[t], n) << "triangle " << t << " lost";
  }
  const auto box = [&](std::size_t t) {
    std::array<float, 4> b{1e30f, 1e30f, -1e30f, -1e30f};
    for (const std::uint32_t k : key(indices, t)) {
      b = {std::min(b[0], v[k].position[0]), std::min(b[1], v[k].position[1]), std::max(b[2], v[k].position[0]),
           std::max(b[3], v[k].position[1])};
    }
    return b;
  };
  for (std::size_t t = 0; t < n; ++t) {
    for (std::size_t u = t + 1; u < n; ++u) {
      const auto a = box(t), b = box(u);
      // The comparison is strict, so widened boxes that just touch still count as meeting. With a
      // margin of 2, two triangles are free to swap only when the gap between them is more than 4.
      const bool meet = !(a[2] + margin < b[0] - margin || b[2] + margin < a[0] - margin ||
                          a[3] + margin < b[1] - margin || b[3] + margin < a[1] - margin);
      if (meet) {
        EXPECT_LT(moved_to[t], moved_to[u]) << "triangles " << t << " and " << u << " swapped";
      }
    }
  }
}

// Each odd row's stripe is followed by its own separator and the next row's, which gives 6 × 2 =
// 12 runs. A stripe is 47 pixels clear of the separators before it, so it can move ahead of them,
// while each separator stays behind the stripe it blends over. That leaves 6 stripes of 6 indices,
// 36, then 11 separators, 66.
TEST(RectModes, StripedRowsGatherIntoOneRunPerMode) {
  const Vertex stripe = with({0, 0, 0, 0}, {0, 0, 0, 0});
  Vertex separator = stripe;
  separator.color[3] = 0.15f;
  std::vector<Vertex> v;
  std::vector<std::uint32_t> i;
  // Rows 48 high: a stripe on every odd row, a separator on each row's top
  // edge but the first, over the stripe there.
  for (int row = 0; row < 12; ++row) {
    const float y = 48.0f * static_cast<float>(row);
    if (row % 2 == 1) add_box(v, i, stripe, 0, y, 400, 48);
    if (row > 0) add_box(v, i, separator, 12, y, 376, 1);
  }
  ASSERT_EQ(rect_runs(v, i).size(), 12u);
  const auto grouped = group_rect_runs(v, i, 2);
  ASSERT_TRUE(grouped.has_value());
  EXPECT_THAT(grouped->runs, ElementsAre(run(0, 36, RectMode::OpaqueFill), run(36, 66, RectMode::Fill)));
  expect_same_pixels(v, i, *grouped, 2);
}

TEST(RectModes, TrianglesThatMeetKeepTheirOrder) {
  Vertex fill = with({0, 0, 0, 0}, {0, 0, 0, 0});
  fill.color[3] = 0.5f;
  const Vertex opaque = with({0, 0, 0, 0}, {0, 0, 0, 0});
  const Vertex rounded = with({6, 6, 6, 6}, {0, 0, 0, 0});
  struct Box {
    const Vertex* proto;
    float x, y, w, h;
  };
  struct Case {
    const char* name;
    std::vector<Box> boxes;
    // Modes of the runs after gathering; empty when nothing moves.
    std::vector<RectMode> runs;
  };
  // In the held row the fill at 300 clears the opaque box at 200 and joins the fill at 100. The
  // last rounded box lies on that opaque box, so it cannot pass it to reach the first one and
  // keeps a run of its own. The final row has nothing to join, and the result is then none, not an
  // unchanged copy.
  const Case cases[] = {
      {"each over the last", {{&opaque, 0, 0, 10, 10}, {&fill, 5, 5, 10, 10}, {&opaque, 10, 10, 10, 10}}, {}},
      {"the third clear of the second",
       {{&opaque, 0, 0, 10, 10}, {&fill, 0, 0, 10, 10}, {&opaque, 50, 0, 10, 10}},
       {RectMode::OpaqueFill, RectMode::Fill}},
      // Widened by 2 each, boxes 3 apart meet and 5 apart do not.
      {"within the margin", {{&opaque, 0, 0, 10, 10}, {&fill, 20, 0, 10, 10}, {&opaque, 33, 0, 10, 10}}, {}},
      {"beyond the margin",
       {{&opaque, 0, 0, 10, 10}, {&fill, 20, 0, 10, 10}, {&opaque, 35, 0, 10, 10}},
       {RectMode::OpaqueFill, RectMode::Fill}},
      // It may join the first run of its mode only past every run it meets.
      {"held behind a run it meets",
       {{&rounded, 0, 0, 10, 10},
        {&fill, 100, 0, 10, 10},
        {&opaque, 200, 0, 10, 10},
        {&fill, 300, 0, 10, 10},
        {&rounded, 200, 0, 10, 10}},
       {RectMode::Rounded, RectMode::Fill, RectMode::OpaqueFill, RectMode::Rounded}},
      {"two runs of two modes", {{&opaque, 0, 0, 10, 10}, {&fill, 50, 0, 10, 10}}, {}},
  };
  for (const Case& c : cases) {
    std::vector<Vertex> v;
    std::vector<std::uint32_t> i;
    for (const Box& b : c.boxes) add_box(v, i, *b.proto, b.x, b.y, b.w, b.h);
    const auto grouped = group_rect_runs(v, i, 2);
    if (c.runs.empty()) {
      EXPECT_FALSE(grouped.has_value()) << c.name;
      continue;
    }
    ASSERT_TRUE(grouped.has_value()) << c.name;
    std::vector<RectMode> modes;
    for (const RectRun& r : grouped->runs) modes.push_back(r.mode);
    EXPECT_EQ(modes, c.runs) << c.name;
    // The list of modes alone would not notice two overlapping triangles swapped within a run, so
    // the order is checked triangle by triangle as well.
    expect_same_pixels(v, i, *grouped, 2);
  }
}

TEST(RectModes, BatchesWithoutClearBoxesOrModesAreNotGathered) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Vertex opaque = with({0, 0, 0, 0}, {0, 0, 0, 0});
  Vertex fill = opaque;
  fill.color[3] = 0.5f;
  std::vector<Vertex> v;
  std::vector<std::uint32_t> i;
  // v.empty() holds only for the first box, so the order is opaque and fill at 0, two fills at
  // 100, then the opaque box added below at 200. That last one is clear of the fills and can join
  // the first.
  for (const float x : {0.0f, 0.0f, 100.0f, 100.0f}) add_box(v, i, x == 0 && v.empty() ? opaque : fill, x, 0, 10, 10);
  add_box(v, i, opaque, 200, 0, 10, 10);
  // The intact batch does gather, so each refusal below comes from the single change made to its
  // copy.
  ASSERT_TRUE(group_rect_runs(v, i, 2).has_value());
  auto bad = v;
  // Vertex 17 is the second corner of the fifth box, the one that would otherwise move. With NaN
  // in its bounds, comparisons could wrongly report it clear of the others.
  bad[17].position[0] = nan;
  EXPECT_FALSE(group_rect_runs(bad, i, 2).has_value()) << "NaN position";
  bad = v;
  bad[17].position[1] = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(group_rect_runs(bad, i, 2).has_value()) << "infinite position";
  auto past = i;
  // The batch has 20 vertices, so this index is 20, the first one out of range.
  past.back() = static_cast<std::uint32_t>(v.size());
  EXPECT_FALSE(group_rect_runs(v, past, 2).has_value()) << "index past the vertices";
  auto partial = i;
  partial.push_back(0);
  EXPECT_FALSE(group_rect_runs(v, partial, 2).has_value()) << "incomplete triangle";
}

}  // namespace
}  // namespace lumbra2::gpu
