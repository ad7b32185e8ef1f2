/*
 * Checks the overlay through the texts it draws, with their colours and positions, first without
 * samples and then with a full queue.
 */
#include "lumbra2/debug/overlay.hpp"

#include <gtest/gtest.h>

#include "lumbra2/testing/devtools_fixture.hpp"

namespace lumbra2::debug {
namespace {

using testing::drawn_texts;

// Draws into a fresh list 600 px high and returns the texts of the first layer, or nothing when no
// layer was opened.
std::vector<testing::DrawnText> lines(const DebugOverlay& overlay, float width = 800) {
  render::DisplayList list;
  list.set_viewport_size(width, 600);
  overlay.build_display_list(list);
  if (list.overlays().empty()) return {};
  return drawn_texts(list.overlays()[0]);
}

TEST(DebugOverlay, WithoutSamples) {
  DebugOverlay overlay = DebugOverlay::new_();
  overlay.vertices = 12;
  overlay.elements = 3;
  const auto l = lines(overlay);
  ASSERT_EQ(l.size(), 9u);
  EXPECT_EQ(l[0].text, "FPS: 0");
  EXPECT_EQ(l[0].color, (core::Color{1, 0.3f, 0.3f, 1}));
  EXPECT_EQ(l[0].rect, (core::Rect{558, 18, 224, 16}));
  EXPECT_EQ(l[2].text, "Frame: 0.00 ms");
  EXPECT_EQ(l[3].text, "Avg: 0.00 ms");
  EXPECT_EQ(l[4].text, "Min/Max: inf/0.00 ms");
  EXPECT_EQ(l[6].text, "Verts: 12  Elems: 3");
  // The ninth line sits at 18 + 16 * 8.
  EXPECT_EQ(l[8].rect.y, 146);
  EXPECT_TRUE(lines(overlay, 0).empty()) << "a window of zero width";
}

TEST(DebugOverlay, FiguresFromTheRing) {
  DebugOverlay overlay = DebugOverlay::new_();
  for (int i = 0; i < 10; ++i) overlay.record_frame(0.02f);
  auto l = lines(overlay);
  // With ten samples both rates cover the same ten; 50 is the lowest rate shown in green.
  EXPECT_EQ(l[0].text, "FPS: 50");
  EXPECT_EQ(l[0].color, (core::Color{0, 1, 0, 1}));
  EXPECT_EQ(l[1].text, "Avg FPS: 50");
  EXPECT_EQ(l[2].text, "Frame: 20.00 ms");
  EXPECT_EQ(l[3].text, "Avg: 20.00 ms");
  EXPECT_EQ(l[4].text, "Min/Max: 20.00/20.00 ms");

  overlay = DebugOverlay::new_();
  // The queue drops the first 30 records and keeps 90 of 0.1 s and 30 of 0.025 s. Their mean is
  // 9.75 / 120 = 0.08125 s, about 12.3 frames per second, while the newest 30 alone give 40.
  for (int i = 0; i < 150; ++i) overlay.record_frame(i < 120 ? 0.1f : 0.025f);
  ASSERT_EQ(overlay.frame_times.size(), 120u);
  EXPECT_FLOAT_EQ(overlay.frame_times.front(), 0.1f) << "the newest 120";
  l = lines(overlay);
  EXPECT_EQ(l[0].text, "FPS: 40") << "from the newest 30";
  EXPECT_EQ(l[0].color, (core::Color{1, 1, 0, 1}));
  EXPECT_EQ(l[1].text, "Avg FPS: 12");
}

}  // namespace
}  // namespace lumbra2::debug
