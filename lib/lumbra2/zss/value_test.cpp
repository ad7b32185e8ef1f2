/*
 * Pins how style texts and values behave: two tables feed color texts to the two parsers and
 * compare optional results, where std::nullopt means the text is refused. Further tests fix the
 * decoding to linear light, the equality of StyleValue, the index of its alternatives and the
 * resolving of lengths. The tests share no state, so each can run alone.
 */
#include "lumbra2/zss/color.hpp"
#include "lumbra2/zss/dimension.hpp"
#include "lumbra2/zss/style_value.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace lumbra2::zss;

TEST(ZssColorParse, HexRgbAndNames) {
  struct Case {
    const char* text;
    std::optional<Color> want;
  };
  // Short hex digits are doubled, so "#AbC" gives AA, BB, CC, or 170, 187, 204. Alpha is scaled by
  // 255 and cut, not rounded: 0.85 * 255 = 216.75 gives 216 and 0.5 gives 127. An alpha outside 0
  // to 1 is clamped (2 gives 255, -1 gives 0), while a channel of 256 refuses the whole text.
  const Case cases[] = {
      {"#AbC", Color{170, 187, 204, 255}},
      {"#1122AA44", Color{17, 34, 170, 68}},
      {"#12345", std::nullopt},
      {"#", std::nullopt},
      {"#ff\xc3\xa9" "ff", std::nullopt},
      {"  White ", Color{255, 255, 255, 255}},
      {"grey", std::nullopt},
      {"orange", std::nullopt},
      {"Rgb(1,2,3)", std::nullopt},
      {"rgba(10, 20, 30, 0.5)", Color{10, 20, 30, 127}},
      {"rgba(10,20,30)", Color{10, 20, 30, 255}},
      {"rgb(1,2,3,0.5)", Color{1, 2, 3, 127}},
      {"rgba(1,2,3,2)", Color{1, 2, 3, 255}},
      {"rgba(1,2,3,-1)", Color{1, 2, 3, 0}},
      {"rgba(+1,2,3)", Color{1, 2, 3, 255}},
      {"rgb(256,0,0)", std::nullopt},
      {"rgb(1.5,0,0)", std::nullopt},
      {"rgb(1,2)", std::nullopt},
      {"rgb(1,2,3))", Color{1, 2, 3, 255}},
      {"rgba(1,2,3,x)", std::nullopt},
      // Not-a-number and infinite alphas are no numbers at all.
      {"rgba(1,2,3,nan)", std::nullopt},
      {"rgba(1,2,3,inf)", std::nullopt},
      // The usual spacing and the unusual: each reads as the general form.
      {"rgba( 15 , 23 , 42 , 0.85 )", Color{15, 23, 42, 216}},
      {"rgb(0255,0,0)", Color{255, 0, 0, 255}},
      {"rgb(1,\t2,3)", Color{1, 2, 3, 255}},
      {"rgb(rgb(1,2,3)", Color{1, 2, 3, 255}},
      {"rgba(1,2,3,0.5,9)", Color{1, 2, 3, 127}},
      {"rgba(1,2,3,.5)", Color{1, 2, 3, 127}},
      {"rgba(1,2,3,)", std::nullopt},
      {"rgba(1,2,3,0.5", Color{1, 2, 3, 127}},
      {"rgb(1,2,3) x", std::nullopt},
      {"rgb(1,2,3 4)", std::nullopt},
      {"rgb(,2,3)", std::nullopt},
      {"#3b82f6", Color{59, 130, 246, 255}},
      {"#3b82g6", std::nullopt},
      {"#abcg", std::nullopt},
      {"#1122AA4g", std::nullopt},
      {"TRANSPARENT", Color{0, 0, 0, 0}},
      {"whitе", std::nullopt},  // a Cyrillic last letter
      {"re d", std::nullopt},
      {"blac\xe2\x84\xaa", Color{0, 0, 0, 255}},  // Kelvin sign lower-cases to k
  };
  // The text is printed on a mismatch, since all cases fail at this one line.
  for (const auto& c : cases) EXPECT_EQ(Color::parse(c.text), c.want) << c.text;
}

