/*
 * Checks the CSS-like animation layer: keyword parsing, the shorthand parser, building an
 * animation from a computed style plus a stylesheet, and playback over time. The playback tests
 * build an animation by hand from steps, set its public fields, advance it with tick and read the
 * result back through current_values. The style tests instead pass name and value pairs together
 * with a parsed sheet to from_style and inspect the fields it fills in. Times are in seconds, and
 * the hand-built animations rely on the default duration of one second.
 */
#include "lumbra2/zss/animation/keyframe.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lumbra2/zss/computed_style.hpp"
#include "lumbra2/zss/parser.hpp"

namespace {

using namespace lumbra2;
using namespace lumbra2::zss::animation;
using zss::StyleValue;

// The value that the word "infinite" gives as an iteration count, compared for equality in the
// tests below.
constexpr float kInf = std::numeric_limits<float>::infinity();

// Words match in any letter case, but only as whole words: "forward" is refused although
// "forwards" is a fill mode. "backwards" is a fill mode and not a direction, so parse_direction
// refuses it. The names written back are lower case.
TEST(Keyframe, KeywordWords) {
  EXPECT_EQ(parse_direction("Alternate-Reverse"), AnimationDirection::AlternateReverse);
  EXPECT_EQ(parse_direction("reverse"), AnimationDirection::Reverse);
  EXPECT_EQ(parse_direction("backwards"), std::nullopt);
  EXPECT_EQ(parse_fill_mode("BOTH"), FillMode::Both);
  EXPECT_EQ(parse_fill_mode("forwards"), FillMode::Forwards);
  EXPECT_EQ(parse_fill_mode("forward"), std::nullopt);
  EXPECT_EQ(parse_play_state("Paused"), PlayState::Paused);
  EXPECT_EQ(parse_play_state("stopped"), std::nullopt);
  EXPECT_EQ(to_string(AnimationDirection::AlternateReverse), "alternate-reverse");
  EXPECT_EQ(to_string(FillMode::Backwards), "backwards");
  EXPECT_EQ(to_string(PlayState::Running), "running");
}

// The shorthand is read by the shape of each word and not by its position. Fields the text does
// not mention stay unset, as the missing delay of "spin" shows, so that from_style can supply its
// own defaults later.
TEST(Keyframe, Shorthand) {
  auto spin = AnimationShorthand::parse("spin 2s linear infinite");
  EXPECT_EQ(spin.name, "spin");
  EXPECT_EQ(spin.duration, 2.0f);
  EXPECT_EQ(spin.easing, Easing::of(EasingKind::Linear));
  EXPECT_EQ(spin.iteration_count, kInf);
  EXPECT_EQ(spin.delay, std::nullopt);

  // The first time is the duration and the second the delay, even with other words after them. The
  // third time, 9s, replaces neither, and the bare 2 is the iteration count.
  auto fade = AnimationShorthand::parse("1s 500ms fade 2 9s");
  EXPECT_EQ(fade.duration, 1.0f);
  EXPECT_EQ(fade.delay, 0.5f);
  EXPECT_EQ(fade.name, "fade");
  EXPECT_EQ(fade.iteration_count, 2.0f);

  // Case kept for the name; keywords in any case; only the first of a list.
  auto upper = AnimationShorthand::parse("FADE 1S Alternate PAUSED Both, pulse 2s reverse");
  EXPECT_EQ(upper.name, "FADE");
  EXPECT_EQ(upper.duration, 1.0f);
  EXPECT_EQ(upper.direction, AnimationDirection::Alternate);
  EXPECT_EQ(upper.play_state, PlayState::Paused);
  EXPECT_EQ(upper.fill_mode, FillMode::Both);

  // Not a timing word: the name. Parenthesised words stay whole; every
  // cubic-bezier( and steps( word is the "ease" curve.
  auto quad = AnimationShorthand::parse("ease-in-quad cubic-bezier(0, 0, 1, 1) other");
  EXPECT_EQ(quad.name, "ease-in-quad");
  EXPECT_EQ(quad.easing, Easing::ease());

  // The word "none" can be a name or a fill mode. With two of them both roles are filled, and once
  // "slide" has taken the name a single "none" is the fill mode.
  auto none = AnimationShorthand::parse("none none");
  EXPECT_EQ(none.name, "none");
  EXPECT_EQ(none.fill_mode, FillMode::None);
  EXPECT_EQ(AnimationShorthand::parse("slide none").fill_mode, FillMode::None);
}

zss::KeyframeStep step(float offset, float opacity) {
  zss::KeyframeStep s;
  s.offset = offset;
  s.properties["opacity"] = StyleValue{opacity};
  return s;
}

// Only the name and the steps are set. Duration, easing, delay and the rest keep the type's
// defaults, and the expected numbers below depend on those.
KeyframeAnimation animation(std::vector<zss::KeyframeStep> steps) {
  KeyframeAnimation a;
  a.name = "test";
  a.set_steps(std::move(steps));
  return a;
}

// A missing opacity becomes NaN, which equals nothing, so a comparison against any expected number
// fails instead of passing by accident.
float opacity_at(const KeyframeAnimation& a) {
  auto v = a.current_values().get_float("opacity");
  return v ? *v : std::nanf("");
}

// With one-second iterations, elapsed 1.0 is the border between the two: the iteration index is
// already 1, and since that one runs backwards it begins at progress 1. At 1.25 the progress is 1
// - 0.25 = 0.75. At 2.0 the animation is over, so tick returns false and no values are left.
TEST(Keyframe, AlternateTwoIterations) {
  KeyframeAnimation a = animation({step(0, 0), step(1, 1)});
  a.direction = AnimationDirection::Alternate;
  a.iteration_count = 2;
  EXPECT_TRUE(a.tick(1.0f));
  EXPECT_EQ(a.progress(), 1.0f);  // the end of the first iteration
  EXPECT_EQ(a.current_iteration, 1);
  EXPECT_TRUE(a.tick(0.25f));
  EXPECT_EQ(a.progress(), 0.75f);
  EXPECT_FLOAT_EQ(opacity_at(a), 0.75f);
  EXPECT_FALSE(a.tick(0.75f));
  EXPECT_TRUE(a.current_values().empty());  // no fill
}

// The easing bends the progress of the whole iteration before the pair of steps is picked. Were it
// applied inside each pair, time 0.5 would land exactly on the middle step and opacity would be 1
// instead of 0.5.
TEST(Keyframe, EasingSpansAllSteps) {
  zss::KeyframeStep mid = step(0.5f, 1);
  mid.properties["width"] = StyleValue{StyleValue::Length{100, zss::LengthUnit::Px}};
  KeyframeAnimation a = animation({step(0, 0), mid, step(1, 0)});
  a.easing = Easing::of(EasingKind::EaseInQuad);
  a.tick(0.5f);  // p 0.5, q 0.25: the pair (0, 0.5) at local progress 0.5
  auto values = a.current_values();
  EXPECT_FLOAT_EQ(*values.get_float("opacity"), 0.5f);
  // Present in only one step of the pair: that step's value.
  EXPECT_FLOAT_EQ(*values.get_float("width"), 100.0f);

  // A lone step has no partner to blend with, so its value holds both before its offset, at 0.1,
  // and after it, at 0.9.
  KeyframeAnimation single = animation({step(0.3f, 0.7f)});
  single.tick(0.1f);
  EXPECT_FLOAT_EQ(opacity_at(single), 0.7f);
  single.tick(0.8f);
  EXPECT_FLOAT_EQ(opacity_at(single), 0.7f);
}

TEST(Keyframe, DelayFillAndDirections) {
  // One row of the table: the settings, the time of a single tick, and the opacity expected then,
  // where an empty optional means that the animation supplies no value.
  struct Case {
    AnimationDirection direction;
    FillMode fill;
    float iterations;
    float at;
    std::optional<float> want;
  };
  // Every row has a delay of 1 and a duration of 1, with opacity running from 0 to 1. For
  // AlternateReverse at 2.25, taking off the delay leaves 1.25, which is a quarter into iteration
  // 1; that one runs forwards, so 0.25. After the end, the forwards fill holds the last
  // iteration's final value: two alternating iterations finish on a backward one, giving 0.
  const Case cases[] = {
      {AnimationDirection::Normal, FillMode::None, 1, 0.5f, std::nullopt},  // in the delay
      {AnimationDirection::Normal, FillMode::Forwards, 1, 0.5f, std::nullopt},
      {AnimationDirection::Normal, FillMode::Backwards, 1, 0.5f, 0.0f},
      {AnimationDirection::Reverse, FillMode::Both, 1, 0.5f, 1.0f},
      {AnimationDirection::Reverse, FillMode::None, 1, 1.25f, 0.75f},
      {AnimationDirection::AlternateReverse, FillMode::None, 2, 2.25f, 0.25f},
      {AnimationDirection::Alternate, FillMode::Forwards, 3, 9.0f, 1.0f},  // last index 2: even
      {AnimationDirection::Alternate, FillMode::Both, 2, 9.0f, 0.0f},
      {AnimationDirection::AlternateReverse, FillMode::Forwards, 2, 9.0f, 1.0f},
      {AnimationDirection::Reverse, FillMode::Forwards, 1, 9.0f, 0.0f},
      {AnimationDirection::Normal, FillMode::Backwards, 1, 9.0f, std::nullopt},
      {AnimationDirection::Normal, FillMode::None, kInf, 100.5f, 0.5f},
  };
  // A fresh animation for each row, moved by one tick from zero, so no row depends on another.
  for (const auto& c : cases) {
    KeyframeAnimation a = animation({step(0, 0), step(1, 1)});
    a.delay = 1;
    a.direction = c.direction;
    a.fill_mode = c.fill;
    a.iteration_count = c.iterations;
    a.tick(c.at);
    auto got = a.current_values().get_float("opacity");
    // Presence is compared before the number, because "no value" and an opacity of 0 are different
    // results.
    EXPECT_EQ(got.has_value(), c.want.has_value()) << to_string(c.direction) << " " << to_string(c.fill) << " " << c.at;
    if (got && c.want) {
      EXPECT_FLOAT_EQ(*got, *c.want) << to_string(c.direction) << " " << c.at;
    }
  }
}

zss::ComputedStyle style(std::initializer_list<std::pair<std::string_view, StyleValue>> entries) {
  zss::ComputedStyle s;
  for (const auto& [name, value] : entries) s.set(name, value);
  return s;
}

StyleValue text(std::string_view t) { return StyleValue{std::string(t)}; }

// The two names differ only in case, so a lookup that ignored case could return the wrong one. A
// parse failure is reported here and an empty sheet returned, so the calling test goes on to fail
// on its own checks.
zss::StyleSheet sheet() {
  auto parsed = zss::parse_stylesheet_str(
      "@keyframes fade { from { opacity: 0; } to { opacity: 1; } } "
      "@keyframes FADE { 0% { opacity: 1; } 50% { opacity: 0.5; } }");
  EXPECT_TRUE(parsed.has_value());
  return parsed.value_or(zss::StyleSheet{});
}

// Each word of the shorthand lands in its own field, and the steps come from the sheet's matching
// keyframes. A new animation starts at elapsed 0 even when it is paused.
TEST(Keyframe, FromStyleShorthand) {
  auto a = KeyframeAnimation::from_style(
      style({{"animation", text("fade 2s ease-in 500ms 3 alternate-reverse forwards paused")}}), sheet());
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->name, "fade");
  EXPECT_EQ(a->duration, 2.0f);
  EXPECT_EQ(a->easing, Easing::ease_in());
  EXPECT_EQ(a->delay, 0.5f);
  EXPECT_EQ(a->iteration_count, 3.0f);
  EXPECT_EQ(a->direction, AnimationDirection::AlternateReverse);
  EXPECT_EQ(a->fill_mode, FillMode::Forwards);
  EXPECT_EQ(a->play_state, PlayState::Paused);
  ASSERT_EQ(a->steps().size(), 2u);
  EXPECT_EQ(a->elapsed, 0.0f);

