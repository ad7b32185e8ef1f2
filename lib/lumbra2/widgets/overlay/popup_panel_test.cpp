/*
 * Checks the popup panel at two levels. The geometry and input tests drive a bare element whose
 * viewport and content size are set by hand, so the expected rectangles can be worked out on
 * paper. The drawing and tree tests run whole frames through a rig, where layout measures the
 * children and the tree routes the presses. Closing is observed through the open signal and a
 * callback counter.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/testing/widget_fixtures.hpp"
#include "lumbra2/widgets/containers/column.hpp"
#include "lumbra2/widgets/overlay/popup_panel.hpp"

namespace lumbra2::widgets::overlay {
namespace {

using lumbra2::input::MouseButton;
using testing::Probe;
using testing::WidgetRig;
using widget::Rect;

// A panel element in a 1280 x 800 viewport with its content measured.
std::unique_ptr<PopupPanelElement> placed(PopupPanel panel, Rect anchor, widget::Size content) {
  // anchor() needs an rvalue, hence the move. No layout runs here, so the viewport and the content
  // size are set by hand afterwards.
  auto e = std::make_unique<PopupPanelElement>(std::move(panel).anchor(signal::use_signal(anchor)));
  e->open.set(true);
  e->set_viewport_size(1280, 800);
  e->set_content_size(content.width, content.height);
  return e;
}

TEST(PanelGeometry, BelowTheAnchorAboveOnlyWhenItFitsElseCut) {
  struct Case {
    PanelPlacement placement;
    float min_width;
    Rect anchor;
    widget::Size content;
    Rect panel;
  };
  // Row one aligns right edges: 1100 + 40 - 240 = 900. Row two would start at 1050 and is pulled
  // back to 1040. Row three flips above its anchor, 700 - 300 = 400. Row four has no room above,
  // so its height, first limited to 600, is cut to 800 - 230 = 570.
  const std::vector<Case> cases = {
      {PanelPlacement::BelowRight, 240, {1100, 10, 40, 40}, {200, 300}, {900, 50, 240, 300}},
      {PanelPlacement::BelowRight, 240, {1250, 10, 40, 40}, {200, 300}, {1040, 50, 240, 300}},
      {PanelPlacement::BelowLeft, 180, {100, 700, 40, 30}, {100, 300}, {100, 400, 180, 300}},
      {PanelPlacement::BelowLeft, 180, {100, 200, 40, 30}, {320, 700}, {100, 230, 320, 570}},
      {PanelPlacement::AtAnchor, 180, {0, 0, 0, 0}, {100, 50}, {0, 0, 180, 50}},
  };
  for (const Case& c : cases) {
    const auto e = placed(PopupPanel().placement(c.placement).min_width(c.min_width), c.anchor, c.content);
    EXPECT_EQ(e->panel_rect(), c.panel) << c.anchor.x << "," << c.anchor.y;
  }
  // Built without placed() so that the viewport stays unset; with no room to measure against, the
  // height is zero.
  PopupPanelElement unknown(PopupPanel().anchor(signal::use_signal(Rect{100, 100, 10, 10})));
  unknown.set_content_size(100, 300);
  EXPECT_FLOAT_EQ(unknown.panel_rect().height, 0) << "no viewport yet";
  EXPECT_EQ(unknown.overlay_request(), std::nullopt);
}

TEST(PanelInput, EscapeAndAPressOutsideCloseThePressInsideIsTheChildrens) {
  int closes = 0;
  // The default minimum of 180 gives way to the content's 200, so the panel spans 940 to 1140
  // across and 50 to 350 down.
  const auto e = placed(PopupPanel().on_close([&] { ++closes; }), {1100, 10, 40, 40}, {200, 300});
  const auto send = [&](const lumbra2::input::Event& event) {
    widget::EventContext ctx;
    return e->handle_event(event, ctx);
  };
  // An ignored key still passes the registration sync at the top of handle(), which the next check
  // relies on.
  EXPECT_FALSE(send(lumbra2::input::KeyDown{lumbra2::input::Key::Enter}));
  EXPECT_TRUE(e->registered());
  EXPECT_FALSE(send(lumbra2::input::MouseDown{MouseButton::Left, {1000, 100}})) << "inside";
  EXPECT_FALSE(send(lumbra2::input::MouseDown{MouseButton::Right, {10, 700}}));
  EXPECT_FALSE(send(lumbra2::input::MouseMove{{10, 700}}));
  EXPECT_TRUE(e->is_open());
  EXPECT_FALSE(e->intercepts_child_events());
  EXPECT_TRUE(send(lumbra2::input::MouseDown{MouseButton::Left, {10, 700}}));
  EXPECT_FALSE(e->is_open());
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(e->intercepts_child_events());

  // Reopening goes through the signal; the same element serves again and the counter goes on from
  // one.
  e->open.set(true);
  EXPECT_TRUE(send(lumbra2::input::KeyDown{lumbra2::input::Key::Escape}));
  EXPECT_FALSE(e->is_open());
  EXPECT_EQ(closes, 2);
}

TEST(PanelDrawing, APercentRadiusIsSquareAndNoRadiusIsEight) {
  const std::vector<std::pair<std::string, float>> cases = {{"", 8}, {"PopupPanel { border-radius: 50%; }", 0},
                                                            {"PopupPanel { border-radius: 12px; }", 12}};
  for (const auto& [sheet, radius] : cases) {
    WidgetRig rig(PopupPanel().open(signal::use_signal(true)).child(Probe().size(100, 100)), sheet);
    (void)rig.frame(1280, 800);
    const render::DisplayList list = rig.draw();
    ASSERT_EQ(list.overlays().size(), 1u) << sheet;
    // The shadow is pushed first, so the panel's own rectangle is the second command of the
    // overlay.
    const auto* panel = std::get_if<render::display_list::RoundedRect>(&list.overlays()[0][1]);
    ASSERT_NE(panel, nullptr) << sheet;
    EXPECT_FLOAT_EQ(panel->corner_radii[0], radius) << sheet;
  }
}

TEST(PanelInTheTree, ChildrenSitAtThePanelTakeItsPressesAndAClosedPanelHidesThem) {
  const auto open = signal::use_signal(true);
  const auto anchor = signal::use_signal(Rect{1100, 10, 40, 40});
  int clicks = 0;
  WidgetRig rig(PopupPanel().open(open).anchor(anchor).min_width(240).child(
      Probe().size(200, 300).on_click([&] { ++clicks; })));
  (void)rig.frame(1280, 800);
  (void)rig.frame(1280, 800);
  // The panel is 240 wide and starts at 1140 - 240 = 900, yet the child keeps its own width of
  // 200.
  EXPECT_EQ(rig.tree.get(rig.at({0}))->bounds(), (Rect{900, 50, 200, 300}));
  ASSERT_EQ(rig.tree.overlay_stack.size(), 1u);
  EXPECT_TRUE(rig.tree.overlay_stack[0].modal);
  // The panel ignores a press inside its frame, so the child gets it, the click counts and the
  // panel stays open.
  EXPECT_TRUE(rig.press(950, 100));
  EXPECT_TRUE(rig.release(950, 100));
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(open.get_untracked());

  // The page moves the anchor of the open panel: the next frame follows it.
  anchor.set({600, 10, 40, 40});
  (void)rig.tree.animate(widget::TickDuration{0});
  (void)rig.frame(1280, 800);
  // The right edges still line up: 600 + 40 - 240 = 400.
  EXPECT_EQ(rig.tree.get(rig.at({0}))->bounds(), (Rect{400, 50, 200, 300}));

  EXPECT_TRUE(rig.press(10, 700));
  EXPECT_FALSE(open.get_untracked());
  (void)rig.frame(1280, 800);
  EXPECT_TRUE(rig.tree.overlay_stack.empty());
  const render::DisplayList list = rig.draw();
  EXPECT_TRUE(list.overlays().empty());
  // This point lay inside the child at its last place, 400 to 600 across and 50 to 350 down.
  EXPECT_FALSE(rig.press(450, 100)) << "hidden children take no events";
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace lumbra2::widgets::overlay