TEST(ZssColorFunction, DarkenAndLighten) {
  struct Case {
    const char* text;
    std::optional<Color> want;
  };
  // Without an amount, a tenth is taken: 255 * 0.9 = 229.5, cut to 229. Too large an amount ends
  // at black, and the alpha of the inner color stays as it was. The function name must be in lower
  // case, unlike color names, and a function inside a function is refused.
  const Case cases[] = {
      {"darken(#ffffff)", Color{229, 229, 229, 255}},
      {"lighten(#000000, 0.5)", Color{127, 127, 127, 255}},
      {"darken(red, 2)", Color{0, 0, 0, 255}},
      {"lighten(rgba(0,0,0,0.5), 1)", Color{255, 255, 255, 127}},
      {"darken(#fff, 20%)", std::nullopt},
      {"Darken(#fff)", std::nullopt},
      {"darken(lighten(red))", std::nullopt},
      {"lighten(#000000, 0.5, 9)", Color{127, 127, 127, 255}},
      {"lighten(#000000", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(Color::parse_color_function(c.text), c.want) << c.text;
}

TEST(ZssColorToLinear, DecodesThroughSrgbCurve) {
  // 10 / 255 = 0.0392 lies on the straight part of the curve, hence the check against a plain
  // division. Alpha skips the curve: 51 / 255 = 0.2.
  auto c = Color{10, 255, 0, 51}.to_linear();
  EXPECT_NEAR(c.r, 0.0030353f, 1e-6f);  // c / 12.92 below 0.04045
  EXPECT_EQ(c.g, 1.0f);
  EXPECT_FLOAT_EQ(c.a, 0.2f);
}

TEST(StyleValueEquality, VariantAndPayload) {
  using lumbra2::core::ConicGradient;
  using lumbra2::core::LinearGradient;
  const StyleValue px1{StyleValue::Length{1, LengthUnit::Px}};
  // The same number in another alternative is another value, and so is the same length in another
  // unit.
  EXPECT_NE(px1, StyleValue{1.0f});
  EXPECT_NE(px1, (StyleValue{StyleValue::Length{1, LengthUnit::Em}}));
  EXPECT_EQ(StyleValue{StyleValue::Var{"--a"}}, StyleValue{StyleValue::Var{"--a"}});
  EXPECT_NE(StyleValue{StyleValue::Var{"--a"}}, StyleValue{std::string("--a")});
  // NaN differs from itself, so payloads are compared as floats and not by their bytes.
  EXPECT_NE(StyleValue{std::nanf("")}, StyleValue{std::nanf("")});
  EXPECT_EQ(StyleValue{StyleValue::Empty{}}, StyleValue{StyleValue::Empty{}});
  EXPECT_NE(StyleValue{StyleValue::Inherit{}}, StyleValue{StyleValue::Unset{}});
  StyleValue list{StyleValue::List{px1, StyleValue{std::string("a")}}};
  StyleValue other = list;  // deep copy
  // Changes only the copy; if both shared their elements, the two lists would still compare equal.
  std::get<StyleValue::List>(other.value)[1] = StyleValue{std::string("b")};
  EXPECT_NE(list, other);

  lumbra2::core::Color red{1, 0, 0, 1};
  ConicGradient g{24, 90, 0.5f, 0.5f, {{red, {}}, {red, 1.0f}}};
  ConicGradient fewer_segments = g;
  fewer_segments.segments = 12;
  EXPECT_NE(StyleValue{g}, StyleValue{fewer_segments});
  ConicGradient placed = g;
  // The first stop of g has no position, which must stay distinct from an explicit 0.
  placed.stops[0].position = 0.0f;
  EXPECT_NE(StyleValue{g}, StyleValue{placed});
  EXPECT_EQ(StyleValue{g}, StyleValue{ConicGradient{g}});
  EXPECT_NE(StyleValue{LinearGradient{}}, StyleValue{g});
}

TEST(StyleValueOrder, VariantIndices) {
  // Property maps and tools rely on this order.
  EXPECT_EQ(StyleValue{Color{}}.value.index(), 0u);
  EXPECT_EQ(StyleValue{StyleValue::Length{}}.value.index(), 1u);
  EXPECT_EQ(StyleValue{std::string()}.value.index(), 2u);
  EXPECT_EQ(StyleValue{0.0f}.value.index(), 3u);
  EXPECT_EQ(StyleValue{StyleValue::Var{}}.value.index(), 4u);
  EXPECT_EQ(StyleValue{StyleValue::List{}}.value.index(), 5u);
  EXPECT_EQ(StyleValue{lumbra2::core::Gradient{}}.value.index(), 6u);
  // The alternatives between 6 and 10 are not checked one by one, but adding or removing one there
  // would move this index.
  EXPECT_EQ(StyleValue{StyleValue::Empty{}}.value.index(), 10u);
}

TEST(Dimension, ResolvesAgainstReference) {
  // A pixel length ignores the reference of 400; a percentage takes its share of it.
  EXPECT_EQ(Dimension::px(12).resolve(400), 12);
  EXPECT_EQ(Dimension::percent(50).resolve(400), 200);
  EXPECT_EQ(parse_length_unit("rem"), LengthUnit::Rem);
  // Unit names are matched in their exact case.
  EXPECT_EQ(parse_length_unit("PX"), std::nullopt);
  EXPECT_EQ(to_string(LengthUnit::Percent), "%");
}

}  // namespace
