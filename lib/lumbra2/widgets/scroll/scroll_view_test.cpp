/*
 * Checks the scroll view at two levels: the bar drawing and pixel snapping functions called
 * directly, and a ScrollViewElement driven through the View fixture. View lays the element out by
 * hand, sends it events and steps its animation, so most tests then read offset, velocity,
 * momentum and fade straight from the element's scroller. Some tests write those fields first to
 * reach a starting point without input. The style test goes through a WidgetRig instead, because
 * it needs a parsed sheet.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <variant>
#include <vector>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/testing/widget_fixtures.hpp"
#include "lumbra2/widgets/scroll/scroll_view.hpp"
#include "lumbra2/zss/scrollbar.hpp"

namespace lumbra2::widgets::scroll {
namespace {

using render::display_list::DisplayList;
using render::display_list::RoundedRect;

// A 60th of a second rounded up to whole nanoseconds; the float below is the same step, used for
// adding up time.
constexpr auto kFrame = std::chrono::nanoseconds(16'666'667);
constexpr float kFrameSeconds = 1.0f / 60;

// Keeps the drawing order, so with a track and a thumb in the list the thumb is at back().
std::vector<RoundedRect> rects(const DisplayList& list) {
  std::vector<RoundedRect> out;
  for (const auto& c : list.commands()) {
    if (const auto* r = std::get_if<RoundedRect>(&c)) out.push_back(*r);
  }
  return out;
}

// A scroll view of `width` x `height` over content of the given size.
struct View {
  // The element fills the space it is given, so width and height become the viewport. Layout comes
  // before the content size because set_content_size measures the scroll range against the
  // element's bounds.
  explicit View(float height, float content, ScrollView widget = ScrollView(), float width = 400,
                float content_width = 400)
      : element(widget) {
    element.layout({width, height, 0, width, 0, height});
    element.set_position(0, 0);
    element.set_content_size(content_width, content);
  }
  // Each event gets a fresh context, so nothing one event leaves in it reaches the next; state
  // carries over only in the element.
  EventResult send(const lumbra2::input::Event& event) {
    widget::EventContext ctx;
    return element.handle(event, ctx);
  }
  // Frames of 1/60 s while animate asks for the next one, at most `limit`
  // seconds; the seconds run.
  float run(float limit) {
    // The frame on which animate returns false is not counted, and the last counted one may pass
    // the limit by part of a frame.
    float t = 0;
    while (t < limit && element.animate(kFrame)) t += kFrameSeconds;
    return t;
  }
  // Both passes go into one list, so bars are found whichever pass draws them.
  std::vector<RoundedRect> bars() {
    DisplayList list;
    element.build_display_list(list, {});
    element.post_build_display_list(list, {});
    return rects(list);
  }
  ScrollViewElement element;
};

// Thumb length is viewport squared over content, and its place is the scrolled fraction of the
// free track. For content 200 at offset 50, the length is 100 * 100 / 200 = 50, and half of the
// range of 100 puts it at 25. The track has alpha 0.5 in every case, so its absence in the
// unhovered ones comes from the state and not from its colour.
TEST(ScrollbarDrawing, DrawsTrackOnlyWhenActiveAndThumbByStyle) {
  const core::Rect viewport{0, 0, 100, 100};
  zss::ScrollbarStyle style = zss::ScrollbarStyle::with_foreground({1, 1, 1, 1});
  style.track_color.a = 0.5f;
  struct Case {
    float content;
    float offset;
    float opacity;
    bool hovered;
    std::size_t shapes;
    float thumb_y;
    float thumb_length;
  };
  const Case cases[] = {
      {800, 0, 1, false, 1, 0, 30},     // 12.5 raised to the style's 30
      {800, 700, 1, false, 1, 70, 30},  // at the end
      {800, 350, 1, true, 2, 35, 30},   // track first, then the thumb
      {200, 50, 1, false, 1, 25, 50},
      {100.3f, 0, 1, false, 0, 0, 0},  // within half a pixel: nothing
      {800, 0, 0, false, 0, 0, 0},     // faded out
  };
  for (const Case& c : cases) {
    DisplayList list;
    zss::render_vertical(list, viewport, c.content, c.offset, style, {c.opacity, 0, c.hovered, false}, c.opacity);
    const auto shapes = rects(list);
    ASSERT_EQ(shapes.size(), c.shapes) << c.content << " " << c.offset;
    if (shapes.empty()) continue;
    const RoundedRect& thumb = shapes.back();
    EXPECT_EQ(thumb.rect, (core::Rect{92, c.thumb_y, 8, c.thumb_length})) << c.content << " " << c.offset;
    EXPECT_EQ(thumb.rect, zss::vertical_thumb_rect(viewport, c.content, c.offset, style));
    EXPECT_FLOAT_EQ(thumb.color.a, c.hovered ? 0.7f : 0.4f);
    if (c.shapes == 2) {
      EXPECT_EQ(shapes[0].rect, (core::Rect{92, 0, 8, 100}));
    }
  }
}

// The thumb is 200 * 200 / 400 = 100 long, and offset 200 is the end of the range, so it starts at
// 100. The alpha is the resting 0.4 times the opacity of 0.5.
TEST(ScrollbarDrawing, HorizontalBarRunsAlongTheBottom) {
  DisplayList list;
  zss::render_horizontal(list, {0, 0, 200, 100}, 400, 200, zss::ScrollbarStyle::with_foreground({1, 1, 1, 1}), {}, 0.5f);
  const auto shapes = rects(list);
  ASSERT_EQ(shapes.size(), 1u);
  EXPECT_EQ(shapes[0].rect, (core::Rect{100, 92, 100, 8}));
  EXPECT_FLOAT_EQ(shapes[0].color.a, 0.2f);
}

TEST(ScrollbarDrawing, TranslationSnapsToDevicePixelsTowardZero) {
  EXPECT_FLOAT_EQ(zss::snapped_translation(10.5f, 1.5f), -10);  // trunc(-15.75) / 1.5
  // Truncation matters for the sign: rounding -10.5 down would give -11.
  EXPECT_FLOAT_EQ(zss::snapped_translation(10.5f, 1), -10);
  EXPECT_FLOAT_EQ(zss::snapped_translation(10.5f, 0.5f), -10);  // the scale is at least 1
  EXPECT_FLOAT_EQ(zss::snapped_translation(0, 2), 0);
}

// The thumb that takes the pointer has its own minimum length, apart from the drawn one. Here 100
// * 100 / 800 = 12.5 is raised to 20, but a viewport of 10 caps it at 10, and an empty viewport or
// a NaN content height gives no thumb.
TEST(ScrollViewThumb, OwnThumbReactsWithMinimum20) {
  struct Case {
    float viewport;
    float content;
    float length;
  };
  for (const Case& c : {Case{100, 800, 20}, Case{10, 800, 10}, Case{400, 800, 200}, Case{0, 800, 0},
                        Case{100, NAN, 0}}) {
    View v(c.viewport, c.content);
    EXPECT_FLOAT_EQ(v.element.scroller.vertical_thumb(v.element.bounds()).height, c.length) << c.viewport;
  }
  // The drawn thumb of the same view is the style's 30.
  View v(100, 800, ScrollView().policy(zss::ScrollbarPolicy::Always));
  EXPECT_FLOAT_EQ(v.bars().back().rect.height, 30);
}

// The range is only 0.3, less than the half pixel needed for drawing. The thumb is still about
// 399.7 long, so the press at 10 hits it, and the move to 399 lands far past the 0.3 of free track
// and clamps to the end.
TEST(ScrollViewThumb, BarelyOverflowingContentDrawsNoBarButItsThumbDrags) {
  View v(400, 400.3f, ScrollView().policy(zss::ScrollbarPolicy::Always));
  EXPECT_TRUE(v.bars().empty());
  EXPECT_EQ(v.send(lumbra2::input::MouseDown{lumbra2::input::MouseButton::Left, {396, 10}}), EventResult::Captured);
  EXPECT_EQ(v.send(lumbra2::input::MouseMove{{396, 399}}), EventResult::Captured);
  EXPECT_NEAR(v.element.scroller.offset.y, 0.3f, 1e-4);
}

// The offset follows (y - 80) / (400 - 160) of the range, so y 200 gives 120 / 240 * 600 = 300.
// The moves use x 0 and heights outside the view to show that a drag, once begun, no longer needs
// the pointer on the bar.
TEST(ScrollViewThumb, DraggingCentresTheThumbOnThePointer) {
  View v(400, 1000);  // thumb 160 long, M 600
  ASSERT_EQ(v.send(lumbra2::input::MouseDown{lumbra2::input::MouseButton::Left, {396, 10}}), EventResult::Captured);
  struct Case {
    float y;
    float offset;
  };
  for (const Case& c : {Case{80, 0}, Case{320, 600}, Case{200, 300}, Case{-50, 0}, Case{900, 600}}) {
    EXPECT_EQ(v.send(lumbra2::input::MouseMove{{0, c.y}}), EventResult::Captured);
    EXPECT_FLOAT_EQ(v.element.scroller.offset.y, c.offset) << c.y;
  }
  EXPECT_EQ(v.send(lumbra2::input::MouseUp{lumbra2::input::MouseButton::Left, {0, 0}}), EventResult::Handled);
  // The first release ended the drag, so a second one has nothing to do.
  EXPECT_EQ(v.send(lumbra2::input::MouseUp{lumbra2::input::MouseButton::Left, {0, 0}}), EventResult::Ignored);
}

// A negative delta scrolls down. From rest, a step of 40 gives a velocity of 40 * 25 * 0.3 = 300,
// and the case starting at 590 gets the full 300 although only 10 of the step fits. At an end the
// event is still Handled, but no momentum starts.
TEST(ScrollViewInput, WheelStepsClampAndStartMomentum) {
  struct Case {
    float content;
    float start;
    float delta;
    EventResult result;
    float offset;
    float velocity;
  };
  const Case cases[] = {
      {1000, 0, 40, EventResult::Handled, 0, 0},  // already at the top
      {1000, 0, -40, EventResult::Handled, 40, 300},
      {1000, 600, -40, EventResult::Handled, 600, 0},  // already at the end
      {1000, 590, -40, EventResult::Handled, 600, 300},
      {400, 0, -40, EventResult::Ignored, 0, 0},  // fits: an outer scroller takes it
  };
  for (const Case& c : cases) {
    View v(400, c.content);
    v.element.scroller.offset.y = c.start;
    EXPECT_EQ(v.send(lumbra2::input::MouseWheel{c.delta, 0, {10, 10}}), c.result) << c.start << " " << c.delta;
    EXPECT_FLOAT_EQ(v.element.scroller.offset.y, c.offset) << c.start << " " << c.delta;
    EXPECT_FLOAT_EQ(v.element.scroller.velocity.y, c.velocity) << c.start << " " << c.delta;
    EXPECT_EQ(v.element.scroller.momentum, c.velocity != 0);
  }
  View v(400, 1000);
  EXPECT_EQ(v.send(lumbra2::input::MouseWheel{-40, 0, {10, 500}}), EventResult::Ignored);  // outside
}

// Friction is applied before the move: the first frame slows 300 to 294 and then adds 294 / 60 =
// 4.9 to the offset. The content is long enough that friction, not the end of the range, stops the
// motion, since the whole glide covers only about 245.
TEST(ScrollViewInput, MomentumDecaysAndStops) {
  View v(400, 10000);
  ASSERT_EQ(v.send(lumbra2::input::MouseWheel{-40, 0, {10, 10}}), EventResult::Handled);
  ASSERT_TRUE(v.element.animate(kFrame));
  EXPECT_NEAR(v.element.scroller.velocity.y, 300 * 0.98f, 0.01f);
  EXPECT_NEAR(v.element.scroller.offset.y, 40 + 300 * 0.98f / 60, 0.01f);
  v.run(30);
  EXPECT_FALSE(v.element.scroller.momentum);
  EXPECT_EQ(v.element.scroller.velocity.y, 0);
}

// The kept factor answers only the pair it was worked out for: a frame of
// another length, or another friction, gets its own power.
TEST(ScrollViewInput, MomentumDecayFollowsEachFrameLengthAndFriction) {
  struct Step {
    float friction, dt;
  };
  // One scroller takes all the steps, so a factor kept too long would show up. The second step
  // repeats its pair, the third changes only the frame length and the fifth only the friction.
  const Step steps[] = {{0.98f, 1.0f / 60}, {0.98f, 1.0f / 60}, {0.98f, 1.0f / 30}, {0.98f, 1.0f / 60},
                        {0.95f, 1.0f / 60}, {0.95f, 0.25f},     {0.98f, 0.25f},     {0.98f, 0.25f}};
  Scroller s;
  for (const Step& step : steps) {
    SCOPED_TRACE(::testing::Message() << step.friction << " over " << step.dt);
    EXPECT_EQ(s.decay(step.friction, step.dt), std::pow(step.friction, 60 * step.dt));
  }
}

// Momentum is switched on by hand before each key: Home and End must clear it, while page and
// arrow keys leave it running. An arrow moves 40, so Up from 20 clamps to 0 and Down from 100
// reaches 140.
TEST(ScrollViewInput, KeysJumpAndOnlyEndsStopMomentum) {
  struct Case {
    lumbra2::input::Key key;
    float start;
    float offset;
    bool momentum_after;
  };
  const Case cases[] = {
      {lumbra2::input::Key::Home, 300, 0, false},     {lumbra2::input::Key::End, 0, 600, false},
      {lumbra2::input::Key::PageDown, 550, 600, true}, {lumbra2::input::Key::PageUp, 300, 0, true},
      {lumbra2::input::Key::Up, 20, 0, true},          {lumbra2::input::Key::Down, 100, 140, true},
  };
  for (const Case& c : cases) {
    View v(400, 1000);
    v.element.scroller.offset.y = c.start;
    v.element.scroller.momentum = true;
    EXPECT_EQ(v.send(lumbra2::input::KeyDown{c.key}), EventResult::Handled);
    EXPECT_FLOAT_EQ(v.element.scroller.offset.y, c.offset) << c.start;
    EXPECT_EQ(v.element.scroller.momentum, c.momentum_after) << c.start;
    EXPECT_FLOAT_EQ(v.element.scroller.fade.opacity, 1);
  }
  View v(400, 1000);
  EXPECT_EQ(v.send(lumbra2::input::KeyDown{lumbra2::input::Key::Left}), EventResult::Ignored);
  // The content is 600 taller than this view, but a horizontal scroller leaves the vertical keys
  // to others.
  View sideways(400, 1000, ScrollView().direction(zss::ScrollDirection::Horizontal));
  EXPECT_EQ(sideways.send(lumbra2::input::KeyDown{lumbra2::input::Key::End}), EventResult::Ignored);
}

// A second finger replaces the first as the one followed, so the offset goes on from 20 by the
// second finger's own 10. That move leaves a velocity of 10 * 25 * 0.3 = 75, enough for a fling at
// the release.
TEST(ScrollViewInput, TouchFlingsAndANewTouchTakesOver) {
  View v(400, 1000);
  EXPECT_EQ(v.send(lumbra2::input::TouchStart{1, {100, 300}}), EventResult::Handled);
  EXPECT_EQ(v.send(lumbra2::input::TouchMove{1, {100, 280}}), EventResult::Handled);
  EXPECT_FLOAT_EQ(v.element.scroller.offset.y, 20);
  EXPECT_EQ(v.send(lumbra2::input::TouchStart{2, {100, 200}}), EventResult::Handled);
  EXPECT_EQ(v.send(lumbra2::input::TouchMove{1, {100, 100}}), EventResult::Ignored);  // the earlier touch
  EXPECT_EQ(v.send(lumbra2::input::TouchEnd{1, {100, 100}}), EventResult::Ignored);
  EXPECT_EQ(v.send(lumbra2::input::TouchMove{2, {100, 190}}), EventResult::Handled);
  EXPECT_FLOAT_EQ(v.element.scroller.offset.y, 30);
  EXPECT_EQ(v.send(lumbra2::input::TouchEnd{2, {100, 190}}), EventResult::Handled);
  EXPECT_TRUE(v.element.scroller.momentum);

  // A touch that never moves has no velocity, so lifting it starts no fling.
  View slow(400, 1000);
  slow.send(lumbra2::input::TouchStart{1, {100, 300}});
  slow.send(lumbra2::input::TouchEnd{1, {100, 300}});
  EXPECT_FALSE(slow.element.scroller.momentum);
}

// The zone reaches 20 beyond the bar's width of 8, from x 372 to 400. The pointer at 375 is
// therefore inside it, though still left of the bar, which begins at 392.
TEST(ScrollViewInput, HoverZonesCountUnderAlwaysEvenWhenTheContentFits) {
  struct Case {
    zss::ScrollbarPolicy policy;
    float content;
    bool hovered;
  };
  for (const Case& c : {Case{zss::ScrollbarPolicy::Always, 300, true}, Case{zss::ScrollbarPolicy::Auto, 300, false},
                        Case{zss::ScrollbarPolicy::Auto, 1000, true}, Case{zss::ScrollbarPolicy::Never, 1000, false}}) {
    View v(400, c.content, ScrollView().policy(c.policy));
    EXPECT_EQ(v.send(lumbra2::input::MouseMove{{375, 10}}), c.hovered ? EventResult::Handled : EventResult::Ignored);
    EXPECT_EQ(v.element.scroller.hover_scrollbar, c.hovered);
  }
}

// End starts no momentum, so the fade alone keeps animate going, and run returns as soon as it is
// over. The bar must rest for a while first, which puts the total between 1.5 and 2 seconds.
TEST(ScrollViewAnimation, BarShownByAKeyFadesOutWithThePointerAway) {
  View v(400, 1000);
  ASSERT_EQ(v.send(lumbra2::input::KeyDown{lumbra2::input::Key::End}), EventResult::Handled);
  const float t = v.run(5);
  EXPECT_EQ(v.element.scroller.fade.opacity, 0);
  EXPECT_GT(t, 1.5f);
  EXPECT_LE(t, 2.0f);
  EXPECT_FALSE(v.element.needs_repaint());
}

TEST(ScrollViewAnimation, HoveredBarStaysShown) {
  View v(400, 1000);
  ASSERT_EQ(v.send(lumbra2::input::MouseMove{{395, 10}}), EventResult::Handled);
  // 300 frames are 5 seconds, well past the time in which an unhovered bar is gone. The answer of
  // animate is ignored, so the frames run even if it asks for none.
  for (int i = 0; i < 300; ++i) v.element.animate(kFrame);
  EXPECT_EQ(v.element.scroller.fade.opacity, 1);
}

// A margin of 20 is kept around the area: its bottom at 950 less the height of 400 plus 20 gives
// 570. Going back, 10 - 20 would be negative and clamps to 0. An area already in view returns
// false.
TEST(ScrollViewGeometry, EnsureVisibleAndContentSize) {
  View v(400, 1000);
  EXPECT_TRUE(v.element.ensure_visible({0, 900, 10, 50}));
  EXPECT_FLOAT_EQ(v.element.scroller.offset.y, 570);
  v.element.scroller.offset.y = 100;
  EXPECT_TRUE(v.element.ensure_visible({0, 10, 10, 50}));
  EXPECT_FLOAT_EQ(v.element.scroller.offset.y, 0);
  EXPECT_FALSE(v.element.ensure_visible({0, 100, 10, 50}));

  v.element.scroller.offset.y = 500;
  v.element.set_content_size(400, 2000);
  EXPECT_FLOAT_EQ(v.element.scroller.offset.y, 500);  // never raised
  v.element.set_content_size(400, 700);
  EXPECT_FLOAT_EQ(v.element.scroller.offset.y, 300);
}

// The radius goes with the width. When the sheet sets a width, its radius is used too; when it
// sets none, the element's 6 brings its own radius of 3, even over a radius in the sheet.
TEST(ScrollViewStyle, SheetWidthWinsElseTheElementsWidthAndHalfRadius) {
  using testing::WidgetRig;
  WidgetRig sheet(ScrollView().scrollbar_width(6), "ScrollView { scrollbar-width: 12px; scrollbar-radius: 1px; }");
  sheet.frame();
  const zss::ScrollbarStyle styled = sheet.element<ScrollViewElement>(sheet.root).bar_style();
  EXPECT_FLOAT_EQ(styled.width, 12);
  EXPECT_FLOAT_EQ(styled.radius, 1);
  WidgetRig plain(ScrollView().scrollbar_width(6).policy(zss::ScrollbarPolicy::Always),
                  "ScrollView { scrollbar-radius: 1px; }");
  plain.frame();
  const zss::ScrollbarStyle own = plain.element<ScrollViewElement>(plain.root).bar_style();
  EXPECT_FLOAT_EQ(own.width, 6);
  EXPECT_FLOAT_EQ(own.radius, 3);
  EXPECT_EQ(own.policy, zss::ScrollbarPolicy::Always);
}

}  // namespace
}  // namespace lumbra2::widgets::scroll
