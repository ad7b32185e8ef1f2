/*
 * Drives a PageElement by hand, without an element tree: PageRig lays it out, gives it a content
 * size, sends events and steps frames of 1/60 s. The tests follow glides from keys and scroll
 * targets, then wheel, touch and fling motion with its spring, the fading bar, and the effect of
 * padding. The usual rig has 1000 pixels of content in a height of 400, which makes 600 the
 * largest vertical offset.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <variant>
#include <vector>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widget/styled.hpp"
#include "lumbra2/widgets/containers/page.hpp"
#include "lumbra2/widgets/containers/page/element.hpp"

namespace lumbra2::widgets::containers::page {
namespace {

using render::display_list::DisplayList;
using render::display_list::PushTransform;
using render::display_list::RoundedRect;

constexpr auto kFrame = std::chrono::nanoseconds(16'666'667);
constexpr float kFrameSeconds = 1.0f / 60;

// A page 400 x `height` over content 400 x `content`.
struct PageRig {
  explicit PageRig(float content, Page widget = Page(), float height = 400) : element(widget) {
    // Layout has to come first: set_content_size reads the viewport, which is derived from the
    // bounds set here.
    element.layout({400, height, 0, 400, 0, height});
    element.set_position(0, 0);
    element.set_content_size(400, content);
  }
  EventResult send(const lumbra2::input::Event& event) {
    widget::EventContext ctx;
    return element.handle(event, ctx);
  }
  void update(Page widget) {
    widget::UpdateContext ctx;
    element.update(widget, ctx);
  }
  // Frames of `dt` while animate asks for the next one, at most `limit`
  // seconds; the seconds run.
  float run(float limit, std::chrono::nanoseconds dt = kFrame) {
    const float seconds = std::chrono::duration<float>(dt).count();
    float t = 0;
    while (t < limit && element.animate(dt)) t += seconds;
    // Counts just the frames after which animate asked for another, so a result below the limit is
    // the time at which the page came to rest.
    return t;
  }
  // The translation the content is drawn with.
  float drawn_y() {
    DisplayList list;
    element.build_display_list(list, {});
    for (const auto& c : list.commands()) {
      if (const auto* t = std::get_if<PushTransform>(&c)) return t->transform.m32;
    }
    // NAN compares equal to nothing, so a list without a transform fails the expectation.
    return NAN;
  }
  float& y() { return element.scroller.offset.y; }
  PageElement element;
};

TEST(PageGlide, EndGlidesAlongEaseOutCubicIn300ms) {
  PageRig page(1000);
  ASSERT_EQ(page.send(lumbra2::input::KeyDown{lumbra2::input::Key::End}), EventResult::Handled);
  ASSERT_TRUE(page.element.gliding());
  EXPECT_EQ(page.y(), 0);  // nothing moves before the first frame
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(page.element.animate(kFrame));
  // Six frames are 0.1 s, a third of the glide. The curve then stands at 1 - (2/3)^3 = 19/27,
  // which puts the offset near 422.
  const float p = 6 * kFrameSeconds / 0.3f;
  EXPECT_NEAR(page.y(), 600 * (1 - std::pow(1 - p, 3.0f)), 0.5f);
  // Nineteen frames in all make about 317 ms, just past the end of the glide.
  for (int i = 0; i < 13; ++i) page.element.animate(kFrame);
  EXPECT_FLOAT_EQ(page.y(), 600);
  EXPECT_FALSE(page.element.gliding());
}

TEST(PageGlide, KeysTargetTheirOffsetAndAnswerHandledEvenInPlace) {
  struct Case {
    lumbra2::input::Key key;
    float start;
    bool glides;
    float target;
  };
  // PageDown from 550 would reach 950 and Up from 20 would reach -20; both are clamped to the
  // range. Home at 0 and End at 600 are already in place, so no glide starts.
  const Case cases[] = {
      {lumbra2::input::Key::PageDown, 550, true, 600}, {lumbra2::input::Key::Up, 20, true, 0},
      {lumbra2::input::Key::Home, 0, false, 0},        {lumbra2::input::Key::End, 600, false, 600},
      {lumbra2::input::Key::Down, 100, true, 140},
  };
  for (const Case& c : cases) {
    PageRig page(1000);
    page.y() = c.start;
    EXPECT_EQ(page.send(lumbra2::input::KeyDown{c.key}), EventResult::Handled) << c.start;
    EXPECT_EQ(page.element.gliding(), c.glides) << c.start;
    if (c.glides) {
      EXPECT_FLOAT_EQ(page.element.animation_to, c.target);
    }
  }
  PageRig page(1000);
  EXPECT_EQ(page.send(lumbra2::input::KeyDown{lumbra2::input::Key::Left}), EventResult::Ignored);
  // A horizontal page turns down the Up and Down keys but still answers End.
  PageRig sideways(1000, Page().direction(ScrollDirection::Horizontal));
  EXPECT_EQ(sideways.send(lumbra2::input::KeyDown{lumbra2::input::Key::Down}), EventResult::Ignored);
  EXPECT_EQ(sideways.send(lumbra2::input::KeyDown{lumbra2::input::Key::End}), EventResult::Handled);
  EXPECT_TRUE(sideways.element.gliding());
}

TEST(PageGlide, ScrollTargetActsOnUpdateOnly) {
  struct Case {
    ScrollTarget target;
    float start;
    bool glides;
    float to;
  };
  // A target of 800 is clamped to 600, and 0.3 lies within half a pixel of the start, so it does
  // not glide. Keep leaves the offset at 100, where its zero target plays no part.
  const Case cases[] = {
      {ScrollTarget::at(800), 0, true, 600},  {ScrollTarget::at(0.3f), 0, false, 0},
      {ScrollTarget::keep(), 100, false, 0},  {ScrollTarget::bottom(), 0, true, 600},
      {ScrollTarget::top(), 300, true, 0},
  };
  for (const Case& c : cases) {
    PageRig page(1000, Page().scroll_target(c.target));
    EXPECT_FALSE(page.element.gliding());  // not at creation
    page.y() = c.start;
    page.update(Page().scroll_target(c.target));
    EXPECT_EQ(page.element.gliding(), c.glides) << c.start;
    // One second outlasts the 300 ms glide, so the offset is final.
    page.run(1);
    EXPECT_FLOAT_EQ(page.y(), c.glides ? c.to : c.start);
  }
}

TEST(PageMotion, WheelStepsThenDecaysByFrictionUntilStopped) {
  PageRig page(10000);
  // The glide is begun but gets no frame, so the wheel step counts from 0.
  page.element.scroll_to_animated(500);
  ASSERT_EQ(page.send(lumbra2::input::MouseWheel{-40, 0, {10, 10}}), EventResult::Handled);
  EXPECT_FLOAT_EQ(page.y(), 40);
  EXPECT_FLOAT_EQ(page.element.scroller.velocity.y, 300);
  EXPECT_FALSE(page.element.gliding());  // the wheel drops a glide
  page.element.animate(kFrame);
  EXPECT_NEAR(page.element.scroller.velocity.y, 300 * 0.98f, 0.01f);
  // At 0.98 per frame, a velocity of 300 falls below the stop value of 0.5 after about 317 frames,
  // a little over 5 s, well within this limit.
  page.run(60);
  EXPECT_FALSE(page.element.scroller.momentum);

  // At the top, a wheel turn further up is handled yet must leave no momentum behind.
  PageRig top(1000);
  EXPECT_EQ(top.send(lumbra2::input::MouseWheel{40, 0, {10, 10}}), EventResult::Handled);
  EXPECT_FALSE(top.element.scroller.momentum);
}

TEST(PageMotion, TouchPulledBeyondTheTopStopsAt50AndSnapsBack) {
  PageRig page(1000);
  ASSERT_EQ(page.send(lumbra2::input::TouchStart{7, {100, 100}}), EventResult::Handled);
  // The finger moves 80 pixels, more than the 50 a touch may pull past the end.
  ASSERT_EQ(page.send(lumbra2::input::TouchMove{7, {100, 180}}), EventResult::Handled);
  EXPECT_FLOAT_EQ(page.y(), -50);
  ASSERT_EQ(page.send(lumbra2::input::TouchEnd{7, {100, 180}}), EventResult::Handled);
  EXPECT_TRUE(page.element.bouncing);
  EXPECT_FLOAT_EQ(page.element.rest.y, 0);
  // The release left no displacement, so the spring counts as settled in its first step and the
  // offset is clamped from -50 to 0.
  page.element.animate(kFrame);
  EXPECT_FLOAT_EQ(page.y(), 0);
  EXPECT_FALSE(page.element.bouncing);

  // A tap without movement has no speed to turn into momentum.
  PageRig slow(1000);
  slow.send(lumbra2::input::TouchStart{1, {100, 100}});
  slow.send(lumbra2::input::TouchEnd{1, {100, 100}});
  EXPECT_FALSE(slow.element.scroller.momentum);
}

TEST(PageMotion, FlingOvershootIsDrawnWhereHitTestingFindsIt) {
  PageRig page(1000);
  // In the first frame the velocity drops to 1470 and the offset passes the end at about 614.5.
  // The spring takes over in that same frame and carries the content further out before it
  // returns.
  page.y() = 590;
  page.element.scroller.velocity.y = 1500;
  page.element.scroller.momentum = true;
  float farthest = 0;
  bool drawn_beyond = false;
  for (int i = 0; i < 600 && page.element.animate(kFrame); ++i) {
    farthest = std::max(farthest, page.y());
    if (page.element.bouncing && page.y() > 601) {
      drawn_beyond = true;
      // The content is drawn at whole pixels, so the expected translation drops the fraction of
      // the offset.
      EXPECT_FLOAT_EQ(page.drawn_y(), std::trunc(-page.y()));
    }
  }
  EXPECT_TRUE(drawn_beyond);
  EXPECT_LE(farthest, 700);  // at most max_overscroll beyond the end
  EXPECT_FALSE(page.element.bouncing);
  EXPECT_FLOAT_EQ(page.y(), 600);
  EXPECT_FLOAT_EQ(page.drawn_y(), -600);
}

TEST(PageMotion, SpringSettlesOnLongFrames) {
  PageRig page(1000);
  // The three values must agree, since the spring writes rest plus displacement: 600 + 80 = 680.
  page.y() = 680;
  page.element.displacement.y = 80;
  page.element.rest.y = 600;
  page.element.bouncing = true;
  int frames = 0;
  while (page.element.bouncing && frames < 8) {
    // Taken as one step, 0.25 s would throw the displacement from 80 to -1420; cut into 8 steps it
    // shrinks instead.
    page.element.animate(std::chrono::milliseconds(250));
    ++frames;
    ASSERT_TRUE(std::isfinite(page.y()));
  }
  EXPECT_FALSE(page.element.bouncing);
  EXPECT_FLOAT_EQ(page.y(), 600);
}

TEST(PageMotion, LongFlingKeepsAskingForFramesAsTheBarsFade) {
  PageRig page(100000);
  page.element.scroller.velocity.y = 3000;
  page.element.scroller.momentum = true;
  page.element.scroller.fade.show();
  // After 2 s the velocity is still around 265, so animate must not have declined a frame, even
  // though the bars have faded out by then.
  ASSERT_GE(page.run(2), 2.0f - kFrameSeconds);
  const float before = page.y();
  ASSERT_TRUE(page.element.animate(kFrame));
  EXPECT_GT(page.y(), before);
  EXPECT_EQ(page.element.scroller.fade.opacity, 0);
}

TEST(PageMotion, BarShownByAKeyIsGoneBy1_5s) {
  PageRig page(1000);
  ASSERT_EQ(page.send(lumbra2::input::KeyDown{lumbra2::input::Key::End}), EventResult::Handled);
  // The wait before the fade runs alongside the 300 ms glide instead of starting after it, which
  // keeps the total within 1.5 s.
  const float t = page.run(5);
  EXPECT_EQ(page.element.scroller.fade.opacity, 0);
  EXPECT_LE(t, 1.5f);
}

TEST(PageLayout, PaddingNarrowsTheViewportButNotTheDrawnBar) {
  // With the Always policy the bars are drawn without any event to show them first.
  PageRig page(1000, Page().policy(ScrollbarPolicy::Always));
  zss::ComputedStyle style;
  style.set("padding-top", widget::style_value(20.0f));
  style.set("padding-bottom", widget::style_value(20.0f));
  style.set("background-color", widget::style_value(core::Color{1, 0, 0, 1}));
  page.element.apply_computed_style(style);
  // The padding has changed the viewport, so the content size is handed over again. The height is
  // now 400 - 40 = 360 and the largest offset 1000 - 360 = 640.
  page.element.set_content_size(400, 1000);
  EXPECT_FLOAT_EQ(page.element.viewport().height, 360);
  EXPECT_FLOAT_EQ(page.element.max_y(), 640);
  EXPECT_FLOAT_EQ(page.element.vertical_scrollbar_thumb().y, 20);
  DisplayList list;
  page.element.build_display_list(list, {});
  page.element.post_build_display_list(list, {});
  // The thumb is the last command in the list; any other kind there would make std::get throw.
  const auto& thumb = std::get<RoundedRect>(list.commands().back());
  EXPECT_FLOAT_EQ(thumb.rect.y, 0);  // over the whole bounds
  EXPECT_EQ(std::get<widget::LayoutHint::Scroll>(page.element.layout_hint().kind).top, 20);

  // Styles are reset and an empty one is applied: a style that names no background must not clear
  // the last colour.
  page.element.reset_zss_styles();
  page.element.apply_computed_style(zss::ComputedStyle{});
  EXPECT_EQ(page.element.background, (core::Color{1, 0, 0, 1}));  // kept
}

TEST(PageLayout, ReportsItsOffsetToAccessibility) {
  PageRig page(1000);
  page.y() = 12.5f;
  const auto info = page.element.accessibility_info();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->label, "Scrollable area");
  EXPECT_EQ(info->value, "12.5");
  EXPECT_EQ(info->role, widget::A11yRole::Page);
}

TEST(PageLayout, OwnThumbOfATinyViewportIsItsHeight) {
  PageRig page(1000, Page(), 10);
  // In proportion the thumb would be 10 * 10 / 1000 = 0.1 pixels long; here it fills the
  // viewport's height.
  EXPECT_FLOAT_EQ(page.element.vertical_scrollbar_thumb().height, 10);
}

}  // namespace
}  // namespace lumbra2::widgets::containers::page
