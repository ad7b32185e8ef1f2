// Which Rect program draws which triangles, and that the programs of one
// mode draw, pixel for pixel, what the general program draws.
#include "lumbra2/gpu/rect_modes.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "lumbra2/testing/headless_frame.hpp"

namespace lumbra2::gpu {
namespace {

using ::testing::ElementsAre;
using render::Vertex;
namespace dl = render::display_list;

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
  const Vertex fill = with({0, 0, 0, 0}, {0, 0, 0, 0});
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

TEST(RectModes, TrianglesTheirVerticesDoNotAgreeOnGoToTheGeneralProgram) {
  const Vertex fill = with({0, 0, 0, 0}, {0, 0, 0, 0});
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
  blue.color = {0, 0, 1, 1};
  v.push_back(blue);
  i.insert(i.end(), {4, 6, 7});
  EXPECT_THAT(rect_runs(v, i), ElementsAre(RectRun{0, 6, RectMode::Fill}, RectRun{6, 3, RectMode::Any},
                                           RectRun{9, 3, RectMode::Fill}));
  // An index past the vertices, then an incomplete last triangle.
  std::vector<std::uint32_t> bad = {0, 1, 2, 0, 2, 99, 0, 1};
  EXPECT_THAT(rect_runs(v, bad), ElementsAre(RectRun{0, 3, RectMode::Fill}, RectRun{3, 5, RectMode::Any}));
}

// Every mode, overlapping (so draw order shows), at fractional positions,
// once unclipped and once inside a rounded clip.
dl::DisplayList every_mode() {
  const core::Color red{1, 0, 0, 1}, blue{0, 0.3f, 1, 0.6f}, white{1, 1, 1, 0.8f};
  dl::DisplayList list;
  for (const float dx : {0.0f, 48.0f}) {
    if (dx > 0) list.push_clip_rounded({48.5f, 2.5f, 44, 60}, {12, 3, 9, 0});
    list.push_rect({dx + 2.25f, 2.5f, 20, 14}, red, {0, 0, 0, 0});
    list.push_rect({dx + 12.5f, 6.75f, 24, 18}, blue, {7, 7, 7, 7});
    list.push_rect_bordered({dx + 4.5f, 20.25f, 30, 16}, white, {9, 2, 5, 0}, dl::Border{red, 2.5f});
    list.push_rect_bordered({dx + 20.75f, 28.5f, 22, 14}, blue, {0, 0, 0, 0}, dl::Border{white, 3});
    list.push_rect_per_side_border({dx + 3.5f, 40.5f, 26, 12}, white, {0, 0, 0, 0}, std::nullopt,
                                   dl::SideBorders{{1, 2, 3, 4}, red});
    list.push_rect_per_side_border({dx + 18.25f, 44.75f, 24, 14}, red, {5, 5, 0, 3}, std::nullopt,
                                   dl::SideBorders{{3, 1, 2, 1}, blue});
    list.push_outline({dx + 26.5f, 4.5f, 14, 12}, white, 2, 1, {4, 4, 4, 4});
    list.push_gradient_rect({dx + 6.5f, 54.5f, 36, 8},
                            core::LinearGradient{35, std::vector<core::ColorStop>{{red, 0.0f}, {blue, 1.0f}}}, {4, 4, 4, 4});
    list.push_rect({dx + 30.5f, 50.25f, 12, 12}, blue, {0, 0, 0, 0});
    if (dx > 0) list.pop_clip();
  }
  return list;
}

std::set<RectMode> modes_drawn(const Renderer& renderer) {
  std::set<RectMode> out;
  for (const auto& b : renderer.batch_buffers()) {
    for (const RectRun& r : b.rect_runs) out.insert(r.mode);
  }
  return out;
}

TEST(RectModes, ProgramsOfOneModeDrawWhatTheGeneralProgramDraws) {
  const dl::DisplayList list = every_mode();
  for (const float scale : {1.0f, 1.5f, 2.0f}) {
    const auto side = static_cast<std::uint32_t>(std::lround(96 * scale));
    testing::HeadlessFrame f(side, side, scale);
    REQUIRE_GPU(f);
    f.draw(list);
    const std::vector<std::uint8_t> one_mode = f.pixels;
    EXPECT_EQ(modes_drawn(*f.renderer), (std::set<RectMode>{RectMode::Any, RectMode::Fill, RectMode::SharpSides,
                                                            RectMode::SquareBorder, RectMode::Rounded}));
    f.renderer->set_rect_modes(false);
    f.draw(list);
    ASSERT_EQ(one_mode.size(), f.pixels.size());
    int differing = 0;
    for (std::size_t p = 0; p < one_mode.size(); p += 4) {
      if (std::equal(&one_mode[p], &one_mode[p] + 4, &f.pixels[p])) continue;
      if (++differing <= 3) {
        const auto x = (p / 4) % side, y = (p / 4) / side;
        ADD_FAILURE() << "scale " << scale << ": pixel " << x << "," << y << " is " << int{one_mode[p]} << ","
                      << int{one_mode[p + 1]} << "," << int{one_mode[p + 2]} << "," << int{one_mode[p + 3]}
                      << ", the general program draws " << f.at(x, y);
      }
    }
    EXPECT_EQ(differing, 0) << "scale " << scale;
    EXPECT_TRUE(f.gpu_errors.empty()) << f.gpu_errors.front();
  }
}

}  // namespace
}  // namespace lumbra2::gpu
