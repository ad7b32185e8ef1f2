#include "lumbra2/gpu/occlusion.hpp"

#include <gtest/gtest.h>

#include "lumbra2/gpu/tile_atlas.hpp"

namespace lumbra2::gpu {
namespace {

// An image quad as the batcher emits one: corners from (x, y) to (x + w,
// y + h), texture coordinates from (u, v) to (u + uw, v + vh).
struct Quad {
  std::vector<render::Vertex> vertices;
  std::vector<std::uint32_t> indices{0, 1, 2, 0, 2, 3};
};
Quad image_quad(float x, float y, float w, float h, float u, float v, float uw, float vh, float alpha = 1) {
  Quad q;
  const float px[4][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
  const float uv[4][2] = {{u, v}, {u + uw, v}, {u + uw, v + vh}, {u, v + vh}};
  for (int k = 0; k < 4; ++k) {
    render::Vertex vx;
    vx.position = {px[k][0], px[k][1]};
    vx.uv = {uv[k][0], uv[k][1]};
    vx.color = {1, 1, 1, alpha};
    vx.data = {2, 0, 0, 0};
    q.vertices.push_back(vx);
  }
  return q;
}

std::uint64_t slots(std::initializer_list<int> opaque) {
  std::uint64_t mask = 0;
  for (const int s : opaque) mask |= std::uint64_t{1} << s;
  return mask;
}

TEST(Occlusion, RgbaIsOpaqueOnlyWhenEveryAlphaIs255) {
  EXPECT_TRUE(rgba_opaque(std::vector<std::uint8_t>{1, 2, 3, 255, 0, 0, 0, 255}));
  EXPECT_FALSE(rgba_opaque(std::vector<std::uint8_t>{1, 2, 3, 255, 255, 255, 255, 254}));
  EXPECT_TRUE(rgba_opaque({}));
}

TEST(Occlusion, TileQuadIsOpaqueWhereItsLinearSamplesWeighOnlyOpaqueSlots) {
  constexpr float kSlot = 0.125f;
  struct Case {
    const char* name;
    Quad quad;
    std::uint64_t opaque;
    bool want;
  };
  const Case cases[] = {
      // One texel a pixel on whole pixels: every sample hits a texel centre.
      {"slot 1, whole pixels, slot 0 transparent", image_quad(0, 0, 256, 256, kSlot, 0, kSlot, kSlot), slots({1}),
       true},
      {"slot 1 itself transparent", image_quad(0, 0, 256, 256, kSlot, 0, kSlot, kSlot), slots({0, 2}), false},
      // A quarter pixel on: the left column's samples weigh slot 0's texels.
      {"slot 1, a quarter pixel on, slot 0 transparent", image_quad(0.25f, 0, 256, 256, kSlot, 0, kSlot, kSlot),
       slots({1}), false},
      {"slot 1, a quarter pixel on, slot 0 opaque", image_quad(0.25f, 0, 256, 256, kSlot, 0, kSlot, kSlot),
       slots({0, 1}), true},
      // The bottom row's samples weigh the slot below (slot 9).
      {"slot 1, a quarter pixel down", image_quad(0, -0.25f, 256, 256, kSlot, 0, kSlot, kSlot), slots({1}), false},
      {"slot 1, a quarter pixel down, slot 9 opaque", image_quad(0, -0.25f, 256, 256, kSlot, 0, kSlot, kSlot),
       slots({1, 9}), true},
      // Slot 0 at the atlas's edge: samples past it clamp into the slot.
      {"slot 0, a quarter pixel on", image_quad(0.25f, 0, 256, 256, 0, 0, kSlot, kSlot), slots({0}), true},
      // Four times smaller: samples two texels in from each edge.
      {"slot 1 shrunk", image_quad(3, 5, 64, 64, kSlot, 0, kSlot, kSlot), slots({1}), true},
      // The lower half of slot 1 shown at twice its size: as far as the
      // slot's bottom edge, where samples weigh slot 9's first row.
      {"half of slot 1 enlarged", image_quad(0, 0, 256, 256, kSlot, kSlot / 2, kSlot / 2, kSlot / 2), slots({1}),
       false},
      {"a translucent tint", image_quad(0, 0, 256, 256, kSlot, 0, kSlot, kSlot, 0.5f), slots({1}), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(opaque_image_quad(c.quad.vertices, c.quad.indices, 0, TexelOpacity::tile_slots(c.opaque),
                                kTileAtlasSize, kTileAtlasSize, {1, 1}),
              c.want)
        << c.name;
  }
}

TEST(Occlusion, WholeImagesAndRunsOfQuads) {
  const Quad q = image_quad(0.3f, 0.7f, 10, 10, 0, 0, 1, 1);
  EXPECT_TRUE(opaque_image_quad(q.vertices, q.indices, 0, TexelOpacity::whole(), 4, 4, {1.5, 1.5}));
  EXPECT_FALSE(opaque_image_quad(q.vertices, q.indices, 0, TexelOpacity::none(), 4, 4, {1, 1}));
  // Turned a quarter: its corners are no longer axis-aligned.
  Quad turned = q;
  turned.vertices[1].position = {0.3f, 10.7f};
  turned.vertices[3].position = {10.3f, 0.7f};
  turned.vertices[2].position = {10.3f, 10.7f};
  EXPECT_FALSE(opaque_image_quad(turned.vertices, turned.indices, 0, TexelOpacity::whole(), 4, 4, {1, 1}));

  // Opaque, opaque, translucent, opaque: three runs, the first two joined.
  std::vector<render::Vertex> v;
  std::vector<std::uint32_t> idx;
  for (const float alpha : {1.0f, 1.0f, 0.5f, 1.0f}) {
    const Quad one = image_quad(0, 0, 8, 8, 0, 0, 1, 1, alpha);
    for (const std::uint32_t i : one.indices) idx.push_back(i + static_cast<std::uint32_t>(v.size()));
    v.insert(v.end(), one.vertices.begin(), one.vertices.end());
  }
  EXPECT_EQ(image_runs(v, idx, TexelOpacity::whole(), 1, 1, {1, 1}),
            (std::vector<ImageRun>{{0, 12, true}, {12, 6, false}, {18, 6, true}}));
  EXPECT_EQ(image_runs(v, idx, TexelOpacity::none(), 1, 1, {1, 1}), (std::vector<ImageRun>{{0, 24, false}}));
  EXPECT_TRUE(image_runs(v, {}, TexelOpacity::whole(), 1, 1, {1, 1}).empty());
}

// A pixel is painted when its centre lies inside a quad's box cut to its
// scissor, clear of the edge by the rasteriser's margin: a centre on an
// edge may go either way.
TEST(Occlusion, OccludersPaintThePixelsWhoseCentresLieInside) {
  const QuadBox everywhere{-1e9, -1e9, 1e9, 1e9};
  Occluders o;
  EXPECT_TRUE(o.painted().empty());
  o.add({0.5, 10.5, 100.5, 58.5}, true, everywhere);  // edges through pixel centres
  o.add({0, 60, 80.3, 124.2}, false, {0, 0, 64, 100});  // cut to its scissor
  o.add({200.25, 0.75, 270.75, 64.25}, false, everywhere);
  o.add({0, 0, 10, 10}, false, everywhere);  // too small to keep
  EXPECT_EQ(o.painted(), (std::vector<PixelRect>{{1, 11, 100, 58}, {0, 60, 64, 100}, {200, 1, 271, 64}}));
}

TEST(Occlusion, OccludersHideWhatTheirQuadsCoverTogether) {
  const QuadBox everywhere{-1e9, -1e9, 1e9, 1e9};
  Occluders o;
  EXPECT_FALSE(o.hide({0, 0, 10, 10}, false, everywhere));
  // Four quarters of 0..200 x 0..200.
  o.add({0, 0, 100, 100}, false, everywhere);
  o.add({100, 0, 200, 100}, false, everywhere);
  o.add({0, 100, 100, 200}, false, everywhere);
  EXPECT_TRUE(o.hide({10, 10, 190, 90}, false, everywhere));  // under two of them
  EXPECT_FALSE(o.hide({10, 10, 190, 190}, false, everywhere));
  o.add({100, 100, 200, 200}, false, everywhere);
  EXPECT_TRUE(o.hide({0, 0, 200, 200}, false, everywhere));
  EXPECT_FALSE(o.hide({0, 0, 200.01, 200}, false, everywhere));
  // Edges shared with quads of another vertex shift are not trusted; those
  // a fraction of a pixel inside are.
  EXPECT_FALSE(o.hide({0, 0, 200, 200}, true, everywhere));
  EXPECT_TRUE(o.hide({0.5, 0.5, 199.5, 199.5}, true, everywhere));
  // Either shift, not known which: never exactly.
  EXPECT_FALSE(o.hide({0, 0, 200, 200}, std::nullopt, everywhere));
  EXPECT_TRUE(o.hide({0.5, 0.5, 199.5, 199.5}, std::nullopt, everywhere));
  // Past the scissor's edge is not drawn: sharing it is no edge.
  EXPECT_TRUE(o.hide({0.5, 0.5, 200.5, 200.5}, true, {0, 0, 200, 200}));
  // Cut to the scissor: what lies outside it is not drawn.
  EXPECT_TRUE(o.hide({0, 0, 300, 150}, false, {0, 0, 200, 200}));
  EXPECT_TRUE(o.hide({500, 500, 600, 600}, false, {0, 0, 200, 200}));

  // Quads too small to keep hide nothing, even together.
  Occluders small;
  for (int x = 0; x < 200; x += 50) small.add({double(x), 0, x + 50.0, 50}, false, everywhere);
  EXPECT_TRUE(small.empty());
  EXPECT_FALSE(small.hide({0, 0, 200, 50}, false, everywhere));
  // A large quad is kept however little of it its scissor leaves.
  small.add({-1000, -1000, 10, 10}, false, {0, 0, 100, 100});
  EXPECT_TRUE(small.hide({0, 0, 10, 10}, false, everywhere));
  EXPECT_FALSE(small.hide({0, 0, 11, 10}, false, everywhere));
}

}  // namespace
}  // namespace lumbra2::gpu
