/*
 * Builds a card for each row of a table, lays it out and compares the element outline with the
 * expected text.
 */
#include "dravik_quorin/components/stat_card.hpp"

#include <gtest/gtest.h>

#include <string>

#include "dravik_quorin/testing/element_outline.hpp"
#include "lumbra2/testing/reactive.hpp"
#include "lumbra2/testing/widget_fixtures.hpp"
#include "lumbra2/widgets/visual/icon.hpp"

namespace dravik_quorin::components {
namespace {

class StatCardTest : public lumbra2::testing::ReactiveTest {};

// The texts as given, empty ones included: nothing formatted or translated.
TEST_F(StatCardTest, TheTextsAsGiven) {
  struct Case {
    std::string label, value, icon, icon_class, tree;
  };
  // The empty row still yields all three children, with "Icon -" for an empty class. In the last
  // row "0012" keeps its zeros and the dotted key comes out as it went in.
  const Case cases[] = {
      {"Приборы", "1 024", "\ue1b1", "t-accent",
       "DecoratedBox .stat-card\n  Column -\n    Icon .t-accent\n    Text .value \"1 024\"\n"
       "    Text .label \"Приборы\"\n"},
      {"", "", "", "", "DecoratedBox .stat-card\n  Column -\n    Icon -\n    Text .value \"\"\n    Text .label \"\"\n"},
      {"dashboard.devices", "0012", "x", "t-success",
       "DecoratedBox .stat-card\n  Column -\n    Icon .t-success\n    Text .value \"0012\"\n"
       "    Text .label \"dashboard.devices\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string label = c.label;
    auto card = build_stat_card(label, c.value, c.icon, c.icon_class);
    // Changed before the first frame, so a card that only referred to the caller's string would
    // fail.
    label = "changed";
    lumbra2::testing::WidgetRig rig(card);
    rig.frame();
    std::string out;
    testing::outline(rig.tree, rig.root, 0, out);
    EXPECT_EQ(out, c.tree);
    // The path {0, 0} is the box's column, then its icon. The expected outlines carry no glyph, so
    // it is compared here.
    const auto& icon = rig.element<lumbra2::widgets::visual::IconElement>(rig.at({0, 0}));
    EXPECT_EQ(icon.glyph, c.icon);
  }
}

}  // namespace
}  // namespace dravik_quorin::components
