/*
 * Drives the batcher with display lists and a fake glyph shaper and checks the operations that
 * come out. The tests cover grouping and draw order, splitting at the vertex limit, reserved
 * sizes, transform and opacity, and the life of cached text runs. Most go through `run`, which
 * processes the fixture's list without clearing it, so a second call replays the earlier commands
 * along with new ones. The batcher also persists within a test, which the tests on reserved sizes
 * and cached runs rely on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "lumbra2/render/batcher/batcher.hpp"
#include "lumbra2/testing/fake_glyph_shaper.hpp"
#include "support/siphash.hpp"

namespace lumbra2::render::batcher {
namespace {

using core::Color;
using core::Point;
using core::Rect;
using core::Transform;
using display_list::DisplayList;

const Color kRed{1, 0, 0, 1};
const Color kBlue{0, 0, 1, 1};

// GoogleTest builds a new fixture for each test, so frame numbers, caches and shaping counts start
// afresh.
class BatcherTest : public ::testing::Test {
 protected:
  std::vector<RenderOp> run() { return batcher.process(list, atlas); }
  // Throws when the index is out of range or the operation is an effect bracket, which fails the
  // test.
  static const Draw& draw(const std::vector<RenderOp>& ops, std::size_t i) { return std::get<Draw>(ops.at(i)); }

  DisplayList list;
  Batcher batcher;
  lumbra2::testing::FakeGlyphShaper atlas;
};

TEST_F(BatcherTest, StateOnlyListsMakeNoDraws) {
  EXPECT_TRUE(run().empty());
  list.push_clip({0, 0, 10, 10});
  list.push_transform(Transform::translate(1, 1));
  list.push_opacity(0.5f);
  list.pop_opacity();
  list.pop_transform();
  list.push_z_barrier();
  list.pop_clip();
  EXPECT_TRUE(run().empty());

  // The state commands above are still in the list and replayed, yet only the two brackets come
  // out. An effect layer yields its brackets even with nothing drawn inside.
  list.push_effect_layer(display_list::Effect::make(display_list::EffectKind::Blur, {4}), {0, 0, 200, 100});
  list.pop_effect_layer();
  const auto ops = run();
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(std::get<BeginEffect>(ops[0]).effect.kind, display_list::EffectKind::Blur);
  EXPECT_EQ(std::get<BeginEffect>(ops[0]).bounds, (Rect{0, 0, 200, 100}));
  EXPECT_TRUE(std::holds_alternative<EndEffect>(ops[1]));
}

TEST_F(BatcherTest, RectsOfOneClipShareOneDraw) {
  list.push_clip({0, 0, 500, 500});
  // 100 quads of 4 vertices and 6 indices make the 400 and 600 expected below.
  for (int i = 0; i < 100; ++i) list.push_rect({float(i), 0, 4, 4}, kRed, {});
  const auto ops = run();
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(draw(ops, 0).vertices.size(), 400u);
  EXPECT_EQ(draw(ops, 0).indices.size(), 600u);
  EXPECT_EQ(draw(ops, 0).pipeline, PipelineKind::Rect);
  EXPECT_EQ(draw(ops, 0).clip, (ClipRect{0, 0, 500, 500, {}, true}));
  // The second quad's indices count from its own first vertex.
  EXPECT_EQ(std::vector<std::uint32_t>(draw(ops, 0).indices.begin() + 6, draw(ops, 0).indices.begin() + 12),
            (std::vector<std::uint32_t>{4, 5, 6, 4, 6, 7}));
}

TEST_F(BatcherTest, GroupsDrawByPriorityAndFlushPointsKeepPaintersOrder) {
  list.push_image({0, 0, 4, 4}, 3, {0, 0, 1, 1}, kRed);
  list.push_image({0, 0, 4, 4}, 1, {0, 0, 1, 1}, kRed);
  list.push_line_strip({{0, 0}, {5, 5}}, kRed, 1);
  list.push_rect({0, 0, 4, 4}, kRed, {});
  auto ops = run();
  ASSERT_EQ(ops.size(), 4u);
  EXPECT_EQ(draw(ops, 0).pipeline, PipelineKind::Rect);
  EXPECT_EQ(draw(ops, 1).pipeline, PipelineKind::Line);
  EXPECT_EQ(draw(ops, 2).texture, TextureId::image_id(1));
  EXPECT_EQ(draw(ops, 3).texture, TextureId::image_id(3));

  list.clear();
  list.push_image({0, 0, 4, 4}, 1, {0, 0, 1, 1}, kRed);
  // The barrier ends the group, so the image stays under the rect although Image has the higher
  // priority number.
  list.push_z_barrier();
  list.push_rect({0, 0, 4, 4}, kRed, {});
  ops = run();
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(draw(ops, 0).pipeline, PipelineKind::Image);
  EXPECT_EQ(draw(ops, 1).pipeline, PipelineKind::Rect);
}

TEST_F(BatcherTest, ShadowsAndGlowsFlushWhatCameBefore) {
  list.push_rect({0, 0, 10, 10}, kRed, {});
  // The shadow closes the first rect's group and opens one of its own. Without that flush both
  // rects would share one draw, and the shadow, at priority 0, would come before them.
  list.push_shadow({0, 0, 10, 10}, kRed, 4, 0, 0, {});
  list.push_rect({0, 0, 10, 10}, kRed, {});
  list.push_glow_shadow({0, 0, 10, 10}, kRed, 4, 0, 0, {});
  const auto ops = run();
  ASSERT_EQ(ops.size(), 4u);
  EXPECT_EQ(draw(ops, 0).pipeline, PipelineKind::Rect);
  // The shadow's group also holds the next rect, which draws over it.
  EXPECT_EQ(draw(ops, 1).pipeline, PipelineKind::Shadow);
  // The glow has flushed this group as well, so it stands alone in the last draw.
  EXPECT_EQ(draw(ops, 2).pipeline, PipelineKind::Rect);
  EXPECT_EQ(draw(ops, 3).pipeline, PipelineKind::Glow);
}

TEST_F(BatcherTest, KeysDifferingOnlyInClipRadiiKeepCreationOrder) {
  const ClipRect round{0, 0, 10, 10, {4, 4, 4, 4}, true};
  const ClipRect square{0, 0, 10, 10, {0, 0, 0, 0}, true};
  // Both orders are tried, so that an order derived from the radii themselves would fail one of
  // the two rounds.
  for (const bool round_first : {true, false}) {
    const ClipRect& first = round_first ? round : square;
    const ClipRect& second = round_first ? square : round;
    batcher.process_command(display_list::RoundedRect{{}, {}, first, {0, 0, 1, 1}, kRed, {}}, atlas);
    batcher.process_command(display_list::RoundedRect{{}, {}, second, {0, 0, 1, 1}, kBlue, {}}, atlas);
    // Returns to the first key after another bucket was current: it must join the existing bucket,
    // hence 8 vertices there, and not open a third.
    batcher.process_command(display_list::RoundedRect{{}, {}, first, {0, 0, 1, 1}, kRed, {}}, atlas);
    // Commands handled one at a time are not flushed by `process`, so the test flushes and
    // collects the operations itself.
    batcher.flush_all_buckets();
    const auto ops = batcher.take_ops();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(draw(ops, 0).clip, first);
    EXPECT_EQ(draw(ops, 0).vertices.size(), 8u);
    EXPECT_EQ(draw(ops, 1).clip, second);
  }
}

using Triangle = std::array<std::array<float, 2>, 3>;

// Turns draws back into triangles of positions, in paint order. Looking through the indices makes
// the result independent of how vertices are numbered or copied between chunks, so split and
// unsplit output can be compared directly.
std::vector<Triangle> triangles_of(const std::vector<RenderOp>& ops) {
  std::vector<Triangle> out;
  for (const RenderOp& op : ops) {
    const Draw& d = std::get<Draw>(op);
    EXPECT_LE(d.vertices.size(), kMaxDrawVertices);
    EXPECT_EQ(d.indices.size() % 3, 0u);
    for (std::size_t i = 0; i + 2 < d.indices.size(); i += 3) {
      Triangle t;
      for (std::size_t c = 0; c < 3; ++c) {
        const std::uint32_t index = d.indices[i + c];
        // Reported and abandoned here, since reading the vertex would go past the end of the
        // vector.
        if (index >= d.vertices.size()) {
          ADD_FAILURE() << "index " << index << " outside " << d.vertices.size() << " vertices";
          return out;
        }
        t[c] = d.vertices[index].position;
      }
      out.push_back(t);
    }
  }
  return out;
}

TEST_F(BatcherTest, QuadBucketsSplitAtTheVertexLimit) {
  // 16,384 quads are 65,536 vertices, exactly the limit, so they must still fit in one draw.
  for (int q = 0; q < 16384; ++q) list.push_rect({float(q), 0, 0.5f, 0.5f}, kRed, {});
  auto ops = run();
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(draw(ops, 0).vertices.size(), 65536u);

  // Added to the list already there. Its x of -1 is used by no other quad, so the last check can
  // tell that this one opened the second draw.
  list.push_rect({-1, 0, 0.5f, 0.5f}, kRed, {});  // 16,385 quads
  ops = run();
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(draw(ops, 0).vertices.size(), 65536u);
  // 16,384 quads at 6 indices each.
  EXPECT_EQ(draw(ops, 0).indices.size(), 98304u);
  EXPECT_EQ(draw(ops, 1).vertices.size(), 4u);
  EXPECT_EQ(draw(ops, 1).indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(draw(ops, 1).vertices[0].position, (std::array<float, 2>{-1, 0}));
}

// A fan refers back to its centre from every triangle: a chunk boundary must
// fall between triangles and the centre must be copied into the next chunk.
TEST_F(BatcherTest, SplitKeepsWholeTrianglesInOrder) {
  struct Case {
    int quads;
    int fan_points;
  } cases[] = {{16383, 200}, {0, 70000}, {16000, 70000}};
  // The first case leaves room for 4 vertices (16,383 quads use 65,532) when a fan of 200 arrives.
  // The second is a fan too large for a draw by itself. The third puts such a fan behind 64,000
  // quad vertices.
  for (const Case& c : cases) {
    list.clear();
    std::vector<Triangle> want;
    for (int q = 0; q < c.quads; ++q) {
      const float x = float(q);
      list.push_rect({x, 0, 0.5f, 0.5f}, kRed, {});
      // The corners and the two triangles follow the batcher's quad order. Steps of a half are
      // exact in a float at this size, so positions can be compared with `==`.
      const std::array<float, 2> p0{x, 0}, p1{x + 0.5f, 0}, p2{x + 0.5f, 0.5f}, p3{x, 0.5f};
      want.push_back({p0, p1, p2});
      want.push_back({p0, p2, p3});
    }
    std::vector<Vertex> fan(c.fan_points);
    std::vector<std::uint32_t> indices;
    // At y 1000 no fan point coincides with a quad corner, so a mixed-up index cannot pass
    // unnoticed.
    for (int k = 0; k < c.fan_points; ++k) fan[k].position = {float(k), 1000};
    // A fan of n points gives n - 2 triangles, all starting at point 0.
    for (int k = 1; k + 1 < c.fan_points; ++k) {
      indices.insert(indices.end(), {0u, std::uint32_t(k), std::uint32_t(k + 1)});
      want.push_back({fan[0].position, fan[k].position, fan[k + 1].position});
    }
    list.push_canvas(fan, indices);
    const auto ops = run();
    // Makes sure the case really did need more than one draw; the comparison below would also hold
    // for a single one.
    EXPECT_GE(ops.size(), 2u);
    EXPECT_EQ(triangles_of(ops), want) << c.quads << " quads, " << c.fan_points << " fan points";
  }
}

// Each colour's first and last triangle in the order the draws paint them.
std::map<std::string, std::pair<std::size_t, std::size_t>> paint_spans(
    const std::vector<RenderOp>& ops, const std::vector<std::pair<std::string, Color>>& names) {
  // Maps a name to the numbers of its first and last triangle, counted across all draws. Names
  // whose colour is never painted have no entry, which callers must check.
  std::map<std::string, std::pair<std::size_t, std::size_t>> spans;
  std::size_t n = 0;
  for (const RenderOp& op : ops) {
    const auto* d = std::get_if<Draw>(&op);
    if (d == nullptr) continue;
    for (std::size_t i = 0; i + 2 < d->indices.size(); i += 3, ++n) {
      // The first corner stands for the whole triangle. The match is exact, so it works for
      // colours drawn at full opacity.
      const auto& c = d->vertices.at(d->indices[i]).color;
      for (const auto& [name, colour] : names) {
        if (c == std::array<float, 4>{colour.r, colour.g, colour.b, colour.a}) {
          // The first sighting sets both ends of the span; later ones leave the start alone and
          // move the end.
          auto [it, fresh] = spans.try_emplace(name, n, n);
          it->second.second = n;
        }
      }
    }
  }
  return spans;
}

// A shadow paints over what it overlaps of the shapes before it and under
// what it overlaps of those after it, whatever their pipelines (a glow over
// both); and shapes on either side of a shadow keep their order where they
// overlap.
TEST_F(BatcherTest, ShadowsKeepPaintersOrderWhereShapesOverlap) {
  enum class Kind { Box, Inset, Glow };
  // The colours serve as labels: no two are alike, so `paint_spans` can trace a triangle back to
  // the shape that made it.
  const std::vector<std::pair<std::string, Color>> names = {
      {"A", {1, 0, 0, 1}},   {"B", {0, 0, 1, 1}},   {"S", {0, 1, 0, 0.5f}}, {"T", {1, 1, 0, 1}},
      {"S0", {0, 0.1f, 0, 0.5f}}, {"S1", {0, 0.2f, 0, 0.5f}}, {"S2", {0, 0.3f, 0, 0.5f}},
      {"R0", {0.1f, 0, 0, 1}}, {"R1", {0.2f, 0, 0, 1}}, {"R2", {0.3f, 0, 0, 1}}};
  const auto colour = [&](const std::string& name) {
    for (const auto& [n, c] : names) {
      if (n == name) return c;
    }
    // A misspelt name is reported here instead of quietly yielding a colour that matches nothing.
    ADD_FAILURE() << "no colour " << name;
    return Color{};
  };
  const auto shadow = [&](Kind kind, const Rect& r, const std::string& name) {
    if (kind == Kind::Box) list.push_shadow(r, colour(name), 4, 0, 1, {});
    if (kind == Kind::Inset) list.push_inner_shadow(r, colour(name), 4, 0, 1, {});
    if (kind == Kind::Glow) list.push_glow_shadow(r, colour(name), 4, 0, 0, {});
  };
  const auto rect = [&](const Rect& r, const std::string& name) { list.push_rect(r, colour(name), {4, 4, 4, 4}); };
  struct Case {
    const char* name;
    // Takes the kind as an argument so that one scene can be built with a box shadow, an inner
    // shadow and a glow in turn.
    std::function<void(Kind)> build;
    std::vector<std::pair<std::string, std::string>> before;  // first paints before second
  };
  const Case cases[] = {
      {"over the shape before, under the shape after",
       [&](Kind k) {
         // A covers 0 to 20, the shadow 10 to 30 and B 20 to 40 on both axes, so the shadow
         // overlaps the shape before it and the one after it.
         rect({0, 0, 20, 20}, "A");
         shadow(k, {10, 10, 20, 20}, "S");
         rect({20, 20, 20, 20}, "B");
       },
       {{"A", "S"}, {"S", "B"}}},
      {"a row of cards two pixels apart, each shadow reaching the card before",
       [&](Kind k) {
         for (int i = 0; i < 3; ++i) {
           // Cards start at x 0, 22 and 44 and are 20 wide. If the three shadows shared a group
           // they would all be drawn before the cards, and S1 would not cover R0.
           const Rect card{22.0f * float(i), 0, 20, 20};
           shadow(k, card, "S" + std::to_string(i));
           rect(card, "R" + std::to_string(i));
         }
       },
       {{"S0", "R0"}, {"R0", "S1"}, {"S1", "R1"}, {"R1", "S2"}, {"S2", "R2"}}},
      {"text before and after the shadow",
       [&](Kind k) {
         // Both texts use the same pipeline, so without a flush at the shadow they could share a
         // draw and could not lie on either side of it.
         list.push_text("abc", {0, 0, 40, 20}, colour("T"), 12);
         shadow(k, {0, 0, 40, 20}, "S");
         list.push_text("abc", {0, 0, 40, 20}, colour("A"), 12);
       },
       {{"T", "S"}, {"S", "A"}}},
      {"a rect over an earlier text, with a shadow elsewhere between them",
       [&](Kind k) {
         list.push_text("abc", {0, 0, 40, 20}, colour("T"), 12);
         // The shadow touches neither shape, yet the order of T and B has to hold. In a single
         // group the rect, at priority 2, would be drawn before the text, at 5.
         shadow(k, {400, 400, 20, 20}, "S");
         rect({0, 0, 40, 20}, "B");
       },
       {{"T", "B"}}},
      {"an earlier image under a later shadow and rect",
       [&](Kind k) {
         list.push_image({0, 0, 20, 20}, 7, {0, 0, 1, 1}, colour("A"));
         // The same check for an image, whose priority of 4 would put it over the rect if the two
         // met in one group.
         shadow(k, {300, 300, 20, 20}, "S");
         rect({5, 5, 20, 20}, "B");
       },
       {{"A", "B"}}},
      {"overlapping only once moved by the transform",
       [&](Kind k) {
         // As pushed, the three shapes lie at x 100, 0 and 200 and do not meet. The transforms
         // bring the shadow and B to 100 as well, so all three cover the same area.
         rect({100, 0, 20, 20}, "A");
         list.push_transform(Transform::translate(100, 0));
         shadow(k, {0, 0, 20, 20}, "S");
         list.pop_transform();
         list.push_transform(Transform::translate(-100, 0));
         rect({200, 0, 20, 20}, "B");
         list.pop_transform();
       },
       {{"A", "S"}, {"S", "B"}}},
  };
  for (const Case& c : cases) {
    for (const Kind kind : {Kind::Box, Kind::Inset, Kind::Glow}) {
      list.clear();
      c.build(kind);
      const auto spans = paint_spans(run(), names);
      // Only the listed pairs are checked; the order of other shapes in a scene is left open.
      for (const auto& [first, second] : c.before) {
        // A glow draws last in its group, over the shapes after it too.
        if (kind == Kind::Glow && first[0] == 'S') continue;
        // Both shapes must have been painted, otherwise the lookups below would throw instead of
        // naming the case.
        ASSERT_TRUE(spans.contains(first) && spans.contains(second)) << c.name;
        // Compares the last triangle of one with the first of the other, so the two spans may not
        // even interleave.
        EXPECT_LT(spans.at(first).second, spans.at(second).first)
            << c.name << " (kind " << int(kind) << "): " << first << " before " << second;
      }
    }
  }
}

// A bucket reserves what the bucket in its place held last frame: the
// page's big group its thousands of vertices, each small group after a
// shadow its own quad, not the big one's room.
TEST_F(BatcherTest, BucketsReserveWhatTheirPlaceHeldLastFrame) {
  // 1,000 quads take 4,000 vertices and 6,000 indices, well past the 256 and 384 a bucket starts
  // with when no earlier size is known.
  for (int i = 0; i < 1000; ++i) list.push_rect({float(i), 0, 1, 1}, kRed, {});
  for (int card = 0; card < 3; ++card) {
    list.push_shadow({float(card) * 30, 100, 20, 20}, kBlue, 4, 0, 1, {});
    list.push_rect({float(card) * 30, 100, 20, 20}, kRed, {});
  }
  (void)run();
  // The run before this one recorded the sizes; this one reserves by them.
  const auto ops = run();
  // One big rect bucket, then a shadow and a rect for each of the three cards.
  ASSERT_EQ(ops.size(), 7u);
  // Equality checks that the vector was reserved once and never grew, as growth would normally
  // leave spare room.
  EXPECT_EQ(draw(ops, 0).vertices.capacity(), 4000u);
  EXPECT_EQ(draw(ops, 0).indices.capacity(), 6000u);
  for (std::size_t i = 1; i < ops.size(); ++i) {
    // The cards' rects have the same key as the big bucket, so a lookup by key alone could give
    // them its 4,000. Going by creation order gives each one quad's room.
    EXPECT_EQ(draw(ops, i).vertices.capacity(), 4u) << i;
    EXPECT_EQ(draw(ops, i).indices.capacity(), 6u) << i;
  }
}

// More textures than a group usually holds: every key still finds its own
// bucket, and the draws come in texture order.
TEST_F(BatcherTest, ManyImageTexturesEachGatherTheirQuads) {
  for (int round = 0; round < 2; ++round) {
    // Twelve textures exceed the eight buckets searched one by one, so the later ones in the first
    // round, and the second round's return to them, go through the map. Counting down makes
    // creation order the reverse of the expected draw order.
    for (std::uint32_t t = 12; t > 0; --t) list.push_image({float(t), float(round), 1, 1}, t, {0, 0, 1, 1}, kRed);
  }
  const auto ops = run();
  ASSERT_EQ(ops.size(), 12u);
  for (std::uint32_t t = 1; t <= 12; ++t) {
    const Draw& d = draw(ops, t - 1);
    EXPECT_EQ(d.texture, TextureId::image_id(t));
    ASSERT_EQ(d.vertices.size(), 8u);
    // The y coordinate is the round number, so these two lines show that a bucket keeps its quads
    // in the order they were pushed.
    EXPECT_EQ(d.vertices[0].position, (std::array<float, 2>{float(t), 0}));
    EXPECT_EQ(d.vertices[4].position, (std::array<float, 2>{float(t), 1}));
  }
}

// Segments are instances, not vertices: strips of any length share one draw
// of their clip, in their order, past the vertex limit of the other kinds.
TEST_F(BatcherTest, LineStripsShareOneDrawWhateverTheirLength) {
  // 196,608 segments, three times what a draw may hold in vertices.
  const std::size_t segments = 3 * kMaxDrawVertices;
  std::vector<Point> points;
  // One point more than there are segments, with y alternating between 0 and 1, so that
  // neighbouring segments differ and a skipped or swapped one shows.
  for (std::size_t i = 0; i <= segments; ++i) points.push_back({float(i), float(i % 2)});
  list.push_rect({0, 0, 1, 1}, kRed, {});
  list.push_line_strip(points, kBlue, 1);
  list.push_line_strip({{0, 5}, {3, 5}}, kRed, 2);
  const auto ops = run();
  ASSERT_EQ(ops.size(), 2u);
  const Draw& d = draw(ops, 1);
  EXPECT_EQ(d.pipeline, PipelineKind::Line);
  EXPECT_TRUE(d.vertices.empty());
  // The long strip's segments plus the single one of the short strip.
  ASSERT_EQ(d.lines.size(), segments + 1);
  for (std::size_t i = 0; i < segments; ++i) {
    ASSERT_EQ(d.lines[i].ends, (std::array<float, 4>{float(i), float(i % 2), float(i + 1), float((i + 1) % 2)}))
        << "segment " << i;
  }
  // The second strip has another colour and width and still joins the same draw, because both are
  // stored with each segment and are not part of the bucket key.
  EXPECT_EQ(d.lines.back(), (LineInstance{{0, 5, 3, 5}, {1, 0, 0, 1}, 2}));
}

TEST_F(BatcherTest, TransformAndOpacityApplyWhenVerticesAreMade) {
  list.pop_opacity();  // nothing to pop: stays 1
  list.push_rect({0, 0, 10, 10}, kRed, {});
  list.push_transform(Transform::translate(5, 7));
  list.push_opacity(0.5f);
  list.push_opacity(0.5f);
  // Made under a move of (5, 7) and two nested opacities, 0.5 times 0.5. Its corner (1, 1) lands
  // on (6, 8), the opposite corner (11, 11) on (16, 18), and its alpha is 0.25.
  list.push_rect({1, 1, 10, 10}, kRed, {});
  list.pop_opacity();
  list.pop_transform();
  // One opacity is still pushed and the transform is gone, so this rect keeps its own position
  // with alpha 0.5.
  list.push_rect({1, 1, 10, 10}, kRed, {});
  const auto ops = run();
  // A single draw, since transform and opacity are worked into the vertices and do not separate
  // buckets.
  ASSERT_EQ(ops.size(), 1u);
  // The rects own vertices 0 to 3, 4 to 7 and 8 to 11; within a rect the corners run from the top
  // left, so index 6 is the second one's bottom right.
  const auto& v = draw(ops, 0).vertices;
  EXPECT_EQ(v[0].color[3], 1.0f);
  EXPECT_EQ(v[4].position, (std::array<float, 2>{6, 8}));
  EXPECT_EQ(v[6].position, (std::array<float, 2>{16, 18}));
  EXPECT_EQ(v[4].color[3], 0.25f);
  EXPECT_EQ(v[8].position, (std::array<float, 2>{1, 1}));
  EXPECT_EQ(v[8].color[3], 0.5f);
}

TEST(ShapedTextKey, HashesTextAndFamilyWithTheirTerminators) {
  // Rebuilds the expected hashes by hand, which pins the exact sequence of writes: the text and
  // 0xFF, or the presence flag, the name and 0xFF. An absent family writes the flag alone.
  support::SipHasher13 text;
  text.write("ab");
  text.write_u8(0xFF);
  support::SipHasher13 family;
  family.write_u64(1);
  family.write("Mono");
  family.write_u8(0xFF);
  support::SipHasher13 no_family;
  no_family.write_u64(0);
  const ShapedTextKey key = ShapedTextKey::make("ab", "Mono", 12, 0, false, 0);
  EXPECT_EQ(key.text_hash, text.finish());
  EXPECT_EQ(key.family_hash, family.finish());
  EXPECT_EQ(ShapedTextKey::make("ab", std::nullopt, 12, 0, false, 0).family_hash, no_family.finish());
  // 0 and -0.0 are equal as floats but have different bits, so they make different keys.
  EXPECT_FALSE(key == ShapedTextKey::make("ab", "Mono", 12, -0.0f, false, 0));  // by bits
}

TEST(ShapedRunCache, FindsEverySurvivorAfterGrowthAndRemoval) {
  ShapedRunCache cache;
  const auto key = [](int i) {
    // Equal text hashes force shared probe runs.
    return ShapedTextKey{std::uint64_t(i % 7), std::uint64_t(i), 12, 0, false, 0};
  };
  const auto run = std::make_shared<const std::vector<text::ShapedGlyph>>();
  // Odd keys are last used in frame 10 and even ones in frame 1, so a cut at 5 removes exactly
  // half.
  for (int i = 0; i < 1000; ++i) cache.insert_or_assign(key(i), run, i % 2 ? 10 : 1);
  // Key 3 is already present, so the size below must stay at 1,000.
  cache.insert_or_assign(key(3), run, 10);  // replaces
  EXPECT_EQ(cache.size(), 1000u);
  cache.remove_older_than(5);
  EXPECT_EQ(cache.size(), 500u);
  // Checks the removed keys as well as the kept ones: a removal must not hide a survivor stored
  // further along the same probe run.
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(cache.find(key(i)) != nullptr, i % 2 == 1) << i;
  cache.clear();
  EXPECT_EQ(cache.find(key(1)), nullptr);
}

TEST_F(BatcherTest, ShapedRunsLiveTwoFramesPastTheirLastUse) {
  // The arguments here must match those in `key` below, or `is_cached` would ask about a different
  // run.
  const auto shape = [&](std::string_view text) {
    return batcher.shape_text_cached_spacing(atlas, text, 12, 0, false, std::nullopt, 0);
  };
  const auto key = [](std::string_view text) { return ShapedTextKey::make(text, std::nullopt, 12, 0, false, 0); };
  while (batcher.frame() < 5) run();
  // Shaped in frame 5 and not asked for again, so this is the run that ages out first.
  const GlyphRun first = shape("five");
  shape("six");
  EXPECT_EQ(atlas.shape_calls, 2);
  run();  // frame 6
  // The same pointer twice means both came from the cache. The use also moves the run's age to
  // frame 6, which carries it past the sweep at 8.
  EXPECT_EQ(shape("six"), batcher.shape_text_cached_spacing(atlas, "six", 12, 0, false, std::nullopt, 0));
  EXPECT_EQ(atlas.shape_calls, 2);  // hits do not shape
  run();  // 7
  // `is_cached` looks without renewing the age, so checking does not keep a run alive.
  EXPECT_TRUE(batcher.is_cached(key("five")));
  run();  // 8: sweep
  // The sweep at frame 8 drops runs last used before frame 6: "five" goes and "six" just stays.
  EXPECT_FALSE(batcher.is_cached(key("five")));
  EXPECT_TRUE(batcher.is_cached(key("six")));
  EXPECT_EQ(first->size(), 4u);  // a caller's reference outlives the entry
  while (batcher.frame() < 11) run();
  // Unused since frame 6, but still held because no sweep has run since frame 8.
  EXPECT_TRUE(batcher.is_cached(key("six")));
  // The sweep at 12 drops what was last used before frame 10.
  run();  // 12
  EXPECT_FALSE(batcher.is_cached(key("six")));
}

// Runs of one text in several families, in turn: each family its own run.
TEST_F(BatcherTest, ShapedRunsOfOneTextAreKeptPerFamily) {
  // The family changes with each call, so the remembered family hash never applies and has to be
  // replaced each time. A stale one would mix up the runs.
  const std::optional<std::string_view> families[] = {"Icons", std::nullopt, "Mono", "Icons", std::nullopt, "Mono"};
  std::vector<GlyphRun> runs;
  for (const auto family : families) runs.push_back(batcher.shape_text_cached_spacing(atlas, "ab", 12, 0, false, family, 0));
  // Six requests, three shapings: the second round is answered from the cache.
  EXPECT_EQ(atlas.shape_calls, 3);
  EXPECT_EQ(batcher.cached_runs(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    // Compares pointers, so it asks for the very same run and not just equal glyphs.
    EXPECT_EQ(runs[i], runs[i + 3]) << i;
    EXPECT_TRUE(batcher.is_cached(ShapedTextKey::make("ab", families[i], 12, 0, false, 0))) << i;
  }
  EXPECT_NE(runs[0], runs[2]);
}

TEST_F(BatcherTest, AnAtlasResetDropsTheCache) {
  // Lets the batcher note the atlas generation before anything is cached.
  run();
  batcher.shape_text_cached_spacing(atlas, "a", 12, 0, false, std::nullopt, 0);
  batcher.shape_text_cached_spacing(atlas, "b", 12, 0, false, std::nullopt, 0);
  atlas.reset_atlas();
  // The reset is noticed at the start of this frame, when `process` compares generations.
  run();
  EXPECT_EQ(batcher.cached_runs(), 0u);
  batcher.shape_text_cached_spacing(atlas, "a", 12, 0, false, std::nullopt, 0);
  // "a" and "b" once each, then "a" again because its run was dropped.
  EXPECT_EQ(atlas.shape_calls, 3);

  // A reset during a shaping call drops the earlier runs, not the new one.
  class ResettingShaper : public lumbra2::testing::FakeGlyphShaper {
   public:
    std::vector<text::ShapedGlyph> shape_text_spaced(std::string_view text, std::uint16_t size, float width,
                                                     bool bold, std::optional<std::string_view> family,
                                                     float spacing) override {
      // Resets in the middle of the batcher's call, after its cache lookup has missed and before
      // the new run is stored.
      if (text == "full") reset_atlas();
      return FakeGlyphShaper::shape_text_spaced(text, size, width, bold, family, spacing);
    }
  } resetting;
  Batcher fresh;
  fresh.process(list, resetting);
  fresh.shape_text_cached_spacing(resetting, "a", 12, 0, false, std::nullopt, 0);
  fresh.shape_text_cached_spacing(resetting, "full", 12, 0, false, std::nullopt, 0);
  // "a" was dropped and "full" kept, which holds because the batcher checks the generation before
  // it stores the new run. Storing first would clear both.
  EXPECT_EQ(fresh.cached_runs(), 1u);
  EXPECT_TRUE(fresh.is_cached(ShapedTextKey::make("full", std::nullopt, 12, 0, false, 0)));
}

}  // namespace
}  // namespace lumbra2::render::batcher
