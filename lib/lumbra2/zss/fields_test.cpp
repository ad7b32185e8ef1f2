// The typed style record: readings of a computed style, reset, accessors,
// transitions between interaction states, keyframe set-up and the element
// transform.
#include "lumbra2/zss/fields.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "lumbra2/app/handler/styling.hpp"
#include "lumbra2/testing/styled_element.hpp"
#include "lumbra2/widget/tree.hpp"
#include "lumbra2/zss/parser.hpp"
#include "lumbra2/zss/style_engine.hpp"
#include "support/log.hpp"

namespace lumbra2::zss {
namespace {

using animation::AnimatedPropertyMap;

// The declarations of one rule, as the sheet reader stores them.
ComputedStyle style_of(std::string_view declarations) {
  // The declarations are wrapped in a single rule so that the sheet parser itself reads them, and
  // everything ends up in `rules[0]`. The cases below therefore cover parsing as well as the
  // record.
  auto sheet = parse_stylesheet_str("X{" + std::string(declarations) + "}");
  ComputedStyle style;
  // `sheet` is tested first because `rules` can only be read after a successful parse. ADD_FAILURE
  // is used instead of an ASSERT macro because those return without a value, which a function
  // returning a style cannot do. The caller goes on with an empty style and the test is still
  // marked failed.
  if (!sheet || sheet->rules.empty()) {
    ADD_FAILURE() << "unreadable declarations: " << declarations;
    return style;
  }
  for (const auto& [name, value] : sheet->rules[0].declarations) style.set(name, value);
  return style;
}

// Builds the expected colour with the library's own conversion. Cases using it check which entries
// a list holds and in what order; the conversion itself is checked only where a colour is written
// out as plain numbers.
core::Color lin(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
  return animation::zss_color_to_core(zss::Color{r, g, b, a});
}

// Two bare numbers are required, a third defaults to 0 and the colour defaults to black at half
// alpha. A unit, a fourth number or an unknown colour word makes the whole value unreadable
// instead of leaving out that part.
TEST(TextShadowParse, BareNumbersAndColour) {
  struct Case {
    const char* text;
    std::optional<TextShadow> want;
  };
  // The first case shows the alpha step: 0.2 of 255 is 51, so the expected alpha is 51/255. The
  // colour at the end may follow either two or three numbers, as `1 2 #0a0a0a` and `1 2 3 red`
  // show.
  const Case cases[] = {
      {"0 1 2 rgba(0, 0, 0, 0.2)", TextShadow{core::Color{0, 0, 0, 51.0f / 255.0f}, 0, 1, 2}},
      {"1 2", TextShadow{core::Color{0, 0, 0, 0.5f}, 1, 2, 0}},
      {" -1.5 .5 ", TextShadow{core::Color{0, 0, 0, 0.5f}, -1.5f, 0.5f, 0}},
      // Channels are divided by 255, not decoded.
      {"1 2 #0a0a0a", TextShadow{core::Color{10.0f / 255, 10.0f / 255, 10.0f / 255, 1}, 1, 2, 0}},
      {"1 2 3 red", TextShadow{core::Color{1, 0, 0, 1}, 1, 2, 3}},
      {"1", std::nullopt},
      {"1px 2px", std::nullopt},
      {"1 2 nocolor", std::nullopt},
      {"1 2 3 4", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_text_shadow(c.text), c.want) << c.text;
}

// --- apply -------------------------------------------------------------------

struct ApplyCase {
  const char* first;   // applied to a new record
  const char* second;  // then applied without reset (nullptr: not at all)
  std::function<void(StyleFields&)> want;  // the fields that end up set
};

// Runs each case on its own record. The whole style half is compared with a `StyleFields` on which
// only the case's lambda has written, so a field that is set unexpectedly fails the case just as a
// wrong value does.
void check_applies(const std::vector<ApplyCase>& cases) {
  for (const auto& c : cases) {
    ZssFields f;
    f.apply(style_of(c.first));
    // There is deliberately no `reset()` between the two calls: what the second style leaves
    // standing from the first is the point of the two-style cases.
    if (c.second) f.apply(style_of(c.second));
    StyleFields want;
    c.want(want);
    // The cast picks the defaulted comparison of the base struct, which leaves out the transition
    // half of the record.
    EXPECT_TRUE(static_cast<const StyleFields&>(f) == want) << c.first << " / " << (c.second ? c.second : "-");
  }
}

// Unreadable values appear here as lambdas with an empty body: on a new record the field simply
// stays empty. A readable number outside its range is clamped instead.
TEST(ZssFieldsApply, ReadsEachPropertyInItsUnits) {
  check_applies({
      {"border-left-width: 2px", nullptr, [](StyleFields& f) { f.border_widths = {{2, 0, 0, 0}}; }},
      {"border-left-width: 1px; border-top-width: 1; border-right-width: 1px; border-bottom-width: 1px", nullptr,
       [](StyleFields& f) {
         // A bare 1 and 1px read alike, so the four sides are equal and `border_width` is set
         // beside `border_widths`. In the next case the 50% side reads as 0, the sides differ and
         // only `border_widths` is set.
         f.border_widths = {{1, 1, 1, 1}};
         f.border_width = 1;
       }},
      {"border-left-width: 50%; border-top-width: 1px; border-right-width: 1px; border-bottom-width: 1px", nullptr,
       [](StyleFields& f) { f.border_widths = {{0, 1, 1, 1}}; }},
      {"line-height: 1.5", nullptr, [](StyleFields& f) { f.line_height = LineHeight::number(1.5f); }},
      {"line-height: 20px", nullptr, [](StyleFields& f) { f.line_height = LineHeight::px(20); }},
      {"line-height: 150%", nullptr, [](StyleFields&) {}},
      {"icon-opacity: 2; noise: -1; flex-grow: -3; vignette: 0.25", nullptr,
       [](StyleFields& f) {
         // Worked clamps: 2 becomes 1 and -1 becomes 0 for the fields limited to 0..1, and -3
         // becomes 0 for `flex_grow`, whose only limit is at the bottom. The 0.25 is in range and
         // passes unchanged.
         f.icon_opacity = 1;
         f.noise = 0;
         f.flex_grow = 0;
         f.vignette = 0.25f;
       }},
      {"mix-blend-mode: screen", nullptr, [](StyleFields& f) { f.mix_blend_mode = BlendMode::Screen; }},
      {"mix-blend-mode: normal", nullptr, [](StyleFields&) {}},
      {"text-transform: capitalize", nullptr, [](StyleFields& f) { f.text_transform = TextTransform::Capitalize; }},
      {"text-transform: shout", nullptr, [](StyleFields&) {}},
      {"scrollbar-policy: hidden; scrollbar-width: -4", nullptr,
       [](StyleFields& f) {
         // `hidden` is a second word for the policy `Never`. The negative width is clamped to 0,
         // so the field is set and does not fall back to a default width.
         f.scrollbar_policy = ScrollbarPolicy::Never;
         f.scrollbar_width = 0;
       }},
      {"scrollbar-fade-delay: 2em", nullptr, [](StyleFields&) {}},
      {"glow: 0 0 4px #ff0000, 0 0 8px #00ff00", nullptr,
       [](StyleFields& f) {
         // Commas separate the shadows and their order is kept. In each entry the third length is
         // the blur, 4 and then 8, while the spread stays 0.
         f.glow = core::Shadows{{{lin(255, 0, 0), 0, 0, 4, 0, false}, {lin(0, 255, 0), 0, 0, 8, 0, false}}};
       }},
      // The glow reader splits inside rgba( too: no piece reads on its own.
      {"glow: 0 0 4px rgba(255, 0, 0, 0.5)", nullptr, [](StyleFields&) {}},
      {"transform-origin: left top", nullptr,
       [](StyleFields& f) {
         // The keywords become fractions of the box, 0 on both axes for left top. The case after
         // it gives a single length, which is not enough for an origin and leaves the field empty.
         f.transform_origin = parser::TransformOrigin{parser::OriginAxis::fraction(0), parser::OriginAxis::fraction(0)};
       }},
      {"transform-origin: 10px", nullptr, [](StyleFields&) {}},
      {"background: red; color: white; icon-color: #000000; padding-left: 4px; font-size: 1.5em", nullptr,
       [](StyleFields& f) {
         // `font_size` is missing from the expected fields on purpose: 1.5em is not converted to
         // pixels but dropped. `background: red` fills the same field as `background-color` would.
         f.background_color = core::Color{1, 0, 0, 1};
         f.color = core::Color{1, 1, 1, 1};
         f.icon_color = core::Color{0, 0, 0, 1};
         f.padding_left = 4;
       }},
      {"filter: blur(4px) nonsense(1); backdrop-filter: none", nullptr,
       [](StyleFields& f) { f.filter = std::vector<effects::FilterEffect>{*effects::FilterEffect::parse("blur(4px)")}; }},
      {"text-shadow: 0 1 2 rgba(0, 0, 0, 0.2); cursor: pointer; overflow: hidden", nullptr,
       [](StyleFields& f) {
         f.text_shadow = TextShadow{core::Color{0, 0, 0, 51.0f / 255.0f}, 0, 1, 2};
         f.cursor = core::CursorKind::Pointer;
         f.overflow = Overflow::Hidden;
       }},
  });
}

// Pins down, property by property, what a second `apply()` does to a field the first one set. Two
// questions matter: whether the field survives a style that does not mention it, and whether it
// survives a value that cannot be read. The answers differ between properties, so moving a
// property from one group to the other changes results here.
TEST(ZssFieldsApply, KeepFieldsSurviveASecondApplyAndAssignFieldsFollowIt) {
  check_applies({
      {"padding-left: 4px; font-size: 12px", "color: red",
       [](StyleFields& f) {
         // `padding_left` is emptied by a style that does not mention it, while `font_size` keeps
         // its 12. The two belong to different groups.
         f.font_size = 12;
         f.color = core::Color{1, 0, 0, 1};
       }},
      {"background-color: red", "background: linear-gradient(red, blue)",
       [](StyleFields& f) { f.background_gradient = *style_of("background: linear-gradient(red, blue)").background_gradient(); }},
      {"background: linear-gradient(red, blue)", "background-color: blue",
       [](StyleFields& f) { f.background_color = core::Color{0, 0, 1, 1}; }},
      {"background-color: red", "color: blue",
       [](StyleFields& f) {
         // A style without any background keeps the old one. In the two cases before, a style that
         // does give a background replaces both halves: the new gradient empties the colour, and
         // the new colour empties the gradient.
         f.background_color = core::Color{1, 0, 0, 1};
         f.color = core::Color{0, 0, 1, 1};
       }},
      {"line-height: 1.5", "line-height: 150%", [](StyleFields&) {}},
      {"line-height: 1.5", "color: red",
       [](StyleFields& f) {
         // Line height survives a style that leaves it out, yet the case before shows an
         // unreadable 150% emptying it. Mentioning the property is what counts, even when its
         // value gives nothing.
         f.line_height = LineHeight::number(1.5f);
         f.color = core::Color{1, 0, 0, 1};
       }},
      {"text-shadow: 1 2", "text-shadow: 1px 2px", [](StyleFields&) {}},
      {"mix-blend-mode: screen", "mix-blend-mode: 3", [](StyleFields& f) { f.mix_blend_mode = BlendMode::Screen; }},
      {"glow: 0 0 4px #ff0000", "glow: 0 0 4px rgba(255, 0, 0, 0.5)",
       [](StyleFields& f) { f.glow = core::Shadows{{{lin(255, 0, 0), 0, 0, 4, 0, false}}}; }},
      {"transform-origin: right bottom", "transform-origin: 5px",
       [](StyleFields& f) {
         // An unreadable origin keeps the previous one, as with blend mode and glow above and
         // unlike text shadow and line height.
         f.transform_origin = parser::TransformOrigin{parser::OriginAxis::fraction(1), parser::OriginAxis::fraction(1)};
       }},
      {"border-left-width: 1px; border-top-width: 1px; border-right-width: 1px; border-bottom-width: 1px",
       "border-left-width: 2px",
       [](StyleFields& f) {
         // The two border fields are updated independently. The second style gives only the left
         // side, so `border_widths` becomes 2, 0, 0, 0; those sides are not equal, so
         // `border_width` is not written and keeps the 1 of the first style.
         f.border_widths = {{2, 0, 0, 0}};
         f.border_width = 1;
       }},
      {"scrollbar-fade-delay: 2", "scrollbar-fade-delay: 2em", [](StyleFields&) {}},
      {"scrollbar-fade-delay: 2", "gap: 3",
       [](StyleFields& f) {
         f.scrollbar_fade_delay = 2;
         f.gap = 3;
       }},
  });
}

// Reset covers the style half and the effect lists but leaves the transition state. A restyle
// needs the old base map and the running transitions to animate from, so emptying them here would
// make each restyle jump.
TEST(ZssFieldsReset, EmptiesEveryStyleFieldAndKeepsTransitionsAndMaps) {
  const ComputedStyle rich = style_of(
      "background: red; color: white; border-radius: 4px; padding: 1px 2px; font-size: 12px; "
      "font-weight: bold; font-family: Mono; line-height: 2; text-align: center; icon-size: 16; "
      "opacity: 0.5; box-shadow: 0 2px 4px #000000; filter: blur(2px); glow: 0 0 4px #ff0000; "
      "transform-origin: left top; text-shadow: 1 2; scrollbar-policy: always; animation-name: spin; "
      "transition: background-color 1s linear");
  ZssFields f;
  f.apply(rich);
  f.apply_transitions(rich, &rich, nullptr, nullptr, nullptr);
  // The base colour goes from red to blue with a transition spec in place, which starts a running
  // transition. The ASSERT after it makes sure there is something that reset could wrongly drop.
  f.apply_transitions(style_of("background: blue; transition: background-color 1s linear"), &rich, nullptr,
                      nullptr, nullptr);
  ASSERT_FALSE(f.transitions.running().empty());
  // A copy of the map itself, not another share of it, so the later comparison is against values
  // that the record has no hold on.
  const AnimatedPropertyMap base = *f.base_props;

  f.reset();
  // Applying an empty style after the reset also shows that `apply()` brings back nothing of the
  // old style.
  f.apply(ComputedStyle{});
  EXPECT_TRUE(static_cast<const StyleFields&>(f) == StyleFields{});
  EXPECT_FALSE(f.base_filter || f.hover_filter || f.base_box_shadow || f.hover_box_shadow || f.base_glow ||
               f.hover_glow || f.keyframe_animation);
  EXPECT_FALSE(f.has_state_visuals);
  EXPECT_FALSE(f.transitions.running().empty()) << "reset keeps running transitions";
  EXPECT_EQ(f.base_props, base);
  EXPECT_TRUE(f.hover_props && f.transition_target);
}

// A restyle is a reset and an apply: whatever the record held before, it
// ends up as a record given only the new style.
TEST(ZssFieldsReset, ARestyledRecordEqualsOneGivenOnlyTheNewStyle) {
  const char* kRich =
      "background: linear-gradient(red, blue); color: white; border-color: #404040; border-radius: 4px; "
      "border-left-width: 1px; border-top-width: 1px; border-right-width: 1px; border-bottom-width: 1px; "
      "padding: 1px 2px; width: 40px; font-size: 12px; font-family: Mono; line-height: 2; opacity: 0.5; "
      "box-shadow: 0 2px 4px #000000; filter: blur(2px); gap: 3; scrollbar-policy: always; "
      "scrollbar-fade-delay: 2; animation-name: spin";
  // The list mixes a rich style, a sparse one, one with unreadable values and an empty one. The
  // unreadable ones matter because, without the reset, they could keep or empty what the earlier
  // style left.
  const char* kStyles[] = {
      kRich,
      "background-color: #202020; color: #F0F0F0; border-radius: 6px; padding-left: 16px",
      "background-color: #282828; line-height: 150%; mix-blend-mode: 3",
      "",
  };
  // The empty entry becomes a style with no properties directly, without asking the parser for a
  // rule that has no declarations.
  auto of = [](const char* declarations) { return *declarations ? style_of(declarations) : ComputedStyle{}; };
  for (const char* before : kStyles) {
    for (const char* after : kStyles) {
      SCOPED_TRACE(std::string(before) + " -> " + after);
      ZssFields fresh;
      fresh.apply(of(after));
      ZssFields f;
      // The rich style goes on first and `before` on top of it without a reset, so the record
      // holds leftovers of two styles. The reset must then clear fields that the latest style did
      // not give.
      f.apply(of(kRich));
      f.apply(of(before));
      f.reset();
      f.apply(of(after));
      EXPECT_TRUE(static_cast<const StyleFields&>(f) == static_cast<const StyleFields&>(fresh));
      // The second reset checks the bookkeeping of the second `apply()`: reset touches only the
      // fields marked in `style_set_`, so a field written without its bit would still hold its
      // value here.
      f.reset();
      EXPECT_TRUE(static_cast<const StyleFields&>(f) == StyleFields{});
    }
  }
}

// Goes through the member table, so a field added there is covered without a change here.
// `set_style_field()` marks the field's bit in a 64-bit mask, and the table holds 62 entries,
// which leaves room for two more before the mask must grow.
TEST(ZssFieldsReset, EmptiesEachFieldSetOutsideApply) {
  for_each_style_member([](std::string_view name, auto member) {
    using Value = typename std::remove_reference_t<decltype(StyleFields{}.*member)>::value_type;
    // A new record per field keeps the bits apart: a field whose bit was wrong could otherwise be
    // cleared through another field's bit.
    ZssFields f;
    f.set_style_field(member, Value{});
    // A value-initialised zero, empty string or empty list still counts as present in the
    // optional. When this ASSERT fails it leaves only the lambda, so the remaining fields are
    // still tried.
    ASSERT_TRUE(f.*member) << name;
    f.reset();
    EXPECT_TRUE(static_cast<const StyleFields&>(f) == StyleFields{}) << name;
  });
}

#if !defined(NDEBUG) || defined(_GLIBCXX_ASSERTIONS)
// The check exists only in checked builds, hence the condition around the test. The direct write
// to `width` sets no bit in `style_set_`, so a reset would miss the field; the check stops the
// program instead. EXPECT_DEATH runs the statement in a child process and matches the text against
// its error output.
TEST(ZssFieldsResetDeathTest, AFieldWrittenPastApplyStopsAChecksBuild) {
  ZssFields f;
  f.apply(style_of("color: red"));
  f.width = Dimension::px(10);
  EXPECT_DEATH(f.reset(), "style field written outside apply");
}
#endif

// --- accessors -----------------------------------------------------------------

TEST(ZssFieldsAccessors, IconColourByState) {
  const core::Color fallback{0.5f, 0.5f, 0.5f, 1};
  struct Case {
    const char* decls;
    IconState state;
    core::Color want;
  };
  // The selected state tries `icon-color-selected`, then the accent colour, and only then the
  // plain icon colour. Dimming applies only to a borrowed colour: white turns to alpha 0.38 when
  // disabled, but an explicit disabled colour keeps alpha 1. The opacity multiplies last, so the
  // final case gives 0.38 * 0.5 = 0.19, and an opacity of 2 has been clamped to 1.
  const Case cases[] = {
      {"icon-color: white", IconState::Disabled, {1, 1, 1, 0.38f}},
      {"icon-color: white; icon-color-disabled: red", IconState::Disabled, {1, 0, 0, 1}},
      {"icon-color: white; accent-color: blue", IconState::Selected, {0, 0, 1, 1}},
      {"icon-color: white; accent-color: blue; icon-color-selected: red", IconState::Selected, {1, 0, 0, 1}},
      {"icon-color: white; icon-color-hover: red", IconState::Hovered, {1, 0, 0, 1}},
      {"icon-color: white; icon-color-hover: red", IconState::Normal, {1, 1, 1, 1}},
      {"color: blue", IconState::Hovered, {0, 0, 1, 1}},
      {"icon-opacity: 2", IconState::Normal, fallback},
      {"icon-opacity: 0.5", IconState::Disabled, {0.5f, 0.5f, 0.5f, 0.19f}},
  };
  for (const auto& c : cases) {
    ZssFields f;
    f.apply(style_of(c.decls));
    core::Color got = icon_color(f, c.state, fallback);
    EXPECT_NEAR(got.r, c.want.r, 1e-6) << c.decls;
    EXPECT_NEAR(got.g, c.want.g, 1e-6) << c.decls;
    EXPECT_NEAR(got.b, c.want.b, 1e-6) << c.decls;
    EXPECT_NEAR(got.a, c.want.a, 1e-6) << c.decls << " " << to_string(c.state);
  }
}

// The thumb, its hover colour and the track all derive from the content colour when the style
// gives none, with alphas 0.4, 0.7 and 0.
TEST(ZssFieldsAccessors, ScrollbarStyleOverTheForegroundDefaults) {
  const core::Color content{0.2f, 0.4f, 0.6f, 1};
  struct Case {
    const char* decls;
    float width, radius, thumb_alpha, hover_alpha;
    ScrollbarPolicy policy;
  };
  // The radius defaults to half the width, 8 to 4 and 12 to 6. With a thumb colour but no hover
  // colour, the hover alpha is the thumb's times 1.7, capped at 1: 127/255 gives about 0.85, while
  // 204/255 would give 1.36 and stops at 1. Alpha 0.5 is stored as the byte 127, not 128. An
  // explicit hover colour is used as written, even when fainter than the thumb.
  const Case cases[] = {
      {"gap: 1", 8, 4, 0.4f, 0.7f, ScrollbarPolicy::Auto},
      {"scrollbar-width: 12", 12, 6, 0.4f, 0.7f, ScrollbarPolicy::Auto},
      {"scrollbar-width: 12; scrollbar-radius: 1", 12, 1, 0.4f, 0.7f, ScrollbarPolicy::Auto},
      {"scrollbar-color: rgba(0, 0, 0, 0.5)", 8, 4, 127.0f / 255, 127.0f / 255 * 1.7f, ScrollbarPolicy::Auto},
      {"scrollbar-color: rgba(0, 0, 0, 0.8)", 8, 4, 204.0f / 255, 1.0f, ScrollbarPolicy::Auto},
      {"scrollbar-color: black; scrollbar-thumb-hover-color: rgba(0, 0, 0, 0.2)", 8, 4, 1, 51.0f / 255,
       ScrollbarPolicy::Auto},
      {"scrollbar-thumb-hover-color: rgba(0, 0, 0, 0.2); scrollbar-policy: always", 8, 4, 0.4f, 51.0f / 255,
       ScrollbarPolicy::Always},
  };
  for (const auto& c : cases) {
    ZssFields f;
    f.apply(style_of(c.decls));
    auto s = f.scrollbar_style(content);
    EXPECT_EQ(s.width, c.width) << c.decls;
    EXPECT_EQ(s.radius, c.radius) << c.decls;
    EXPECT_NEAR(s.thumb_color.a, c.thumb_alpha, 1e-6) << c.decls;
    EXPECT_NEAR(s.thumb_hover_color.a, c.hover_alpha, 1e-6) << c.decls;
    EXPECT_EQ(s.policy, c.policy) << c.decls;
    EXPECT_EQ(s.track_color, (core::Color{0.2f, 0.4f, 0.6f, 0})) << c.decls;
    EXPECT_EQ(s.min_thumb_length, 30);
    EXPECT_EQ(s.fade_rate, 3);
  }
}

// The fallback is used only when the style sets no radius at all. Once any corner is set, the
// others are 0, not 3. With a reference of 40, 50% resolves to 20; an infinite or NaN reference
// counts as 0 for the percentage and leaves the 4px corner alone.
TEST(ZssFieldsAccessors, BorderRadiusResolvedAgainstTheReference) {
  ZssFields f;
  EXPECT_EQ(f.border_radius_resolved(40, 3), (std::array<float, 4>{3, 3, 3, 3}));
  f.apply(style_of("border-top-left-radius: 50%; border-top-right-radius: 4px"));
  EXPECT_EQ(f.border_radius_resolved(40, 3), (std::array<float, 4>{20, 4, 0, 0}));
  EXPECT_EQ(f.border_radius_resolved(std::numeric_limits<float>::infinity(), 3), (std::array<float, 4>{0, 4, 0, 0}));
  EXPECT_EQ(f.border_radius_resolved(std::nanf(""), 3), (std::array<float, 4>{0, 4, 0, 0}));
}

TEST(ZssFieldsAccessors, TargetPropsPriorityAndTheSharedEmptyMap) {
  ZssFields f;
  // The reference is to a map that belongs to no record. That is why the next comparison may use a
  // temporary record: the address it returns stays valid after the temporary is gone.
  const AnimatedPropertyMap& empty = f.target_props(true, true, true, true);
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(&empty, &ZssFields{}.target_props(false, false, false, false)) << "one shared map";
  const ComputedStyle base = style_of("color: red");
  const ComputedStyle hover = style_of("color: green");
  const ComputedStyle active = style_of("color: blue");
  f.apply_transitions(base, &hover, nullptr, nullptr, nullptr);
  // Pressed and hovered, but no active style was given: an absent map is passed over and the next
  // one in the priority order is used.
  EXPECT_EQ(&f.target_props(true, true, false, false), &*f.hover_props);
  f.apply_transitions(base, &hover, &active, &hover, &active);
  EXPECT_EQ(&f.target_props(true, true, true, true), &*f.active_props);
  EXPECT_EQ(&f.target_props(true, false, true, true), &*f.selected_props);
  EXPECT_EQ(&f.target_props(true, false, true, false), &*f.focus_props);
  EXPECT_EQ(&f.target_props(false, false, false, false), &*f.base_props);
}

// --- the once-per-process warning ----------------------------------------------

std::vector<std::string> warnings_of(const std::vector<const char*>& styles) {
  // Returns the log lines written while the given styles are applied, each to a record of its own.
  // The names already warned about are remembered for the whole process, so the result depends on
  // what earlier calls and tests have applied.
  std::vector<std::string> lines;
  support::log::set_capture(&lines);
  for (const char* s : styles) {
    ZssFields f;
    f.apply(style_of(s));
  }
  // The capture points at the local vector, so it must be taken off before the function returns.
  support::log::set_capture(nullptr);
  return lines;
}

// A style's readings are kept with it; changing the style must not leave
// a record reading what it held before, neither through the style nor
// through a copy made before the change.
TEST(ZssFieldsApply, AStyleChangedAfterUseIsReadAgain) {
  ComputedStyle style = style_of("color: red; opacity: 0.5; transition: color 1s linear");
  ZssFields first;
  // Both calls make the style work out its readings and its animatable map before it is changed,
  // so there is something stale to be caught below.
  first.apply(style);
  first.apply_transitions(style, &style, nullptr, nullptr, nullptr);
  // The copy is made after the readings exist and before the change. It must go on giving red,
  // both as the hover style of `second` and as the base style of `third`.
  const ComputedStyle before = style;
  style.set("color", StyleValue{zss::Color{0, 0, 255, 255}});

  ZssFields second;
  second.apply(style);
  second.apply_transitions(style, &before, nullptr, nullptr, nullptr);
  EXPECT_EQ(second.color, (core::Color{0, 0, 1, 1}));
  EXPECT_EQ(second.opacity, 0.5f);
  EXPECT_EQ(second.base_props->get_color("color"), (core::Color{0, 0, 1, 1}));
  EXPECT_EQ(second.hover_props->get_color("color"), (core::Color{1, 0, 0, 1}));

  ZssFields third;
  third.apply(before);
  EXPECT_EQ(third.color, (core::Color{1, 0, 0, 1}));
}

// The invented property names must not appear in any test that runs earlier in the process, or the
// expected line would already have been used up.
TEST(ZssFieldsApply, WarnsOncePerUnsupportedNameForTheWholeProcess) {
  // One line is expected from two styles: the repeated name is reported once whatever its value,
  // `gutter-color` is a known property, and a custom property starting with two dashes is passed
  // over silently.
  auto lines = warnings_of({"frobnicate-a: 1; color: red", "frobnicate-a: 2; gutter-color: red; --x: 1"});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("lumbra2::zss::fields"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("[ZSS] Свойство 'frobnicate-a' не поддерживается и будет проигнорировано"),
            std::string::npos)
      << lines[0];
  // A later call with the same name stays silent. The other three names are not style fields of
  // this record under those names, yet they are accepted without a warning.
  EXPECT_TRUE(warnings_of({"frobnicate-a: 3", "background-gradient: red; header-bg: red; grid-alpha: 1"}).empty());
}

TEST(ZssFieldsApply, ANameSeenWhileWarningsAreFilteredIsNotReportedLater) {
  // The logger settings belong to the whole process, so they are saved here and put back below;
  // otherwise the tests that follow would run with logging off.
  const auto was = support::log::installed();
  support::log::install(support::log::Filter(support::log::Level::Off), false);
  EXPECT_TRUE(warnings_of({"frobnicate-quiet: 1"}).empty());
  support::log::install(was.filter, was.colour);
  EXPECT_TRUE(warnings_of({"frobnicate-quiet: 1"}).empty());
  // A new name is reported again, which shows that the empty result just above comes from the
  // remembered name and not from logging still being off.
  EXPECT_EQ(warnings_of({"frobnicate-loud: 1"}).size(), 1u);
}

// --- transitions between interaction states ------------------------------------

constexpr const char* kFade = "; transition: background-color 1s linear";

// The transition runs linearly for one second, so in the tests below the seconds ticked equal the
// fraction of the way covered.
ComputedStyle faded(const std::string& decls) { return style_of(decls + kFade); }

core::Color base_colour(const lumbra2::zss::animation::AnimatedPropertyMap& map) {
  return map.get_color("background-color").value_or(core::Color{});
}

// A record with red base, green hover and blue active styles. The constructor does the first
// styling, which starts no transition, so each test begins at rest on red.
struct States {
  ComputedStyle base = faded("background-color: red");
  ComputedStyle hover = faded("background-color: #00ff00");
  ComputedStyle active = faded("background-color: blue");
  ZssFields f;
  States() {
    f.apply(base);
    f.apply_transitions(base, &hover, &active, nullptr, nullptr);
  }
  // Asks for the colour as drawing code does: the map of the state is picked first, and a running
  // transition takes precedence over that map.
  core::Color shown(bool hovered, bool pressed) const {
    return f.effective_bg(f.target_props(hovered, pressed, false, false), core::Color{});
  }
};

TEST(ZssFieldsTransitions, PressTargetsTheActiveMapAndReleaseTheHoverMap) {
  States s;
  s.f.start_transition_to(true, false, false, false);
  EXPECT_EQ(s.f.transition_target, s.f.hover_props);
  s.f.start_transition_to(true, true, false, false);
  EXPECT_EQ(s.f.transition_target, s.f.active_props);
  // One full second completes the transition, so the colour shown is exactly the target and can be
  // compared without a tolerance.
  s.f.transitions.tick(1);
  EXPECT_EQ(s.shown(true, true), (core::Color{0, 0, 1, 1}));
  s.f.start_transition_to(true, false, false, false);
  EXPECT_EQ(s.f.transition_target, s.f.hover_props);
  s.f.transitions.tick(1);
  EXPECT_EQ(s.shown(true, false), (core::Color{0, 1, 0, 1}));
}

// Red to green for 0.25 s shows 0.75 red and 0.25 green. Leaving then starts a new transition of
// the full second from that colour: after 0.5 s red is 0.75 + 0.25 * 0.5 = 0.875. The earlier
// quarter does not shorten the way back.
TEST(ZssFieldsTransitions, LeavingHoverMidwayStartsFromTheColourShown) {
  States s;
  s.f.start_transition_to(true, false, false, false);
  s.f.transitions.tick(0.25f);
  const core::Color midway = s.shown(true, false);
  EXPECT_NEAR(midway.r, 0.75f, 1e-6);
  EXPECT_NEAR(midway.g, 0.25f, 1e-6);
  s.f.start_transition_to(false, false, false, false);
  // Nothing has been ticked since the change of state, so the colour must be the very same one.
  // Any difference would be visible as a jump.
  EXPECT_EQ(s.shown(false, false), midway);
  s.f.transitions.tick(0.5f);
  EXPECT_NEAR(s.shown(false, false).r, 0.75f + 0.25f * 0.5f, 1e-6);
  s.f.transitions.tick(0.5f);
  EXPECT_EQ(s.shown(false, false), (core::Color{1, 0, 0, 1}));
}

TEST(ZssFieldsTransitions, ARestyleAnimatesFromThePreviousBaseOnlyWithSpecs) {
  ZssFields f;
  auto restyle = [&](const ComputedStyle& base) {
    f.apply(base);
    f.apply_transitions(base, nullptr, nullptr, nullptr, nullptr);
  };
  restyle(faded("background-color: red"));
  EXPECT_TRUE(f.transitions.running().empty()) << "the first styling animates nothing";
  restyle(faded("background-color: blue"));
  ASSERT_EQ(f.transitions.running().size(), 1u);
  // The base map already says blue, but the new transition stands at its start, so red is still
  // drawn.
  EXPECT_EQ(f.effective_bg(f.target_props(false, false, false, false), core::Color{}), (core::Color{1, 0, 0, 1}));
  restyle(style_of("background-color: #00ff00"));
  EXPECT_TRUE(f.transitions.running().empty()) << "no specs: the new value shows at once";
  EXPECT_EQ(f.effective_bg(f.target_props(false, false, false, false), core::Color{}), (core::Color{0, 1, 0, 1}));
}

// Records restyled onto one style share its maps, and the transitions a
// restyle starts are worked out once per pair of styles: each record still
// starts from its own previous style, at the beginning, however far
// another record's copy has run.
TEST(ZssFieldsTransitions, RecordsRestyledAlikeShareMapsAndEachStartsItsOwnTransition) {
  const ComputedStyle red = faded("background-color: red");
  const ComputedStyle green = faded("background-color: #00ff00");
  const ComputedStyle blue = faded("background-color: blue");
  const ComputedStyle hover = faded("background-color: #ffffff");
  auto restyle = [&](ZssFields& f, const ComputedStyle& base) {
    f.apply(base);
    f.apply_transitions(base, &hover, nullptr, nullptr, nullptr);
  };
  const auto shown = [](const ZssFields& f) { return f.effective_bg(f.target_props(false, false, false, false), core::Color{}); };
  ZssFields a;
  ZssFields b;
  ZssFields c;
  restyle(a, red);
  restyle(b, green);
  restyle(c, red);
  restyle(a, blue);
  restyle(b, blue);
  // `shared()` compares the pointers. The `==` of `SharedOptional` would also accept two separate
  // maps with equal contents and so could not show the sharing.
  EXPECT_EQ(a.base_props.shared(), b.base_props.shared());
  EXPECT_EQ(a.hover_props.shared(), b.hover_props.shared());
  EXPECT_EQ(a.transition_target, *a.base_props);
  EXPECT_EQ(shown(a), (core::Color{1, 0, 0, 1}));
  EXPECT_EQ(shown(b), (core::Color{0, 1, 0, 1}));

  a.transitions.tick(0.5f);
  restyle(c, blue);  // as a, after a's transition ran halfway
  EXPECT_NEAR(shown(a).r, 0.5f, 1e-6);
  EXPECT_EQ(shown(c), (core::Color{1, 0, 0, 1}));
  ASSERT_EQ(c.transitions.running().size(), 1u);
  // A restyle with the same pair of styles as `a` must not pick up the half second that `a` has
  // already run.
  EXPECT_EQ(c.transitions.running()[0].elapsed, 0);

  // Back and forth, as a sheet that alternates: each restyle starts anew
  // from the base before it.
  for (const ComputedStyle* next : {&red, &blue, &red}) {
    // Read before the restyle replaces the base map. In the first round this is blue although the
    // transition of `c` still shows red at its start: a restyle animates from the previous base
    // values, whereas `start_transition_to()` begins at the values shown.
    const core::Color before = base_colour(*c.base_props);
    restyle(c, *next);
    EXPECT_EQ(shown(c), before);
    c.transitions.tick(1);
    EXPECT_EQ(shown(c), base_colour(*c.base_props));
  }
}

TEST(ZssFieldsTransitions, StateVisualsComeFromColourSlotsAndHoverEffects) {
  constexpr const char* kAll = "; transition: all 1s linear";
  struct Case {
    std::string base, hover;  // hover empty: no hover style
    bool visuals;
  };
  // A difference in opacity alone does not count as a state visual, and neither does a hover
  // effect equal to the base one. A colour in the base style counts by itself, as the last case
  // shows without any hover style.
  const Case cases[] = {
      {"opacity: 1", "opacity: 0.5", false},
      {"opacity: 1", "opacity: 1; filter: blur(2px)", true},
      {"filter: blur(2px)", "filter: blur(2px)", false},
      {"box-shadow: 0 1px 2px #000000", "box-shadow: 0 1px 2px #000000", false},
      {"box-shadow: 0 1px 2px #000000", "box-shadow: 0 4px 8px #000000", true},
      {"glow: 0 0 4px #ff0000", "glow: 0 0 8px #ff0000", true},
      {"opacity: 1", "", false},
      {"border-color: red", "", true},
  };
  for (const auto& c : cases) {
    ZssFields f;
    const ComputedStyle base = style_of(c.base + kAll);
    const ComputedStyle hover = c.hover.empty() ? ComputedStyle{} : style_of(c.hover + kAll);
    f.apply_transitions(base, c.hover.empty() ? nullptr : &hover, nullptr, nullptr, nullptr);
    EXPECT_EQ(f.has_state_visuals, c.visuals) << c.base << " / " << c.hover;
    // Keeps a share of the present target. Without state visuals a change of state must do
    // nothing, even where the hover opacity differs from the base.
    const auto target = f.transition_target;
    f.start_transition_to(true, false, false, false);
    if (!c.visuals) {
      EXPECT_EQ(f.transition_target, target) << c.base;
      EXPECT_TRUE(f.transitions.running().empty()) << c.base;
    }
  }
}

TEST(ZssFieldsTransitions, OnlyTheHoverFlagSelectsTheHoverShadow) {
  const ComputedStyle base = style_of("color: red; box-shadow: 0 1px 2px #000000; transition: all 1s linear");
  const ComputedStyle other = style_of("color: red; box-shadow: 0 4px 8px #000000; transition: all 1s linear");
  ZssFields f;
  // Hover and focus get the same style with the larger shadow, so the flag passed to
  // `start_transition_to()` is all that differs between the two halves of the test.
  f.apply_transitions(base, &other, nullptr, &other, nullptr);
  f.start_transition_to(false, false, true, false);
  EXPECT_FALSE(f.transitions.box_shadow()) << "focus keeps the base shadow";
  f.start_transition_to(true, false, false, false);
  // Stops just short of the end so that the shadow transition is still running and can be read.
  // The blur is then 2 + 6 * 0.999 = 7.994, within the tolerance around 8.
  f.transitions.tick(1.0f - 1e-3f);
  ASSERT_TRUE(f.transitions.box_shadow());
  EXPECT_NEAR(f.transitions.box_shadow()->items[0].blur, 8, 0.01);
}

// --- keyframe set-up -------------------------------------------------------------

struct Animated {
  StyleEngine engine;
  ZssFields f;
  Animated() {
    engine.load_stylesheet(*parse_stylesheet_str(
        "@keyframes spin { from { rotate: 0 } to { rotate: 360 } } "
        "@keyframes pulse { from { scale: 1 } to { scale: 2 } }"));
  }
  // One restyle as the cascade makes it.
  void restyle(const std::string& decls, bool reset) {
    const ComputedStyle style = style_of(decls);
    // The order matters: reset empties the animation name and sets the running animation aside,
    // `apply()` reads the name again, and the keyframe set-up at the end uses that name to keep,
    // replace or create the animation.
    if (reset) f.reset();
    f.apply(style);
    f.apply_transitions(style, nullptr, nullptr, nullptr, nullptr);
    f.setup_keyframe_animation(style, engine);
  }
};

TEST(ZssFieldsKeyframes, KeepReplaceAndRestartRules) {
  // Both ways must give the same results. Without a reset the running animation stays in its
  // field; with one it passes through the set-aside slot and has to be taken back by name.
  for (bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "with reset" : "without reset");
    Animated a;
    a.restyle("animation: spin 2s linear", reset);
    ASSERT_TRUE(a.f.keyframe_animation);
    a.f.keyframe_animation->tick(0.5f);
    a.restyle("animation: spin 2s linear", reset);
    ASSERT_TRUE(a.f.keyframe_animation);
    EXPECT_EQ(a.f.keyframe_animation->elapsed, 0.5f) << "the same name keeps the running animation";
    a.restyle("animation: ghost 2s linear", reset);
    ASSERT_TRUE(a.f.keyframe_animation);
    EXPECT_EQ(a.f.keyframe_animation->name, "spin") << "a name without @keyframes keeps the old one";
    EXPECT_EQ(a.f.keyframe_animation->elapsed, 0.5f);
    a.restyle("animation: pulse 1s linear", reset);
    ASSERT_TRUE(a.f.keyframe_animation);
    EXPECT_EQ(a.f.keyframe_animation->name, "pulse");
    EXPECT_EQ(a.f.keyframe_animation->elapsed, 0.0f);
    // Two seconds are more than the one second pulse lasts, so it has finished. Only an animation
    // that is still running is carried over a restyle under the same name.
    a.f.keyframe_animation->tick(2);
    a.restyle("animation: pulse 1s linear", reset);
    EXPECT_EQ(a.f.keyframe_animation->elapsed, 0.0f) << "a finished animation of the same name restarts";
  }
}

TEST(ZssFieldsKeyframes, AStyleWithoutAnAnimationEndsItOnlyAfterReset) {
  Animated a;
  a.restyle("animation: spin 2s linear", false);
  // A style that names no animation does not end the running one by itself, because the name
  // survives `apply()` and is emptied only by `reset()`.
  a.restyle("color: red", false);
  EXPECT_TRUE(a.f.keyframe_animation) << "without reset the animation goes on";
  a.restyle("color: red", true);
  EXPECT_FALSE(a.f.keyframe_animation);
  a.restyle("animation: spin 2s linear", true);
  ASSERT_TRUE(a.f.keyframe_animation);
  EXPECT_EQ(a.f.keyframe_animation->elapsed, 0.0f) << "a new animation, not the old one back";
  a.restyle("animation-name: pulse; animation-duration: 1s", true);
  ASSERT_TRUE(a.f.keyframe_animation);
  EXPECT_EQ(a.f.keyframe_animation->name, "pulse") << "the longhand names it as the shorthand does";
}

// --- the element transform ---------------------------------------------------

core::Point mapped(const std::optional<core::Transform>& t, core::Point p) { return t ? t->apply(p) : p; }

TEST(ZssFieldsTransform, ScaleThenRotateAboutThePivotThenTranslate) {
  struct Case {
    const char* decls;
    core::Rect rect;
    core::Point from;
    std::optional<core::Point> to;  // none: no transform
  };
  // Without an origin the pivot is the centre of the rectangle. For the rotation it is (50, 25):
  // the corner lies at (-50, -25) from it, turns to (25, -50) and lands on (75, -25). The general
  // scale multiplies the one of each axis, so 2 and 0.5 cancel on x; on y, 5 - 5 * 2 + 2 gives -3.
  // A scale as close to 1 as 1.00000012 counts as no transform.
  const Case cases[] = {
      {"scale: 2; transform-origin: 0px 0px", {0, 0, 50, 50}, {10, 10}, core::Point{20, 20}},
      {"rotate: 90", {0, 0, 100, 50}, {0, 0}, core::Point{75, -25}},
      {"translate-x: 5", {0, 0, 100, 100}, {0, 0}, core::Point{5, 0}},
      {"translate-x: 5; transform-origin: 10px 30px", {7, 7, 10, 10}, {3, 4}, core::Point{8, 4}},
      {"scale-x: 2; scale-y: 3; transform-origin: left top", {10, 20, 100, 100}, {20, 30}, core::Point{30, 50}},
      {"scale: 2; scale-x: 0.5; translate-y: 2", {0, 0, 10, 10}, {0, 0}, core::Point{0, -3}},
      {"scale: 1.00000012", {0, 0, 10, 10}, {1, 1}, std::nullopt},
      {"color: red; opacity: 0.5", {0, 0, 10, 10}, {1, 1}, std::nullopt},
  };
  for (const auto& c : cases) {
    ZssFields f;
    const ComputedStyle style = style_of(c.decls);
    // Both calls are needed: `apply()` supplies the origin and `apply_transitions()` the resting
    // values of the transform components.
    f.apply(style);
    f.apply_transitions(style, nullptr, nullptr, nullptr, nullptr);
    auto t = f.compute_active_transform(c.rect);
    ASSERT_EQ(t.has_value(), c.to.has_value()) << c.decls;
    if (!t) continue;
    core::Point got = t->apply(c.from);
    EXPECT_NEAR(got.x, c.to->x, 1e-4) << c.decls;
    EXPECT_NEAR(got.y, c.to->y, 1e-4) << c.decls;
  }
  ZssFields pure;
  pure.apply_transitions(style_of("translate-x: 5"), nullptr, nullptr, nullptr, nullptr);
  // A translation does not depend on the pivot, so the result must equal the plain one exactly,
  // even for a rectangle away from the origin.
  EXPECT_EQ(pure.compute_active_transform({3, 3, 9, 9}), core::Transform::translate(5, 0));
}

TEST(ZssFieldsTransform, KeyframeThenRunningTransitionThenRestingValue) {
  Animated a;
  a.restyle("scale: 3", false);
  // An empty rectangle at the origin puts the pivot at (0, 0), so the point (1, 0) maps to an x
  // equal to the scale in force.
  const core::Rect rect{0, 0, 0, 0};
  EXPECT_EQ(mapped(a.f.compute_active_transform(rect), {1, 0}).x, 3);
  a.restyle("scale: 2; transition: scale 1s linear", false);
  EXPECT_EQ(mapped(a.f.compute_active_transform(rect), {1, 0}).x, 3) << "the transition starts at the old value";
  a.f.transitions.tick(0.5f);
  EXPECT_NEAR(mapped(a.f.compute_active_transform(rect), {1, 0}).x, 2.5f, 1e-5);
  a.restyle("scale: 2; transition: scale 1s linear; animation: pulse 1s linear", false);
  // Pulse runs from 1 to 2 in a second, so a quarter of it gives 1.25, which neither the
  // transition nor the resting value of 2 could produce.
  a.f.keyframe_animation->tick(0.25f);
  EXPECT_NEAR(mapped(a.f.compute_active_transform(rect), {1, 0}).x, 1.25f, 1e-5) << "the keyframe wins";
  a.f.keyframe_animation->tick(1);
  a.f.transitions.tick(1);
  EXPECT_EQ(mapped(a.f.compute_active_transform(rect), {1, 0}).x, 2) << "after both, the resting value";

  ZssFields nan;
  AnimatedPropertyMap target;
  target.set_float("rotate", std::nanf(""));
  // Goes through the setter because it also refreshes the resting values that
  // `compute_active_transform()` reads; writing the field directly would leave them at the
  // identity.
  nan.set_transition_target(target);
  // Every ordered comparison with NaN is false, so a test of the form "larger than a small limit"
  // would take it for zero and drop the transform.
  EXPECT_TRUE(nan.compute_active_transform(rect)) << "NaN counts as non-zero";
}

// --- end to end through the cascade -----------------------------------------------

TEST(ZssFieldsCascade, TheCascadeFillsTheRecordOfAStyledElement) {
  StyleEngine engine;
  engine.load_stylesheet(*parse_stylesheet_str(
      "@keyframes spin { from { rotate: 0 } to { rotate: 360 } } "
      "Box { color: white; padding-left: 4px; animation: spin 1s linear infinite } "
      "Box:hover { color: red } Box.big { scale: 2 }"));
  widget::ElementTree tree;
  auto owned = std::make_unique<testing::StyledElement>("Box");
  // Taken before ownership moves into the tree, and usable only while the tree keeps the element.
  testing::StyledElement* box = owned.get();
  const core::ElementId id =
      tree.insert_with_type_id(std::move(owned), std::nullopt, std::type_index(typeid(testing::StyledElement)));
  std::array<float, 4> clear{};
  (void)app::handler::apply_styles(tree, engine, clear);
  EXPECT_EQ(box->fields.color, (core::Color{1, 1, 1, 1}));
  EXPECT_EQ(box->fields.padding_left, 4);
  ASSERT_TRUE(box->fields.hover_props);
  EXPECT_EQ(box->fields.hover_props->get_color("color"), (core::Color{1, 0, 0, 1}));
  EXPECT_TRUE(box->fields.has_state_visuals);
  ASSERT_TRUE(box->fields.keyframe_animation);
  // Moves the animation a quarter of a second on, so that the restyle below has progress to keep.
  box->tick(0.25f);

  box->set_classes({"big"});
  // Asks for the element to be styled again, so that the second pass picks up the rule of the new
  // class.
  tree.mark_needs_style(id);
  (void)app::handler::apply_styles(tree, engine, clear);
  EXPECT_EQ(box->fields.color, (core::Color{1, 1, 1, 1}));
  ASSERT_TRUE(box->fields.keyframe_animation);
  EXPECT_EQ(box->fields.keyframe_animation->elapsed, 0.25f) << "the restyle keeps the running animation";
  auto t = box->fields.compute_active_transform({0, 0, 0, 0});
  ASSERT_TRUE(t);
  // A quarter of a one-second full turn is 90 degrees, which brings `m11` close to 0. The length
  // of the matrix row does not depend on the angle, so it gives the scale while the element turns.
  EXPECT_NEAR(std::hypot(t->m11, t->m12), 2, 1e-5) << "scaled by 2 and turning";
}

}  // namespace
}  // namespace lumbra2::zss
