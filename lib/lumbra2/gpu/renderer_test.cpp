// Frames drawn headless on Mesa and read back: what a person would see at
// chosen pixels. Without an EGL display these tests fail with the reason.
#include "lumbra2/gpu/renderer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "lumbra2/render/canvas/context.hpp"
#include "lumbra2/testing/headless_frame.hpp"

namespace lumbra2::gpu {
namespace {

using core::Color;
using core::Rect;
using testing::GreyNear;
namespace dl = render::display_list;

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// One headless context and renderer of physical W x H at scale S, with DejaVu Sans.
struct Frame : testing::HeadlessFrame {
  Frame(std::uint32_t w, std::uint32_t h, float scale = 1) : HeadlessFrame(w, h, scale, kDejaVu) {}
};

MATCHER_P4(IsRgba, r, g, b, a, "") { return arg.r == r && arg.g == g && arg.b == b && arg.a == a; }

const Color kRed{1, 0, 0, 1};
const dl::Radii kSquare{0, 0, 0, 0};

TEST(GlRenderer, RectCoversItsPixelsAtScaleOneAndTwo) {
  {
    Frame f(64, 64);
    REQUIRE_GPU(f);
    dl::DisplayList list;
    list.push_rect({0, 0, 10, 10}, kRed, kSquare);
    EXPECT_EQ(f.draw(list), (FrameCounts{1, 6}));
    EXPECT_THAT(f.at(2, 2), IsRgba(255, 0, 0, 255));
    EXPECT_THAT(f.at(2, 61), IsRgba(0, 0, 0, 255));
    EXPECT_THAT(f.at(12, 2), IsRgba(0, 0, 0, 255));
    EXPECT_TRUE(f.gpu_errors.empty()) << f.gpu_errors.front();
  }
  Frame f(128, 128, 2);
  REQUIRE_GPU(f);
  dl::DisplayList list;
  list.push_rect({0, 0, 10, 10}, kRed, kSquare);
  f.draw(list);
  EXPECT_THAT(f.at(19, 19), IsRgba(255, 0, 0, 255));
  EXPECT_THAT(f.at(21, 21), IsRgba(0, 0, 0, 255));
}

TEST(GlRenderer, ColoursAreStoredAsSrgbAndBlendedInLinearLight) {
  Frame f(64, 64);
  REQUIRE_GPU(f);
  dl::DisplayList list;
  list.push_rect({0, 0, 32, 64}, Color::from_hex("#808080"), kSquare);
  list.push_rect({32, 0, 32, 64}, Color{1, 1, 1, 0.5f}, kSquare);
  f.draw(list);
  EXPECT_THAT(f.at(10, 10), GreyNear(128, 1));
  EXPECT_THAT(f.at(50, 10), GreyNear(188, 1));
}

TEST(GlRenderer, RoundedClipKeepsTheCornerAndShadowWithoutBlurHasAHardEdge) {
  Frame f(64, 64);
  REQUIRE_GPU(f);
  dl::DisplayList list;
  list.push_clip_rounded({0, 0, 40, 40}, {20, 20, 20, 20});
  list.push_rect({0, 0, 64, 64}, kRed, kSquare);
  list.pop_clip();
  list.push_shadow({44, 44, 10, 10}, Color{0, 1, 0, 1}, 0, 0, 0, kSquare);
  f.draw(list);
  EXPECT_THAT(f.at(1, 1), IsRgba(0, 0, 0, 255));
  EXPECT_THAT(f.at(20, 20), IsRgba(255, 0, 0, 255));
  EXPECT_THAT(f.at(48, 48), IsRgba(0, 255, 0, 255));
  EXPECT_THAT(f.at(48, 56), IsRgba(0, 0, 0, 255));  // 2 px below the shadow
  EXPECT_THAT(f.at(41, 48), IsRgba(0, 0, 0, 255));  // 2 px left of it
}

TEST(GlRenderer, PerSideBordersOfOnePixelCoverEveryEdge) {
  Frame f(64, 64);
  REQUIRE_GPU(f);
  dl::DisplayList list;
  list.push_rect_per_side_border({10, 10, 20, 20}, Color{0, 0, 1, 1}, kSquare, std::nullopt,
                                 {{1, 1, 1, 1}, Color{1, 1, 1, 1}});
  f.draw(list);
  for (std::uint32_t k = 10; k < 30; ++k) {
    SCOPED_TRACE(k);
    EXPECT_THAT(f.at(k, 10), IsRgba(255, 255, 255, 255));
    EXPECT_THAT(f.at(k, 29), IsRgba(255, 255, 255, 255));
    EXPECT_THAT(f.at(10, k), IsRgba(255, 255, 255, 255));
    EXPECT_THAT(f.at(29, k), IsRgba(255, 255, 255, 255));
  }
  EXPECT_THAT(f.at(20, 20), IsRgba(0, 0, 255, 255));
  EXPECT_THAT(f.at(11, 11), IsRgba(0, 0, 255, 255));
}

TEST(GlRenderer, MoreRoundedClipsThanSlotsKeepTheirCorners) {
  Frame f(400, 400);
  REQUIRE_GPU(f);
  dl::DisplayList list;
  for (int i = 0; i < 100; ++i) {
    const float x = static_cast<float>(i % 10) * 40;
    const float y = static_cast<float>(i / 10) * 40;
    list.push_clip_rounded({x, y, 40, 40}, {20, 20, 20, 20});
    list.push_rect({x, y, 40, 40}, kRed, kSquare);
    list.pop_clip();
  }
  EXPECT_EQ(f.draw(list).draws, 100u);
  EXPECT_GE(f.renderer->uniform_slot_capacity(), 101u);
  // The 100th box: its corner keeps the clear colour, its middle is red.
  EXPECT_THAT(f.at(361, 361), IsRgba(0, 0, 0, 255));
  EXPECT_THAT(f.at(380, 380), IsRgba(255, 0, 0, 255));
}

TEST(GlRenderer, TextAndLinesReachTheScene) {
  Frame f(128, 64);
  REQUIRE_GPU(f);
  dl::DisplayList list;
  list.push_text("HHHH", {4, 4, 120, 30}, Color{1, 1, 1, 1}, 24);
  list.push_line_strip({{0, 50}, {128, 50}}, Color{0, 1, 0, 1}, 4);
  f.draw(list);
  int lit = 0;
  for (std::uint32_t y = 4; y < 34; ++y) {
    for (std::uint32_t x = 4; x < 124; ++x) lit += f.at(x, y).r > 200 ? 1 : 0;
  }
  EXPECT_GT(lit, 40) << "no glyph pixels";
  EXPECT_GT(f.at(64, 50).g, 200);
  EXPECT_THAT(f.at(64, 40), IsRgba(0, 0, 0, 255));
  EXPECT_TRUE(f.gpu_errors.empty()) << f.gpu_errors.front();
}

TEST(GlRenderer, ResizeDrawsAtTheNewSize) {
  Frame f(64, 64);
  REQUIRE_GPU(f);
  f.context.resize(96, 32);
  f.renderer->resize(*f.context.device, 96, 32, 96, 32);
  dl::DisplayList list;
  list.push_rect({80, 20, 10, 10}, kRed, kSquare);
  f.draw(list);
  EXPECT_EQ(f.width, 96u);
  EXPECT_EQ(f.renderer->scene_texture()->width(), 96u);
  EXPECT_THAT(f.at(85, 25), IsRgba(255, 0, 0, 255));
}

// Every Rect mode and every other drawing program, overlapping (so draw
// order shows), at fractional positions, once unclipped and once inside a
// rounded clip.
// A chart's bars a third of a pixel wide, 1.358 px apart: those between
// two pixel centres are never submitted, and a column is lit exactly where
// a bar holds its centre (the Fill program's edges sit half a pixel on).
TEST(GlRenderer, ThinFillsBetweenPixelCentresAreNotSubmitted) {
  constexpr int kBars = 240;
  constexpr float kPitch = 1.358f, kWidth = 0.358f;
  for (const float scale : {1.0f, 1.5f}) {
    const auto w = static_cast<std::uint32_t>(std::lround(340 * scale));
    const auto h = static_cast<std::uint32_t>(std::lround(20 * scale));
    Frame f(w, h, scale);
    REQUIRE_GPU(f);
    dl::DisplayList list;
    for (int i = 0; i < kBars; ++i) list.push_rect({4 + kPitch * i, 0, kWidth, 10}, kRed, kSquare);
    const FrameCounts counts = f.draw(list);
    const auto edge = [&](float logical) { return double{logical} * scale + 0.5; };
    int surely = 0, maybe = 0;
    for (int i = 0; i < kBars; ++i) {
      const double a = edge(4 + kPitch * i), b = edge(4 + kPitch * i + kWidth);
      const auto centres_in = [](double lo, double hi) { return std::floor(hi - 0.5) >= std::ceil(lo - 0.5); };
      surely += centres_in(a + 0.02, b - 0.02);
      maybe += centres_in(a - 0.02, b + 0.02);
    }
    EXPECT_GE(counts.indices, 6u * surely) << "scale " << scale;
    EXPECT_LE(counts.indices, 6u * maybe) << "scale " << scale;
    EXPECT_LT(counts.indices, 6u * kBars) << "scale " << scale;
    const auto y = static_cast<std::uint32_t>(5 * scale);
    for (std::uint32_t x = 0; x < w; ++x) {
      const double c = x + 0.5;
      bool lit = false, close = false;
      for (int i = 0; i < kBars; ++i) {
        const double a = edge(4 + kPitch * i), b = edge(4 + kPitch * i + kWidth);
        lit = lit || (a <= c && c < b);
        close = close || std::fabs(c - a) < 0.02 || std::fabs(c - b) < 0.02;
      }
      if (close) continue;
      EXPECT_EQ(f.at(x, y).r, lit ? 255 : 0) << "scale " << scale << ", column " << x;
    }
    EXPECT_TRUE(f.gpu_errors.empty()) << f.gpu_errors.front();
  }
}

dl::DisplayList every_program() {
  const core::Color red{1, 0, 0, 1}, blue{0, 0.3f, 1, 0.6f}, white{1, 1, 1, 0.8f};
  dl::DisplayList list;
  for (const float dx : {0.0f, 48.0f}) {
    if (dx > 0) list.push_clip_rounded({48.5f, 2.5f, 44, 92}, {12, 3, 9, 6});
    // Boxes large enough to be cut: opaque with a border, translucent
    // with a square border, translucent without a border.
    list.push_rect_bordered({dx + 1.5f, 1.25f, 90, 70}, {0.9f, 0.9f, 0.95f, 1}, {10, 4, 8, 6}, dl::Border{red, 2});
    list.push_rect_bordered({dx + 10.25f, 8.5f, 70, 60}, {0, 0.5f, 0, 0.3f}, {0, 0, 0, 0}, dl::Border{white, 3});
    list.push_rect({dx + 12.5f, 14.5f, 80, 78}, {0.2f, 0.1f, 0.6f, 0.4f}, {12, 12, 12, 12});
    list.push_rect({dx + 2.25f, 2.5f, 20, 14}, red, {0, 0, 0, 0});
    list.push_rect({dx + 12.5f, 6.75f, 24, 18}, blue, {7, 7, 7, 7});
    list.push_rect_bordered({dx + 4.5f, 20.25f, 30, 16}, white, {9, 2, 5, 0}, dl::Border{red, 2.5f});
    list.push_rect_bordered({dx + 20.75f, 28.5f, 22, 14}, blue, {0, 0, 0, 0}, dl::Border{white, 3});
    list.push_rect_per_side_border({dx + 3.5f, 40.5f, 26, 12}, white, {0, 0, 0, 0}, std::nullopt,
                                   dl::SideBorders{{1, 2, 3, 4}, red});
    list.push_rect_per_side_border({dx + 18.25f, 44.75f, 24, 14}, red, {5, 5, 0, 3}, std::nullopt,
                                   dl::SideBorders{{3, 1, 2, 1}, blue});
    list.push_outline({dx + 26.5f, 4.5f, 14, 12}, white, 2, 1, {4, 4, 4, 4});
    const std::vector<core::ColorStop> stops = {{red, 0.0f}, {blue, 1.0f}};
    list.push_gradient_rect({dx + 6.5f, 54.5f, 36, 8}, core::LinearGradient{35, stops}, {4, 4, 4, 4});
    list.push_rect({dx + 30.5f, 50.25f, 12, 12}, blue, {0, 0, 0, 0});
    // Opaque fills over what is drawn: one of a colour, one a gradient.
    list.push_rect({dx + 14.25f, 14.5f, 10, 10}, red, {0, 0, 0, 0});
    const std::vector<core::ColorStop> opaque = {{red, 0.0f}, {{0, 0.5f, 0.25f, 1}, 1.0f}};
    list.push_gradient_rect({dx + 22.5f, 36.25f, 20, 9}, core::LinearGradient{90, opaque}, {0, 0, 0, 0});
    list.push_text("Ag", {dx + 2.5f, 60.5f, 40, 20}, white, 15);
    list.push_shadow({dx + 8.5f, 66.5f, 20, 10}, blue, 4, 1, 2, {3, 3, 3, 3});
    list.push_glow_shadow({dx + 24.5f, 70.5f, 14, 10}, red, 3, 0, 0, {2, 2, 2, 2});
    list.push_inner_shadow({dx + 4.5f, 78.5f, 24, 14}, red, 4, 1, 1, {5, 5, 5, 5});
    list.push_line_strip({{dx + 2.5f, 94.5f}, {dx + 20.5f, 82.25f}, {dx + 44.5f, 92.5f}}, white, 2.5f);
    // A border over all of it, its fill transparent.
    list.push_rect_bordered({dx + 3.5f, 2.5f, 88, 88}, {0, 0, 0, 0}, {8, 8, 8, 8}, dl::Border{blue, 1.5f});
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

TEST(GlRenderer, SpecialisedProgramsDrawWhatTheGeneralProgramsDraw) {
  const dl::DisplayList list = every_program();
  for (const float scale : {1.0f, 1.5f, 2.0f}) {
    const auto side = static_cast<std::uint32_t>(std::lround(96 * scale));
    Frame f(side, side, scale);
    REQUIRE_GPU(f);
    f.draw(list);
    const std::vector<std::uint8_t> specialised = f.pixels;
    EXPECT_EQ(modes_drawn(*f.renderer),
              (std::set<RectMode>{RectMode::Any, RectMode::Fill, RectMode::OpaqueFill, RectMode::SharpSides,
                                  RectMode::SquareBorder, RectMode::Rounded}));
    int cut = 0;
    for (const auto& b : f.renderer->batch_buffers()) {
      cut += static_cast<int>(std::count_if(b.rect_runs.begin(), b.rect_runs.end(), [](auto& r) { return r.area; }));
    }
    // Four bands a box, and the inside of three of the four.
    EXPECT_EQ(cut, 4 * 4 + 3) << "scale " << scale;
    std::set<std::pair<render::PipelineKind, bool>> kinds;
    for (const auto& b : f.renderer->batch_buffers()) kinds.insert({b.pipeline, b.rounded_clip});
    EXPECT_EQ(kinds.size(), 12u) << "six kinds, with and without the rounded clip";
    f.renderer->set_specialised_programs(false);
    f.draw(list);
    ASSERT_EQ(specialised.size(), f.pixels.size());
    int differing = 0;
    for (std::size_t p = 0; p < specialised.size(); p += 4) {
      if (std::equal(&specialised[p], &specialised[p] + 4, &f.pixels[p])) continue;
      if (++differing <= 3) {
        const auto x = (p / 4) % side, y = (p / 4) / side;
        ADD_FAILURE() << "scale " << scale << ": pixel " << x << "," << y << " is " << int{specialised[p]} << ","
                      << int{specialised[p + 1]} << "," << int{specialised[p + 2]} << ","
                      << int{specialised[p + 3]} << ", the general programs draw " << f.at(x, y);
      }
    }
    EXPECT_EQ(differing, 0) << "scale " << scale;
    EXPECT_TRUE(f.gpu_errors.empty()) << f.gpu_errors.front();
  }
}

// Opaque stripes and blended lines, off the pixel grid, a blended box in
// each row and one reaching into the next row's stripe: gathering their
// runs must leave every pixel as the order given draws it.
TEST(GlRenderer, GatheredRectRunsDrawWhatTheGivenOrderDraws) {
  dl::DisplayList list;
  list.push_rect({0, 0, 96, 96}, {1, 1, 1, 1}, {0, 0, 0, 0});
  for (int row = 0; row < 6; ++row) {
    const float y = 0.3f + 15.9f * static_cast<float>(row);
    if (row % 2 == 1) list.push_rect({0.5f, y, 95, 15.9f}, {0.9f, 0.92f, 0.95f, 1}, {0, 0, 0, 0});
    if (row > 0) list.push_rect({3.5f, y, 89, 1}, {0.1f, 0.1f, 0.4f, 0.15f}, {0, 0, 0, 0});
    list.push_rect({10.25f + 12 * static_cast<float>(row), y + 4, 6, row == 2 ? 13.5f : 5.5f},
                   {0.8f, 0.1f, 0.1f, 0.5f}, {0, 0, 0, 0});
  }
  for (const float scale : {1.0f, 1.5f, 2.0f}) {
    const auto side = static_cast<std::uint32_t>(std::lround(96 * scale));
    Frame f(side, side, scale);
    REQUIRE_GPU(f);
    f.draw(list);
    const std::vector<std::uint8_t> gathered = f.pixels;
    std::vector<RectMode> runs;
    for (const auto& b : f.renderer->batch_buffers()) {
      for (const RectRun& r : b.rect_runs) runs.push_back(r.mode);
    }
    // Given order: eight runs. The box reaching into row 3 holds its stripe
    // and what follows behind it.
    EXPECT_EQ(runs, (std::vector<RectMode>{RectMode::OpaqueFill, RectMode::Fill, RectMode::OpaqueFill,
                                           RectMode::Fill}))
        << "scale " << scale;
    f.renderer->set_specialised_programs(false);
    f.draw(list);
    ASSERT_EQ(gathered.size(), f.pixels.size());
    int differing = 0;
    for (std::size_t p = 0; p < gathered.size(); p += 4) {
      if (std::equal(&gathered[p], &gathered[p] + 4, &f.pixels[p])) continue;
      if (++differing <= 3) {
        const auto x = (p / 4) % side, y = (p / 4) / side;
        ADD_FAILURE() << "scale " << scale << ": pixel " << x << "," << y << " is " << int{gathered[p]} << ","
                      << int{gathered[p + 1]} << "," << int{gathered[p + 2]} << ", in the given order "
                      << f.at(x, y);
      }
    }
    EXPECT_EQ(differing, 0) << "scale " << scale;
  }
}

// A list's frame off the pixel grid: a rounded, bordered background, opaque
// stripes and translucent separators in a clip over it, the border again
// on top. The background's inside filled only between the stripes must
// leave every pixel as the general programs draw it.
TEST(GlRenderer, ABackgroundLeftOutUnderLaterStripesDrawsWhatTheGeneralProgramsDraw) {
  const Rect bounds{0.4f, 0.3f, 255.2f, 127.4f};
  const Color border{0.9f, 0.91f, 0.92f, 1};
  dl::DisplayList list;
  list.push_rect_bordered(bounds, {1, 1, 1, 1}, {8, 8, 8, 8}, dl::Border{border, 1});
  list.push_clip(bounds);
  for (int row = 0; row < 7; ++row) {
    const float y = -7.3f + 23.7f * static_cast<float>(row);
    if (row % 2 == 1) list.push_rect({bounds.x, y, bounds.width, 23.7f}, {0.985f, 0.985f, 0.985f, 1}, kSquare);
    if (row > 0) list.push_rect({12.4f, std::round(y), 231.2f, 1}, {border.r, border.g, border.b, 0.15f}, kSquare);
  }
  list.pop_clip();
  list.push_rect_bordered(bounds, {0, 0, 0, 0}, {8, 8, 8, 8}, dl::Border{border, 1});
  for (const float scale : {1.0f, 1.5f, 2.0f}) {
    const auto w = static_cast<std::uint32_t>(std::lround(256 * scale));
    const auto h = static_cast<std::uint32_t>(std::lround(128 * scale));
    Frame f(w, h, scale);
    REQUIRE_GPU(f);
    f.draw(list);
    const std::vector<std::uint8_t> left_out = f.pixels;
    // The inside's fill: a quad for each stretch between the stripes.
    std::uint32_t fill_indices = 0;
    for (const RectRun& r : f.renderer->batch_buffers().front().rect_runs) {
      if (r.area && r.mode == RectMode::OpaqueFill) fill_indices += r.index_count;
    }
    EXPECT_GE(fill_indices, 6u * 2) << "scale " << scale;
    f.renderer->set_specialised_programs(false);
    f.draw(list);
    ASSERT_EQ(left_out.size(), f.pixels.size());
    int differing = 0;
    for (std::size_t p = 0; p < left_out.size(); p += 4) {
      if (std::equal(&left_out[p], &left_out[p] + 4, &f.pixels[p])) continue;
      if (++differing <= 3) {
        const auto x = (p / 4) % w, y = (p / 4) / w;
        ADD_FAILURE() << "scale " << scale << ": pixel " << x << "," << y << " is " << int{left_out[p]} << ","
                      << int{left_out[p + 1]} << "," << int{left_out[p + 2]} << ", the general programs draw "
                      << f.at(x, y);
      }
    }
    EXPECT_EQ(differing, 0) << "scale " << scale;
  }
}

struct Polyline {
  std::vector<core::Point> points;
  Color color;
  float width = 1;
};

// A sharp corner, a closed path, a chart's noisy run and a translucent line
// across them all, none of them on a pixel boundary.
std::vector<Polyline> polylines() {
  std::vector<Polyline> out;
  out.push_back({{{8.3f, 10.2f}, {60.6f, 18.4f}, {8.7f, 26.1f}}, {0.2f, 0.9f, 0.4f, 1}, 1});
  out.push_back({{{70.2f, 40.3f}, {110.4f, 44.1f}, {92.6f, 80.2f}, {70.2f, 40.3f}}, {0.9f, 0.9f, 0.9f, 1}, 2.5f});
  Polyline run{{}, {0.33f, 0.44f, 0.78f, 1}, 1};
  for (int i = 0; i < 40; ++i) {
    run.points.push_back({6.1f + 1.5f * float(i), 60.3f + 12 * std::sin(float(i) * 0.4f) + 3 * std::sin(float(i) * 2.1f)});
  }
  out.push_back(std::move(run));
  out.push_back({{{4.4f, 90.3f}, {120.1f, 30.6f}}, {1, 0.5f, 0, 0.6f}, 3.5f});
  return out;
}

struct ReferenceFrame {
  std::vector<std::uint8_t> pixels;
  // Pixel centres within a hundredth of a pixel of a quad's edge, which
  // the rasteriser may place on either side.
  std::vector<bool> on_edge;
};

// What the line program draws over black: every segment in order, the
// coverage of the distance to it within its quad (a pixel past either end,
// half the width plus a pixel to either side), blended in linear light into
// 8-bit sRGB channels.
ReferenceFrame reference_lines(const std::vector<Polyline>& lines, std::uint32_t w, std::uint32_t h, float scale) {
  const auto to_srgb = [](double c) { return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055; };
  const auto to_linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  const auto smoothstep = [](double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
  };
  ReferenceFrame frame{std::vector<std::uint8_t>(std::size_t{w} * h * 4, 0), std::vector<bool>(std::size_t{w} * h)};
  std::vector<std::uint8_t>& out = frame.pixels;
  for (std::size_t p = 3; p < out.size(); p += 4) out[p] = 255;
  for (const Polyline& line : lines) {
    const double half = line.width / 2.0, e = half + 1;
    for (std::size_t k = 0; k + 1 < line.points.size(); ++k) {
      const double ax = line.points[k].x, ay = line.points[k].y;
      const double dx = line.points[k + 1].x - ax, dy = line.points[k + 1].y - ay;
      const double length = std::sqrt(dx * dx + dy * dy);
      if (length < 0.001) continue;
      for (std::uint32_t py = 0; py < h; ++py) {
        for (std::uint32_t px = 0; px < w; ++px) {
          const double x = (px + 0.5) / scale - ax, y = (py + 0.5) / scale - ay;
          const double along = (x * dx + y * dy) / length, across = (x * dy - y * dx) / length;
          const double inside = std::min({along + 1, length + 1 - along, e - std::abs(across)});
          if (std::abs(inside) < 0.01) frame.on_edge[std::size_t{py} * w + px] = true;
          if (inside <= 0) continue;
          const double t = std::clamp(along / length, 0.0, 1.0);
          const double dist = std::hypot(x - dx * t, y - dy * t);
          const double alpha = 1 - smoothstep(half - 1, half + 1, dist);
          if (alpha < 0.004) continue;
          const double a = alpha * line.color.a;
          std::uint8_t* px_bytes = &out[(std::size_t{py} * w + px) * 4];
          const float rgb[3] = {line.color.r, line.color.g, line.color.b};
          for (int c = 0; c < 3; ++c) {
            const double below = to_linear(px_bytes[c] / 255.0);
            px_bytes[c] = static_cast<std::uint8_t>(std::lround(to_srgb(rgb[c] * a + below * (1 - a)) * 255));
          }
        }
      }
    }
  }
  return frame;
}

// A chart's polyline joined into strips by the canvas, the same segments
// drawn one command each, and the coverage worked out above: the same
// pixels at a sharp corner, round a closed path and under a translucent
// line, at scales 1 and 2.
TEST(GlRenderer, JoinedLinesDrawWhatSeparateSegmentsDraw) {
  const std::vector<Polyline> lines = polylines();
  dl::DisplayList joined;
  for (const Polyline& line : lines) {
    render::canvas::CanvasContext canvas;
    canvas.color = line.color;
    canvas.line_width = line.width;
    for (std::size_t k = 0; k + 1 < line.points.size(); ++k) {
      canvas.draw_line(line.points[k].x, line.points[k].y, line.points[k + 1].x, line.points[k + 1].y);
    }
    std::move(canvas).flush(joined);
  }
  ASSERT_EQ(joined.commands().size(), lines.size());
  dl::DisplayList separate;
  for (const Polyline& line : lines) {
    for (std::size_t k = 0; k + 1 < line.points.size(); ++k) {
      separate.push_line_strip({line.points[k], line.points[k + 1]}, line.color, line.width);
    }
  }
  for (const float scale : {1.0f, 2.0f}) {
    const auto w = static_cast<std::uint32_t>(128 * scale), h = static_cast<std::uint32_t>(96 * scale);
    Frame f(w, h, scale);
    REQUIRE_GPU(f);
    f.draw(separate);
    const std::vector<std::uint8_t> one_by_one = f.pixels;
    f.draw(joined);
    EXPECT_TRUE(f.pixels == one_by_one) << "scale " << scale;
    const ReferenceFrame reference = reference_lines(lines, w, h, scale);
    const std::vector<std::uint8_t>& expected = reference.pixels;
    ASSERT_EQ(expected.size(), f.pixels.size());
    int differing = 0, lit = 0, on_edge = 0;
    for (std::size_t p = 0; p < expected.size(); p += 4) {
      lit += expected[p + 1] > 0 ? 1 : 0;
      if (reference.on_edge[p / 4]) {
        ++on_edge;
        continue;
      }
      bool near = true;
      for (std::size_t c = 0; c < 3; ++c) near = near && std::abs(int{expected[p + c]} - int{f.pixels[p + c]}) <= 2;
      if (near) continue;
      if (++differing <= 3) {
        const auto x = (p / 4) % w, y = (p / 4) / w;
        ADD_FAILURE() << "scale " << scale << ": pixel " << x << "," << y << " is " << f.at(x, y) << ", expected "
                      << int{expected[p]} << "," << int{expected[p + 1]} << "," << int{expected[p + 2]};
      }
    }
    EXPECT_EQ(differing, 0) << "scale " << scale;
    EXPECT_GT(lit, 300) << "scale " << scale;
    EXPECT_LT(on_edge, lit / 10) << "scale " << scale;
    EXPECT_TRUE(f.gpu_errors.empty()) << f.gpu_errors.front();
  }
}

// The atlases start from a cleared texture and then write only what they
// hold: a clear must reach every texel, and later writes only theirs.
TEST(GlTextures, ClearZeroesEveryTexelAndLaterWritesLandAlone) {
  Frame f(8, 8);
  REQUIRE_GPU(f);
  api::TextureDescriptor d;
  d.label = "Cleared";
  d.size = {16, 16, 1};
  d.format = api::TextureFormat::Rgba8Unorm;
  d.usage = api::TextureUsage::TextureBinding | api::TextureUsage::CopyDst;
  auto texture = f.context.device->create_texture(std::move(d));
  f.context.queue->write_texture(*texture, {}, std::vector<std::uint8_t>(16 * 16 * 4, 0xab), 16 * 4, {16, 16, 1});
  f.context.queue->clear_texture(*texture);
  f.context.queue->write_texture(*texture, {4, 2, 0}, std::vector<std::uint8_t>(8, 0x11), 8, {2, 1, 1});
  const std::vector<std::uint8_t> read = f.context.device->read_texture(*texture);
  ASSERT_EQ(read.size(), 16u * 16 * 4);
  std::size_t written = 0;
  for (std::size_t i = 0; i < read.size(); ++i) {
    const std::size_t texel = i / 4;
    const bool in_write = texel / 16 == 2 && (texel % 16 == 4 || texel % 16 == 5);
    EXPECT_EQ(read[i], in_write ? 0x11 : 0) << "texel " << texel % 16 << "," << texel / 16;
    written += in_write ? 1 : 0;
  }
  EXPECT_EQ(written, 8u);
  EXPECT_TRUE(f.gpu_errors.empty());
}

}  // namespace
}  // namespace lumbra2::gpu
