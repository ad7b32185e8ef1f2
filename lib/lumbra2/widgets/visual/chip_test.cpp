/*
 * Checks a chip's size, clicks and drawing. Sizes are measured on a bare element, while the other
 * tests put the chip in a widget rig, lay out a frame, send pointer events and read the callback
 * log or the display list. Expected widths rest on the estimate of 0.65 of the font size a
 * character. In the display list the fill comes first, then the label and then the close glyph, as
 * these chips have no icon.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/testing/declared_style.hpp"
#include "lumbra2/testing/widget_fixtures.hpp"
#include "lumbra2/widgets/visual/chip.hpp"

namespace lumbra2::widgets::visual {
namespace {

namespace dl = render::display_list;
using testing::declared_style;
using testing::WidgetRig;

constexpr float kMax = 400;

// The slot is kMax in both directions, so percentages of the width and the upper limit both refer
// to 400.
widget::Size measured(const Chip& chip, const char* style = "") {
  auto e = chip.create_element();
  e->apply_computed_style(declared_style(style));
  return e->layout({kMax, kMax, 0, kMax, 0, kMax});
}

TEST(Chip, MeasuresPaddingIconLabelAndCloseIcon) {
  struct Case {
    const char* name;
    Chip chip;
    const char* style;
    widget::Size size;
  };
  // "abc" takes 25.35 and the paddings 20, together 45.35. The icon adds 18 + 8 and the close icon
  // 26, together 52. Sixty characters would need 527 and are cut to 400, and 25% of 400 is 100.
  Case cases[] = {
      {"three characters", Chip("abc"), "", {45.35f, 32}},
      {"empty: as wide as high", Chip(""), "", {32, 32}},
      {"icon and close icon", Chip("abc").icon("x").deletable(true), "", {45.35f + 52, 32}},
      {"height 50% of 32", Chip("abc"), "height: 50%", {45.35f, 16}},
      {"style width", Chip("abc"), "width: 25%", {100, 32}},
      {"held to the slot", Chip(std::string(60, 'w')), "", {kMax, 32}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const widget::Size size = measured(c.chip, c.style);
    EXPECT_FLOAT_EQ(size.width, c.size.width);
    EXPECT_FLOAT_EQ(size.height, c.size.height);
  }
}

// The closures hold a pointer to this object, so it is declared before the rig that owns the chip
// and outlives it.
struct Clicks {
  std::vector<std::string> log;
  Chip chip(std::string label) {
    return Chip(std::move(label)).on_click([this] { log.push_back("click"); }).on_delete([this] {
      log.push_back("delete");
    });
  }
};

TEST(Chip, AReleaseOverTheCloseAreaDeletesAndOneToTheLeftClicks) {
  Clicks clicks;
  WidgetRig rig(clicks.chip("abc").deletable(true));
  (void)rig.frame();
  const core::Rect b = rig.tree.get(rig.root)->bounds();
  // The close glyph's width and the right padding, taken off the right edge.
  const float close = b.x + b.width - 22 - 10;
  // The first x is the edge itself, which belongs to the close area; one pixel to the left clicks.
  // The last lies in the right padding and still deletes.
  const struct {
    float x;
    const char* called;
  } cases[] = {{close, "delete"}, {close - 1, "click"}, {b.width - 1, "delete"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    clicks.log.clear();
    EXPECT_TRUE(rig.press(c.x, 10));
    EXPECT_TRUE(rig.release(c.x, 10));
    EXPECT_EQ(clicks.log, std::vector<std::string>{c.called});
  }
}

TEST(Chip, AReleaseOutsideIsConsumedAndCallsNothing) {
  Clicks clicks;
  WidgetRig rig(clicks.chip("abc"));
  (void)rig.frame();
  EXPECT_TRUE(rig.press(5, 5));
  // The chip took the press, so it also takes the release, although the pointer has left it.
  EXPECT_TRUE(rig.release(300, 5));
  EXPECT_TRUE(clicks.log.empty());
  EXPECT_FALSE(rig.release(5, 5));  // not pressed any more
}

// The second of two quick presses arrives as a double click.
TEST(Chip, TwoQuickClicksClickTwice) {
  Clicks clicks;
  WidgetRig rig(clicks.chip("abc"));
  (void)rig.frame();
  EXPECT_TRUE(rig.press(5, 5));
  EXPECT_TRUE(rig.release(5, 5));
  // No plain press is sent this time, so the second click can only come from the double click
  // having pressed the chip.
  EXPECT_TRUE(rig.tree.handle_event(rig.root, lumbra2::input::DoubleClick{lumbra2::input::MouseButton::Left, {5, 5}}));
  EXPECT_TRUE(rig.release(5, 5));
  EXPECT_EQ(clicks.log, (std::vector<std::string>{"click", "click"}));
  // Only the left button presses, for a double click as for a single one.
  EXPECT_FALSE(
      rig.tree.handle_event(rig.root, lumbra2::input::DoubleClick{lumbra2::input::MouseButton::Right, {5, 5}}));
}

TEST(Chip, ADisabledChipIgnoresPressesButFollowsThePointer) {
  Clicks clicks;
  WidgetRig rig(clicks.chip("abc").disabled(true));
  (void)rig.frame();
  // The move is handled and sets the hover, yet the cursor must not promise a click.
  EXPECT_TRUE(rig.move(5, 5));
  auto& chip = rig.element<ChipElement>(rig.root);
  EXPECT_TRUE(chip.hovered);
  EXPECT_FALSE(rig.tree.cursor.has_value() && *rig.tree.cursor == widget::CursorKind::Pointer);
  EXPECT_FALSE(rig.press(5, 5));
  EXPECT_FALSE(rig.release(5, 5));
  EXPECT_TRUE(clicks.log.empty());
  const render::DisplayList list = rig.draw();
  // No style gives a background, so the transparent black default shows with its alpha set to 0.5.
  EXPECT_EQ(std::get<dl::RoundedRect>(list.commands()[0]).color, (core::Color{0, 0, 0, 0.5f}));
  EXPECT_EQ(std::get<dl::Text>(list.commands()[1]).color.a, 0.5f);
  EXPECT_TRUE(chip.accessibility_info()->disabled);
}

TEST(Chip, ColoursItsFillByState) {
  const core::Color grey = core::Color::from_hex("#808080");
  const core::Color accent = core::Color::from_hex("#3B82F6");
  // The expected colours are worked out here again, as the chip's own helpers are local to its
  // source file.
  const auto toward_white = [](core::Color c, float k) {
    return core::Color{c.r + (1 - c.r) * k, c.g + (1 - c.g) * k, c.b + (1 - c.b) * k, c.a};
  };
  const auto scaled = [](core::Color c, float k) { return core::Color{c.r * k, c.g * k, c.b * k, c.a}; };
  struct Case {
    const char* name;
    bool selected, hover, press;
    core::Color fill;
  };
  const Case cases[] = {
      {"plain", false, false, false, grey},
      {"hovered", false, true, false, toward_white(grey, 0.08f)},
      {"pressed", false, true, true, toward_white(grey, 0.15f)},
      {"selected", true, false, false, accent},
      {"selected, hovered", true, true, false, scaled(accent, 0.92f)},
      {"selected, pressed", true, true, true, scaled(accent, 0.85f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WidgetRig rig(Chip("abc").selected(c.selected), "Chip { background-color: #808080 }");
    (void)rig.frame();
    // The move comes first because a press alone does not set the hover; the pressed cases thus
    // have both states and show that pressed wins.
    if (c.hover) rig.move(5, 5);
    if (c.press) rig.press(5, 5);
    const render::DisplayList list = rig.draw();
    const auto& fill = std::get<dl::RoundedRect>(list.commands()[0]);
    // The channels may differ by rounding, hence the tolerance; the alpha must be exact.
    EXPECT_NEAR(fill.color.r, c.fill.r, 1e-6);
    EXPECT_NEAR(fill.color.g, c.fill.g, 1e-6);
    EXPECT_NEAR(fill.color.b, c.fill.b, 1e-6);
    EXPECT_EQ(fill.color.a, 1);
  }
}

TEST(Chip, ASelectedChipDrawsBoldWhiteTextAndNoBorder) {
  const char* sheet = "Chip { border-width: 1px; border-color: #D1D5DB }";
  WidgetRig plain(Chip("abc"), sheet);
  (void)plain.frame();
  // Proves that the sheet does give a border, so its absence below is due to the selection.
  ASSERT_TRUE(std::get<dl::RoundedRect>(plain.draw().commands()[0]).border.has_value());

  WidgetRig rig(Chip("abc").selected(true).deletable(true), sheet);
  (void)rig.frame();
  const render::DisplayList list = rig.draw();
  ASSERT_EQ(list.commands().size(), 3u);
  const auto& fill = std::get<dl::RoundedRect>(list.commands()[0]);
  EXPECT_FALSE(fill.border.has_value());
  // Without a radius in the style it is half the height of 32.
  EXPECT_EQ(fill.corner_radii, (dl::Radii{16, 16, 16, 16}));
  const auto& label = std::get<dl::Text>(list.commands()[1]);
  EXPECT_EQ(label.color, (core::Color{1, 1, 1, 1}));
  EXPECT_EQ(label.font_weight, 600);
  EXPECT_EQ(label.bounds.x, 10);
  // The text is centred by its size of 13: (32 - 13) / 2. Its box is 2 higher than the size, so
  // 15.
  EXPECT_EQ(label.bounds.y, 9.5f);
  EXPECT_FLOAT_EQ(label.bounds.width, 25.35f);
  EXPECT_EQ(label.bounds.height, 15);
  const auto& close = std::get<dl::Text>(list.commands()[2]);
  EXPECT_EQ(close.text, "\ue5cd");
  // The padding of 10, the label's 25.35 and the gap of 4.
  EXPECT_FLOAT_EQ(close.bounds.x, 39.35f);
  // The glyph's box is 16 high: (32 - 16) / 2.
  EXPECT_EQ(close.bounds.y, 8);
  EXPECT_EQ(close.bounds.width, 22);
  EXPECT_EQ(close.color.a, 0.5f);
  const auto info = rig.tree.get(rig.root)->accessibility_info();
  EXPECT_EQ(info->role, widget::A11yRole::Button);
  EXPECT_TRUE(info->selected);
  EXPECT_EQ(info->label, "abc");
}

TEST(Chip, ALongLabelIsClampedAndTheCloseIconFollowsIt) {
  WidgetRig rig(Chip(std::string(20, 'w')).deletable(true));
  (void)rig.frame(100, 40);
  const render::DisplayList list = rig.draw();
  const auto& label = std::get<dl::Text>(list.commands()[1]);
  // Twenty characters would take 169, but only 58 remain between the paddings and the close glyph.
  EXPECT_FLOAT_EQ(label.bounds.width, 100 - 10 - 10 - 22);
  // The glyph starts 4 after the shortened label, at 72, and not where the full text would have
  // ended.
  EXPECT_FLOAT_EQ(std::get<dl::Text>(list.commands()[2]).bounds.x, 10 + label.bounds.width + 4);
}

}  // namespace
}  // namespace lumbra2::widgets::visual
