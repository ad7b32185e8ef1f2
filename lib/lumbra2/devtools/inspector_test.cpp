/*
 * Checks rows, hit tests, picking and outlines on small trees built by hand, mostly by reading
 * back the rectangles and texts of a display list in drawing order. The expected pixels follow
 * from 18 px rows, 16 px of indent and a 14 px arrow column inside the content area, so a change
 * to one of these moves many numbers here. Several checks index the drawn rectangles, which makes
 * the order of drawing part of what is tested.
 */
#include "lumbra2/devtools/inspector.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lumbra2/devtools/dev_tools.hpp"
#include "lumbra2/devtools/highlight.hpp"
#include "lumbra2/testing/devtools_fixture.hpp"
#include "lumbra2/testing/reactive.hpp"

namespace lumbra2::devtools {
namespace {

using testing::DevtoolsTree;
using testing::drawn_rects;
using testing::drawn_texts;
using testing::find_text;

// The content area of a 350 px panel in a 1000 x 800 window.
constexpr core::Rect kContent{658, 33, 334, 767};

// GoogleTest builds a new fixture object for each test, so elements and draw commands do not carry
// over.
class Inspector : public ::testing::Test {
 protected:
  // The members already exist when this runs, but no test has added an element yet.
  void SetUp() override { testing::reset_ui_thread(); }
  DevtoolsTree t;
  render::DisplayList list;
};

TEST_F(Inspector, RowsShowTypeClassesAndId) {
  auto& root = t.add(std::nullopt, "Root", {0, 0, 100, 100});
  auto& card = t.add(root.id(), "Card", {0, 0, 10, 10}, {"card", "active", "wide", "dark"});
  auto& three = t.add(root.id(), "", {0, 0, 10, 10}, {"a", "b", "c"});
  auto& hidden = t.add(root.id(), "Box", {0, 0, 10, 10});
  hidden.visible = false;
  t.add(card.id(), "Inner", {0, 0, 1, 1});
  // With just the root expanded the row tops are 33 for the root, then 51, 69 and 87 for its three
  // children.
  ExpandedSet expanded{root.id()};
  render_elements_tab(list, t.tree, kContent, 0, false, card.id(), three.id(), expanded);
  const auto& cmds = list.commands();

  const auto arrow_open = find_text(cmds, "\u25BC");
  ASSERT_TRUE(arrow_open);
  // Text sits 2 px below its row's top, hence 33 + 2.
  EXPECT_EQ(arrow_open->rect, (core::Rect{658, 35, 12, 14}));
  ASSERT_TRUE(find_text(cmds, "\u25B6")) << "the card has a child but is collapsed";
  EXPECT_EQ(find_text(cmds, "\u25B6")->rect.y, 53);
  EXPECT_FALSE(find_text(cmds, "Inner")) << "below a collapsed row";

  const auto card_text = find_text(cmds, "Card");
  ASSERT_TRUE(card_text);
  // The width runs to the content's right edge: 658 + 334 - 688 = 304.
  EXPECT_EQ(card_text->rect, (core::Rect{688, 53, 304, 14})) << "depth 1: arrow at 674, text 14 further";
  const auto classes = find_text(cmds, ".card.active.wide...");
  ASSERT_TRUE(classes);
  EXPECT_EQ(classes->rect.x, 688 + 7 * 4 + 4);
  EXPECT_TRUE(find_text(cmds, "Element")) << "an empty type name";
  EXPECT_TRUE(find_text(cmds, ".a.b.c"));

  const auto grey = find_text(cmds, "[hidden] Box");
  ASSERT_TRUE(grey);
  EXPECT_EQ(grey->color.r, 0.6f);
  const std::string id_text = "#" + std::to_string(hidden.id());
  const auto id = find_text(cmds, id_text);
  ASSERT_TRUE(id);
  const float m = 6.0f * static_cast<float>(id_text.size());
  // The id ends 4 px before the right edge at 992, and its row starts at 87.
  EXPECT_EQ(id->rect, (core::Rect{992 - m - 4, 89, m, 14})) << "the fourth row";

  // The selected row's band, and the hovered one's.
  const auto rects = drawn_rects(cmds);
  // Only the selected and the hovered row add a rectangle, in row order and not in order of
  // importance.
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0].rect, (core::Rect{658, 51, 334, 18}));
  EXPECT_EQ(rects[0].color.a, 0.15f);
  EXPECT_EQ(rects[1].rect.y, 69);
  EXPECT_EQ(rects[1].color.a, 0.05f);
  // The root and its three children; Inner stays out because the card is collapsed.
  EXPECT_EQ(count_visible_nodes(t.tree, root.id(), expanded), 4u);
}