  // Defaults: 1 s, linear, once, no delay; the name keeps its case.
  auto d = KeyframeAnimation::from_style(style({{"animation", text("FADE")}}), sheet());
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->name, "FADE");
  EXPECT_EQ(d->duration, 1.0f);
  EXPECT_EQ(d->easing, Easing::of(EasingKind::Linear));
  EXPECT_EQ(d->iteration_count, 1.0f);
  EXPECT_EQ(d->delay, 0.0f);
  EXPECT_EQ(d->direction, AnimationDirection::Normal);
  EXPECT_EQ(d->fill_mode, FillMode::None);
  EXPECT_EQ(d->play_state, PlayState::Running);
}

// The shorthand names "other", which the sheet does not define, so a result exists only if the
// longhand name is applied before the keyframes are looked up.
TEST(Keyframe, FromStyleLonghandsWin) {
  auto a = KeyframeAnimation::from_style(style({{"animation", text("other 3s ease 2 reverse backwards 1s")},
                                                {"animation-name", text("fade")},
                                                {"animation-duration", text("250ms")},
                                                {"animation-timing-function", text("ease-in-quad")},
                                                {"animation-iteration-count", text("INFINITE")},
                                                {"animation-delay", text("-0.5s")},
                                                {"animation-direction", text("bogus")},
                                                {"animation-fill-mode", text("Both")}}),
                                         sheet());
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->name, "fade");
  EXPECT_EQ(a->duration, 0.25f);
  EXPECT_EQ(a->easing, Easing::of(EasingKind::EaseInQuad));
  EXPECT_EQ(a->iteration_count, kInf);
  EXPECT_EQ(a->delay, 0.0f);                             // never below 0
  EXPECT_EQ(a->direction, AnimationDirection::Reverse);  // unrecognised: the shorthand's
  EXPECT_EQ(a->fill_mode, FillMode::Both);

  struct Count {
    StyleValue value;
    float want;
  };
  // The shorthand says 2 each time. Text that is a number is used, text that is not gives 1, a
  // plain number is used as it is, and a value that is neither text nor number leaves the 2 in
  // place.
  const Count counts[] = {{text("2.5"), 2.5f}, {text("many"), 1}, {{4.0f}, 4}, {{zss::Color{}}, 2}};
  for (const auto& c : counts) {
    auto k = KeyframeAnimation::from_style(
        style({{"animation", text("fade 2")}, {"animation-iteration-count", c.value}}), sheet());
    ASSERT_TRUE(k.has_value());
    EXPECT_EQ(k->iteration_count, c.want);
  }
  // A duration of zero is raised to a millisecond.
  auto tiny = KeyframeAnimation::from_style(style({{"animation", text("fade 0s")}}), sheet());
  ASSERT_TRUE(tiny.has_value());
  EXPECT_EQ(tiny->duration, 0.001f);
}

