// Frames drawn headless on Mesa and read back: what a person would see at
// chosen pixels. Without an EGL display these tests fail with the reason.
#include "lumbra2/gpu/renderer.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace lumbra2::gpu