TEST_F(Inspector, RowsOutsideTheAreaAreCountedNotDrawn) {
  auto& root = t.add(std::nullopt, "Root", {0, 0, 100, 100});
  for (int i = 0; i < 100; ++i) t.add(root.id(), "Row", {0, 0, 1, 1});
  float y = 0;
  // These rows have no classes, so each drawn one gives a name and an id, and the root adds its
  // arrow: 13 texts for six rows.
  render_node_recursive(list, t.tree, root.id(), 0, y, {0, 0, 300, 100}, std::nullopt, std::nullopt, {root.id()});
  EXPECT_EQ(y, 101 * 18);
  // Rows with tops 0 to 90 meet the 100 px area: six rows of three texts.
  EXPECT_EQ(drawn_texts(list.commands()).size(), 6u * 2 + 1);
  // A start other than 0 shows that y is left alone and not reset.
  float none = 5;
  render_node_recursive(list, t.tree, 999999, 0, none, {0, 0, 300, 100}, std::nullopt, std::nullopt, {});
  EXPECT_EQ(none, 5) << "an id not in the tree adds no row";
}

// The tab ends its walk below the area: the same commands as the whole
// walk, also for a row cut by the bottom edge and in nested groups.
TEST_F(Inspector, TheTabDrawsTheRowsTheWholeWalkDraws) {
  auto& root = t.add(std::nullopt, "Root", {0, 0, 100, 100});
  ExpandedSet expanded{root.id()};
  for (int g = 0; g < 20; ++g) {
    auto& group = t.add(root.id(), "Group", {0, 0, 10, 10});
    // Groups 1, 4, 7 and so on stay collapsed, seven of the 20. That leaves 1 + 20 + 13 * 7 = 112
    // rows, or 2016 px.
    if (g % 3 != 1) expanded.insert(group.id());
    for (int i = 0; i < 7; ++i) t.add(group.id(), "Leaf", {0, 0, 1, 1});
  }
  const core::Rect area{658, 33, 334, 100};
  // At 0 and 5 a row is cut by the bottom edge, at 1950 the last 66 px of rows are in view, and
  // 5000 is past the end.
  for (const float scroll : {0.0f, 5.0f, 1000.0f, 1950.0f, 5000.0f}) {
    render::DisplayList whole;
    // The tab wraps its rows in a clip, so the reference list needs the same one for the commands
    // to compare equal.
    whole.push_clip(area);
    float y = area.y - scroll;
    render_node_recursive(whole, t.tree, root.id(), 0, y, area, std::nullopt, std::nullopt, expanded);
    whole.pop_clip();
    list.clear();
    render_elements_tab(list, t.tree, area, scroll, false, std::nullopt, std::nullopt, expanded);
    EXPECT_EQ(list.commands(), whole.commands()) << scroll;
    // Text is missing at the last offset only, so the other comparisons are not between two empty
    // lists.
    EXPECT_EQ(drawn_texts(list.commands()).empty(), scroll == 5000.0f) << scroll;
  }
}