// No animation results when nothing asks for one, when the name is "none" in the shorthand or in
// the longhand that overrides it, or when the sheet has no keyframes of that name.
TEST(Keyframe, FromStyleWithoutAnimation) {
  EXPECT_FALSE(KeyframeAnimation::from_style(style({}), sheet()).has_value());
  EXPECT_FALSE(KeyframeAnimation::from_style(style({{"animation", text("none 1s")}}), sheet()).has_value());
  EXPECT_FALSE(KeyframeAnimation::from_style(style({{"animation", text("fade")}, {"animation-name", text("none")}}),
                                             sheet())
                   .has_value());
  EXPECT_FALSE(KeyframeAnimation::from_style(style({{"animation", text("missing 1s")}}), sheet()).has_value());
  EXPECT_FALSE(KeyframeAnimation::from_style(style({{"animation", text("fade")}}), zss::StyleSheet{}).has_value());
}

// A paused tick still returns true, since the animation is not finished, but the five seconds are
// not counted. After resuming, 0.25 + 0.75 reaches the one-second end exactly, so tick returns
// false.
TEST(Keyframe, PausedKeepsItsTime) {
  KeyframeAnimation a = animation({step(0, 0), step(1, 1)});
  a.tick(0.25f);
  a.play_state = PlayState::Paused;
  EXPECT_TRUE(a.tick(5.0f));
  EXPECT_EQ(a.elapsed, 0.25f);
  EXPECT_FLOAT_EQ(opacity_at(a), 0.25f);
  a.play_state = PlayState::Running;
  EXPECT_FALSE(a.tick(0.75f));
}

}  // namespace
