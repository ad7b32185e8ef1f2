/*
 * Checks the size, child order and drawing of Sidebar and TopAppBar, both styled through small
 * style sheets. Most tests walk a table of cases or read the draw commands of a laid-out rig; the
 * last one changes a signal and compares element ids to show that the bar is updated in place.
 * Expected positions are plain sums of the sizes given in each test.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/testing/reactive.hpp"
#include "lumbra2/testing/widget_fixtures.hpp"
#include "lumbra2/widget/basic.hpp"
#include "lumbra2/widgets/containers/column.hpp"
#include "lumbra2/widgets/navigation/sidebar.hpp"
#include "lumbra2/widgets/navigation/top_app_bar.hpp"

namespace lumbra2::widgets::navigation {
namespace {

namespace dl = render::display_list;
using testing::Probe;
using testing::WidgetRig;
constexpr float kInf = std::numeric_limits<float>::infinity();

// Returns a copy, so ids taken before a rebuild can still be compared after it.
std::vector<core::ElementId> children_of(const WidgetRig& rig, core::ElementId id) {
  const auto& children = rig.tree.storage.get(id)->children();
  return {children.begin(), children.end()};
}

// Picks the commands of one type in drawing order, which lets the tests rely on the background
// coming before the border line. It takes a bare command list so that it also works on an overlay.
template <class T>
std::vector<T> commands_of(const dl::DisplayList::Commands& list) {
  std::vector<T> out;
  for (const dl::DrawCommand& c : list) {
    if (const auto* t = std::get_if<T>(&c)) out.push_back(*t);
  }
  return out;
}

TEST(Sidebar, SizesByStyleWidthOrAtMost240) {
  // Constraints are parent width and height, then minimum and maximum width, then minimum and
  // maximum height. Without a style the width is 240 or the offered maximum if smaller, so 200
  // stays 200. 25% of 800 is 200, while a percentage of an unbounded width is 0. An unbounded
  // height gives 400.
  const struct {
    std::string_view style;
    layout::Constraints offered;
    widget::Size size;
  } cases[] = {
      {"", {1000, kInf, 0, 1000, 0, kInf}, {240, 400}},
      {"", {200, 700, 0, 200, 0, 700}, {200, 700}},
      {"width: 180px", {1000, 700, 0, 1000, 0, 700}, {180, 700}},
      {"width: 25%", {800, 700, 0, 800, 0, 700}, {200, 700}},
      {"width: 25%", {kInf, 700, 0, kInf, 0, 700}, {0, 700}},
  };
  for (const auto& c : cases) {
    WidgetRig rig(Sidebar(), "Sidebar { " + std::string(c.style) + " }");
    rig.frame();
    auto& sidebar = rig.element<SidebarElement>(rig.root);
    EXPECT_EQ(sidebar.layout(c.offered), c.size) << c.style;
    // The width reported to a parent must agree with the one layout chooses, including the 0 for
    // an unbounded percentage.
    EXPECT_EQ(sidebar.explicit_dimensions(c.offered.parent_width, c.offered.parent_height).width, c.size.width)
        << c.style;
  }
}

TEST(Sidebar, HeaderEntriesFooterInOrder) {
  // The parts are given out of order on purpose: the footer comes first here and must still end up
  // last, and the header must come before both entries.
  Sidebar sidebar = Sidebar()
                        .footer(widget::Text("settings"))
                        .child(widget::Text("devices"))
                        .header(widget::Text("logo"))
                        .child(widget::Text("readings"))
                        .class_("rail");
  // The width comes from the type rule and the background from the class rule, so both kinds of
  // selector have to match the same element.
  WidgetRig rig(sidebar, "Sidebar { width: 25%; border-color: #000000 } .rail { background-color: #FFFFFF }");
  rig.frame(800, 600);
  const std::vector<std::string> expected{"logo", "devices", "readings", "settings"};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    auto& text = rig.element<widget::TextElement>(rig.at({i}));
    EXPECT_EQ(text.text, expected[i]);
  }
  EXPECT_EQ(rig.element<SidebarElement>(rig.root).get_classes(), std::vector<std::string>{"rail"});
  // 25% of the 800 wide frame is 200, over the full height of 600.
  EXPECT_EQ(rig.tree.get(rig.root)->bounds(), (widget::Rect{0, 0, 200, 600}));

  const std::vector<dl::RoundedRect> rects = commands_of<dl::RoundedRect>(rig.draw().commands());
  // Stops the test before the indexing below if the background or the line is absent.
  ASSERT_GE(rects.size(), 2u);
  EXPECT_EQ(rects[0].color, (core::Color{1, 1, 1, 1}));
  // The line starts at 200 - 1 = 199, inside the sidebar's own bounds.
  EXPECT_EQ(rects[1].rect, (widget::Rect{199, 0, 1, 600})) << "a 1-wide line on the right edge";
  EXPECT_FALSE(rig.press(100, 590)) << "an empty part takes no click";
}

TEST(TopAppBar, HeightOptionAndStyle) {
  // The default height is 56, 10% of the 800 high frame is 80, and a style sheet height replaces
  // the default.
  const struct {
    TopAppBar bar;
    std::string_view sheet;
    float height;
  } cases[] = {
      {TopAppBar(), "", 56},
      {TopAppBar().height(zss::Dimension::percent(10)), "", 80},
      {TopAppBar(), "TopAppBar { height: 50px }", 50},
  };
  for (const auto& c : cases) {
    WidgetRig rig(c.bar, c.sheet);
    rig.frame(1280, 800);
    EXPECT_EQ(rig.tree.get(rig.root)->bounds(), (widget::Rect{0, 0, 1280, c.height})) << c.sheet;
  }
}

TEST(TopAppBar, ShadowBelowTheBarAndTheBottomLine) {
  // Shadow and line are independent: elevation 0 removes the shadow with or without a border, and
  // a border width of 0 leaves the default shadow in place.
  const struct {
    std::string_view sheet;
    bool shadow;
    bool line;
  } cases[] = {
      {"", true, false},
      {"TopAppBar { elevation: 0 }", false, false},
      {"TopAppBar { border-width: 2px; elevation: 0 }", false, true},
      {"TopAppBar { border-width: 0px }", true, false},
  };
  for (const auto& c : cases) {
    WidgetRig rig(TopAppBar().title("Устройства"), c.sheet);
    rig.frame(1280, 800);
    const render::DisplayList list = rig.draw();
    const std::vector<dl::RoundedRect> rects = commands_of<dl::RoundedRect>(list.commands());
    ASSERT_FALSE(rects.empty());
    EXPECT_EQ(rects[0].color, core::Color::from_hex("#1976D2"));
    // The size check comes first because rects[1] exists only when something is drawn after the
    // background. A 2 pixel line sits inside the bar, at 56 - 2 = 54.
    EXPECT_EQ(rects.size() > 1 && rects[1].rect == (widget::Rect{0, 54, 1280, 2}), c.line) << c.sheet;
    // The shadow goes into an overlay instead of the main commands, and without a shadow there
    // must be no overlay at all.
    ASSERT_EQ(list.overlays().size(), c.shadow ? 1u : 0u) << c.sheet;
    if (!c.shadow) continue;
    const auto clips = commands_of<dl::PushClip>(list.overlays()[0]);
    const auto shadows = commands_of<dl::BoxShadow>(list.overlays()[0]);
    ASSERT_EQ(clips.size(), 1u);
    ASSERT_EQ(shadows.size(), 1u);
    // The shadow is cast by the whole bar, but the clip shows only the strip below it: it starts
    // at 56 and is 10 high, the blur of 8 plus the offset of 2.
    EXPECT_EQ(clips[0].rect, (widget::Rect{0, 56, 1280, 10}));
    EXPECT_EQ(shadows[0].rect, (widget::Rect{0, 0, 1280, 56}));
    EXPECT_FLOAT_EQ(shadows[0].blur, 8);
    EXPECT_FLOAT_EQ(shadows[0].offset_y, 2);
  }
}

TEST(TopAppBar, ChildrenInOrderWithActionsAtTheRight) {
  TopAppBar bar = TopAppBar()
                      .title("Dravik")
                      .leading(Probe().size(30, 20))
                      .action(Probe().size(20, 20))
                      .action(Probe().size(20, 20))
                      .spacing(12);
  WidgetRig rig(bar);
  rig.frame(1000, 600);
  const widget::ElementNode* node = rig.tree.storage.get(rig.root);
  // Leading, title, spacer and two actions make five, although the title was set before the
  // leading widget.
  ASSERT_EQ(node->children().size(), 5u);
  EXPECT_EQ(rig.element<widget::TextElement>(rig.at({1})).text, "Dravik");
  EXPECT_EQ(rig.element<widget::TextElement>(rig.at({1})).get_classes(), std::vector<std::string>{"title"});
  EXPECT_EQ(rig.tree.get(rig.at({0}))->bounds().x, 0);
  // The last action ends at the right edge: 1000 - 20 = 980.
  EXPECT_FLOAT_EQ(rig.tree.get(rig.at({4}))->bounds().x, 980) << "pushed to the right by the spacer";
  // One action width and one spacing further left: 980 - 12 - 20 = 948.
  EXPECT_FLOAT_EQ(rig.tree.get(rig.at({3}))->bounds().x, 948);
  EXPECT_FALSE(rig.press(500, 5)) << "an empty part takes no click";
}

// The children the bar lists for reconciliation are those it mounted, so
// an update in place keeps every child.
class TopAppBarRebuild : public testing::ReactiveTest {};

TEST_F(TopAppBarRebuild, ANewTitleKeepsEveryChild) {
  const signal::RwSignal<std::size_t> page = signal::use_signal<std::size_t>(0);
  // Reading the signal inside the closure ties the closure to it, so setting the signal makes a
  // new TopAppBar for the same place in the tree.
  containers::Column root = containers::Column().child([page] {
    return TopAppBar()
        .title(page.get() == 0 ? "Dashboard" : "Devices")
        .leading(Probe().size(30, 20))
        .action(Probe().size(20, 20))
        .action(Probe().size(20, 20));
  });
  WidgetRig rig(root);
  rig.frame(1000, 600);
  // The bar lies two levels below the root, under the node that holds the closure.
  const std::vector<core::ElementId> before = children_of(rig, rig.at({0, 0}));
  ASSERT_EQ(before.size(), 5u);

  page.set(1);
  rig.frame(1000, 600);
  // Equal ids in equal order mean that no child was removed and mounted again.
  EXPECT_EQ(children_of(rig, rig.at({0, 0})), before);
  // The old id now shows the new title, so the text element was updated and not merely kept.
  EXPECT_EQ(rig.element<widget::TextElement>(before[1]).text, "Devices");
  EXPECT_FLOAT_EQ(rig.tree.get(before[4])->bounds().x, 980);
}

}  // namespace
}  // namespace lumbra2::widgets::navigation
