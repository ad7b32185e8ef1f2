/*
 * Checks where tooltip boxes lie, when they appear and how a rich one claims its overlay area.
 * Most tests drive a bare element made by placed, with no tree and no text measurer, so text
 * widths follow the fixed estimate per character and can be worked out by hand. The last test runs
 * whole frames through a WidgetRig to compare the box with the bounds the layout really gives the
 * content.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "lumbra2/testing/widget_fixtures.hpp"
#include "lumbra2/widgets/feedback/tooltip.hpp"

namespace lumbra2::widgets::feedback {
namespace {

using namespace std::chrono_literals;
using testing::Probe;
using widget::Rect;

// A tooltip element over a trigger at (x, y), w x h.
std::unique_ptr<TooltipElement> placed(const Tooltip& tooltip, Rect trigger) {
  // With finite maxima, layout takes exactly the trigger's size; set_position then moves those
  // bounds to its place. The box functions read both, so neither step can be left out.
  auto e = std::make_unique<TooltipElement>(tooltip);
  (void)e->layout({trigger.width, trigger.height, trigger.width, trigger.width, trigger.height, trigger.height});
  e->set_position(trigger.x, trigger.y);
  return e;
}

// Enters the trigger and waits out the delay.
void show(TooltipElement& e, lumbra2::input::Point inside) {
  // The move has to come first, since animate counts time only while hovered. Its context is
  // dropped, and no overlay is claimed yet because the box was still hidden during that move.
  widget::EventContext ctx;
  (void)e.handle_event(lumbra2::input::MouseMove{inside}, ctx);
  (void)e.animate(std::chrono::milliseconds(10'000));
}

// The tolerance absorbs float rounding from factors such as 0.6, which have no exact binary form.
void expect_rect(const Rect& got, const Rect& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-3) << what;
  EXPECT_NEAR(got.y, want.y, 1e-3) << what;
  EXPECT_NEAR(got.width, want.width, 1e-3) << what;
  EXPECT_NEAR(got.height, want.height, 1e-3) << what;
}

TEST(TextTooltips, TheBoxIsSizedByItsLinesWithoutAMeasurer) {
  struct Case {
    std::string text;
    TooltipPosition position;
    Rect trigger;
    Rect box;
  };
  // An empty text still has one line: 16 x 28 from paddings and line height, centred at (40 - 16)
  // / 2 = 12. Ten characters are 72 + 16 = 88 wide, so the box starts at (40 - 88) / 2 = -24, and
  // above the trigger at -28 - 6 = -34.
  const std::vector<Case> cases = {
      {"", TooltipPosition::Bottom, {0, 0, 40, 20}, {12, 26, 16, 28}},
      {"abc\ndef", TooltipPosition::Bottom, {0, 0, 40, 20}, {1.2f, 26, 37.6f, 44}},
      {"abc\n", TooltipPosition::Bottom, {0, 0, 40, 20}, {1.2f, 26, 37.6f, 44}},
      {"abcdefghij", TooltipPosition::Top, {0, 0, 40, 20}, {-24, -34, 88, 28}},
  };
  for (const Case& c : cases) {
    const auto e = placed(Tooltip(Probe(), c.text).position(c.position), c.trigger);
    expect_rect(e->text_box(), c.box, "\"" + c.text + "\"");
  }
}

TEST(TextTooltips, TheBoxIsCentredOnTheSideItIsShownOn) {
  // Twelve characters limited to 44: a box of 60 x 28.
  const std::vector<std::pair<TooltipPosition, Rect>> cases = {
      {TooltipPosition::Bottom, {90, 126, 60, 28}},
      {TooltipPosition::Right, {146, 96, 60, 28}},
      {TooltipPosition::Top, {90, 66, 60, 28}},
      {TooltipPosition::Left, {34, 96, 60, 28}},
  };
  for (const auto& [position, box] : cases) {
    // The estimate of 12 x 7.2 = 86.4 is cut to 44 before the paddings are added. Below the
    // trigger, x = 100 + (40 - 60) / 2 = 90 and y = 100 + 20 + 6 = 126.
    const auto e = placed(Tooltip(Probe(), "abcdefghijkl").max_width(44).position(position), {100, 100, 40, 20});
    expect_rect(e->text_box(), box, std::to_string(static_cast<int>(position)));
  }
}

TEST(TextTooltips, TheBoxShowsAfterTheDelayAndLeavingStartsTheWaitAgain) {
  const auto e = placed(Tooltip(Probe(), "tip"), {0, 0, 40, 20});
  widget::EventContext ctx;
  EXPECT_FALSE(e->handle_event(lumbra2::input::MouseMove{{5, 5}}, ctx)) << "the trigger sees every move too";
  EXPECT_EQ(ctx.dirty, widget::kDirtyRender);
  // Clears earlier flags so that the kDirtyLayout checks below see only what animate marks.
  e->clear_dirty(widget::kDirtyAll);
  // One millisecond short of the default 500; the next pass reaches it exactly, which is enough.
  EXPECT_TRUE(e->animate(499ms));
  EXPECT_FALSE(e->shown());
  EXPECT_FALSE(e->is_dirty(widget::kDirtyLayout));
  EXPECT_TRUE(e->animate(1ms)) << "it was waiting as the pass began";
  EXPECT_TRUE(e->shown());
  EXPECT_TRUE(e->is_dirty(widget::kDirtyLayout));
  EXPECT_FALSE(e->animate(16ms));

  // A fresh context, since ctx still carries the repaint asked for on entering.
  widget::EventContext within;
  EXPECT_FALSE(e->handle_event(lumbra2::input::MouseMove{{6, 5}}, within));
  EXPECT_EQ(within.dirty, 0u) << "moves within the trigger ask no repaint";
  EXPECT_FALSE(e->accessibility_info()->hidden);

  (void)e->handle_event(lumbra2::input::MouseMove{{50, 5}}, ctx);
  EXPECT_FALSE(e->shown());
  // The wait is reset, not paused, so coming back needs the full delay again.
  EXPECT_EQ(e->hover_time(), 0ns);
  EXPECT_TRUE(e->accessibility_info()->hidden);
}

TEST(RichTooltips, TheBoxIsTheContentAndPaddingsWithinTheLimits) {
  const auto e = placed(Tooltip::rich(Probe(), Probe()), {100, 100, 40, 20});
  e->set_content_size(200, 500);
  // The width is 200 + 16 = 216; the height of 516 is cut to the default limit of 300.
  expect_rect(e->rich_box(), {100, 126, 216, 300}, "below the trigger's left edge");
  EXPECT_EQ(e->explicit_dimensions(0, 0), (widget::ExplicitDimensions{284, 284})) << "the room inside the box";

  const auto right = placed(Tooltip::rich(Probe(), Probe()).position(TooltipPosition::Right), {100, 100, 40, 20});
  right->set_content_size(100, 60);
  // The box is 100 + 16 by 60 + 16, and y = 100 + (20 - 76) / 2 = 72.
  expect_rect(right->rich_box(), {146, 72, 116, 76}, "centred beside the trigger");
}

TEST(RichTooltips, TheContentCountsOnlyWhileShownAndClaimsItsAreaAtTheNextMove) {
  const auto e = placed(Tooltip::rich(Probe(), Probe()), {0, 0, 40, 20});
  // The one child counted is the trigger; the content joins when the box is shown.
  EXPECT_EQ(e->active_child_count(), 1u);
  show(*e, {5, 5});
  EXPECT_EQ(e->active_child_count(), widget::kAllChildren);
  e->set_content_size(100, 60);

  widget::EventContext move;
  (void)e->handle_event(lumbra2::input::MouseMove{{6, 5}}, move);
  // Compared with an optional holding false, because an empty one would mean that nothing was
  // claimed.
  ASSERT_EQ(move.open_overlay, std::optional<bool>(false));
  EXPECT_EQ(move.overlay_position, (lumbra2::input::Point{0, 26}));
  EXPECT_EQ(move.overlay_size, (widget::Size{116, 76}));
  widget::EventContext again;
  (void)e->handle_event(lumbra2::input::MouseMove{{7, 5}}, again);
  EXPECT_FALSE(again.open_overlay) << "claimed once";

  widget::EventContext leave;
  (void)e->handle_event(lumbra2::input::MouseMove{{70, 5}}, leave);
  EXPECT_TRUE(leave.close_overlay);
  EXPECT_EQ(e->active_child_count(), 1u);
}

TEST(RichTooltips, ContentBesideTheTriggerLiesInsideTheDrawnBox) {
  const auto content_of = [](TooltipPosition position, auto content) {
    testing::WidgetRig rig(Tooltip::rich(Probe().size(40, 20), std::move(content)).position(position));
    // The first frame gives the trigger its bounds so the pointer can enter; the second lays out
    // the content, which counts only after show.
    rig.frame(40, 20);
    auto& tooltip = rig.element<TooltipElement>(rig.root);
    show(tooltip, {5, 5});
    rig.frame(40, 20);
    // Child 1 is the content, mounted after the trigger. The pair holds copies, so the rectangles
    // outlive the rig.
    return std::pair{tooltip.rich_box(), rig.tree.get(rig.at({1}))->bounds()};
  };
  const auto inside = [](const Rect& box, const Rect& r) {
    return r.x >= box.x && r.y >= box.y && r.x + r.width <= box.x + box.width &&
           r.y + r.height <= box.y + box.height;
  };
  for (const TooltipPosition position : {TooltipPosition::Right, TooltipPosition::Left}) {
    const auto [box, content] = content_of(position, Probe().size(100, 60));
    EXPECT_TRUE(inside(box, content)) << static_cast<int>(position);
    EXPECT_EQ(content.width, 100);
  }
  const auto [box, scroll] =
      content_of(TooltipPosition::Right, testing::ScrollFixture({0, 0}).child(Probe().size(100, 1000)));
  EXPECT_TRUE(inside(box, scroll)) << "a view filling its room stays inside the box";
  // The view gets 300 - 16 = 284 of height, and the paddings bring the box back to 300.
  EXPECT_EQ(box.height, 300);
}

}  // namespace
}  // namespace lumbra2::widgets::feedback
