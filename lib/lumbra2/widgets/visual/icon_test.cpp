/*
 * Checks how an icon's side drives its layout size, glyph box and font size, and that an update
 * swaps the glyph on a live element. Each size case builds its own element, so no style carries
 * over.
 */
#include <gtest/gtest.h>

#include <memory>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widget/styled.hpp"
#include "lumbra2/widgets/visual/icon.hpp"
#include "lumbra2/zss/computed_style.hpp"

namespace lumbra2::widgets::visual {
namespace {

namespace dl = render::display_list;

TEST(Icon, SizesItsGlyphBoxByIconSizeAndCentresIt) {
  struct Case {
    const char* name;
    std::optional<float> icon_size;
    float slot;
    widget::Size size;
    core::Rect glyph;
    float font;
  };
  // In the narrow slot the size shrinks to 20 but the glyph box stays 24, hence its start at -2 on
  // both axes.
  const Case cases[] = {
      {"default", std::nullopt, 100, {24, 24}, {0, 0, 24, 24}, 18},
      {"icon-size 12", 12, 100, {12, 12}, {0, 0, 12, 12}, 9},
      {"narrow slot", 24, 20, {20, 20}, {-2, -2, 24, 24}, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = Icon("\ue8b6").create_element();
    // Without a value no style is applied, which exercises the fallback side of 24.
    if (c.icon_size) {
      zss::ComputedStyle style;
      style.set("icon-size", widget::style_value(*c.icon_size));
      e->apply_computed_style(style);
    }
    EXPECT_EQ(e->layout({c.slot, c.slot, 0, c.slot, 0, c.slot}), c.size);
    render::DisplayList list;
    e->build_display_list(list, {0, 0, 100, 100});
    ASSERT_EQ(list.commands().size(), 1u);
    const auto& text = std::get<dl::Text>(list.commands()[0]);
    EXPECT_EQ(text.bounds, c.glyph);
    EXPECT_FLOAT_EQ(text.font_size, c.font);
    EXPECT_EQ(text.color, core::Color::from_hex("#374151"));
    EXPECT_EQ(text.text, "\ue8b6");
  }
}

TEST(Icon, AnUpdateTakesTheNewGlyph) {
  auto e = Icon("a").create_element();
  // Flags are cleared first, so the one seen below must come from the update.
  e->clear_dirty(widget::kDirtyAll);
  widget::UpdateContext u;
  e->update(Icon("b"), u);
  EXPECT_EQ(dynamic_cast<IconElement&>(*e).glyph, "b");
  EXPECT_TRUE(e->is_dirty(widget::kDirtyRender));
  EXPECT_TRUE(Icon("c").can_update(*e));
}

}  // namespace
}  // namespace lumbra2::widgets::visual
