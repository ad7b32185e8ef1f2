#include "lumbra2/app/dev_tools.hpp"

#include <gtest/gtest.h>

namespace lumbra2::app {
namespace {

TEST(DevTools, StartsClosedWithEmptyRings) {
  const DevTools d = DevTools::new_();
  EXPECT_FALSE(d.is_open());
  EXPECT_FALSE(d.picking);
  EXPECT_FALSE(d.events_paused);
  EXPECT_FALSE(d.element_view_expanded());
  EXPECT_EQ(d.panel_width, 350.0f);
  EXPECT_TRUE(d.event_log.empty());
  EXPECT_TRUE(d.frame_timings.empty());
}

TEST(DevTools, RingsKeepTheLatestEntries) {
  DevTools d = DevTools::new_();
  for (int i = 0; i < 205; ++i) d.log_event({std::to_string(i), "Handled", double(i)});
  ASSERT_EQ(d.event_log.size(), 200u);
  EXPECT_EQ(d.event_log.front().event, "5");
  EXPECT_EQ(d.event_log.back().event, "204");
  d.events_paused = true;
  d.log_event({"paused", "Ignored", 0});
  EXPECT_EQ(d.event_log.back().event, "204");

  for (std::uint64_t i = 0; i < 250; ++i) d.record_frame_timing(FrameTiming{.layout_us = i});
  ASSERT_EQ(d.frame_timings.size(), 240u);
  EXPECT_EQ(d.frame_timings.front().layout_us, 10u);
  EXPECT_EQ(d.frame_timings.back().layout_us, 249u);
}

}  // namespace
}  // namespace lumbra2::app
