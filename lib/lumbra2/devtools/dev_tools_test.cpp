/*
 * Drives the panel's state directly with made-up pointer events and a small element tree, then
 * checks the fields or the drawn overlay. The expected numbers follow from the window size, the
 * panel's default width of 350, rows of 18 px and 767 px of visible content. State carries over
 * from one step to the next within a test, so the order of the steps matters.
 */
#include "lumbra2/devtools/dev_tools.hpp"

#include <gtest/gtest.h>

#include "lumbra2/testing/devtools_fixture.hpp"
#include "lumbra2/testing/reactive.hpp"
#include "lumbra2/zss/style_engine.hpp"

namespace lumbra2::devtools {
namespace {

using input::MouseButton;
using testing::DevtoolsTree;

// A 1000 x 800 window: the panel starts at x 650, its content at (658, 33).
constexpr float kW = 1000;
constexpr float kH = 800;

class DevToolsPanel : public ::testing::Test {
 protected:
  // GoogleTest calls this after the fixture is constructed, so the panel and the tree already
  // exist when the reset runs.
  void SetUp() override { testing::reset_ui_thread(); }
  bool press(float x, float y, MouseButton button = MouseButton::Left) {
    return d.handle_mouse_event(input::MouseDown{button, {x, y}}, kW, kH, t.tree);
  }
  bool move(float x, float y) { return d.handle_mouse_event(input::MouseMove{{x, y}}, kW, kH, t.tree); }
  // The pointer position is arbitrary, since the panel reads only the delta and its active tab.
  bool wheel(float delta) { return d.handle_mouse_event(input::MouseWheel{delta, 0, {800, 300}}, kW, kH, t.tree); }