TEST_F(Inspector, HitTestFindsRowsAndArrows) {
  auto& root = t.add(std::nullopt, "Root", {0, 0, 100, 100});
  auto& parent = t.add(root.id(), "Parent", {0, 0, 10, 10});
  auto& leaf = t.add(root.id(), "Leaf", {0, 0, 10, 10});
  t.add(parent.id(), "Child", {0, 0, 1, 1});
  // The parent is collapsed, so the rows are root 33 to 51, parent 51 to 69 and leaf 69 to 87. The
  // arrow columns are 658 to 672 at depth 0 and 674 to 688 at depth 1, without their right ends.
  const ExpandedSet expanded{root.id()};
  struct Case {
    float x, y;
    bool picking;
    TreeHit hit;
  };
  const Case cases[] = {
      {660, 40, false, {root.id(), root.id(), root.id()}},
      {672, 40, false, {root.id(), root.id(), std::nullopt}},  // just right of the arrow
      {675, 55, false, {parent.id(), parent.id(), parent.id()}},
      {675, 73, false, {leaf.id(), leaf.id(), std::nullopt}},  // a leaf has no arrow
      {700, 40, true, {}},                                     // the banner's space
      {700, 62, true, {root.id(), root.id(), std::nullopt}},
      {657, 40, false, {}},
      {993, 40, false, {}},
      {700, 92, false, {}},
  };
  // With picking on, the root's row moves down by 22 to 55 to 73, which is why y 40 misses and y
  // 62 hits it.
  for (const Case& c : cases) {
    EXPECT_EQ(hit_test_tree(t.tree, expanded, kContent, 0, c.x, c.y, c.picking), c.hit) << c.x << "," << c.y;
  }
  // The root's row now starts at 15 and the parent's covers 33 to 51, around y 40.
  EXPECT_EQ(hit_test_tree(t.tree, expanded, kContent, 18, 700, 40, false).click, parent.id()) << "scrolled a row";
  // A tree without a root gives an empty hit, even though the expanded set still holds an id.
  widget::ElementTree empty;
  EXPECT_EQ(hit_test_tree(empty, expanded, kContent, 0, 700, 40, false), TreeHit{});
}

TEST_F(Inspector, PickingTakesTheLastVisibleChildContainingThePoint) {
  auto& root = t.add(std::nullopt, "Root", {0, 0, 400, 400});
  auto& first = t.add(root.id(), "First", {0, 0, 200, 200});
  auto& second = t.add(root.id(), "Second", {100, 100, 200, 200});
  // Added last and covering the whole root, this one would win each pick inside it if hidden
  // elements were not passed over together with their children.
  auto& hidden = t.add(root.id(), "Hidden", {0, 0, 400, 400});
  hidden.visible = false;
  t.add(hidden.id(), "UnderHidden", {0, 0, 400, 400});
  auto& outside = t.add(first.id(), "Outside", {300, 300, 50, 50});
  // The point lies in both First and Second; the later child wins.
  EXPECT_EQ(pick_element_recursive(t.tree, root.id(), 150, 150), second.id());
  EXPECT_EQ(pick_element_recursive(t.tree, root.id(), 50, 50), first.id());
  EXPECT_EQ(pick_element_recursive(t.tree, root.id(), 320, 320), root.id()) << "never outside the parent";
  EXPECT_NE(pick_element_recursive(t.tree, root.id(), 320, 320), outside.id());
  EXPECT_EQ(pick_element_recursive(t.tree, root.id(), 500, 500), std::nullopt);

  DevTools d = DevTools::new_();
  d.visible = true;
  d.picking = true;
  // Selected beforehand, so that a pick that finds nothing can be seen to leave it in place.
  d.selected = first.id();
  d.update_picking_hover(t.tree, 150, 150);
  EXPECT_EQ(d.picking_hovered, second.id());
  d.complete_pick(t.tree, 500, 500);
  EXPECT_FALSE(d.picking);
  EXPECT_FALSE(d.picking_hovered);
  EXPECT_EQ(d.selected, first.id()) << "no pick leaves the selection";
  // Completing a pick switched the mode off even without a result, so it is set again.
  d.picking = true;
  d.complete_pick(t.tree, 150, 150);
  EXPECT_EQ(d.selected, second.id());
  // Opening the root is enough to show the picked row; the picked element itself is not expanded.
  EXPECT_EQ(d.expanded, ExpandedSet{root.id()}) << "the ancestors only";
}

