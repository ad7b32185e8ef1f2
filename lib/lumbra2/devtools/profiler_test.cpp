/*
 * Checks the Profiler tab, and the event log's rows, by rendering into a display list and looking
 * up the texts and rectangles it holds. Expected positions are worked out from the fixed offsets
 * in the drawing code, so a layout change there has to be repeated here. Both the empty queue and
 * a full chart are covered, along with the colour thresholds between them.
 */
#include "lumbra2/devtools/profiler.hpp"

#include <gtest/gtest.h>

#include "lumbra2/devtools/event_log.hpp"
#include "lumbra2/testing/devtools_fixture.hpp"

namespace lumbra2::devtools {
namespace {

using testing::drawn_rects;
using testing::find_text;

// The chart is 248 - 8 = 240 px wide, so slot k starts at x = 4 + k, and the 1 px gap leaves its
// rectangle a width of 0.
constexpr core::Rect kArea{0, 0, 248, 767};  // 240 slots of 1 px bars

// The chart's bars: rectangles inside the chart area other than the
// 60 fps line and the area itself.
std::vector<render::display_list::RoundedRect> bars(const render::DisplayList& list) {
  std::vector<render::display_list::RoundedRect> out;
  for (const auto& r : drawn_rects(list.commands())) {
    // The limits assume a content top of 0. A bar exactly 1 or 120 px high would be filtered out
    // too, so test timings must avoid those heights.
    if (r.rect.y >= 210 && r.rect.y + r.rect.height <= 330 && r.rect.height != 1 && r.rect.height != 120) {
      out.push_back(r);
    }
  }
  return out;
}

TEST(ProfilerTab, WithoutTimings) {
  render::DisplayList list;
  render_profiler(list, kArea, {});
  const auto fps = find_text(list.commands(), "0");
  ASSERT_TRUE(fps);
  // First value row: 18 px header plus 2 px inset, and a width of 248 - 98.
  EXPECT_EQ(fps->rect, (core::Rect{94, 20, 150, 14}));
  EXPECT_EQ(fps->color.r, 0.898f);
  EXPECT_TRUE(find_text(list.commands(), "0.00 ms"));
  EXPECT_FALSE(find_text(list.commands(), "60fps"));
  EXPECT_TRUE(bars(list).empty());
  EXPECT_FALSE(find_text(list.commands(), "Averages"));
  EXPECT_EQ(find_text(list.commands(), "Memory")->rect.y, 402);
}

TEST(ProfilerTab, FiguresAndColours) {
  struct Case {
    std::uint64_t total_us;
    float red;
  };
  // 33333 us is 30.0 fps, 33445 us 29.9, 20000 us 50.
  for (const Case c : {Case{33333, 1}, Case{33445, 0.898f}, Case{20000, 0.298f}}) {
    const std::deque<FrameTiming> one{FrameTiming{.total_us = c.total_us}};
    EXPECT_EQ(profiler_fps_color(profiler_fps(one, true)).r, c.red) << c.total_us;
  }
  std::deque<FrameTiming> timings;
  // The ten slow frames are the oldest, so they count only in the average over all forty.
  for (int i = 0; i < 40; ++i) timings.push_back({.total_us = i < 10 ? 100000u : 10000u});
  EXPECT_FLOAT_EQ(profiler_fps(timings, true), 100) << "the newest 30";
  EXPECT_FLOAT_EQ(profiler_fps(timings, false), 1000.0f / 32.5f);

  render::DisplayList list;
  render_profiler(list, kArea, {FrameTiming{.layout_us = 1500, .total_us = 1500, .glyphs = 7, .atlas_kb = 3}});
  EXPECT_TRUE(find_text(list.commands(), "1.50 ms"));
  EXPECT_FALSE(find_text(list.commands(), "Averages")) << "one timing";
  EXPECT_EQ(find_text(list.commands(), "3 KB")->rect.y, 400 + 36 + 2);
  list.clear();
  // One zero frame and one of 1000 us average 0.50 ms, and the second timing moves Memory from 400
  // to 498, plus the 2 px inset.
  render_profiler(list, kArea, {FrameTiming{}, FrameTiming{.layout_us = 1000}});
  EXPECT_EQ(find_text(list.commands(), "Averages")->rect.y, 402);
  EXPECT_TRUE(find_text(list.commands(), "0.50 ms")) << "Avg Layout";
  EXPECT_EQ(find_text(list.commands(), "Memory")->rect.y, 500);
}

TEST(ProfilerTab, ChartSlotsAndCaps) {
  std::deque<FrameTiming> timings;
  // 25 ms in all: the stack is capped at 120 px; 0.05 ms draws no bar.
  timings.push_back({.layout_us = 50, .display_list_us = 15000, .render_us = 10000, .total_us = 25050});
  render::DisplayList list;
  render_profiler(list, kArea, timings);
  auto b = bars(list);
  ASSERT_EQ(b.size(), 2u);
  // Slot 239 starts at 4 + 239 = 243, and 15 ms at 6 px per ms is 90 px.
  EXPECT_EQ(b[0].rect, (core::Rect{243, 330 - 90, 0, 90})) << "the newest at the right end";
  EXPECT_FLOAT_EQ(b[1].rect.height, 29.7f) << "the cap counts the undrawn 0.3 px of layout";
  // Render stacks on the 90 px bar, whose top is at 240: 240 - 29.7 = 210.3.
  EXPECT_FLOAT_EQ(b[1].rect.y, 210.3f);

  timings.clear();
  // Layout times from 2000 to 2299 us give bars of 12 to 13.8 px, clear of the heights that bars()
  // drops.
  for (int i = 0; i < 300; ++i) timings.push_back({.layout_us = 2000u + static_cast<std::uint64_t>(i)});
  while (timings.size() > 240) timings.pop_front();
  list.clear();
  render_profiler(list, kArea, timings);
  b = bars(list);
  ASSERT_EQ(b.size(), 240u);
  EXPECT_EQ(b.front().rect.x, 4);
  EXPECT_EQ(b.back().rect.x, 243);
}

TEST(EventsTab, RowsNewestFirst) {
  std::deque<EventLogEntry> log;
  for (int i = 0; i < 100; ++i) log.push_back({"e" + std::to_string(i), "Handled", 12345.6 + i});
  log.push_back({"KeyDown(A)", "Ignored", 12345.6});
  log.push_back({"MouseDown(Left)", "Captured", 0});
  render::DisplayList list;
  render_event_log(list, {0, 33, 300, 200}, log, 0, false);
  const auto& cmds = list.commands();
  EXPECT_TRUE(find_text(cmds, "RECORDING (click to pause)"));
  const auto newest = find_text(cmds, "MouseDown(Left)");
  ASSERT_TRUE(newest);
  EXPECT_EQ(newest->rect, (core::Rect{62, 58, 170, 14}));
  EXPECT_EQ(find_text(cmds, "Captured")->color.r, 0.337f);
  EXPECT_EQ(find_text(cmds, "Ignored")->color, (core::Color{0.5f, 0.5f, 0.5f, 1}));
  // 12345.6 ms, shown in seconds with two decimals.
  EXPECT_TRUE(find_text(cmds, "[12.35s]"));
  // Rows from 56 down to the first whose top is below 233.
  EXPECT_TRUE(find_text(cmds, "e92"));
  // Row k starts at 56 + 18k. The tenth row, e92, starts at 218, while e91 would start at 236,
  // past the area's end at 233.
  EXPECT_FALSE(find_text(cmds, "e91"));

  list.clear();
  render_event_log(list, {0, 33, 300, 200}, log, 20, true);
  EXPECT_TRUE(find_text(list.commands(), "PAUSED (click to resume)"));
  // Scrolling by 20 puts the newest row at 36 to 54, above the list top at 56; the next one, at 54
  // to 72, still shows.
  EXPECT_FALSE(find_text(list.commands(), "MouseDown(Left)")) << "its bottom is not below the list top";
  EXPECT_TRUE(find_text(list.commands(), "KeyDown(A)"));
}

}  // namespace
}  // namespace lumbra2::devtools
