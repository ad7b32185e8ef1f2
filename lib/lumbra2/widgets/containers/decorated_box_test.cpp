/*
 * Builds boxes from small style sheets in a test rig, runs a frame and checks the result: layout
 * hints, resolved borders, sizes, radii, clipping, hover handling and draw commands. Most tests
 * loop over a table of styles and make a new rig for each row, so no state carries over. The
 * drawing tests turn the display list into short words, which makes the order of commands and the
 * pairing of opened and closed layers easy to compare. Styles are resolved by frame(), so it runs
 * before the element is inspected or drawn.
 */
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <vector>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/testing/widget_fixtures.hpp"
#include "lumbra2/widget/styled.hpp"
#include "lumbra2/widgets/containers/decorated_box.hpp"
#include "support/number_text.hpp"

namespace lumbra2::widgets::containers {
namespace {

namespace dl = render::display_list;
using testing::Probe;
using testing::WidgetRig;
using widget::LayoutHint;

// Stands for an unbounded axis in the layout constraints.
constexpr float kInf = std::numeric_limits<float>::infinity();

// Wraps the declarations in one rule whose selector is the name the element reports from
// element_type_name(). Empty declarations give a rule that sets nothing.
std::string sheet(std::string_view declarations) { return "DecoratedBox { " + std::string(declarations) + " }"; }

// The box is the root of each rig here; a probe child, where there is one, sits below it.
DecoratedBoxElement& box_of(WidgetRig& rig) { return rig.element<DecoratedBoxElement>(rig.root); }

// Red comes out as "1,0,0,1", the form the expected side-border words use.
std::string color_text(const core::Color& c) {
  return support::format_f32(c.r) + "," + support::format_f32(c.g) + "," + support::format_f32(c.b) + "," +
         support::format_f32(c.a);
}

// One word a command: "rect" (with " border=W" or " sides=L,T,R,B C"),
// "shadow", "inner", "glow", "outline", "gradient", "opacity", "/opacity",
// "effect", "/effect", "text".
std::vector<std::string> words(const render::DisplayList& list) {
  std::vector<std::string> out;
  for (const dl::DrawCommand& command : list.commands()) {
    // Starts from the command's own name, so a kind not handled below still shows up in the list
    // and fails the comparison instead of vanishing.
    std::string w = std::string(dl::kDrawCommandNames[command.index()]);
    // Plain fills, uniform borders and per-side borders all arrive as RoundedRect; the optional
    // members tell them apart. A uniform border of width 1 reads "rect border=1".
    if (const auto* r = std::get_if<dl::RoundedRect>(&command)) {
      w = "rect";
      if (r->border) w += " border=" + support::format_f32(r->border->width);
      if (r->side_borders) {
        const auto& s = r->side_borders->widths;
        w += " sides=" + support::format_f32(s[0]) + "," + support::format_f32(s[1]) + "," +
             support::format_f32(s[2]) + "," + support::format_f32(s[3]) + " " +
             color_text(r->side_borders->color);
      }
    } else if (const auto* s = std::get_if<dl::BoxShadow>(&command)) {
      // Outer and inset shadows share one command type, so the flag picks the word.
      w = s->inset ? "inner" : "shadow";
    } else if (std::holds_alternative<dl::GlowShadow>(command)) {
      w = "glow";
    } else if (std::holds_alternative<dl::Outline>(command)) {
      w = "outline";
    } else if (std::holds_alternative<dl::GradientRect>(command)) {
      w = "gradient";
    } else if (std::holds_alternative<dl::PushOpacity>(command)) {
      w = "opacity";
    } else if (std::holds_alternative<dl::PopOpacity>(command)) {
      w = "/opacity";
    } else if (std::holds_alternative<dl::PushEffectLayer>(command)) {
      w = "effect";
    } else if (std::holds_alternative<dl::PopEffectLayer>(command)) {
      w = "/effect";
    } else if (std::holds_alternative<dl::Text>(command)) {
      w = "text";
    }
    out.push_back(w);
  }
  return out;
}

LayoutHint padding_hint(float l, float t, float r, float b) {
  LayoutHint::Padding p;
  // Assigns through the base class to fill just the four insets, in the order left, top, right,
  // bottom.
  static_cast<LayoutHint::Insets&>(p) = {l, t, r, b};
  return p;
}

// Without a size the box gives a padding hint, and any width or height limit turns it into a
// container hint. The rows also pin negative padding: -4 and -2 alone come out as zeros, but -4
// beside a positive 6 is kept, and the container keeps its -3.
TEST(DecoratedBoxes, TheLayoutHint) {
  LayoutHint::Container sized;
  static_cast<LayoutHint::Insets&>(sized) = {5, 0, -3, 0};
  const struct {
    std::string_view style;
    LayoutHint hint;
  } cases[] = {
      {"", padding_hint(0, 0, 0, 0)},
      {"background-color: #102030", padding_hint(0, 0, 0, 0)},
      {"padding-left: -4px; padding-top: -2px", padding_hint(0, 0, 0, 0)},
      {"padding-left: -4px; padding-top: 6px", padding_hint(-4, 6, 0, 0)},
      {"width: 100px; padding-left: 5px; padding-right: -3px", sized},
      {"max-height: 10px; padding-left: 5px; padding-right: -3px", sized},
  };
  for (const auto& c : cases) {
    WidgetRig rig(DecoratedBox(), sheet(c.style));
    rig.frame();
    // The style text is printed on failure to show which row broke.
    EXPECT_EQ(box_of(rig).layout_hint(), c.hint) << c.style;
  }
}

// A uniform border needs both a width and a colour. A width alone becomes four black sides, and
// four equal side widths stay separate sides. Widths in em or percent count as no border here. An
// unreadable side colour falls back to border-color, then to black.
TEST(DecoratedBoxes, BordersUniformAndPerSide) {
  const core::Color red{1, 0, 0, 1};
  const core::Color black{0, 0, 0, 1};
  const BoxBorder none;
  const struct {
    std::string_view style;
    BoxBorder uniform;
    std::array<BoxBorder, 4> sides;
  } cases[] = {
      {"border-width: 2px; border-color: #ff0000", {true, 2, red}, {}},
      {"border-width: 2px", none, {{{true, 2, black}, {true, 2, black}, {true, 2, black}, {true, 2, black}}}},
      {"border-left-width: 2em; border-top-width: 10%", none, {}},
      {"border-left-width: 3px; border-left-color: bogus; border-color: #ff0000", none, {{{true, 3, red}}}},
      {"border-left-width: 3px; border-left-color: bogus", none, {{{true, 3, black}}}},
      {"border-left-width: 1px; border-top-width: 1px; border-right-width: 1px; border-bottom-width: 1px",
       none,
       {{{true, 1, black}, {true, 1, black}, {true, 1, black}, {true, 1, black}}}},
  };
  for (const auto& c : cases) {
    WidgetRig rig(DecoratedBox(), sheet(c.style));
    rig.frame();
    EXPECT_EQ(box_of(rig).uniform_border(), c.uniform) << c.style;
    EXPECT_EQ(box_of(rig).side_borders(), c.sides) << c.style;
  }
}

// The first two constraint numbers are the reference size, followed by the minimum and maximum
// width and the minimum and maximum height. So 50% of 200 gives 100 and 25% of 100 gives 25, while
// a percentage of an infinite width gives 0. The maximum wins over the minimum: width 10 with
// minimum 40 and maximum 20 ends at 20. An axis without a size takes its minimum.
TEST(DecoratedBoxes, OwnSizeResolvesPercentagesAgainstTheReference) {
  const struct {
    std::string_view style;
    layout::Constraints constraints;
    widget::Size size;
  } cases[] = {
      {"", {200, 100, 7, 300, 9, 300}, {7, 9}},
      {"width: 50%; height: 25%", {200, 100, 0, 300, 0, 300}, {100, 25}},
      {"width: 50%; height: 30px", {kInf, 100, 0, kInf, 0, 300}, {0, 30}},
      {"width: 10px; min-width: 40px; max-width: 20px", {200, 100, 0, 300, 0, 300}, {20, 0}},
      {"height: 80px; max-height: 50%", {200, 100, 0, 300, 0, 300}, {0, 50}},
  };
  for (const auto& c : cases) {
    WidgetRig rig(DecoratedBox(), sheet(c.style));
    rig.frame();
    EXPECT_EQ(box_of(rig).layout(c.constraints), c.size) << c.style;
  }
}

// Percent radii use the shorter side, so 50% of a 40 by 20 box is 10. The clip radii follow the
// box only while it clips and are zero otherwise. The last rig sets no overflow, which shows that
// clip(true) is enough alone.
TEST(DecoratedBoxes, RadiiAndClipping) {
  WidgetRig round(DecoratedBox(), sheet("width: 40px; height: 20px; border-radius: 50%; overflow: hidden"));
  round.frame();
  EXPECT_EQ(box_of(round).radii(), (std::array<float, 4>{10, 10, 10, 10}));
  EXPECT_TRUE(box_of(round).clip_content());
  EXPECT_EQ(box_of(round).clip_corner_radius(), (std::array<float, 4>{10, 10, 10, 10}));

  WidgetRig visible(DecoratedBox(), sheet("width: 40px; height: 20px; border-radius: 4px; overflow: visible"));
  visible.frame();
  EXPECT_FALSE(box_of(visible).clip_content());
  EXPECT_EQ(box_of(visible).clip_corner_radius(), (std::array<float, 4>{0, 0, 0, 0}));

  WidgetRig clipped(DecoratedBox().clip(true), sheet("width: 40px; height: 20px; border-radius: 4px"));
  clipped.frame();
  EXPECT_TRUE(box_of(clipped).clip_content());
  EXPECT_EQ(box_of(clipped).clip_corner_radius(), (std::array<float, 4>{4, 4, 4, 4}));
}

// The return value of move() follows changes of the hover state: entering and leaving answer true,
// moving about inside answers false. The box spans x from 0 up to but not including 100, so x =
// 100 counts as leaving.
TEST(DecoratedBoxes, HoverIsTrackedOnlyForStateStylesAndAnswersOnlyChanges) {
  const std::string base = sheet("width: 100px; height: 50px; background-color: #000000; cursor: pointer");
  WidgetRig hovering(DecoratedBox(), base + " DecoratedBox:hover { background-color: #ffffff }");
  hovering.frame();
  EXPECT_TRUE(hovering.move(10, 10));
  EXPECT_TRUE(box_of(hovering).hovered);
  EXPECT_FALSE(hovering.move(20, 20)) << "a move within the box changes nothing";
  EXPECT_TRUE(hovering.move(100, 20)) << "the right edge is outside";
  EXPECT_FALSE(box_of(hovering).hovered);

  WidgetRig plain(DecoratedBox(), sheet("width: 100px; height: 50px; cursor: pointer"));
  plain.frame();
  // Calls the element directly with its own context so that the requested cursor can be read back.
  // Without a :hover rule the event is not handled and hovered stays false, yet the cursor is
  // still set.
  widget::EventContext ctx;
  EXPECT_FALSE(box_of(plain).handle_event(lumbra2::input::MouseMove{{10, 10}}, ctx)) << "a cursor request alone";
  EXPECT_EQ(ctx.cursor, widget::CursorKind::Pointer);
  EXPECT_FALSE(box_of(plain).hovered);
}

// Covers the order of both halves around the child. Equal side colours share one command; the two
// shadows land on either side of the background; the blur and the noise each open a layer, and
// both close after the child. A backdrop filter other than blur and an outline of 0.01 add no
// commands.
TEST(DecoratedBoxes, WhatEachStyleDraws) {
  const struct {
    std::string_view style;
    std::vector<std::string> words;
  } cases[] = {
      {"background-color: #ff0000; border-radius: 4px", {"rect", "rect"}},
      {"border-left-width: 3px; border-right-width: 3px; border-left-color: #ff0000; border-right-color: #ff0000; "
       "border-top-width: 2px; border-top-color: #0000ff",
       {"rect", "rect", "rect sides=3,0,3,0 1,0,0,1", "rect sides=0,2,0,0 0,0,1,1"}},
      {"opacity: 0.5; box-shadow: 2px 2px 4px #000000, inset 1px 1px 2px #000000; border-width: 1px; "
       "border-color: #ff0000; outline-width: 2px",
       {"opacity", "shadow", "rect", "inner", "rect", "rect border=1", "outline", "/opacity"}},
      {"backdrop-filter: grayscale(1)", {"rect", "rect"}},
      {"backdrop-filter: blur(4px); noise: 0.2", {"effect", "effect", "rect", "rect", "/effect", "/effect"}},
      {"outline-width: 0.01", {"rect", "rect"}},
      {"glow: 0px 0px 6px #00ff00", {"glow", "rect", "rect"}},
  };
  // The probe child draws the rect after the box's background and inset
  // shadows.
  for (const auto& c : cases) {
    WidgetRig rig(DecoratedBox().child(Probe().size(10, 10)),
                  sheet("width: 40px; height: 20px; " + std::string(c.style)));
    rig.frame();
    EXPECT_EQ(words(rig.draw()), c.words) << c.style;
  }
}

// The expected command is made with push_outline itself, so the comparison covers the whole
// command. The outline is last because no opacity layer has to be closed after it.
TEST(DecoratedBoxes, AnOutlineWithoutColourTakesTheDefaultAndOffset2) {
  WidgetRig rig(DecoratedBox(), sheet("width: 40px; height: 20px; outline-width: 2px"));
  rig.frame();
  const render::DisplayList list = rig.draw();
  render::DisplayList expected;
  expected.push_outline({0, 0, 40, 20}, core::Color{0.0955f, 0.3005f, 0.913f, 1.0f}, 2, 2, {0, 0, 0, 0});
  EXPECT_EQ(list.commands().back(), expected.commands().back());
}

// The fourth length is the spread. Going from 0 to 9 must leave the entire command list equal.
TEST(DecoratedBoxes, AShadowsSpreadChangesNothing) {
  const auto shadows = [](std::string_view shadow) {
    WidgetRig rig(DecoratedBox(), sheet("width: 40px; height: 20px; box-shadow: " + std::string(shadow)));
    rig.frame();
    return rig.draw().commands();
  };
  EXPECT_EQ(shadows("2px 3px 4px 0px #000000"), shadows("2px 3px 4px 9px #000000"));
}

// The gradient shows until the hover state supplies a colour, which then draws as a plain rect.
// There is no child, so each list holds exactly one word; the size is asserted before the first
// command is read.
TEST(DecoratedBoxes, AGradientGivesWayToTheHoverColour) {
  WidgetRig rig(DecoratedBox(), sheet("width: 40px; height: 20px; background: linear-gradient(#ff0000, #0000ff)") +
                                    " DecoratedBox:hover { background: #00ff00 }");
  rig.frame();
  EXPECT_EQ(words(rig.draw()), (std::vector<std::string>{"gradient"}));
  ASSERT_TRUE(rig.move(5, 5));
  const render::DisplayList hovered = rig.draw();
  ASSERT_EQ(words(hovered), (std::vector<std::string>{"rect"}));
  EXPECT_EQ(std::get<dl::RoundedRect>(hovered.commands()[0]).color, (core::Color{0, 1, 0, 1}));
}

// grayscale(0) is dropped as an identity, but the layer still opens with an identity effect, so
// push and pop stay balanced.
TEST(DecoratedBoxes, IdentityFiltersStillOpenAndCloseOneLayer) {
  WidgetRig rig(DecoratedBox(), sheet("width: 40px; height: 20px; filter: grayscale(0)"));
  rig.frame();
  const render::DisplayList list = rig.draw();
  ASSERT_EQ(words(list), (std::vector<std::string>{"effect", "rect", "/effect"}));
  EXPECT_TRUE(std::get<dl::PushEffectLayer>(list.commands()[0]).effect.is_identity());
}

}  // namespace
}  // namespace lumbra2::widgets::containers
