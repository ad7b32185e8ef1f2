// What the three scrolling containers share with the tree: they translate
// their content's drawing themselves, and the tree offsets only hit tests
// and event positions, so drawing and input agree.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "lumbra2/testing/headless_frame.hpp"
#include "lumbra2/testing/widget_fixtures.hpp"
#include "lumbra2/widgets/containers/column.hpp"
#include "lumbra2/widgets/containers/page.hpp"
#include "lumbra2/widgets/containers/page/element.hpp"
#include "lumbra2/widgets/containers/stack.hpp"
#include "lumbra2/widgets/containers/virtual_flex.hpp"
#include "lumbra2/widgets/scroll/scroll_view.hpp"

namespace lumbra2::widgets::containers {
namespace {

using testing::HeadlessFrame;
using testing::Probe;
using testing::ProbeWidgetElement;
using testing::WidgetRig;

// A probe at content y 750 in content 1300 high.
Column tall_content() {
  return Column().child(VirtualSpacer(750)).child(Probe().size(100, 50)).child(VirtualSpacer(500));
}

struct Case {
  std::string name;
  std::function<std::unique_ptr<Widget>()> make;
  std::function<void(widget::Element&)> scroll_to_700;
};

TEST(ScrollingContainers, ContentMovesOnceForDrawingAndInput) {
  const Case cases[] = {
      {"ScrollView", [] { return std::make_unique<scroll::ScrollView>(scroll::ScrollView().child(tall_content())); },
       [](widget::Element& e) { dynamic_cast<scroll::ScrollViewElement&>(e).scroller.offset.y = 700; }},
      {"Page", [] { return std::make_unique<Page>(Page().child(tall_content())); },
       [](widget::Element& e) { dynamic_cast<page::PageElement&>(e).scroller.offset.y = 700; }},
      {"VirtualFlex",
       [] {
         auto items = std::make_shared<const ItemBuilder>([](std::size_t i) -> std::unique_ptr<Widget> {
           if (i == 15) return std::make_unique<Probe>(Probe().size(100, 50));
           return std::make_unique<VirtualSpacer>(50);
         });
         return std::make_unique<VirtualFlex>(VirtualFlex::grid_with_builder_arc(1, 26, items).row_height(50));
       },
       [](widget::Element& e) { dynamic_cast<VirtualFlexElement&>(e).offset = 700; }},
  };
  HeadlessFrame frame(400, 300);
  REQUIRE_GPU(frame);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Below a stack: the tree's walk from the root does not offset the
    // culling of a scrolling root's children.
    WidgetRig rig(Stack().child(c.make()));
    rig.tree.window_size = {400, 300};
    for (int i = 0; i < 2; ++i) rig.frame(400, 300);
    widget::Element& scroller = *rig.tree.get(rig.at({0}));
    c.scroll_to_700(scroller);
    scroller.mark_dirty(widget::kDirtyAll);
    for (int i = 0; i < 3; ++i) rig.frame(400, 300);
    ASSERT_EQ(scroller.scroll_offset().y, 700);

    frame.draw(rig.draw());
    EXPECT_GT(frame.at(10, 50).b, 200) << "the probe's top row";
    EXPECT_LT(frame.at(10, 49).b, 50) << "above it";
    EXPECT_LT(frame.at(10, 100).b, 50) << "below it";

    ProbeWidgetElement* probe = nullptr;
    for (widget::ElementId id : rig.tree.storage.keys()) {
      if (auto* p = dynamic_cast<ProbeWidgetElement*>(rig.tree.get(id))) probe = p;
    }
    ASSERT_NE(probe, nullptr);
    EXPECT_TRUE(rig.press(10, 50));
    ASSERT_EQ(probe->presses.size(), 1u);
    EXPECT_FLOAT_EQ(probe->presses[0].y, 750);
  }
}

}  // namespace
}  // namespace lumbra2::widgets::containers
