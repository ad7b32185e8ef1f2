/*
 * Feeds input events to detector elements and checks the handled flag, the callbacks that ran and
 * the cursor asked for. Most tests need no tree: they create an element, lay it out at 100 x 50
 * and call handle_event() on it directly. The layout has to come before pointer events, since
 * these are tested against the element's rectangle. The last test goes through a WidgetRig,
 * because a child's bounds and style rules need a whole tree.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumbra2/testing/widget_fixtures.hpp"
#include "lumbra2/widgets/containers/gesture_detector.hpp"

namespace lumbra2::widgets::containers {
namespace {

using lumbra2::input::MouseButton;
using testing::WidgetRig;

// Cuts the coordinates to int so that the log reads "20,30" and not "20.000000,30.000000".
std::string point(lumbra2::input::Point p) { return std::to_string(int(p.x)) + "," + std::to_string(int(p.y)); }

// A 100 x 50 detector at the origin that logs every callback.
GestureDetector logging(std::vector<std::string>& log) {
  // The lambdas hold `log` by reference, so it must outlive the detector and each element made
  // from it.
  return GestureDetector()
      .on_click([&log] { log.push_back("click"); })
      .on_click_at([&log](lumbra2::input::Point p) { log.push_back("click_at " + point(p)); })
      .on_click_with_bounds([&log](lumbra2::input::Point p, widget::Rect r) {
        // Logs only the size of the rectangle; its origin is not checked.
        log.push_back("click_with_bounds " + point(p) + " " + std::to_string(int(r.width)) + "x" +
                      std::to_string(int(r.height)));
      })
      .on_double_click([&log] { log.push_back("double"); })
      .on_hover([&log](bool h) { log.push_back(h ? "hover true" : "hover false"); })
      .on_press([&log](lumbra2::input::Point p) { log.push_back("press " + point(p)); })
      .on_release([&log](lumbra2::input::Point p) { log.push_back("release " + point(p)); });
}

// One event and what handle_event() must return for it.
struct Step {
  lumbra2::input::Event event;
  bool handled;
};

// The steps run in order on one element, so a press or hover from one step is still in force at
// the next. `log` is the complete expected output.
struct Case {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> log;
};

TEST(GestureDetectors, PointerSequencesCallBackInOrder) {
  using lumbra2::input::DoubleClick;
  using lumbra2::input::MouseDown;
  using lumbra2::input::MouseMove;
  using lumbra2::input::MouseUp;
  // The handled flag and the log are separate answers. A release at 150,30 is outside but counts
  // as handled, since the press began inside. The move to 200,10 logs "hover false" and is still
  // unhandled. With a width of 100 the rectangle covers x from 0 up to but not including 100, so a
  // press at 100,10 misses.
  const std::vector<Case> cases = {
      {"a click inside: release first, then the three clicks",
       {{MouseDown{MouseButton::Left, {20, 30}}, true}, {MouseUp{MouseButton::Left, {20, 30}}, true}},
       {"press 20,30", "release 20,30", "click", "click_at 20,30", "click_with_bounds 20,30 100x50"}},
      {"dragged out before the release: no click",
       {{MouseDown{MouseButton::Left, {20, 30}}, true}, {MouseUp{MouseButton::Left, {150, 30}}, true}},
       {"press 20,30", "release 150,30"}},
      {"pressed outside, released inside: nothing",
       {{MouseDown{MouseButton::Left, {150, 30}}, false}, {MouseUp{MouseButton::Left, {20, 30}}, false}},
       {}},
      {"the right button: nothing",
       {{MouseDown{MouseButton::Right, {20, 30}}, false}, {MouseUp{MouseButton::Right, {20, 30}}, false}},
       {}},
      {"the right edge is outside",
       {{MouseDown{MouseButton::Left, {100, 10}}, false}},
       {}},
      {"hover enters once and leaves",
       {{MouseMove{{10, 10}}, true}, {MouseMove{{11, 10}}, true}, {MouseMove{{200, 10}}, false}},
       {"hover true", "hover false"}},
      {"a double click inside and outside",
       {{DoubleClick{MouseButton::Left, {10, 10}}, true}, {DoubleClick{MouseButton::Left, {200, 10}}, false}},
       {"double"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> log;
    const GestureDetector detector = logging(log);
    // A new element for each case, so that no press or hover leaks into the next one.
    auto element = detector.create_element();
    (void)element->layout({100, 50, 0, 100, 0, 50});
    for (const Step& step : c.steps) {
      // A new context for each step keeps one event's requests out of the next.
      widget::EventContext ctx;
      EXPECT_EQ(element->handle_event(step.event, ctx), step.handled) << c.name;
    }
    // Comparing whole logs also catches an extra callback or a wrong order, not just a missing
    // one.
    EXPECT_EQ(log, c.log) << c.name;
  }
}

TEST(GestureDetectors, ADoubleClickWithoutACallbackAndMovesInsideAreHandledAndAskTheCursor) {
  // Has no callbacks at all, which shows that being handled depends on the position and not on a
  // listener.
  const GestureDetector detector;
  auto element = detector.create_element();
  (void)element->layout({100, 50, 0, 100, 0, 50});
  widget::EventContext ctx;
  EXPECT_TRUE(element->handle_event(lumbra2::input::DoubleClick{MouseButton::Left, {5, 5}}, ctx));
  EXPECT_TRUE(element->handle_event(lumbra2::input::MouseMove{{5, 5}}, ctx));
  EXPECT_EQ(ctx.cursor, widget::CursorKind::Pointer);
  // The first move entered the detector and may have left marks in `ctx`. A fresh context shows
  // what the second move does alone: it asks for the cursor again but marks nothing dirty.
  widget::EventContext again;
  EXPECT_TRUE(element->handle_event(lumbra2::input::MouseMove{{6, 5}}, again));
  EXPECT_EQ(again.dirty, 0u) << "no change, no repaint";
  EXPECT_EQ(again.cursor, widget::CursorKind::Pointer);
}

TEST(GestureDetectors, TheBackActionIsHandledOnlyWhenTheCallbackConsumesIt) {
  for (const bool consumed : {true, false}) {
    const GestureDetector detector = GestureDetector().on_back([consumed] { return consumed; });
    // No layout is needed here, as the back action has no position.
    auto element = detector.create_element();
    widget::EventContext ctx;
    EXPECT_EQ(element->handle_event(lumbra2::input::BackPressed{}, ctx), consumed);
  }
  // The exception must not leave handle_event(). The first call ends unconsumed because the throw
  // comes before the answer is stored; the second checks that the callback stays harmless
  // afterwards.
  const GestureDetector thrower = GestureDetector().on_back([]() -> bool { throw std::runtime_error("boom"); });
  auto element = thrower.create_element();
  widget::EventContext ctx;
  EXPECT_FALSE(element->handle_event(lumbra2::input::BackPressed{}, ctx));
  EXPECT_FALSE(element->handle_event(lumbra2::input::BackPressed{}, ctx)) << "a poisoned handle answers Ignored";
  // Without an on_back callback the action is left for others.
  EXPECT_FALSE(GestureDetector().create_element()->handle_event(lumbra2::input::BackPressed{}, ctx));
}

TEST(GestureDetectors, AnUpdateSwapsCallbacksAndKeepsThePress) {
  std::vector<std::string> log;
  const GestureDetector first = GestureDetector().on_click([&log] { log.push_back("old"); });
  auto element = first.create_element();
  (void)element->layout({100, 50, 0, 100, 0, 50});
  widget::EventContext ctx;
  // An ASSERT, since the rest of the test means nothing without a press in progress.
  ASSERT_TRUE(element->handle_event(lumbra2::input::MouseDown{MouseButton::Left, {5, 5}}, ctx));
  // Removes marks left by the earlier steps, so that the check after the update sees only what the
  // update itself adds.
  element->clear_dirty(widget::kDirtyAll);
  widget::UpdateContext uctx;
  // The widget is a temporary that dies at the end of this statement, so the later release works
  // only if the element took its own copy of the callback.
  element->update(GestureDetector().on_click([&log] { log.push_back("new"); }), uctx);
  EXPECT_FALSE(element->is_dirty(widget::kDirtyRender)) << "an update marks nothing";
  EXPECT_TRUE(element->handle_event(lumbra2::input::MouseUp{MouseButton::Left, {5, 5}}, ctx));
  // A single "new" proves two things: the press survived, or there would be no click, and the old
  // callback is gone.
  EXPECT_EQ(log, (std::vector<std::string>{"new"}));
}

TEST(GestureDetectors, TheChildFillsTheDetectorAndARuleSetsTheHoverCursor) {
  for (const auto& [sheet, cursor] : {std::pair{"GestureDetector { cursor: text; }", widget::CursorKind::Text},
                                      std::pair{"", widget::CursorKind::Pointer}}) {
    // A disabled probe leaves the cursor to the detector.
    WidgetRig rig(GestureDetector().child(testing::Probe().size(10, 10).disabled(true)), sheet);
    rig.frame(200, 80);
    // The probe asks for 10 x 10 but gets the detector's full bounds.
    EXPECT_EQ(rig.tree.get(rig.root)->bounds(), rig.tree.get(rig.at({0}))->bounds()) << "laid out as a zero padding";
    rig.move(5, 5);
    EXPECT_EQ(rig.tree.cursor, cursor) << sheet;
  }
}

}  // namespace
}  // namespace lumbra2::widgets::containers
