/*
 * Checks the typed readers of ComputedStyle, the duration texts and the inheritance helpers
 * against small styles. Most styles come from style_of(), which sends declarations through the
 * real sheet parser, so those cases also depend on how the parser splits shorthands and types
 * values. Where a reader must see one particular stored value, the test calls set() directly,
 * often with the text() helper. Table-driven loops stream the input into the failure message to
 * show which case broke.
 */
#include "lumbra2/zss/computed_style.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lumbra2/core/color.hpp"
#include "lumbra2/core/cursor_kind.hpp"
#include "lumbra2/core/shadow.hpp"
#include "lumbra2/render/display_list/text_style.hpp"
#include "lumbra2/zss/inheritance.hpp"
#include "lumbra2/zss/parser.hpp"

namespace lumbra2::zss {
namespace {

using render::display_list::TextAlign;
using render::display_list::TextDecoration;

// The declarations of `* { text }` as the sheet parser reads them.
ComputedStyle style_of(std::string_view text) {
  auto sheet = parse_stylesheet_str("* {" + std::string(text) + "}");
  ComputedStyle style;
  // Returns before the rule count is checked, so cases without declarations do not depend on what
  // the parser makes of an empty rule.
  if (text.empty()) return style;
  if (!sheet || sheet->rules.size() != 1) {
    // Records a failure without stopping, because the fatal assertion macros need a function that
    // returns void. The caller goes on with an empty style.
    ADD_FAILURE() << text;
    return style;
  }
  for (const auto& [name, value] : sheet->rules[0].declarations) style.set(name, value);
  return style;
}

// Builds a text value without the parser, which might otherwise store the same characters as a
// number, a length or another kind.
StyleValue text(std::string s) { return StyleValue{std::move(s)}; }

TEST(ComputedStyle, TheLayoutPartKeepsEverythingLayoutMayRead) {
  const ComputedStyle style = style_of(
      "color: #FF0000; background-color: #00FF00; border-color: #0000FF; border-radius: 4px; "
      "border-top-left-radius: 2px; box-shadow: 0 1px 2px #000000; opacity: 0.5; cursor: pointer; "
      "transition: background-color 150ms; outline-width: 2px; "
      "padding-left: 4px; font-size: 12px; font-family: Inter; border-width: 1px; border-left-width: 2px; "
      "min-width: 10px; margin-top: 3px; line-height: 1.5; text-align: center; gap: 4px; display: none; "
      "--accent: #FF0000");
  std::vector<std::string> kept;
  const ComputedStyle part = style.layout_part();
  for (const auto& [name, value] : part.properties()) kept.push_back(name);
  // The map has no defined order, so the names are sorted before they are compared with a fixed
  // list.
  std::sort(kept.begin(), kept.end());
  // The widths appear as four sides because the parser expands border-width. outline-width is
  // missing because only drawing reads it, although it is a width too.
  EXPECT_EQ(kept, (std::vector<std::string>{"--accent", "border-bottom-width", "border-left-width",
                                            "border-right-width", "border-top-width", "display", "font-family",
                                            "font-size", "gap", "line-height", "margin-top", "min-width",
                                            "padding-left", "text-align"}))
      << "a custom property or a name no element reads may be read by layout";
  // Changing only drawn-only properties must leave the layout part equal, which is what lets a
  // recolouring keep sizes and positions.
  ComputedStyle recoloured = style;
  recoloured.set("color", StyleValue{Color{1, 2, 3, 255}});
  recoloured.set("border-radius", StyleValue{StyleValue::Length{6, LengthUnit::Px}});
  EXPECT_EQ(recoloured.layout_part(), style.layout_part());
  // The counterpart: a single layout property going from 4px to 5px is enough to make the parts
  // differ.
  ComputedStyle padded = style;
  padded.set("padding-left", StyleValue{StyleValue::Length{5, LengthUnit::Px}});
  EXPECT_NE(padded.layout_part(), style.layout_part());
}

TEST(ComputedStyle, GetSetAndEquality) {
  ComputedStyle a;
  EXPECT_EQ(a.get("color"), nullptr);
  a.set("color", StyleValue{Color{1, 2, 3, 4}});
  // The second set() replaces both the value and its kind, from a colour to a number, and adds no
  // second entry.
  a.set("color", StyleValue{2.0f});
  EXPECT_EQ(*a.get("color"), StyleValue{2.0f});
  EXPECT_EQ(a.get("Color"), nullptr) << "names are case-sensitive";
  ComputedStyle b;
  b.set("color", StyleValue{2.0f});
  EXPECT_EQ(a, b);
  b.set("opacity", StyleValue{1.0f});
  EXPECT_NE(a, b);
  EXPECT_EQ(b.properties().size(), 2u);
}

TEST(ComputedStyle, Colours) {
  struct Case {
    std::string_view decls;
    std::optional<Color> background;
    bool gradient;
  };
  const Color red{255, 0, 0, 255};
  const Color blue{0, 0, 255, 255};
  // The cases cover precedence. A present background hides background-color even when it holds a
  // gradient, and a background-gradient that holds a plain colour hides the gradient in
  // background.
  for (const Case& c : {
           Case{"background: red; background-color: blue", red, false},
           Case{"background-gradient: red; background: linear-gradient(red, blue)", std::nullopt, false},
           Case{"background: linear-gradient(red, blue); background-color: blue", std::nullopt, true},
           Case{"background-color: blue", blue, false},
           Case{"", std::nullopt, false},
       }) {
    ComputedStyle s = style_of(c.decls);
    EXPECT_EQ(s.background_color(), c.background) << c.decls;
    EXPECT_EQ(s.background_gradient() != nullptr, c.gradient) << c.decls;
  }
  // A length is no colour, so the border colour reads as none while its neighbours still read
  // normally.
  ComputedStyle s = style_of("color: red; border-color: 4px; accent-color: blue");
  EXPECT_EQ(s.color(), red);
  EXPECT_EQ(s.border_color(), std::nullopt);
  EXPECT_EQ(s.accent_color(), blue);
  // 0.5 * 255 is 127.5 and 0.25 * 255 is 63.75; both are cut down, not rounded.
  EXPECT_EQ(ComputedStyle::with_color(core::Color{0.5f, 0.25f, 1.0f, 1.0f}).color(), (Color{127, 63, 255, 255}));
  // Out-of-range channels stop at the byte limits: 510 becomes 255 and -255 becomes 0.
  EXPECT_EQ(ComputedStyle::with_color(core::Color{2.0f, -1.0f, 0, 0}).color(), (Color{255, 0, 0, 0}));
}

TEST(ComputedStyle, SizesAndNumbers) {
  // Mixes units on purpose: percent, px and bare numbers are readable as dimensions, while em and
  // auto are not.
  ComputedStyle s = style_of(
      "width: 50%; height: 2em; min-width: 120; max-width: auto; min-height: 3px; font-size: 1.2em; flex-grow: -1;"
      " opacity: 1.5; padding-top: 8px; padding-left: 4px; margin-top: 4px");
  EXPECT_EQ(s.width(), Dimension::percent(50));
  EXPECT_EQ(s.height(), std::nullopt);
  EXPECT_EQ(s.min_width(), Dimension::px(120));
  EXPECT_EQ(s.max_width(), std::nullopt);
  EXPECT_EQ(s.min_height(), Dimension::px(3));
  // 1.2em is not resolved against anything, so the default size comes back.
  EXPECT_EQ(s.font_size(), 16.0f);
  EXPECT_EQ(s.flex_grow(), 0.0f);
  EXPECT_EQ(s.opacity(), 1.0f);
  // The left padding of 4px has no influence, since only the top side is read.
  EXPECT_EQ(s.padding(), 8.0f);
  EXPECT_EQ(s.margin(), (std::array<float, 4>{0, 4, 0, 0}));
  EXPECT_TRUE(s.has_margin());

  // "auto" counts as a margin being present but has no pixel value, so the two readers answer
  // differently.
  ComputedStyle auto_margin = style_of("margin-left: auto");
  EXPECT_TRUE(auto_margin.has_margin());
  EXPECT_EQ(auto_margin.margin(), (std::array<float, 4>{0, 0, 0, 0}));
  EXPECT_FALSE(style_of("").has_margin());

  ComputedStyle o;
  // Set as text to reach the branch of opacity() that parses strings; the result is clamped like a
  // number.
  o.set("opacity", text("-0.2"));
  EXPECT_EQ(o.opacity(), 0.0f);
  // Not-a-number text must give none, as a clamp could not bring it into the range.
  o.set("opacity", text("nan"));
  EXPECT_EQ(o.opacity(), std::nullopt);

  ComputedStyle r = style_of("border-top-left-radius: 8px; border-bottom-right-radius: 50%");
  // The percentage stands at index 2 because the corners run clockwise from the top left; the two
  // corners not set become 0 px.
  EXPECT_EQ(r.border_radius_dimensions(),
            (std::array<Dimension, 4>{Dimension::px(8), Dimension::px(0), Dimension::percent(50), Dimension::px(0)}));
  // An em radius is present but unusable, and with no other corner the result is none rather than
  // four zeros.
  EXPECT_EQ(style_of("border-top-left-radius: 2em").border_radius_dimensions(), std::nullopt);
}

TEST(ComputedStyle, Text) {
  ComputedStyle s;
  // Both kinds of quotes are nested here, so both trimming passes are needed to reach the bare
  // name.
  s.set("font-family", text("\"'Roboto Mono'\""));
  EXPECT_EQ(s.font_family(), "Roboto Mono");
  struct Weight {
    StyleValue value;
    std::optional<std::uint16_t> weight;
  };
  // Covers exact-case keywords and the two overflow rules: the text "70000" is refused, while the
  // number 70000 stops at 65535.
  for (const Weight& w : {Weight{text("600"), 600}, Weight{text("bold"), 700}, Weight{text("Bold"), std::nullopt},
                          Weight{text("70000"), std::nullopt}, Weight{StyleValue{70000.0f}, 65535},
                          Weight{text("lighter"), 300}, Weight{text("+5"), 5}}) {
    s.set("font-weight", w.value);
    EXPECT_EQ(s.font_weight(), w.weight);
  }
  struct Align {
    std::string_view decls;
    std::optional<TextAlign> align;
  };
  // Each axis is tried alone to show the default of the other; an unknown word with no second axis
  // gives none.
  for (const Align& a : {Align{"text-vertical-align: bottom", TextAlign::make(TextAlign::kLeft, TextAlign::kBottom)},
                         Align{"text-align: right", TextAlign::make(TextAlign::kRight, TextAlign::kMiddle)},
                         Align{"text-align: justify", std::nullopt},
                         Align{"text-align: center; text-vertical-align: top",
                               TextAlign::make(TextAlign::kCenter, TextAlign::kTop)}}) {
    EXPECT_EQ(style_of(a.decls).text_align(), a.align) << a.decls;
  }
  EXPECT_EQ(style_of("text-decoration: line-through").text_decoration(), TextDecoration::LineThrough);
  EXPECT_EQ(style_of("text-decoration: overline").text_decoration(), std::nullopt);
}

TEST(ComputedStyle, InteractionAndEffects) {
  EXPECT_EQ(style_of("cursor: pointer").cursor(), core::CursorKind::Pointer);
  EXPECT_EQ(style_of("cursor: auto").cursor(), core::CursorKind::Default);
  // Cursor names are case-sensitive, so a capital letter is enough to miss the table.
  EXPECT_EQ(style_of("cursor: Pointer").cursor(), std::nullopt);
  EXPECT_EQ(style_of("cursor: n-resize").cursor(), std::nullopt);
  EXPECT_EQ(style_of("overflow: hidden").overflow(), Overflow::Hidden);
  EXPECT_EQ(style_of("overflow: auto").overflow(), std::nullopt);
  auto shadows = style_of("box-shadow: 0 2px 4px rgba(0, 0, 0, 0.5)").box_shadow();
  // Fatal on purpose: the lines below dereference the optional.
  ASSERT_TRUE(shadows);
  EXPECT_EQ(shadows->size(), 1u);
  // Blur is the third length, after the two offsets. The commas inside rgba() must not split the
  // text into several shadows.
  EXPECT_EQ((*shadows)[0].blur, 4.0f);
}

TEST(ComputedStyle, AnimationAndTransitionSettings) {
  struct Case {
    std::string_view decls;
    std::optional<std::string_view> property;
    std::optional<std::uint32_t> duration;
    std::optional<std::string_view> easing;
  };
  // Longhands win over words of the shorthand, and an unreadable duration longhand falls back to
  // it. In the last case only the duration, 1s, comes from the shorthand.
  for (const Case& c : {Case{"transition: all 0.3s ease", "all", 300, "ease"},
                        Case{"transition: opacity", "opacity", std::nullopt, std::nullopt},
                        Case{"transition-duration: 150", std::nullopt, 150, std::nullopt},
                        Case{"transition-duration: fast; transition: all 200ms", "all", 200, std::nullopt},
                        // Only the first of a list is seen, and its comma sticks to "1s,".
                        Case{"transition: color 1s, opacity 2s", "color", std::nullopt, "opacity"},
                        Case{"transition-property: color; transition-timing-function: linear; transition: all 1s ease",
                             "color", 1000, "linear"}}) {
    ComputedStyle s = style_of(c.decls);
    EXPECT_EQ(s.transition_property(), c.property) << c.decls;
    EXPECT_EQ(s.transition_duration_ms(), c.duration) << c.decls;
    EXPECT_EQ(s.transition_easing(), c.easing) << c.decls;
  }
  ComputedStyle a;
  a.set("animation-delay", text("-0.5s"));
  // Seconds are read as a float, so a negative delay saturates at 0, whereas the same delay in
  // "ms" below is refused by the digits-only reader.
  EXPECT_EQ(a.animation_delay_ms(), 0u);
  a.set("animation-delay", text("-500ms"));
  EXPECT_EQ(a.animation_delay_ms(), std::nullopt);
  a.set("animation-duration", text("2s"));
  EXPECT_EQ(a.animation_duration_ms(), 2000u);
  a.set("animation-duration", StyleValue{-3.0f});
  EXPECT_EQ(a.animation_duration_ms(), 0u);
  // 5e9 is above the 32-bit maximum of 4294967295 and stops there.
  a.set("animation-duration", StyleValue{5e9f});
  EXPECT_EQ(a.animation_duration_ms(), 4294967295u);
  a.set("animation-name", text("spin"));
  EXPECT_EQ(a.animation_name(), "spin");
}

TEST(ComputedStyle, DurationTexts) {
  struct Case {
    std::string_view text;
    std::optional<std::uint32_t> ms;
  };
  // Repeated suffixes are stripped as a run, and a plus sign is allowed but a minus before "ms" is
  // not. Too large a value saturates when given in seconds and is refused when given without a
  // unit.
  for (const Case& c : {Case{"250ms", 250}, Case{"1.5ms", std::nullopt}, Case{"-5ms", std::nullopt},
                        Case{"+5ms", 5}, Case{"5msms", 5}, Case{"ms", std::nullopt}, Case{"0.3s", 300},
                        Case{"-1s", 0}, Case{"2ss", 2000}, Case{"nans", std::nullopt}, Case{"1e10s", 4294967295u},
                        Case{"300", 300}, Case{"", std::nullopt}, Case{"4294967296", std::nullopt},
                        Case{"fast", std::nullopt}}) {
    EXPECT_EQ(parse_duration(c.text), c.ms) << c.text;
  }
}

TEST(Inheritance, ExtractsOnlyTheThirteenAndResolvesKeywords) {
  ComputedStyle s = style_of("color: red; font-size: 12px; width: 4px; cursor: pointer; background: blue");
  ComputedStyle inherited = extract_inherited(s);
  // The three that pass are color, font-size and cursor; width and background stay behind.
  EXPECT_EQ(inherited.size(), 3u);
  EXPECT_EQ(inherited.get("width"), nullptr);
  EXPECT_EQ(*inherited.get("cursor"), text("pointer"));

  const StyleValue empty{StyleValue::Empty{}};
  const StyleValue red{Color{255, 0, 0, 255}};
  struct Case {
    StyleValue value;
    std::string_view name;
    StyleValue out;
  };
  // "inherit" takes the parent's value, or empty if the inherited set lacks the name. "initial" is
  // empty even for color, where "unset" gives the inherited red. An ordinary value passes through
  // unchanged.
  for (const Case& c : {Case{StyleValue{StyleValue::Inherit{}}, "color", red},
                        Case{StyleValue{StyleValue::Inherit{}}, "caret-color", empty},
                        Case{StyleValue{StyleValue::Inherit{}}, "background-color", empty},
                        Case{StyleValue{StyleValue::Initial{}}, "color", empty},
                        Case{StyleValue{StyleValue::Unset{}}, "color", red},
                        Case{StyleValue{StyleValue::Unset{}}, "width", empty},
                        Case{text("x"), "color", text("x")}}) {
    EXPECT_EQ(resolve_cascade_keyword(c.value, c.name, inherited), c.out) << c.name;
  }
}

}  // namespace
}  // namespace lumbra2::zss