  DevTools d = DevTools::new_();
  DevtoolsTree t;
};

TEST_F(DevToolsPanel, StartsHiddenWithEmptyRings) {
  EXPECT_FALSE(d.visible || d.picking || d.events_paused || d.resizing);
  EXPECT_EQ(d.panel_width, 350.0f);
  EXPECT_EQ(d.active_tab, DevToolsTab::Elements);
  EXPECT_TRUE(d.expanded.empty() && d.event_log.empty() && d.frame_timings.empty());
}

TEST_F(DevToolsPanel, RingsKeepTheLatestEntries) {
  for (int i = 0; i < 201; ++i) d.log_event({std::to_string(i), "Handled", double(i)});
  ASSERT_EQ(d.event_log.size(), 200u);
  EXPECT_EQ(d.event_log.front().event, "1") << "the 201st entry drops the first";
  // A paused log must neither add nor evict, so "200" stays the newest entry.
  d.events_paused = true;
  d.log_event({"paused", "Ignored", 0});
  EXPECT_EQ(d.event_log.back().event, "200");

  // Of 300 records the last 240 remain, numbered 60 to 299.
  for (std::uint64_t i = 0; i < 300; ++i) d.record_frame_timing(FrameTiming{.layout_us = i});
  ASSERT_EQ(d.frame_timings.size(), 240u);
  EXPECT_EQ(d.frame_timings.front().layout_us, 60u);
  EXPECT_EQ(d.frame_timings.back().layout_us, 299u);
}

TEST_F(DevToolsPanel, TheGripResizesBetween250And600) {
  struct Case {
    float press_x, move_x, width;
  };
  // The new width is 350 + press_x - move_x, then clamped: 647 to 0 gives 997, cut to 600; 647 to
  // 990 gives 7, raised to 250; 650 to 600 gives 400. The last case presses the inner edge of the
  // grip and does not move.
  for (const Case c : {Case{647, 0, 600}, Case{647, 990, 250}, Case{650, 600, 400}, Case{652, 652, 350}}) {
    // Restoring the width puts the grip back at x 650 for the next case.
    d.panel_width = 350;
    ASSERT_TRUE(press(c.press_x, 400));
    EXPECT_TRUE(d.resizing) << c.press_x;
    move(c.move_x, 400);
    EXPECT_EQ(d.panel_width, c.width) << c.move_x;
    EXPECT_TRUE(d.handle_mouse_event(input::MouseUp{MouseButton::Left, {0, 0}}, kW, kH, t.tree));
    EXPECT_FALSE(d.resizing);
  }
  // The grip covers x 646 to 652, both ends included, so 645 and 653 are the nearest whole pixels
  // that miss it.
  press(645, 400);
  EXPECT_FALSE(d.resizing) << "5 px left of the panel is outside the grip";
  press(653, 400);
  EXPECT_FALSE(d.resizing);
}

TEST_F(DevToolsPanel, TabBarPresses) {
  struct Case {
    float x;
    DevToolsTab tab;
  };
  // 87.5 px per tab (the grip takes the first 3 px); the right edge column
  // yields index 4 and selects none.
  for (const Case c : {Case{653, DevToolsTab::Elements}, Case{737.4f, DevToolsTab::Elements},
                       Case{737.5f, DevToolsTab::Styles}, Case{900, DevToolsTab::Profiler},
                       Case{999, DevToolsTab::Events}, Case{1000, DevToolsTab::Events}}) {
    // 737.4 is 87.4 px into the bar and still in the first tab; 737.5 is exactly one tab width in
    // and selects the second. The case at 1000 must follow the one at 999, because it passes by
    // leaving Events active.
    EXPECT_TRUE(press(c.x, 10));
    EXPECT_EQ(d.active_tab, c.tab) << c.x;
  }
  d.active_tab = DevToolsTab::Styles;
  EXPECT_FALSE(press(800, 10, MouseButton::Right)) << "only the left button";
  EXPECT_FALSE(press(647, 400, MouseButton::Right));
  EXPECT_EQ(d.active_tab, DevToolsTab::Styles);
  EXPECT_FALSE(d.resizing);
  // A key press matches none of the pointer branches and is reported as unused.
  EXPECT_FALSE(d.handle_mouse_event(input::KeyDown{input::Key::Enter}, kW, kH, t.tree));
}

TEST_F(DevToolsPanel, WheelByTab) {
  // Styles: nothing selected, nothing moves; with a selection at most 2000.
  d.active_tab = DevToolsTab::Styles;
  wheel(-500);
  EXPECT_EQ(d.styles_scroll, 0);
  // The wheel only asks whether something is selected, so the id need not exist in the tree.
  d.selected = 1;
  wheel(-5000);
  EXPECT_EQ(d.styles_scroll, 2000);
  wheel(120);
  // Counted from the clamped 2000: the excess of the earlier -5000 is not remembered.
  EXPECT_EQ(d.styles_scroll, 1880);
  wheel(5000);
  EXPECT_EQ(d.styles_scroll, 0);

  d.active_tab = DevToolsTab::Profiler;
  EXPECT_TRUE(wheel(-100));

  // Events: 3 entries need 77 px; 767 px of content shows them all.
  d.active_tab = DevToolsTab::Events;
  for (int i = 0; i < 3; ++i) d.log_event({"e", "Handled", 0});
  wheel(-100);
  EXPECT_EQ(d.events_scroll, 0);
  for (int i = 0; i < 60; ++i) d.log_event({"e", "Handled", 0});
  wheel(-10000);
  // 63 rows and the extra 23 px make 1157 px, of which 390 do not fit.
  EXPECT_EQ(d.events_scroll, 63 * 18 + 23 - 767);

  // Elements: 50 rows under an expanded root, 22 more while picking.
  d.active_tab = DevToolsTab::Elements;
  const core::ElementId root = t.add(std::nullopt, "Root", {0, 0, 100, 100}).id();
  // With the root this makes 50 rows once it is expanded.
  for (int i = 0; i < 49; ++i) t.add(root, "Row", {0, 0, 10, 10});
  wheel(-10000);
  EXPECT_EQ(d.elements_scroll, 0) << "collapsed: one row";
  d.expanded.insert(root);
  wheel(-10000);
  EXPECT_EQ(d.elements_scroll, 50 * 18 - 767);
  d.picking = true;
  wheel(-10000);
  // 922 px of rows and banner leave 155 to scroll, 22 more than without picking.
  EXPECT_EQ(d.elements_scroll, 50 * 18 + 22 - 767);
}

TEST_F(DevToolsPanel, ElementRowsSelectAndArrowsToggle) {
  const core::ElementId root = t.add(std::nullopt, "Root", {0, 0, 100, 100}).id();
  const core::ElementId leaf = t.add(root, "Leaf", {0, 0, 10, 10}).id();
  d.expanded.insert(root);
  // Root row at y 33..51 with its arrow at x 658..672; the leaf row below.
  press(660, 40);
  EXPECT_FALSE(d.expanded.contains(root)) << "the arrow collapses";
  // Toggling an arrow leaves the selection alone.
  EXPECT_FALSE(d.selected);
  press(660, 40);
  EXPECT_TRUE(d.expanded.contains(root));
  press(676, 55);
  EXPECT_EQ(d.selected, leaf) << "where a leaf's arrow would be, the press selects";
  // To the right of the arrow, a press on the root's row selects it and does not toggle it.
  press(800, 40);
  EXPECT_EQ(d.selected, root);
  move(800, 55);
  EXPECT_EQ(d.hovered, leaf);
  move(655, 55);
  EXPECT_FALSE(d.hovered) << "left of the content";
  d.active_tab = DevToolsTab::Styles;
  // Set by hand, so the cleared value can only come from the move made in the Styles tab.
  d.hovered = leaf;
  move(800, 55);
  EXPECT_FALSE(d.hovered);
}

TEST_F(DevToolsPanel, PickingBannerAndEventsStrip) {
  t.add(std::nullopt, "Root", {0, 0, 100, 100});
  d.picking = true;
  d.picking_hovered = 1;
  // At scroll 0 the banner covers y 33 up to 55. The same point would hit the root's row if
  // picking were off, so the empty selection shows that the banner took the press.
  press(800, 50);
  EXPECT_FALSE(d.picking);
  EXPECT_FALSE(d.picking_hovered);
  EXPECT_FALSE(d.selected);

  d.active_tab = DevToolsTab::Events;
  press(800, 50);
  EXPECT_TRUE(d.events_paused);
  // The strip's lower bound of 51 is exclusive.
  press(800, 51);
  EXPECT_TRUE(d.events_paused) << "below the strip";
  press(800, 40);
  EXPECT_FALSE(d.events_paused);
  press(655, 40);
  EXPECT_FALSE(d.events_paused) << "left of the content";
}

TEST_F(DevToolsPanel, ExpandsToDepthFourOnlyRowsWithChildren) {
  const std::vector<core::ElementId> ids = t.chain(6);
  const core::ElementId side_leaf = t.add(ids[0], "Leaf", {0, 0, 1, 1}).id();
  d.auto_expand(t.tree, 4);
  // The limit of 4 admits depths 0 to 3. The side leaf lies at depth 1, within the limit, and is
  // left out because it has no children.
  EXPECT_EQ(d.expanded, (std::unordered_set<core::ElementId>{ids[0], ids[1], ids[2], ids[3]}));
  EXPECT_FALSE(d.expanded.contains(side_leaf));
}

TEST_F(DevToolsPanel, DrawsNothingHiddenOrWithoutASize) {
  const core::ElementId root = t.add(std::nullopt, "Root", {10, 10, 100, 100}).id();
  d.selected = root;
  const zss::StyleEngine engine;
  render::DisplayList list;
  d.visible = true;
  list.set_viewport_size(0, 800);
  d.build_display_list(list, t.tree, engine);
  EXPECT_TRUE(list.overlays().empty()) << "no panel and no highlight";
  list.set_viewport_size(kW, kH);
  d.visible = false;
  d.build_display_list(list, t.tree, engine);
  EXPECT_TRUE(list.overlays().empty());
  d.visible = true;
  d.build_display_list(list, t.tree, engine);
  // The highlight and the panel must share a single layer.
  ASSERT_EQ(list.overlays().size(), 1u);
  const auto texts = testing::drawn_texts(list.overlays()[0]);
  ASSERT_TRUE(testing::find_text(list.overlays()[0], "Elements"));
  EXPECT_EQ(testing::find_text(list.overlays()[0], "Elements")->color.r, 0.847f) << "the active tab";
  EXPECT_EQ(testing::find_text(list.overlays()[0], "Styles")->color.r, 0.6f);
  const auto rects = testing::drawn_rects(list.overlays()[0]);
  // The selection fill comes before the panel background.
  ASSERT_GE(rects.size(), 2u);
  EXPECT_EQ(rects[0].rect, (core::Rect{10, 10, 100, 100}));
  bool panel_after = false;
  // The index of the panel's background depends on how many rectangles the highlight pushes, so it
  // is found by its geometry, x 1000 - 350 = 650, and its alpha.
  for (const auto& r : rects) panel_after |= r.rect == core::Rect{650, 0, 350, 800} && r.color.a == 0.85f;
  EXPECT_TRUE(panel_after);
}

}  // namespace
}  // namespace lumbra2::devtools
