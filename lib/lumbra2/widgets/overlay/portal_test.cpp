/*
 * Checks where a portal puts its content, how it closes and what it captures. Some tests set the
 * viewport and content size on a bare element and compare rectangles or send events straight to
 * it. Others run frames through a rig, so that style sheets, layout, the overlay stack and focus
 * take part. The open signal is kept outside the portal in the closing tests, which read it to see
 * whether an event closed the portal.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/testing/widget_fixtures.hpp"
#include "lumbra2/widgets/containers/column.hpp"
#include "lumbra2/widgets/overlay/portal.hpp"

namespace lumbra2::widgets::overlay {
namespace {

using lumbra2::input::MouseButton;
using testing::Probe;
using testing::WidgetRig;
using widget::Rect;

TEST(PortalGeometry, TheContentGoesWhereTheAnchorSaysWithTheGivenWidth) {
  struct Case {
    PortalAnchor anchor;
    std::optional<zss::Dimension> width;
    widget::Size window;
    Rect content;
  };
  // The corner rows take 16 from the top or bottom edge and 24 from the side. At 50 percent of a
  // window 1000 wide the width is 500 and x = (1000 - 500) / 2 = 250; at 380 pixels in 1280, x is
  // 450.
  const std::vector<Case> cases = {
      {PortalAnchor::bottom_right(16, 24), std::nullopt, {1280, 800}, {956, 584, 300, 200}},
      {PortalAnchor::top_right(16, 24), std::nullopt, {1280, 800}, {956, 16, 300, 200}},
      {PortalAnchor::bottom_left(16, 24), std::nullopt, {1280, 800}, {24, 584, 300, 200}},
      {PortalAnchor::center(), zss::Dimension::percent(50), {1000, 800}, {250, 300, 500, 200}},
      {PortalAnchor::center(), zss::Dimension::px(380), {1280, 800}, {450, 300, 380, 200}},
  };
  for (const Case& c : cases) {
    PortalElement e(Portal().anchor(c.anchor).width(c.width));
    e.set_viewport_size(c.window.width, c.window.height);
    // The content measures 300 wide in all rows, so the last two show an explicit width taking
    // over.
    e.set_content_size(300, 200);
    EXPECT_EQ(e.content_rect(), c.content) << static_cast<int>(c.anchor.kind);
  }
}

TEST(PortalGeometry, AStyleWidthReplacesTheBuildersAndTheLayoutPlacesTheContent) {
  const auto open = signal::use_signal(true);
  WidgetRig rig(containers::Column().child(
                    Portal().open(open).width(zss::Dimension::px(380)).child(Probe().size(500, 100))),
                "Portal { width: 420px; }");
  (void)rig.frame(1280, 800);
  auto& portal = rig.element<PortalElement>(rig.at({0}));
  EXPECT_FLOAT_EQ(portal.content_rect().width, 420);
  // The width resolves against the viewport, so the parent's size can be passed as zeros.
  EXPECT_EQ(portal.explicit_dimensions(0, 0).width, std::optional<float>(420));
  const Rect child = rig.tree.get(rig.at({0, 0}))->bounds();
  // (1280 - 420) / 2 = 430 and (800 - 100) / 2 = 350; the builder's 380 would have put x at 450.
  EXPECT_EQ((lumbra2::input::Point{child.x, child.y}), (lumbra2::input::Point{430, 350}))
      << "measured within 420 and centred";
}

// Holds a portal element together with the signal and counter it works on. The callback captures
// this, so the object must stay where it was built.
struct OpenPortal {
  explicit OpenPortal(bool modal) {
    // Made in the body, when the signal and the counter already have their initial values.
    e = std::make_unique<PortalElement>(Portal().open(open).modal(modal).on_close([this] { ++closes; }));
    e->set_viewport_size(1280, 800);
    e->set_content_size(300, 200);
  }
  bool send(const lumbra2::input::Event& event) {
    // Each event gets a fresh context, so whatever carries over lives in the element and the
    // signal.
    widget::EventContext ctx;
    return e->handle_event(event, ctx);
  }
  signal::RwSignal<bool> open = signal::use_signal(true);
  int closes = 0;
  std::unique_ptr<PortalElement> e;
};

TEST(PortalInput, AModalPortalClosesOnALeftPressOutsideAndEscapeClosesEither) {
  OpenPortal modal(true);
  // The content spans 490 to 790 across and 300 to 500 down, so this press is inside.
  EXPECT_FALSE(modal.send(lumbra2::input::MouseDown{MouseButton::Left, {500, 350}})) << "the content's";
  EXPECT_FALSE(modal.send(lumbra2::input::MouseDown{MouseButton::Right, {10, 10}}));
  EXPECT_TRUE(modal.open.get_untracked());
  EXPECT_TRUE(modal.send(lumbra2::input::MouseDown{MouseButton::Left, {10, 10}}));
  EXPECT_FALSE(modal.open.get_untracked());
  EXPECT_EQ(modal.closes, 1);
  // With the portal closed, handle() stops at the registration sync, before it looks at the press.
  EXPECT_FALSE(modal.send(lumbra2::input::MouseDown{MouseButton::Left, {10, 10}})) << "closed";
  EXPECT_EQ(modal.e->active_child_count(), 0u);

  OpenPortal loose(false);
  EXPECT_FALSE(loose.send(lumbra2::input::MouseDown{MouseButton::Left, {10, 10}}));
  EXPECT_TRUE(loose.open.get_untracked()) << "a portal that is not modal never closes on a click";
  // The request is the content's rectangle alone, centred: (1280 - 300) / 2 = 490 and (800 - 200)
  // / 2 = 300.
  EXPECT_EQ(loose.e->overlay_request(), (widget::OverlayRequest{{490, 300}, {300, 200}, false}));
  EXPECT_TRUE(loose.send(lumbra2::input::KeyDown{lumbra2::input::Key::Escape}));
  EXPECT_FALSE(loose.open.get_untracked());
  EXPECT_EQ(loose.closes, 1);
}

TEST(PortalInTheTree, WithoutBackdropNothingIsDrawnOutsideYetAModalPortalCaptures) {
  const auto open = signal::use_signal(true);
  int clicks = 0;
  WidgetRig rig(containers::Column()
                    .child(Probe().size(100, 100).on_click([&] { ++clicks; }))
                    .child(Portal().open(open).backdrop(false).child(Probe().size(300, 200))));
  (void)rig.frame(1280, 800);
  ASSERT_EQ(rig.tree.overlay_stack.size(), 1u);
  // The request covers the window although no backdrop is drawn: capture follows the modal flag,
  // not the backdrop.
  EXPECT_EQ(rig.tree.overlay_stack[0].size, (widget::Size{1280, 800}));
  const render::DisplayList list = rig.draw();
  ASSERT_EQ(list.overlays().size(), 1u);
  for (const auto& command : list.overlays()[0]) {
    // Commands of other kinds are passed over; a backdrop would show up here as a rectangle the
    // size of the window.
    if (const auto* rect = std::get_if<render::display_list::RoundedRect>(&command)) {
      EXPECT_EQ(rect->rect, (Rect{490, 300, 300, 200})) << "only the content";
    }
  }
  // The point lies over the first probe, but the portal takes the press and closes, so the probe
  // counts no click.
  EXPECT_TRUE(rig.press(10, 10));
  (void)rig.release(10, 10);
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(open.get_untracked());
  (void)rig.frame(1280, 800);
  // A closed portal makes no overlay request, so the stack is empty after another frame.
  EXPECT_TRUE(rig.tree.overlay_stack.empty());
  EXPECT_TRUE(rig.draw().overlays().empty());
}

TEST(PortalInTheTree, EscapeReachesAPortalThatIsNotModalWhileAnotherElementHoldsFocus) {
  const auto open = signal::use_signal(true);
  WidgetRig rig(containers::Column()
                    .child(Probe().size(100, 100))
                    .child(Portal().open(open).modal(false).child(Probe().size(300, 200))));
  (void)rig.frame(1280, 800);
  // Focus sits on the probe, outside the portal, so the key has to reach the portal by a way other
  // than focus.
  rig.tree.focused = rig.at({0});
  EXPECT_TRUE(rig.tree.handle_event(rig.root, lumbra2::input::KeyDown{lumbra2::input::Key::Escape}));
  EXPECT_FALSE(open.get_untracked());
}

}  // namespace
}  // namespace lumbra2::widgets::overlay
