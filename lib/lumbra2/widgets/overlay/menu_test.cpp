/*
 * Checks the popup menu's geometry, keyboard and pointer behaviour on a bare element, and its
 * overlay inside a widget tree. The bare tests send events through a fixture that owns the signals
 * and records selections and repaint requests. Without a text measurer in the event context or a
 * frame, widths follow from the 0.6 estimate and can be worked out by hand. The tree tests
 * alternate frames and draws, because drawing tells the menu the window size and a later frame
 * puts its overlay on the stack.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/testing/widget_fixtures.hpp"
#include "lumbra2/widgets/containers/column.hpp"
#include "lumbra2/widgets/overlay/menu.hpp"

namespace lumbra2::widgets::overlay {
namespace {

using lumbra2::input::MouseButton;
using testing::WidgetRig;
using widget::Rect;

// The default label comes to 4 x 13 x 0.6 + 24 = 55.2, well under the default minimum, so menus of
// such entries are 180 wide.
MenuItem entry(std::string id, std::string label = "Item") {
  MenuItem item;
  item.id = std::move(id);
  item.label = std::move(label);
  return item;
}
MenuItem separator() {
  MenuItem item;
  item.separator = true;
  return item;
}
MenuItem disabled(std::string id) {
  MenuItem item = entry(std::move(id));
  item.disabled = true;
  return item;
}

// An open menu element laid out in a window of vw x vh.
struct OpenMenu {
  // The handler captures `this`, so the fixture must stay where it was built. The signals are
  // ready here because member initialisers run before the body. The final layout call supplies the
  // viewport that menu_rect clamps against.
  explicit OpenMenu(PopupMenu menu, float vw = 1280, float vh = 800) {
    element = std::make_unique<PopupMenuElement>(
        std::move(menu).open(open).anchor(anchor).position(position).on_select([this](std::string_view id) {
          selected.emplace_back(id);
          // Records the open flag at the moment of the call, which lets a test check that the
          // handler runs before the close.
          open_at_select.push_back(open.get_untracked());
        }));
    (void)element->layout({vw, vh, 0, vw, 0, vh});
  }
  bool send(const lumbra2::input::Event& event) {
    // A fresh context for each event means last_dirty holds only what that event asked for.
    widget::EventContext ctx;
    last_dirty = ctx.dirty;
    const bool handled = element->handle_event(event, ctx);
    last_dirty = ctx.dirty;
    return handled;
  }
  bool key(lumbra2::input::Key key) { return send(lumbra2::input::KeyDown{key}); }

  signal::RwSignal<bool> open = signal::use_signal(true);
  signal::RwSignal<Rect> anchor = signal::use_signal(Rect{});
  signal::RwSignal<lumbra2::input::Point> position = signal::use_signal(lumbra2::input::Point{100, 100});
  std::vector<std::string> selected;
  std::vector<bool> open_at_select;
  widget::DirtyFlags last_dirty = 0;
  std::unique_ptr<PopupMenuElement> element;
};

TEST(MenuGeometry, HeightsWidthsAndPlacements) {
  OpenMenu three(PopupMenu().items({entry("a"), separator(), entry("b")}));
  // Padding 4, entry 32, separator 9, entry 32, padding 4.
  EXPECT_FLOAT_EQ(three.element->menu_rect().height, 81);
  OpenMenu narrow(PopupMenu().items({entry("a", "abcd")}).min_width(50));
  EXPECT_FLOAT_EQ(narrow.element->menu_rect().width, 56) << "4 x 13 x 0.6 + 16 + 8, rounded up";
  OpenMenu empty{PopupMenu()};
  // Without entries the minimum width and the padding of 2 x 4 remain.
  EXPECT_EQ(empty.element->menu_rect(), (Rect{100, 100, 180, 8}));
  MenuItem rich = entry("a", "abcd");
  rich.shortcut = "Ctrl+X";
  OpenMenu wide(PopupMenu().items({std::move(rich).with_icon("i")}).min_width(0));
  EXPECT_FLOAT_EQ(wide.element->menu_rect().width, 139) << "31.2 + 40 + 43.2 + 16 + 8, rounded up";

  OpenMenu right(PopupMenu().items({entry("a")}).placement(MenuPlacement::BelowRight), 800, 800);
  // Aligning the right edges gives x = 10 + 20 - 180 = -150, which the clamp raises to 0; y is 10
  // + 30 = 40.
  right.anchor.set({10, 10, 20, 30});
  EXPECT_EQ(right.element->menu_rect(), (Rect{0, 40, 180, 40})) << "clamped to the left edge";
  OpenMenu left(PopupMenu().items({entry("a"), separator(), entry("b")}).placement(MenuPlacement::BelowLeft));
  // Below the anchor the menu would span 780 to 861 in a window 800 high, so it moves to 750 - 81
  // = 669.
  left.anchor.set({300, 750, 40, 30});
  EXPECT_EQ(left.element->menu_rect(), (Rect{300, 669, 180, 81})) << "above the anchor";
  // The anchor's bottom is 780 again, but 50 - 81 is negative, so the flip is refused.
  left.anchor.set({300, 50, 40, 730});
  EXPECT_FLOAT_EQ(left.element->menu_rect().y, 780) << "no room above either: stays";
  OpenMenu point(PopupMenu().items({entry("a"), separator(), entry("b")}));
  // x is limited to 1280 - 180 = 1100. The bottom, 790 + 81 = 871, overflows, so y is taken from
  // the anchor: 700 - 81 = 619.
  point.position.set({1250, 790});
  point.anchor.set({0, 700, 0, 0});
  EXPECT_EQ(point.element->menu_rect(), (Rect{1100, 619, 180, 81})) << "even at a point the anchor flips it";
}

TEST(MenuKeys, ArrowsSkipWhatCannotBeChosenAndDoNotWrap) {
  // Indices 0 and 1 cannot be chosen, so the first Down has to land on 2.
  OpenMenu m(PopupMenu().items({disabled("x"), separator(), entry("c"), entry("d")}));
  EXPECT_TRUE(m.key(lumbra2::input::Key::Enter));
  EXPECT_TRUE(m.selected.empty()) << "nothing highlighted";
  EXPECT_TRUE(m.open.get_untracked());
  EXPECT_TRUE(m.key(lumbra2::input::Key::Down));
  EXPECT_EQ(m.element->highlighted(), 2u);
  EXPECT_EQ(m.last_dirty, widget::kDirtyRender);
  EXPECT_TRUE(m.key(lumbra2::input::Key::Up));
  EXPECT_EQ(m.element->highlighted(), 2u) << "none above";
  // With no selectable entry above, the highlight is never set again, so no repaint is asked for.
  EXPECT_EQ(m.last_dirty, 0u);
  (void)m.key(lumbra2::input::Key::Down);
  (void)m.key(lumbra2::input::Key::Down);
  // Two presses from index 2 reach 3 and then stay there, which shows there is no wrap to the top.
  EXPECT_EQ(m.element->highlighted(), 3u);
  EXPECT_TRUE(m.key(lumbra2::input::Key::A)) << "other keys are consumed";
  EXPECT_TRUE(m.key(lumbra2::input::Key::Enter));
  EXPECT_EQ(m.selected, std::vector<std::string>{"d"});
  EXPECT_EQ(m.open_at_select, std::vector<bool>{true}) << "on_select before the menu closes";
  EXPECT_FALSE(m.open.get_untracked());
  EXPECT_EQ(m.element->highlighted(), std::nullopt);
  EXPECT_FALSE(m.key(lumbra2::input::Key::Down)) << "closed: nothing is handled";
}

TEST(MenuPointer, PressesChooseCloseOrDoNothingAndMovesHighlight) {
  // Entries at y 104..136, separator 136..145, disabled 145..177.
  OpenMenu m(PopupMenu().items({entry("a"), separator(), disabled("c")}));
  EXPECT_TRUE(m.send(lumbra2::input::MouseMove{{150, 110}}));
  EXPECT_EQ(m.element->highlighted(), 0u);
  EXPECT_EQ(m.last_dirty, widget::kDirtyRender);
  EXPECT_TRUE(m.send(lumbra2::input::MouseMove{{160, 120}}));
  EXPECT_EQ(m.last_dirty, 0u) << "same entry: no repaint";
  EXPECT_TRUE(m.send(lumbra2::input::MouseMove{{150, 150}}));
  EXPECT_EQ(m.element->highlighted(), std::nullopt) << "a disabled entry clears it";
  // Three presses that must be swallowed without effect: the separator at y 140, the disabled
  // entry at y 150, and the right button on an entry that could be chosen.
  EXPECT_TRUE(m.send(lumbra2::input::MouseDown{MouseButton::Left, {150, 140}}));
  EXPECT_TRUE(m.send(lumbra2::input::MouseDown{MouseButton::Left, {150, 150}}));
  EXPECT_TRUE(m.send(lumbra2::input::MouseDown{MouseButton::Right, {150, 110}}));
  EXPECT_TRUE(m.open.get_untracked());
  EXPECT_TRUE(m.selected.empty());
  EXPECT_TRUE(m.send(lumbra2::input::MouseDown{MouseButton::Left, {150, 110}}));
  EXPECT_EQ(m.selected, std::vector<std::string>{"a"});
  EXPECT_FALSE(m.open.get_untracked());

  OpenMenu outside(PopupMenu().items({entry("a")}));
  // The panel starts at (100, 100), so this press falls outside it and closes the menu without a
  // selection.
  EXPECT_TRUE(outside.send(lumbra2::input::MouseDown{MouseButton::Left, {10, 10}}));
  EXPECT_FALSE(outside.open.get_untracked());
  EXPECT_TRUE(outside.selected.empty());
}

TEST(MenuPointer, AHighlightPastTheEndCountsAsNone) {
  // The second entry covers y 136 to 168, so the move to y 140 highlights index 1, which the
  // one-entry list below no longer has.
  OpenMenu m(PopupMenu().items({entry("a"), entry("b")}));
  (void)m.send(lumbra2::input::MouseMove{{150, 140}});
  ASSERT_EQ(m.element->highlighted(), 1u);
  widget::UpdateContext u;
  // Passing m.open keeps the shared flag. A menu without it would bring its own signal, which
  // starts false, and the Enter below would go unhandled.
  m.element->update(PopupMenu().items({entry("a")}).open(m.open), u);
  EXPECT_EQ(m.element->highlighted(), std::nullopt);
  EXPECT_TRUE(m.key(lumbra2::input::Key::Enter));
  EXPECT_TRUE(m.open.get_untracked());
}

TEST(MenuInTheTree, AnOverlayOnlyOnceTheViewportIsKnownAndNoShowCommand) {
  const auto open = signal::use_signal(true);
  WidgetRig rig(containers::Column().child(PopupMenu().items({entry("a")}).open(open)),
                "PopupMenu { --popup-background: #FF0000; }");
  (void)rig.frame(1280, 800);
  EXPECT_TRUE(rig.tree.overlay_stack.empty()) << "a column offers no height";
  // Drawing an open menu fills its overlay commands and also hands it the window size, so the next
  // frame can request the overlay.
  const render::DisplayList list = rig.draw();
  (void)rig.frame(1280, 800);
  ASSERT_EQ(rig.tree.overlay_stack.size(), 1u);
  EXPECT_TRUE(rig.tree.overlay_stack[0].modal);
  EXPECT_FALSE(rig.tree.overlay_stack[0].requested == false);
  ASSERT_EQ(list.overlays().size(), 1u);
  // Index 0 is the shadow and index 1 the panel, following the order in build_display_list.
  const auto* panel = std::get_if<render::display_list::RoundedRect>(&list.overlays()[0][1]);
  ASSERT_NE(panel, nullptr);
  // The channels 0 and 1 are unchanged by the conversion to linear colour, so the expected value
  // is exact.
  EXPECT_EQ(panel->color, (core::Color{1, 0, 0, 1}));

  // The menu sits at the default point (0, 0), far from this press. That the press arrives at all
  // shows the overlay captures the whole window.
  EXPECT_TRUE(rig.press(1000, 700));
  EXPECT_FALSE(open.get_untracked());
  (void)rig.frame(1280, 800);
  EXPECT_TRUE(rig.tree.overlay_stack.empty());
  EXPECT_EQ(rig.element<PopupMenuElement>(rig.at({0})).accessibility_info()->label, "Menu with 1 items");
}

}  // namespace
}  // namespace lumbra2::widgets::overlay

namespace lumbra2::widgets::overlay {
namespace {

// Guards the rule that build_display_list notes the viewport before it returns early for a closed
// menu. Without that, the first layout after opening would have no size to request an overlay
// with.
TEST(MenuInTheTree, AMenuTheFramesDrewClosedOpensWithItsOverlayAtTheNextLayout) {
  const auto open = signal::use_signal(false);
  testing::WidgetRig rig(containers::Column().child(PopupMenu().items({entry("a")}).open(open)));
  (void)rig.frame(1280, 800);
  (void)rig.draw();
  open.set(true);
  (void)rig.frame(1280, 800);
  ASSERT_EQ(rig.tree.overlay_stack.size(), 1u);
  EXPECT_EQ(rig.tree.overlay_stack[0].size, (widget::Size{1280, 800}));
}

}  // namespace
}  // namespace lumbra2::widgets::overlay
