/*
 * Exercises the path from style text to moving values: names are classified, style values become
 * animated values, those fill a property map, and a transition state runs between two such maps.
 * The transition tests add or parse specs first, then start with a current and a target map,
 * advance with `tick`, and read the result through the typed accessors. Time passes only through
 * `tick`, so each expected number can be worked out by hand. Each test builds its own maps and
 * states, and the small builders between the tests keep that input short.
 */
#include "lumbra2/zss/animation/transition.hpp"

#include <gtest/gtest.h>

#include "lumbra2/zss/computed_style.hpp"

#include <array>
#include <cmath>
#include <limits>

namespace {

using namespace lumbra2;
using namespace lumbra2::zss::animation;
using core::Color;
using zss::StyleValue;

// With a linear curve the eased progress equals the plain progress, so 0 to 10 over one second
// reads 4 after 0.4 s.
constexpr Easing kLinear = Easing::of(EasingKind::Linear);

// Takes an optional so that an accessor's result can be passed unchecked. The ASSERT returns from
// this helper only, which keeps the channel reads off an empty value while the calling test
// carries on.
void expect_color(const std::optional<Color>& got, Color want) {
  ASSERT_TRUE(got.has_value());
  EXPECT_NEAR(got->r, want.r, 1e-6f);
  EXPECT_NEAR(got->g, want.g, 1e-6f);
  EXPECT_NEAR(got->b, want.b, 1e-6f);
  EXPECT_NEAR(got->a, want.a, 1e-6f);
}

// The `None` rows matter as much as the others: "Color" differs from an animated name only by
// case, and "border-top-left-radius" only looks like one that animates.
TEST(AnimatedValue, ClassifiesByExactName) {
  const std::pair<std::string_view, AnimatedKind> cases[] = {
      {"background", AnimatedKind::Color},         {"color-tint", AnimatedKind::Color},
      {"outline-color", AnimatedKind::Color},      {"gap", AnimatedKind::Float},
      {"margin-left", AnimatedKind::Float},        {"letter-spacing", AnimatedKind::Float},
      {"vignette", AnimatedKind::Float},           {"glow", AnimatedKind::Shadows},
      {"backdrop-filter", AnimatedKind::FilterChain}, {"transform", AnimatedKind::None},
      {"line-height", AnimatedKind::None},         {"text-shadow", AnimatedKind::None},
      {"border-top-left-radius", AnimatedKind::None}, {"Color", AnimatedKind::None},
      {"", AnimatedKind::None},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(classify_property(name), kind) << name;
}

TEST(AnimatedValue, StyleColourDecodesSrgbButNotAlpha) {
  Color c = zss_color_to_core(zss::Color{255, 10, 0, 51});
  EXPECT_FLOAT_EQ(c.r, 1.0f);
  // 10 / 255 is about 0.039, below the point where the sRGB curve leaves its straight part, so
  // decoding is a plain division by 12.92.
  EXPECT_NEAR(c.g, 10.0f / 255.0f / 12.92f, 1e-7f);
  EXPECT_FLOAT_EQ(c.b, 0.0f);
  // 51 / 255 is exactly the alpha wanted; decoding it like a channel would give a much smaller
  // number.
  EXPECT_FLOAT_EQ(c.a, 0.2f);
}

TEST(AnimatedValue, FromStyleValue) {
  struct Case {
    StyleValue value;
    std::string_view property;
    AnimatedValue want;
  };
  // A `{}` in the last column is the `None` value. Typed lengths in percent or em give `None`, as
  // they need a base to resolve against, while the text " 40%  " still yields its bare number 40.
  // A repeated unit, as in "5pxpx", is stripped whole, and "nan" is refused although it reads as a
  // number.
  const Case cases[] = {
      {{zss::Color{255, 0, 0, 255}}, "background", Color{1, 0, 0, 1}},
      {{StyleValue::Length{8, zss::LengthUnit::Px}}, "width", 8.0f},
      {{StyleValue::Length{50, zss::LengthUnit::Percent}}, "width", {}},
      {{StyleValue::Length{2, zss::LengthUnit::Em}}, "font-size", {}},
      // The property's class does not restrict numbers.
      {{3.0f}, "color", 3.0f},
      {{std::string("12px")}, "gap", 12.0f},
      {{std::string(" 40%  ")}, "width", 40.0f},
      {{std::string("5pxpx")}, "gap", 5.0f},
      {{std::string("nan")}, "opacity", {}},
      {{std::string("twelve")}, "gap", {}},
      {{std::string("#0000ff")}, "border-color", Color{0, 0, 1, 1}},
      {{std::string("nocolour")}, "color", {}},
      {{std::string("0 2px 4px #000000")}, "box-shadow", core::Shadows{{core::Shadow{Color{0, 0, 0, 1}, 0, 2, 4, 0, false}}}},
      {{std::string("oops")}, "box-shadow", {}},
      {{std::string("grayscale(1)")}, "filter", FilterChain{*effects::FilterEffect::parse("grayscale(1)")}},
      {{std::string("none")}, "filter", {}},
      {{std::string("12")}, "transform", {}},
      {{StyleValue::Var{"--x"}}, "opacity", {}},
      {{StyleValue::Empty{}}, "color", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AnimatedValue::from_style_value(c.value, c.property), c.want) << c.property;
  }
}

// Opacity and scale rest at 1 and rotation at 0. An empty shadow list or filter chain is still a
// value of its kind, not `None`, so such a property can animate to or from nothing.
TEST(AnimatedValue, Defaults) {
  EXPECT_EQ(AnimatedValue::default_for_property("background-color"), AnimatedValue(Color{0, 0, 0, 0}));
  EXPECT_EQ(AnimatedValue::default_for_property("opacity"), AnimatedValue(1.0f));
  EXPECT_EQ(AnimatedValue::default_for_property("scale-y"), AnimatedValue(1.0f));
  EXPECT_EQ(AnimatedValue::default_for_property("rotate"), AnimatedValue(0.0f));
  EXPECT_EQ(AnimatedValue::default_for_property("glow"), AnimatedValue(core::Shadows{}));
  EXPECT_EQ(AnimatedValue::default_for_property("filter"), AnimatedValue(FilterChain{}));
  EXPECT_TRUE(AnimatedValue::default_for_property("transform").is_none());
}

TEST(AnimatedValue, Lerp) {
  struct Case {
    AnimatedValue a, b;
    float t;
    AnimatedValue want;
  };
  // Columns are from, to, t and result. A colour with alpha 0 lends no hue, so clear red to opaque
  // blue is blue at half alpha. At alpha 0.001 the hues mix as usual and alpha becomes 0.001 +
  // 0.999 * 0.5 = 0.5005. The last three rows pair different kinds, where the result is the second
  // value at any t.
  const Case cases[] = {
      {0.0f, 10.0f, 1.5f, 15.0f},  // numbers are not clamped
      {Color{1, 0, 0, 0}, Color{0, 0, 1, 1}, 0.5f, Color{0, 0, 1, 0.5f}},  // fades in with b's hue
      {Color{1, 0, 0, 1}, Color{0, 0, 1, 0}, 0.5f, Color{1, 0, 0, 0.5f}},  // fades out with a's hue
      {Color{1, 0, 0, 0.001f}, Color{0, 0, 1, 1}, 0.5f, Color{0.5f, 0, 0.5f, 0.5005f}},  // 0.001 is not clear
      {Color{0, 0, 0, 1}, Color{1, 1, 1, 1}, 2.0f, Color{1, 1, 1, 1}},  // colours clamp t
      {2.0f, Color{0, 1, 0, 1}, 0.1f, Color{0, 1, 0, 1}},
      {{}, 4.0f, 0.5f, 4.0f},
      {1.0f, {}, 0.5f, {}},
  };
  for (const auto& c : cases) {
    AnimatedValue got = AnimatedValue::lerp(c.a, c.b, c.t);
    // Must be an ASSERT: `color()` returns null for another kind, and the branch below
    // dereferences it.
    ASSERT_EQ(got.kind(), c.want.kind());
    if (const Color* want = c.want.color()) {
      expect_color(*got.color(), *want);
    } else {
      EXPECT_EQ(got, c.want);
    }
  }
  // The lists differ in length. The lone shadow fades towards one with no blur, so 10 becomes 5
  // halfway and the result still has one entry.
  AnimatedValue shadows = AnimatedValue::lerp(core::Shadows{{core::Shadow{Color{0, 0, 0, 1}, 0, 0, 10, 0, false}}},
                                              core::Shadows{}, 0.5f);
  ASSERT_NE(shadows.shadows(), nullptr);
  ASSERT_EQ(shadows.shadows()->size(), 1u);
  EXPECT_FLOAT_EQ((*shadows.shadows())[0].blur, 5.0f);
}

TEST(AnimatedPropertyMap, SlotsAndGeneralMap) {
  AnimatedPropertyMap m;
  // Both background names share one slot, so a write under either is read back under both.
  m.set("background", Color{1, 0, 0, 1});
  EXPECT_EQ(m.get("background-color"), AnimatedValue(Color{1, 0, 0, 1}));
  EXPECT_EQ(m.get("background"), AnimatedValue(Color{1, 0, 0, 1}));
  m.set("gap", 4.0f);
  m.set("accent-color", Color{0, 1, 0, 1});
  m.set("opacity", 0.5f);
  m.set("filter", FilterChain{*effects::FilterEffect::parse("blur(2px)")});
  // A slotted name given another kind goes to the general map and is not
  // answered by get.
  m.set("scale", Color{0, 0, 0, 1});
  EXPECT_TRUE(m.get("scale").is_none());
  EXPECT_FALSE(m.get_float("scale").has_value());
  // Starts from the identity transform, since `read_transform` writes only the components the map
  // holds and leaves the others as they were.
  std::array<float, 6> transform{0, 0, 0, 1, 1, 1};
  EXPECT_FALSE(m.read_transform(transform)) << "nor is it a transform component";

  AnimatedPropertyMap moved;
  moved.set_float("scale-y", 3);
  moved.set_float("translate-x", -2);
  EXPECT_TRUE(moved.read_transform(transform));
  // translate-x is the first component and scale-y the last, so -2 and 3 land at the two ends and
  // the identity values between them survive.
  EXPECT_EQ(transform, (std::array<float, 6>{-2, 0, 0, 1, 1, 3}));

  // The first three are slots in slot order; the rest are general names in alphabetical order.
  // "scale" is listed here although `get` does not answer for it.
  std::vector<std::string> want = {"background-color", "opacity", "filter", "accent-color", "gap", "scale"};
  EXPECT_EQ(m.keys(), want);
  auto items = m.iter();
  ASSERT_EQ(items.size(), want.size());
  EXPECT_EQ(items[1].second, AnimatedValue(0.5f));
  // The typed getters also reach the general map, for names without a slot.
  EXPECT_EQ(m.get_float("gap"), 4.0f);
  EXPECT_EQ(m.get_color("accent-color"), (Color{0, 1, 0, 1}));
  EXPECT_TRUE(m.filter().has_value());
  EXPECT_FALSE(m.box_shadow().has_value());

  // Storing a `None` value must act as a removal. The calls below remove a slot through its other
  // name, and then "scale" from the general map, where its odd kind had put it.
  m.set("opacity", AnimatedValue());
  m.remove("background");
  m.remove("scale");
  m.remove("gap");
  want = {"filter", "accent-color"};
  EXPECT_EQ(m.keys(), want);

  // Every slot answers to its own name, reported in slot order.
  AnimatedPropertyMap all;
  // Filled from the last slot to the first, so the key order checked below can come only from the
  // slots and not from the order of insertion.
  for (auto it = kAnimatedSlotNames.rbegin(); it != kAnimatedSlotNames.rend(); ++it)
    all.set(*it, AnimatedValue::default_for_property(*it));
  EXPECT_EQ(all.keys(), std::vector<std::string>(kAnimatedSlotNames.begin(), kAnimatedSlotNames.end()));
  for (std::string_view name : kAnimatedSlotNames) EXPECT_FALSE(all.get(name).is_none()) << name;

  // `with_color` can be called only on an rvalue, hence the temporary map; it moves that map out
  // as its result.
  AnimatedPropertyMap colours = AnimatedPropertyMap().with_color("color", Color{1, 1, 1, 1});
  EXPECT_EQ(colours.get_color("color"), (Color{1, 1, 1, 1}));
  EXPECT_FALSE(colours.empty());
  EXPECT_TRUE(AnimatedPropertyMap().empty());
}

// A map holding only opacity, so a start between two of these concerns a single property.
AnimatedPropertyMap opacity_map(float v) {
  AnimatedPropertyMap m;
  m.set_float("opacity", v);
  return m;
}

// Entries are set in the order given, which lets a test choose the order in which competing
// properties are declared.
zss::ComputedStyle style(std::initializer_list<std::pair<std::string_view, StyleValue>> entries) {
  zss::ComputedStyle s;
  for (const auto& [name, value] : entries) s.set(name, value);
  return s;
}

// Wraps the text as a string value, so that the code under test has to parse it rather than
// receive a typed number or colour.
StyleValue text(std::string_view t) { return StyleValue{std::string(t)}; }

TEST(AnimatedPropertyMap, FromStyle) {
  auto m = AnimatedPropertyMap::from_style(style({{"background", {zss::Color{255, 0, 0, 255}}},
                                                  {"background-color", {zss::Color{0, 0, 255, 255}}},
                                                  {"width", {StyleValue::Length{50, zss::LengthUnit::Percent}}},
                                                  {"gap", text("12px")},
                                                  {"transform", text("scale(2)")}}));
  // "background" wins the shared slot whatever the style's order.
  std::vector<std::string> want = {"background-color", "gap"};
  // "width" is missing because a percentage cannot animate, and "transform" because its name has
  // no animated kind.
  EXPECT_EQ(m.keys(), want);
  EXPECT_EQ(m.get_color("background-color"), (Color{1, 0, 0, 1}));
  EXPECT_EQ(m.get_float("gap"), 12.0f);
}

TEST(TransitionState, ParsesSpecsFromStyle) {
  const Easing ease = Easing::ease();
  struct Case {
    zss::ComputedStyle style;
    std::vector<TransitionSpec> want;
  };
  // The words of an entry are property, duration, easing and delay. A missing duration becomes 0.2
  // s, and bare numbers are milliseconds, so 500 is 0.5 s and 20 is 0.02 s. In "opacity 0.3s 0.1s"
  // the last word is taken as an unknown easing, which gives "ease" and no delay. Among the
  // longhands a duration alone applies to "all", while a property alone gives no spec.
  const Case cases[] = {
      {style({{"transition", text("opacity 0.3s")}}), {{"opacity", ease, 0.3f, 0}}},
      {style({{"transition", text("opacity")}}), {{"opacity", ease, 0.2f, 0}}},
      {style({{"transition", text("color 300ms ease-in 100ms, background 1s")}}),
       {{"color", Easing::ease_in(), 0.3f, 0.1f}, {"background", ease, 1, 0}}},
      // The third word is always the easing.
      {style({{"transition", text("opacity 0.3s 0.1s")}}), {{"opacity", ease, 0.3f, 0}}},
      {style({{"transition", text("opacity 500 linear 20 extra")}}),
       {{"opacity", Easing::of(EasingKind::Linear), 0.5f, 0.02f}}},
      // Unreadable (and not finite) durations and delays fall back.
      {style({{"transition", text("opacity nan ease infs")}}), {{"opacity", ease, 0.2f, 0}}},
      {style({{"transition", text(" , opacity 1s,")}}), {{"opacity", ease, 1, 0}}},
      // The text wins over the longhands.
      {style({{"transition", text("all 200ms")}, {"transition-duration", text("fast")}}), {{"all", ease, 0.2f, 0}}},
      {style({{"transition-duration", {150.0f}},
              {"transition-property", text("opacity")},
              {"transition-timing-function", text("linear")}}),
       {{"opacity", Easing::of(EasingKind::Linear), 0.15f, 0}}},
      {style({{"transition-duration", text("1s")}}), {{"all", ease, 1, 0}}},
      {style({{"transition-property", text("opacity")}}), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(TransitionState::parse_from_style(c.style).specs(), c.want);
}

TEST(TransitionState, NanDurationEndsLikeTheDefault) {
  TransitionState s = TransitionState::parse_from_style(style({{"transition", text("opacity nan")}}));
  s.start_transition(opacity_map(0), opacity_map(1));
  EXPECT_TRUE(s.is_running());
  // The unreadable duration was replaced by 0.2 s, so one tick of that length completes the
  // transition and removes it.
  EXPECT_FALSE(s.tick(0.2f));
  EXPECT_FALSE(s.opacity().has_value());
}

TEST(TransitionState, ParsesDurations) {
  // Repeated suffixes are stripped, so "2msms" is 2 milliseconds. Negative durations are accepted
  // as they stand, a lone unit leaves no number to read, and 1e40 overflows a float to infinity.
  const std::pair<std::string_view, std::optional<float>> cases[] = {
      {"0.3s", 0.3f},   {"300ms", 0.3f}, {"500", 0.5f},    {"2msms", 0.002f}, {"1.5ss", 1.5f},
      {"-1s", -1.0f},   {"", std::nullopt}, {"ms", std::nullopt}, {"fast", std::nullopt},
      // Not finite: a transition of these would never end.
      {"nan", std::nullopt}, {"infs", std::nullopt}, {"nanms", std::nullopt}, {"1e40ms", std::nullopt},
  };
  for (const auto& [text, want] : cases) {
    auto got = TransitionState::parse_duration_secs(text);
    // Stops the test on a mismatch, since `got` is dereferenced below whenever a value is wanted.
    ASSERT_EQ(got.has_value(), want.has_value()) << text;
    if (want) {
      EXPECT_FLOAT_EQ(*got, *want) << text;
    }
  }
}

TEST(TransitionState, SpecLookupFallsBack) {
  TransitionState s;
  s.add_spec({"transform", kLinear, 1, 0});
  s.add_spec({"background", kLinear, 2, 0});
  s.add_spec({"opacity", kLinear, 3, 0});
  s.add_spec({"opacity", kLinear, 4, 0});
  // Components such as scale and translate-y have no spec of their own here and fall back to the
  // one for "transform".
  EXPECT_EQ(s.spec_for("scale")->duration, 1);
  EXPECT_EQ(s.spec_for("translate-y")->duration, 1);
  EXPECT_EQ(s.spec_for("background-color")->duration, 2);
  EXPECT_EQ(s.spec_for("opacity")->duration, 3);  // the first of a name
  EXPECT_EQ(s.spec_for("color"), nullptr);
  // "all" serves only names that nothing more specific covers.
  s.add_spec({"all", kLinear, 5, 0});
  EXPECT_EQ(s.spec_for("color")->duration, 5);

  TransitionState bg;
  bg.add_spec({"background-color", kLinear, 6, 0});
  // The background fallback works in both directions: here the longer name governs the shorter
  // one.
  EXPECT_EQ(bg.spec_for("background")->duration, 6);
  EXPECT_EQ(bg.spec_for("scale"), nullptr);

  TransitionState d;
  d.add_default_specs(150);
  d.add_default_specs(900);  // only when there is none
  ASSERT_EQ(d.specs().size(), 1u);
  EXPECT_EQ(d.specs()[0], (TransitionSpec{"all", Easing::ease(), 0.15f, 0}));
}

TEST(TransitionState, RetargetContinuesFromWhereItStands) {
  TransitionState s;
  s.add_spec({"all", kLinear, 1, 0});
  s.start_transition(opacity_map(0), opacity_map(10));
  EXPECT_TRUE(s.tick(0.4f));
  EXPECT_FLOAT_EQ(*s.opacity(), 4);
  // Reverses at 4. The new run starts from that value with its elapsed time back at zero and the
  // full duration ahead, so half a second later it stands at 4 * 0.5 = 2.
  s.start_transition(opacity_map(4), opacity_map(0));
  ASSERT_EQ(s.running().size(), 1u);
  // Refers into the running list, so it is read before the next tick, which may drop entries.
  const PropertyTransition& t = s.running()[0];
  EXPECT_EQ(t.from, AnimatedValue(4.0f));
  EXPECT_EQ(t.to, AnimatedValue(0.0f));
  EXPECT_EQ(t.elapsed, 0);
  EXPECT_EQ(t.duration, 1);
  EXPECT_TRUE(s.tick(0.5f));
  EXPECT_FLOAT_EQ(*s.opacity(), 2);
  // Elapsed time reaches the full second, so the entry is dropped and the accessor has nothing to
  // report.
  EXPECT_FALSE(s.tick(0.5f));
  EXPECT_FALSE(s.opacity().has_value());
}

TEST(TransitionState, StartCancelsSkipsAndDefaults) {
  TransitionState s;
  s.add_spec({"opacity", kLinear, 1, 0.5f});
  s.add_spec({"background-color", kLinear, 1, 0});
  s.start_transition(opacity_map(0), opacity_map(1));
  s.tick(0.25f);
  EXPECT_FLOAT_EQ(*s.opacity(), 0);  // still in the delay
  // A target equal to the current value cancels the running transition.
  s.start_transition(opacity_map(0.5f), opacity_map(0.5f));
  EXPECT_FALSE(s.is_running());

  // Without a spec nothing starts; the target lacking a name animates to
  // its default (opacity 1, a transparent background keeping its hue).
  AnimatedPropertyMap from = opacity_map(0);
  from.set_color("background", Color{1, 0, 0, 1});
  from.set_float("width", 10);
  s.start_transition(from, AnimatedPropertyMap());
  EXPECT_EQ(s.running().size(), 2u);
  EXPECT_FALSE(s.get_animated_value("width").has_value());
  s.tick(1.0f);
  // One second less the 0.5 s delay is half of the duration, on the way from 0 to the default of
  // 1.
  EXPECT_FLOAT_EQ(*s.opacity(), 0.5f);
  EXPECT_FALSE(s.background_color().has_value());  // done: removed
  s.start_transition(from, AnimatedPropertyMap());
  s.tick(0.5f);
  expect_color(s.background_color(), Color{1, 0, 0, 0.5f});
}

TEST(TransitionState, KindsZeroDurationAndVariants) {
  TransitionState s;
  s.add_spec({"all", kLinear, 0, 0});
  AnimatedPropertyMap from;
  from.set("color", 3.0f);  // a number for a colour property: another kind
  s.start_transition(from, AnimatedPropertyMap().with_color("color", Color{0, 1, 0, 1}));
  // No number lies between a number and a colour, so the end value shows at once.
  expect_color(s.color(), Color{0, 1, 0, 1});
  // Zero duration: the end value at once, the next tick removes it.
  s.start_transition(opacity_map(0), opacity_map(0.25f));
  EXPECT_FLOAT_EQ(*s.opacity(), 0.25f);
  // A tick of no time is enough: it drops both the opacity and the colour transition, as neither
  // has any duration left.
  EXPECT_FALSE(s.tick(0));

  TransitionState v;
  v.add_spec({"all", kLinear, 1, 0});
  core::Shadows glow{{core::Shadow{Color{1, 1, 1, 1}, 0, 0, 8, 2, false}}};
  v.start_shadow_transition("glow", glow, core::Shadows{});
  v.start_filter_transition(FilterChain{}, effects::parse_filter_chain("blur(10px)"));
  v.start_shadow_transition("box-shadow", core::Shadows{}, core::Shadows{});  // equal: nothing
  EXPECT_EQ(v.running().size(), 2u);
  v.tick(0.5f);
  ASSERT_TRUE(v.glow().has_value());
  EXPECT_FLOAT_EQ((*v.glow())[0].blur, 4);
  ASSERT_TRUE(v.filter_chain().has_value());
  // Compared with a parsed "blur(5px)" and not with a literal, so the test does not depend on how
  // the filter stores its length.
  EXPECT_FLOAT_EQ((*v.filter_chain())[0].p[0], effects::parse_filter_chain("blur(5px)")[0].p[0]);
  EXPECT_FALSE(v.box_shadow().has_value());
  // A typed read of a running transition of another kind gives nothing and does not convert.
  EXPECT_FALSE(v.get_animated_color("glow").has_value());
}

}  // namespace
