/*
 * Checks the divider's reported size and the rectangle it paints, through an element built from a
 * widget, styled, laid out and drawn in that order. A second test swaps the widget's settings on a
 * live element and lays it out again.
 */
#include <gtest/gtest.h>

#include <variant>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/testing/declared_style.hpp"
#include "lumbra2/widgets/visual/divider.hpp"

namespace lumbra2::widgets::visual {
namespace {

namespace dl = render::display_list;

TEST(Divider, SpansTheSlotAcrossItsThickness) {
  struct Case {
    const char* name;
    Divider divider;
    const char* style;
    widget::Size size;
    core::Rect line;
  };
  // The slot is 300 x 40, so an unset length gives 300 across or 40 down. Padding of 4 makes the
  // box 9 high while the line stays 1 thick, starting at y 4.
  Case cases[] = {
      {"plain", Divider(), "", {300, 1}, {0, 0, 300, 1}},
      {"padding-left 4", Divider(), "padding-left: 4px", {300, 9}, {0, 4, 300, 1}},
      {"inset 10", Divider().inset(10), "", {300, 1}, {10, 0, 280, 1}},
      {"uniform border", Divider(), "border-width: 3px", {300, 3}, {0, 0, 300, 3}},
      {"length", Divider().length(120), "", {120, 1}, {0, 0, 120, 1}},
      {"vertical, height 16", Divider().vertical(true), "height: 16px", {1, 16}, {0, 0, 1, 16}},
      {"vertical, whole height", Divider().vertical(true), "", {1, 40}, {0, 0, 1, 40}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = c.divider.create_element();
    e->apply_computed_style(testing::declared_style(c.style));
    EXPECT_EQ(e->layout({300, 40, 0, 300, 0, 40}), c.size);
    render::DisplayList list;
    e->build_display_list(list, {0, 0, 300, 40});
    ASSERT_EQ(list.commands().size(), 1u);
    const auto& line = std::get<dl::RoundedRect>(list.commands()[0]);
    EXPECT_EQ(line.rect, c.line);
    EXPECT_EQ(line.color, core::Color::from_hex("#E5E7EB"));
    EXPECT_EQ(line.corner_radii, (dl::Radii{0, 0, 0, 0}));
  }
}

TEST(Divider, AnUpdateTakesTheNewSettings) {
  auto e = Divider().create_element();
  widget::UpdateContext u;
  // The inset shortens only the painted line, so the expected size is still 1 x 40.
  e->update(Divider().vertical(true).inset(2), u);
  EXPECT_EQ(e->layout({300, 40, 0, 300, 0, 40}), (widget::Size{1, 40}));
  EXPECT_EQ(e->accessibility_info()->role, widget::A11yRole::LayoutContainer);
}

}  // namespace
}  // namespace lumbra2::widgets::visual