TEST_F(Inspector, PickingAndOutlinesFollowAScrolledList) {
  auto& root = t.add(std::nullopt, "Root", {0, 0, 400, 400});
  auto& scroller = t.add(root.id(), "List", {0, 0, 400, 200});
  scroller.scroll = {0, 40};
  auto& above = t.add(scroller.id(), "Row", {0, 100, 400, 20});
  auto& probe = t.add(scroller.id(), "Probe", {0, 140, 400, 20});
  // With the scroll of 40 the point is tested at 140, the probe's top edge; the next check uses 70
  // + 40 = 110, inside Row.
  EXPECT_EQ(pick_element_recursive(t.tree, root.id(), 10, 100), probe.id());
  EXPECT_EQ(pick_element_recursive(t.tree, root.id(), 10, 70), above.id());

  scroller.active = 1;
  // Only Row remains to be tried, and it ends at 120, above the tested 140, so the list itself is
  // the result.
  EXPECT_EQ(pick_element_recursive(t.tree, root.id(), 10, 100), scroller.id()) << "inactive children are skipped";

  // The label is kept inside this width, so it is set before drawing.
  list.set_viewport_size(1000, 800);
  render_highlights(list, t.tree, std::nullopt, probe.id());
  const auto rects = drawn_rects(list.commands());
  ASSERT_FALSE(rects.empty());
  // The opposite conversion to picking: content y 140 less the scroll of 40 gives 100.
  EXPECT_EQ(rects[0].rect, (core::Rect{0, 100, 400, 20}));
}

TEST_F(Inspector, Highlights) {
  auto& hover = t.add(std::nullopt, "Button", {10, 10, 120, 32});
  auto& flat = t.add(hover.id(), "Flat", {10, 10, 0, 32});
  auto& selected = t.add(hover.id(), "", {950, 100, 50, 50});
  dynamic_cast<testing::MarginElement&>(selected).margins = {4, 0, 0, 8};
  list.set_viewport_size(1000, 800);
  // The same id is passed twice, so the hover is left out as a duplicate and the selection for its
  // zero width.
  render_highlights(list, t.tree, flat.id(), flat.id());
  EXPECT_TRUE(list.commands().empty()) << "zero width: nothing";

  render_highlights(list, t.tree, hover.id(), selected.id());
  const auto rects = drawn_rects(list.commands());
  // Hover: fill, 4 lines, label box; selection: 2 margin bands, fill, 4 lines, label box.
  ASSERT_EQ(rects.size(), 6u + 8u);
  EXPECT_EQ(rects[1].rect, (core::Rect{10, 10, 120, 1}));
  const auto label = find_text(list.commands(), "Button 120x32");
  ASSERT_TRUE(label);
  // There is no room above, as 10 - 18 is negative, so y is 10 + 32 + 2.
  EXPECT_EQ(rects[5].rect, (core::Rect{10, 44, 6.5f * 13 + 8, 16})) << "near the top: below the element";
  // The band starts 4 px left of the element for the left margin and is 50 + 4 wide.
  EXPECT_EQ(rects[6].rect, (core::Rect{946, 150, 54, 8})) << "the bottom margin band";
  EXPECT_EQ(rects[7].rect, (core::Rect{946, 100, 4, 50})) << "the left one";
  const std::string sel_text = "#" + std::to_string(selected.id()) + " 50x50";
  ASSERT_TRUE(find_text(list.commands(), sel_text));
  const float lw = 6.5f * static_cast<float>(sel_text.size()) + 8;
  // Starting at 950 the box would pass 1000, so it is moved left; above the element there is room,
  // at 100 - 18.
  EXPECT_EQ(rects.back().rect, (core::Rect{1000 - lw, 82, lw, 16})) << "ends at the window's edge";
  // Index 8 is the selection's fill, so this is the top line of its 2 px frame.
  EXPECT_EQ(rects[9].rect, (core::Rect{950, 100, 50, 2}));

  render::DisplayList nan_list;
  nan_list.set_viewport_size(500, 800);
  // A NaN x falls back to the right-hand limit: "Button 10x10" has 12 characters, so the box is 86
  // wide and starts at 414.
  render_element_label(nan_list, hover, {std::numeric_limits<float>::quiet_NaN(), std::nanf(""), 10, 10},
                       {1, 0, 0, 1});
  const auto nan_rects = drawn_rects(nan_list.commands());
  ASSERT_EQ(nan_rects.size(), 1u);
  EXPECT_EQ(nan_rects[0].rect.x, 500 - (6.5f * 12 + 8));
  EXPECT_TRUE(std::isnan(nan_rects[0].rect.y)) << "NaN + h + 2";
}

}  // namespace
}  // namespace lumbra2::devtools
