/*
 * Checks how a card turns styles into a shadow, a fill, paddings and a size. The first two tests
 * apply two styles in a row to a bare element, lay it out and read the display list, so they show
 * what outlives a style that leaves a value out. The last one measures a bare element and then a
 * card with a child in a widget tree.
 */
#include <gtest/gtest.h>

#include <limits>
#include <variant>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/testing/declared_style.hpp"
#include "lumbra2/testing/widget_fixtures.hpp"
#include "lumbra2/widgets/visual/card.hpp"

namespace lumbra2::widgets::visual {
namespace {

namespace dl = render::display_list;
using testing::declared_style;

constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(Card, TakesItsElevationFromTheFirstShadowAndKeepsIt) {
  struct Case {
    const char* name;
    const char* first;
    const char* then;  // a later style
    float blur;
    float offset_y;
  };
  const Case cases[] = {
      {"default", "", "", 4, 1},
      {"first blur 10", "box-shadow: 0 2px 10px #000000, 0 0 30px #000000", "", 10, 2.5f},
      {"kept by a style without shadows", "box-shadow: 0 2px 10px #000000", "background-color: #FF0000", 10, 2.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = Card().create_element();
    e->apply_computed_style(declared_style(c.first));
    // The second style names no shadow in any case, so an elevation seen afterwards comes from the
    // first style or the default of 2.
    e->apply_computed_style(declared_style(c.then));
    (void)e->layout({200, 100, 0, 200, 100, 100});
    render::DisplayList list;
    e->build_display_list(list, {0, 0, 200, 100});
    ASSERT_EQ(list.commands().size(), 2u);
    const auto& shadow = std::get<dl::BoxShadow>(list.commands()[0]);
    EXPECT_FLOAT_EQ(shadow.blur, c.blur);
    // The drop is half the elevation, a quarter of the blur: 2.5 for 10px, not the 2px written in
    // the style.
    EXPECT_FLOAT_EQ(shadow.offset_y, c.offset_y);
    EXPECT_EQ(shadow.offset_x, 0);
    EXPECT_EQ(shadow.color, (core::Color{0, 0, 0, 0.15f}));
    // The minimum height of 100 stretches the card beyond its own 52.
    EXPECT_EQ(std::get<dl::RoundedRect>(list.commands()[1]).rect, (core::Rect{0, 0, 200, 100}));
  }
}

TEST(Card, KeepsTheLastBackgroundAndPaddingAndResolvesRadii) {
  auto e = Card().create_element();
  auto& card = dynamic_cast<CardElement&>(*e);
  e->apply_computed_style(declared_style("background-color: #FF0000; padding-left: 4px; border-radius: 50%"));
  // Only the top padding is new here: the left 4 and the red must survive, and the right and
  // bottom stay at 16.
  e->apply_computed_style(declared_style("padding-top: 6px; border-radius: 50%"));
  EXPECT_EQ(card.background, core::Color::from_hex("#FF0000"));
  EXPECT_EQ(e->layout_hint(), widget::LayoutHint(widget::LayoutHint::Padding{{4, 6, 16, 16}}));
  (void)e->layout({200, 100, 0, 200, 100, 100});
  render::DisplayList list;
  e->build_display_list(list, {0, 0, 200, 100});
  const auto& fill = std::get<dl::RoundedRect>(list.commands()[1]);
  EXPECT_EQ(fill.color, core::Color::from_hex("#FF0000"));
  // 50% of the shorter side, 100, not of the width of 200.
  EXPECT_EQ(fill.corner_radii, (dl::Radii{50, 50, 50, 50}));
}

TEST(Card, MeasuresItselfOnlyWithoutAChild) {
  auto e = Card().create_element();
  // Unbounded, each axis adds to the paddings of 32: 100 across and 20 down.
  EXPECT_EQ(e->layout({kInf, kInf, 0, kInf, 0, kInf}), (widget::Size{132, 52}));
  EXPECT_EQ(e->layout({300, 300, 0, 300, 0, 300}), (widget::Size{300, 52}));

  // A child sits inside the paddings and is clipped to the card.
  testing::WidgetRig rig(Card().child(testing::Probe().size(50, 30)));
  (void)rig.frame();
  // The child starts at the left and top padding, and the card grows around it to 50 + 32 by 30 +
  // 32.
  EXPECT_EQ(rig.tree.get(rig.at({0}))->bounds(), (core::Rect{16, 16, 50, 30}));
  EXPECT_EQ(rig.tree.get(rig.root)->bounds(), (core::Rect{0, 0, 82, 62}));
  EXPECT_TRUE(rig.tree.get(rig.root)->clip_content());
  const auto info = rig.tree.get(rig.root)->accessibility_info();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->label, "Card");
  EXPECT_EQ(info->role, widget::A11yRole::Group);
}

}  // namespace
}  // namespace lumbra2::widgets::visual
