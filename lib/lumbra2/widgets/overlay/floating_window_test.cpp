/*
 * Exercises a floating window in two ways: as a bare element that is handed events directly, and
 * as part of a page in a rig that applies styles, runs frames and routes presses by position. In
 * the bare form, an element is opened, given a viewport and laid out before it gets an event. The
 * results are then read from the element, from the signals it shares with the test (open,
 * position, size) and from the requests left in the event context. Unless a test says otherwise,
 * the window is 300 x 200 at (100, 100), so its right edge is at 400, its bottom at 300 and its
 * title bar ends at y = 136.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lumbra2/testing/widget_fixtures.hpp"
#include "lumbra2/widgets/containers/column.hpp"
#include "lumbra2/widgets/containers/row.hpp"
#include "lumbra2/widgets/overlay/floating_window.hpp"

namespace lumbra2::widgets::overlay {
namespace {

using lumbra2::input::Point;
using testing::Probe;
using testing::WidgetRig;
using widget::Rect;

// Compares field by field with gtest's float tolerance, so a failure names the side that is off,
// and `what` tells which table row it came from.
void expect_rect(const Rect& got, const Rect& want, const std::string& what = "") {
  EXPECT_FLOAT_EQ(got.x, want.x) << what;
  EXPECT_FLOAT_EQ(got.y, want.y) << what;
  EXPECT_FLOAT_EQ(got.width, want.width) << what;
  EXPECT_FLOAT_EQ(got.height, want.height) << what;
}

// An open window element at (100, 100) in a 1280 x 800 viewport.
std::unique_ptr<FloatingWindowElement> opened(FloatingWindow window) {
  auto e = std::make_unique<FloatingWindowElement>(window);
  // The open signal of a window built without one starts false, so it is set here, before the
  // layout that has to see the window open.
  e->open.set(true);
  // The viewport must be known before the layout: centring waits for it, and it caps how far a
  // resize can go.
  e->set_viewport_size(1280, 800);
  (void)e->layout({1280, 800, 0, 1280, 0, 800});
  return e;
}

TEST(FloatingWindowSize, AnUnresizedWindowIsAtLeastItsBuilderWidthAndGrowsWithItsContent) {
  struct Case {
    float stored_height;
    widget::Size content;
    float width;
    float height;
  };
  // The width is the larger of the builder's width and the content plus 12 padding on both sides:
  // 400 + 24 = 424. A positive height is fixed, so content 500 high still gives 200. A height of 0
  // follows the content: 150 + 24 + 36 for the title bar = 210.
  const std::vector<Case> cases = {
      {200, {100, 500}, 300, 200},
      {200, {400, 10}, 424, 200},
      {0, {100, 150}, 300, 210},
  };
  for (const Case& c : cases) {
    const auto e = opened(FloatingWindow("t").size(300, c.stored_height));
    e->set_content_size(c.content.width, c.content.height);
    EXPECT_FLOAT_EQ(e->resolved_width(), c.width) << c.content.width;
    EXPECT_FLOAT_EQ(e->resolved_height(), c.height) << c.content.height;
  }
}

TEST(FloatingWindowSize, StyleLimitsBoundTheComputedSizeAndTheMaximumWins) {
  // Needs the rig, because the limits and the padding come from a stylesheet.
  WidgetRig rig(FloatingWindow("t").open(signal::use_signal(true)),
                "FloatingWindow { min-width: 500px; max-width: 200px; padding-left: 20px; }");
  (void)rig.frame(1280, 800);
  auto& e = rig.element<FloatingWindowElement>(rig.root);
  EXPECT_FLOAT_EQ(e.resolved_width(), 200);
  // The content area is what remains of 200 x 200: 200 - 2 * 20 = 160 wide, and 200 - 36 - 2 * 20
  // = 124 high. The left padding alone sets the pad for all four sides.
  EXPECT_EQ(e.explicit_dimensions(0, 0), (widget::ExplicitDimensions{160, 124})) << "pad 20 on every side";
}

TEST(FloatingWindowFrame, TheBandLiesOnBothSidesOfEachEdgeAndCornersReach14) {
  const auto e = opened(FloatingWindow("t").resizable(true));
  // The band is half-open, 5 to each side: around the top edge, y = 95 belongs to it while 94 and
  // 105 do not, and around the right edge 404 does while 405 does not. A corner also needs the
  // point to be in the band: (105, 105) is within 14 of the corner but hits nothing, while (404,
  // 113) is in the right band and less than 14 below the top.
  const std::vector<std::pair<Point, std::optional<ResizeEdge>>> cases = {
      {{97, 150}, ResizeEdge::Left},       {{103, 103}, ResizeEdge::TopLeft}, {{250, 95}, ResizeEdge::Top},
      {{250, 94}, std::nullopt},           {{105, 105}, std::nullopt},        {{399, 299}, ResizeEdge::BottomRight},
      {{404, 113}, ResizeEdge::TopRight},  {{150, 304}, ResizeEdge::Bottom},  {{405, 150}, std::nullopt},
  };
  for (const auto& [p, edge] : cases) {
    EXPECT_EQ(e->hit_test_resize_edge(p), edge) << p.x << "," << p.y;
  }
  EXPECT_EQ(opened(FloatingWindow("t"))->hit_test_resize_edge({97, 150}), std::nullopt) << "not resizable";
}

TEST(FloatingWindowFrame, DraggingAnEdgeResizesWithinTheLimitsAndKeepsTheOppositeSide) {
  struct Case {
    Point press;
    Point release;
    Rect window;
  };
  // Left edge: the pointer goes 50 left, so the width becomes 350 and x becomes 50, with the right
  // side still at 400. Top left corner: 250 inward would leave 50 x -50, so the minimum of 100 x
  // 80 applies, and x = 400 - 100 and y = 300 - 80 hold the opposite corner. Bottom right corner:
  // the size stops at the viewport's 1280 x 800, although the window then reaches past it from
  // (100, 100).
  const std::vector<Case> cases = {
      {{97, 150}, {47, 150}, {50, 100, 350, 200}},
      {{103, 103}, {353, 353}, {300, 220, 100, 80}},
      {{399, 299}, {2000, 2000}, {100, 100, 1280, 800}},
  };
  for (const Case& c : cases) {
    const auto size = signal::use_signal(widget::Size{});
    const auto e = opened(FloatingWindow("t").resizable(true).size_signal(size));
    widget::EventContext ctx;
    EXPECT_TRUE(e->handle_event(lumbra2::input::MouseDown{lumbra2::input::MouseButton::Left, c.press}, ctx));
    // A context of its own, so that the requests checked below come from the move and not from the
    // press.
    widget::EventContext step;
    EXPECT_TRUE(e->handle_event(lumbra2::input::MouseMove{c.release}, step));
    expect_rect(e->window_rect(), c.window, std::to_string(c.press.x));
    EXPECT_TRUE(e->user_sized());
    EXPECT_EQ(size.get_untracked(), (widget::Size{c.window.width, c.window.height}));
    ASSERT_EQ(step.open_overlay, std::optional<bool>(false)) << "each step shows the overlay again";
    // The overlay entry of a resizable window includes the outer 5 of the band, so it starts 5
    // above and 5 left of the window itself.
    EXPECT_EQ(step.overlay_position, (Point{c.window.x - 5, c.window.y - 5}));
    EXPECT_EQ(step.dirty, widget::kDirtyAll);
  }
}

// The maximum has to win in the resize path too, not only in the computed size. std::clamp has
// undefined behaviour when its lower bound exceeds its upper one, so limits like these must not be
// passed to it as they are.
TEST(FloatingWindowFrame, StyleLimitsContradictingEachOtherGiveTheMaximum) {
  WidgetRig rig(FloatingWindow("t").open(signal::use_signal(true)).resizable(true),
                "FloatingWindow { min-width: 500px; max-width: 200px; }");
  (void)rig.frame(1280, 800);
  auto& e = rig.element<FloatingWindowElement>(rig.root);
  e.apply_resize(ResizeEdge::Right, {0, 0});
  EXPECT_FLOAT_EQ(e.resolved_width(), 200);
}

TEST(FloatingWindowMove, TheTitleBarMovesTheWindowWithAConstantOffsetOutOfTheViewport) {
  const auto position = signal::use_signal(Point{100, 100});
  const auto e = opened(FloatingWindow("t").position(position));
  widget::EventContext first;
  // The press is 50 right of and 10 below the window's origin. That offset is held during the
  // drag, so the pointer at (20, -40) puts the window at (-30, -50), with no clamping to the
  // viewport.
  EXPECT_TRUE(e->handle_event(lumbra2::input::MouseDown{lumbra2::input::MouseButton::Left, {150, 110}}, first));
  EXPECT_EQ(first.open_overlay, std::optional<bool>(false)) << "the first event announces the window";
  EXPECT_EQ(first.cursor, core::CursorKind::Grabbing);
  EXPECT_TRUE(e->moving());
  widget::EventContext move;
  EXPECT_TRUE(e->handle_event(lumbra2::input::MouseMove{{20, -40}}, move));
  EXPECT_EQ(position.get_untracked(), (Point{-30, -50}));
  // Without a resize band the overlay entry starts exactly at the window's position.
  EXPECT_EQ(move.overlay_position, (Point{-30, -50}));
  widget::EventContext up;
  EXPECT_TRUE(e->handle_event(lumbra2::input::MouseUp{lumbra2::input::MouseButton::Left, {20, -40}}, up));
  EXPECT_FALSE(e->moving());
  widget::EventContext after;
  // With the move over, a second release is no longer consumed and is left for others.
  EXPECT_FALSE(e->handle_event(lumbra2::input::MouseUp{lumbra2::input::MouseButton::Left, {20, -40}}, after));
}

TEST(FloatingWindowMove, OnlyTheTitleBarStartsAMoveUnlessDragAnywhere) {
  for (const bool anywhere : {false, true}) {
    const auto e = opened(FloatingWindow("t").drag_anywhere(anywhere));
    widget::EventContext ctx;
    // The point is below the title bar, so it starts a move only with drag_anywhere. The press is
    // consumed either way, which keeps it from the page beneath the window.
    EXPECT_TRUE(e->handle_event(lumbra2::input::MouseDown{lumbra2::input::MouseButton::Left, {150, 200}}, ctx))
        << "on the content";
    EXPECT_EQ(e->moving(), anywhere);
    widget::EventContext outside;
    EXPECT_FALSE(e->handle_event(lumbra2::input::MouseDown{lumbra2::input::MouseButton::Left, {50, 50}}, outside));
    EXPECT_TRUE(e->is_open()) << "a press outside leaves it open";
    // Escape is neither consumed nor closes the window, so the key stays available to the page.
    widget::EventContext escape;
    EXPECT_FALSE(e->handle_event(lumbra2::input::KeyDown{lumbra2::input::Key::Escape}, escape));
    EXPECT_TRUE(e->is_open());
  }
}

TEST(FloatingWindowClose, TheCloseButtonClosesInOrderAndCallsOnCloseOnce) {
  int closes = 0;
  std::vector<std::string> order;
  const auto open = signal::use_signal(true);
  const auto e = opened(FloatingWindow("t").open(open).on_close([&] {
    // Reads the signal inside the callback to record the order: a handler must already find the
    // window closed.
    ++closes;
    order.push_back(open.get_untracked() ? "on_close while open" : "on_close after open false");
  }));
  widget::EventContext ctx;
  (void)e->handle_event(lumbra2::input::MouseMove{{390, 110}}, ctx);
  EXPECT_TRUE(e->close_hovered());
  widget::EventContext press;
  // The press alone closes the window, without waiting for a release.
  EXPECT_TRUE(e->handle_event(lumbra2::input::MouseDown{lumbra2::input::MouseButton::Left, {372, 104}}, press));
  EXPECT_FALSE(open.get_untracked());
  EXPECT_TRUE(press.close_overlay);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(order, std::vector<std::string>{"on_close after open false"});
  EXPECT_FALSE(e->registered());
}

TEST(FloatingWindowCentre, CentringWaitsForTheViewportAndHappensOnEachOpening) {
  const auto open = signal::use_signal(true);
  const auto position = signal::use_signal(Point{100, 100});
  // Higher than the viewport on purpose: x = (1280 - 900) / 2 = 190, while y = (800 - 1000) / 2 =
  // -100 is raised to 0 so that the title bar stays reachable.
  FloatingWindowElement e(FloatingWindow("t").open(open).position(position).size(900, 1000).center_on_open(true));
  (void)e.layout({0, 0, 0, 0, 0, 0});
  EXPECT_EQ(position.get_untracked(), (Point{100, 100})) << "no viewport yet";
  e.set_viewport_size(1280, 800);
  (void)e.layout({1280, 800, 0, 1280, 0, 800});
  EXPECT_EQ(position.get_untracked(), (Point{190, 0}));

  position.set({5, 5});
  (void)e.layout({1280, 800, 0, 1280, 0, 800});
  EXPECT_EQ(position.get_untracked(), (Point{5, 5})) << "once per opening";
  // The window is laid out once while closed, so the next layout with the signal true counts as a
  // new opening and centres again.
  open.set(false);
  (void)e.layout({1280, 800, 0, 1280, 0, 800});
  open.set(true);
  (void)e.layout({1280, 800, 0, 1280, 0, 800});
  EXPECT_EQ(position.get_untracked(), (Point{190, 0}));

  // A window as high as its content is centred once the content is known.
  const auto p2 = signal::use_signal(Point{0, 0});
  FloatingWindowElement content(FloatingWindow("t").open(open).position(p2).size(300, 0).center_on_open(true));
  content.set_viewport_size(1280, 800);
  (void)content.layout({1280, 800, 0, 1280, 0, 800});
  EXPECT_EQ(p2.get_untracked(), (Point{0, 0}));
  // The content height completes the size: 140 + 24 + 36 = 200, so the window goes to x = (1280 -
  // 300) / 2 = 490 and y = (800 - 200) / 2 = 300.
  content.set_content_size(100, 140);
  EXPECT_EQ(p2.get_untracked(), (Point{490, 300}));
}

// The drag adds (50, 20) to 300 x 200 and writes 350 x 220 to the signal. A rebuild takes that
// size from the signal when the new widget carries it, and otherwise falls back to the builder's
// size.
TEST(FloatingWindowUpdate, ARebuildKeepsTheUserSizeOnlyThroughTheSizeSignal) {
  const auto size = signal::use_signal(widget::Size{});
  const auto e = opened(FloatingWindow("t").resizable(true).size_signal(size).drag_anywhere(true));
  widget::EventContext ctx;
  (void)e->handle_event(lumbra2::input::MouseDown{lumbra2::input::MouseButton::Left, {399, 299}}, ctx);
  (void)e->handle_event(lumbra2::input::MouseMove{{449, 319}}, ctx);
  (void)e->handle_event(lumbra2::input::MouseUp{lumbra2::input::MouseButton::Left, {449, 319}}, ctx);
  widget::UpdateContext u;
  // Passes the element's own open signal on, since a new builder would otherwise bring one that
  // starts false.
  e->update(FloatingWindow("t").open(e->open).resizable(true).size_signal(size), u);
  EXPECT_EQ(e->stored_size(), (widget::Size{350, 220}));
  EXPECT_TRUE(e->user_sized());
  e->update(FloatingWindow("t").open(e->open).resizable(true), u);
  EXPECT_EQ(e->stored_size(), (widget::Size{300, 200})) << "without the signal the builder's size";
  widget::EventContext move;
  (void)e->handle_event(lumbra2::input::MouseDown{lumbra2::input::MouseButton::Left, {150, 200}}, move);
  EXPECT_TRUE(e->moving()) << "drag_anywhere stays as created";
}

// A button, and after it in the same column an open window elsewhere.
struct PageWithWindow {
  explicit PageWithWindow(bool resizable, float button_x)
      : rig(containers::Column()
                .child(containers::Row().child(Probe().size(button_x, 10)).child(
                    Probe().size(60, 40).on_click([this] { ++clicks; })))
                .child(FloatingWindow("w").open(signal::use_signal(true)).position(position).resizable(resizable))) {
    (void)rig.frame(1280, 800);
  }
  int clicks = 0;
  // Must stay declared before the rig: members are initialised in declaration order, and the rig's
  // initialiser already hands this signal to the window. The click handler holds `this`, so a page
  // must not be copied or moved.
  signal::RwSignal<Point> position = signal::use_signal(Point{100, 100});
  WidgetRig rig;
};

TEST(FloatingWindowInThePage, APressBesideAnOpenWindowReachesThePage) {
  PageWithWindow page(false, 500);
  EXPECT_TRUE(page.rig.press(510, 20));
  EXPECT_TRUE(page.rig.release(510, 20));
  EXPECT_EQ(page.clicks, 1);

  EXPECT_TRUE(page.rig.press(150, 110)) << "the title bar";
  EXPECT_TRUE(page.rig.move(160, 130));
  EXPECT_EQ(page.position.get_untracked(), (Point{110, 120}));
  EXPECT_TRUE(page.rig.release(160, 130));
}

TEST(FloatingWindowInThePage, ThePressOnTheOuterBandResizesAndReachesNothingBeneath) {
  // The button's right part lies under the band left of the window.
  PageWithWindow page(true, 50);
  // The button spans x 50 to 110 and the window's left band 95 to 105, so x = 97 is over both. At
  // y = 30 the press is more than 14 below the window's top at 10, which makes it the left edge
  // and not the corner.
  page.position.set({100, 10});
  (void)page.rig.tree.animate(widget::TickDuration{0});
  (void)page.rig.frame(1280, 800);
  auto& window = page.rig.element<FloatingWindowElement>(page.rig.at({1}));
  EXPECT_TRUE(page.rig.press(97, 30));
  EXPECT_EQ(window.resize_edge(), ResizeEdge::Left);
  EXPECT_EQ(page.rig.tree.cursor, core::CursorKind::WResize);
  EXPECT_TRUE(page.rig.release(97, 30));
  EXPECT_EQ(page.clicks, 0);
}

TEST(FloatingWindowInThePage, TheChildrenAreLaidOutInTheContentAreaAndClosedWindowsTakeNoPart) {
  const auto open = signal::use_signal(true);
  const auto position = signal::use_signal(Point{100, 100});
  WidgetRig rig(containers::Column().child(
      FloatingWindow("w").open(open).position(position).child(Probe().size(50, 30)).child(Probe().size(80, 20))));
  (void)rig.frame(1280, 800);
  // The content starts at 100 + 12 across and 100 + 36 + 12 down. The second child follows
  // directly below the first, at 148 + 30 = 178.
  expect_rect(rig.tree.get(rig.at({0, 0}))->bounds(), {112, 148, 50, 30});
  expect_rect(rig.tree.get(rig.at({0, 1}))->bounds(), {112, 178, 80, 20});
  ASSERT_EQ(rig.tree.overlay_stack.size(), 1u);
  // Exactly the window's size, as a window that is not resizable has no outer band to add.
  EXPECT_EQ(rig.tree.overlay_stack[0].size, (widget::Size{300, 200}));

  // The page moves the window: the next frame places the children there.
  position.set({200, 50});
  (void)rig.tree.animate(widget::TickDuration{0});
  (void)rig.frame(1280, 800);
  expect_rect(rig.tree.get(rig.at({0, 0}))->bounds(), {212, 98, 50, 30});

  open.set(false);
  (void)rig.frame(1280, 800);
  // Closing removes the overlay entry, so a press where the title bar was finds nothing to take
  // it.
  EXPECT_TRUE(rig.tree.overlay_stack.empty());
  EXPECT_FALSE(rig.press(150, 110));
}

}  // namespace
}  // namespace lumbra2::widgets::overlay

namespace lumbra2::widgets::overlay {
namespace {

// The window is a relayout boundary, so a drag step must not cause its siblings or the column to
// be measured. Its content still has to follow: the move of (20, 40) puts the window at (120, 140)
// and the child at 120 + 12 and 140 + 48.
TEST(FloatingWindowInThePage, ADragStepLaysOutTheWindowAloneAndPlacesItsContentAnew) {
  const auto position = signal::use_signal(Point{100, 100});
  WidgetRig rig(containers::Column()
                    .child(Probe().size(40, 10))
                    .child(Probe().size(40, 10))
                    .child(FloatingWindow("w").open(signal::use_signal(true)).position(position).child(
                        Probe().size(50, 30))));
  (void)rig.frame(1280, 800);
  EXPECT_TRUE(rig.press(150, 110));
  EXPECT_TRUE(rig.move(170, 150));
  (void)rig.frame(1280, 800);
  EXPECT_EQ(rig.tree.measured_in_pass, std::vector<std::uint32_t>{*rig.tree.storage.slot_of(rig.at({2}))})
      << "the page around the window is not measured again";
  expect_rect(rig.tree.get(rig.at({2, 0}))->bounds(), {132, 188, 50, 30});
  ASSERT_EQ(rig.tree.overlay_stack.size(), 1u);
  EXPECT_EQ(rig.tree.overlay_stack[0].position, (Point{120, 140}));
}

}  // namespace
}  // namespace lumbra2::widgets::overlay
