/*
 * Drives a Draggable through a widget rig with made-up input and checks when it clicks, starts a
 * drag or stays quiet. A Log supplies the callbacks and collects their order as text, while the
 * rig's tree shows whether a drag is running. The cases cover the threshold, leaving the bounds,
 * the wait for a double click and the size taken from the child.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "lumbra2/testing/widget_fixtures.hpp"
#include "lumbra2/widgets/overlay/draggable.hpp"
#include "lumbra2/widgets/visual/icon.hpp"

namespace lumbra2::widgets::overlay {
namespace {

using namespace std::chrono_literals;
using testing::WidgetRig;

// The callbacks capture this, so a Log has to outlive the rig and stay where it is; the tests
// declare it before the rig.
struct Log {
  std::vector<std::string> lines;
  Draggable draggable(bool with_double_click) {
    auto d = Draggable("gantt-bar", "rule-7").label("Rule 7").on_click([this] { lines.push_back("click"); });
    if (with_double_click) return std::move(d).on_double_click([this] { lines.push_back("double"); });
    return d;
  }
};

// Sends only the DoubleClick event, which takes the place of the second press of a pair.
bool double_click(WidgetRig& rig, float x, float y) {
  return rig.tree.handle_event(rig.root, lumbra2::input::DoubleClick{lumbra2::input::MouseButton::Left, {x, y}});
}

TEST(Draggable, StartsOneDragOncePastTheThreshold) {
  Log log;
  WidgetRig rig(log.draggable(false));
  (void)rig.frame(100, 50);
  EXPECT_TRUE(rig.press(10, 10));
  EXPECT_FALSE(rig.move(13, 14));  // exactly 5 away
  EXPECT_FALSE(rig.tree.drag);
  // From (10, 10) this is hypot(3, 4.1), about 5.08, and so past the default of 5.
  EXPECT_TRUE(rig.move(13, 14.1f));
  ASSERT_TRUE(rig.tree.drag);
  EXPECT_EQ(rig.tree.drag->data, (lumbra2::input::DragData{"gantt-bar", "rule-7", rig.root, "Rule 7"}));
  EXPECT_EQ(rig.tree.drag->current, (lumbra2::input::Point{13, 14.1f}));
  EXPECT_TRUE(rig.element<DraggableElement>(rig.root).dragging);
  // Even with the tree's drag gone, the element's own dragging flag keeps the same press from
  // starting another.
  rig.tree.drag.reset();
  EXPECT_FALSE(rig.move(60, 40));
  EXPECT_FALSE(rig.tree.drag);
  // The release ends the press without a click.
  EXPECT_TRUE(rig.release(60, 40));
  EXPECT_TRUE(log.lines.empty());
  EXPECT_FALSE(rig.element<DraggableElement>(rig.root).dragging);
}

TEST(Draggable, AMoveOutsideTheBoundsStillStartsTheDrag) {
  Log log;
  WidgetRig rig(log.draggable(false));
  (void)rig.frame(100, 50);
  EXPECT_TRUE(rig.press(10, 10));
  EXPECT_TRUE(rig.move(300, 200));
  EXPECT_TRUE(rig.tree.drag);
  auto& d = rig.element<DraggableElement>(rig.root);
  widget::EventContext ctx;
  EXPECT_TRUE(d.handle_event(lumbra2::input::DragEnd{true}, ctx));
  EXPECT_FALSE(d.pressed);
  EXPECT_FALSE(d.dragging);
}

TEST(Draggable, AClickFiresAtOnceOrAfterTheDoubleClickWait) {
  Log plain;
  WidgetRig now(plain.draggable(false));
  (void)now.frame(100, 50);
  EXPECT_TRUE(now.press(10, 10));
  EXPECT_TRUE(now.release(10, 10));
  EXPECT_EQ(plain.lines, std::vector<std::string>{"click"});

  Log waiting;
  WidgetRig later(waiting.draggable(true));
  (void)later.frame(100, 50);
  auto& d = later.element<DraggableElement>(later.root);
  EXPECT_TRUE(later.press(10, 10));
  EXPECT_TRUE(later.release(10, 10));
  EXPECT_TRUE(waiting.lines.empty());
  EXPECT_TRUE(d.needs_repaint());
  // 0.25 s minus 100 ms leaves about 0.15 s, so animate asks for more ticks; 150 ms more uses that
  // up and the click fires.
  EXPECT_TRUE(d.animate(100ms));
  EXPECT_TRUE(waiting.lines.empty());
  EXPECT_FALSE(d.animate(150ms));
  EXPECT_EQ(waiting.lines, std::vector<std::string>{"click"});
  EXPECT_FALSE(d.needs_repaint());
  EXPECT_FALSE(d.animate(1s));
  EXPECT_EQ(waiting.lines.size(), 1u);
}

TEST(Draggable, ADoubleClickCancelsTheWaitingClick) {
  Log log;
  WidgetRig rig(log.draggable(true));
  (void)rig.frame(100, 50);
  EXPECT_TRUE(rig.press(10, 10));
  EXPECT_TRUE(rig.release(10, 10));
  EXPECT_TRUE(double_click(rig, 10, 10));
  EXPECT_FALSE(rig.release(10, 10));
  auto& d = rig.element<DraggableElement>(rig.root);
  // A full second is well beyond the 0.25 s wait, so a click still pending would show up here.
  EXPECT_FALSE(d.animate(1s));
  EXPECT_EQ(log.lines, std::vector<std::string>{"double"});
  EXPECT_FALSE(double_click(rig, 150, 10));  // outside
}

// Without a double-click callback the second press of a quick pair is a
// press: it clicks again, or starts a drag.
TEST(Draggable, WithoutADoubleClickCallbackAQuickSecondPressIsAPress) {
  Log log;
  WidgetRig rig(log.draggable(false));
  (void)rig.frame(100, 50);
  EXPECT_TRUE(rig.press(10, 10));
  EXPECT_TRUE(rig.release(10, 10));
  EXPECT_TRUE(double_click(rig, 10, 10));
  EXPECT_TRUE(rig.release(10, 10));
  EXPECT_EQ(log.lines, (std::vector<std::string>{"click", "click"}));

  // No release follows this press, so the move of 20 pixels turns it into a drag.
  EXPECT_TRUE(double_click(rig, 10, 10));
  EXPECT_TRUE(rig.move(30, 10));
  EXPECT_TRUE(rig.tree.drag);
}

TEST(Draggable, IsAsLargeAsItsChild) {
  // The frame offers 400 by 300, yet the bounds become the icon's 24 by 24, so a press at x 30
  // misses.
  WidgetRig rig(Draggable("t", "p").child(visual::Icon("x")));
  (void)rig.frame(400, 300);
  EXPECT_EQ(rig.tree.get(rig.root)->bounds(), (core::Rect{0, 0, 24, 24}));
  EXPECT_EQ(rig.tree.get(rig.at({0}))->bounds(), (core::Rect{0, 0, 24, 24}));
  EXPECT_FALSE(rig.press(30, 10));
}

}  // namespace
}  // namespace lumbra2::widgets::overlay
