/*
 * Runs tables of style text through the transform shorthand expander and the transform-origin
 * parser and compares the result with the expected one. The rows cover both readable and rejected
 * text, and a mismatch prints the row's text, since the loops share one assertion.
 */
#include "lumbra2/zss/parser/transform.hpp"

#include <gtest/gtest.h>

namespace {

using namespace lumbra2::zss;
using namespace lumbra2::zss::parser;

// Hands the text over as a string value directly, so parse_value plays no part in the result.
std::optional<Expansion> transform(const char* text) {
  return expand_transform_shorthand(StyleValue{std::string(text)});
}

StyleValue num(float v) { return StyleValue{v}; }
StyleValue px(float v) { return StyleValue{StyleValue::Length{v, LengthUnit::Px}}; }

TEST(TransformShorthand, FunctionsCombineIntoLonghands) {
  struct Case {
    const char* text;
    std::optional<Expansion> want;
  };
  // An empty list and nullopt are different results: translations of 10px and -10px sum to 0 and
  // leave nothing to store, while rotate(45) lacks a unit and does not read. Repeated scales
  // multiply, 1.5 * 2 = 3, and scaleX(2) alone yields both axes because they now differ.
  const Case cases[] = {
      {"translateX(10px) rotate(45deg)", Expansion{{"translate-x", px(10)}, {"rotate", num(45)}}},
      {"scale(2)", Expansion{{"scale", num(2)}}},
      {"scale(2, 3)", Expansion{{"scale-x", num(2)}, {"scale-y", num(3)}}},
      {"scale(1.5) scale(2)", Expansion{{"scale", num(3)}}},
      {"scale(50%)", Expansion{{"scale", num(0.5f)}}},
      {"translate(3px, 4) ,rotate(0.5turn)", Expansion{{"translate-x", px(3)}, {"translate-y", px(4)}, {"rotate", num(180)}}},
      {"TRANSLATEY(2px) scaleX(2)", Expansion{{"translate-y", px(2)}, {"scale-x", num(2)}, {"scale-y", num(1)}}},
      {"translate(10px) translate(-10px)", Expansion{}},
      {"skew(10deg)", Expansion{}},
      {"none", Expansion{}},
      {"NONE", Expansion{}},
      {"rotate(0)", Expansion{}},
      {"rotate(45)", std::nullopt},
      {"translate(50%)", std::nullopt},
      {"scale(1, 2, 3)", std::nullopt},
      {"scale 2", std::nullopt},
      {"scale(2", std::nullopt},
      {"(2)", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(transform(c.text), c.want) << c.text;
  // A value that holds a number instead of text does not expand.
  EXPECT_EQ(expand_transform_shorthand(num(2)), std::nullopt);
}

TEST(TransformOrigin, WordsAndLengths) {
  using O = OriginAxis;
  struct Case {
    const char* text;
    std::optional<TransformOrigin> want;
  };
  // A single word sets one axis and the other stays at 0.5: 20px goes to x, but Top goes to y. In
  // "10px left" the side word claims x, which pushes the length to y.
  const Case cases[] = {
      {"top right", TransformOrigin{O::fraction(1), O::fraction(0)}},
      {"bottom left", TransformOrigin{O::fraction(0), O::fraction(1)}},
      {"20px", TransformOrigin{O::px(20), O::fraction(0.5f)}},
      {"Top", TransformOrigin{O::fraction(0.5f), O::fraction(0)}},
      // The horizontal word gives x whichever place it stands in.
      {"center left", TransformOrigin{O::fraction(0), O::fraction(0.5f)}},
      {"10px left", TransformOrigin{O::fraction(0), O::px(10)}},
      {"top 25%", TransformOrigin{O::fraction(0.25f), O::fraction(0)}},
      {"25% 10px", TransformOrigin{O::fraction(0.25f), O::px(10)}},
      {"left right", std::nullopt},
      {"top bottom", std::nullopt},
      {"10% 20% 30%", std::nullopt},
      {"far", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(TransformOrigin::parse(c.text), c.want) << c.text;
}

}  // namespace
