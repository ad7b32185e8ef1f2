// Which Rect program draws which triangles.
#include "lumbra2/gpu/rect_modes.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

namespace lumbra2::gpu {
namespace {

using ::testing::ElementsAre;
using render::Vertex;

Vertex with(std::array<float, 4> data, std::array<float, 4> data2) {
  Vertex v;
  v.color = {1, 0, 0, 1};
  v.data = data;
  v.data2 = data2;
  return v;
}

TEST(RectModes, EachVertexDataPicksTheGeneralProgramsMode) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    Vertex vertex;
    RectMode want;
  };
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

// Two triangles a quad, as the batcher emits them.
void add_quad(std::vector<Vertex>& v, std::vector<std::uint32_t>& i, const Vertex& proto) {
  const auto base = static_cast<std::uint32_t>(v.size());
  for (int k = 0; k < 4; ++k) v.push_back(proto);
  for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) i.push_back(base + k);
}

TEST(RectModes, RunsFollowDrawOrderAndJoinNeighboursOfOneMode) {
  Vertex fill = with({0, 0, 0, 0}, {0, 0, 0, 0});
  fill.color[3] = 0.5f;
  const Vertex rounded = with({6, 6, 6, 6}, {0, 0, 0, 0});
  std::vector<Vertex> v;
  std::vector<std::uint32_t> i;
  add_quad(v, i, fill);
  add_quad(v, i, fill);
  add_quad(v, i, rounded);
  add_quad(v, i, fill);
  EXPECT_THAT(rect_runs(v, i),
              ElementsAre(RectRun{0, 12, RectMode::Fill}, RectRun{12, 6, RectMode::Rounded},
                          RectRun{18, 6, RectMode::Fill}));
  EXPECT_TRUE(rect_runs(v, {}).empty());
}

TEST(RectModes, OpaqueFillsAreThoseWhoseThreeAlphasAreOne) {
  const Vertex opaque = with({0, 0, 0, 0}, {0, 0, 0, 0});
  Vertex faint = opaque;
  faint.color[3] = 0.999f;
  Vertex rounded = with({6, 6, 6, 6}, {0, 0, 0, 0});
  // Two opaque triangles, one with a faint corner, an opaque rounded quad.
  const std::vector<Vertex> v = {opaque, opaque, opaque, faint, rounded, rounded, rounded};
  const std::vector<std::uint32_t> i = {0, 1, 2, 2, 1, 0, 0, 1, 3, 4, 5, 6};
  EXPECT_THAT(rect_runs(v, i), ElementsAre(RectRun{0, 6, RectMode::OpaqueFill}, RectRun{6, 3, RectMode::Fill},
                                           RectRun{9, 3, RectMode::Rounded}));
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
  v.push_back(with({6, 0, 0, 0}, {0, 0, 0, 0}));
  v.push_back(fill);
  i.insert(i.end(), {4, 5, 6});
  Vertex blue = fill;
  blue.color = {0, 0, 1, 0.5f};
  v.push_back(blue);
  i.insert(i.end(), {4, 6, 7});
  EXPECT_THAT(rect_runs(v, i), ElementsAre(RectRun{0, 6, RectMode::Fill}, RectRun{6, 3, RectMode::Any},
                                           RectRun{9, 3, RectMode::Fill}));
  // An index past the vertices, then an incomplete last triangle.
  std::vector<std::uint32_t> bad = {0, 1, 2, 0, 2, 99, 0, 1};
  EXPECT_THAT(rect_runs(v, bad), ElementsAre(RectRun{0, 3, RectMode::Fill}, RectRun{3, 5, RectMode::Any}));
}

}  // namespace
}  // namespace lumbra2::gpu
