/*
 * Checks how gradient texts become renderer gradients, from whole functions down to the helpers
 * for angles, centres, arguments and colour stops. Whole texts go through parse_gradient, and
 * gradient_of then looks inside the optional style value for the Gradient variant, from which a
 * test takes the linear, radial or conic form. A text that must be refused is expected to give
 * nullopt, and parse_value is shown keeping such a text as a string. Two tests also compare
 * spellings of one gradient with each other, so a difference in any compared field shows up. The
 * tests share no state and can run in any order.
 */
#include "lumbra2/zss/parser/gradient.hpp"

#include <gtest/gtest.h>

#include <string>

#include "lumbra2/zss/parser/value.hpp"

namespace {

using namespace lumbra2::core;
using namespace lumbra2::zss::parser;
using lumbra2::zss::StyleValue;

// The pointer leads into the optional passed in and dies with it. Keep the parse result in a named
// variable, or copy what is needed within the same full expression, as the one-line uses below do.
const Gradient* gradient_of(const std::optional<StyleValue>& v) {
  return v ? std::get_if<Gradient>(&v->value) : nullptr;
}

TEST(ParseGradient, LinearAnglesAndDirections) {
  struct Case {
    const char* text;
    float angle;
  };
  // With no direction the angle is 180. The units convert to degrees: 0.25turn is 0.25 * 360 = 90,
  // and 200grad is 200 * 0.9 = 180. Direction words match in any case, as "To Right" shows. The
  // checks after the loop pick entries 0 and 1 by index, so those two must stay in place.
  const Case cases[] = {
      {"linear-gradient(red, blue)", 180},          {"linear-gradient(to right, #fff 0%, #000 100%)", 90},
      {"linear-gradient(45deg, red, blue)", 45},    {"linear-gradient(0.25turn, red, blue)", 90},
      {"linear-gradient(To Right, red, blue)", 90}, {"linear-gradient(to left top, red, blue)", 315},
      {"linear-gradient(200grad, red, blue)", 180},
  };
  for (const auto& c : cases) {
    auto v = parse_gradient(c.text);
    const auto* g = gradient_of(v);
    // ASSERT ends the test here, since the next line dereferences g.
    ASSERT_TRUE(g && std::holds_alternative<LinearGradient>(*g)) << c.text;
    const auto& lin = std::get<LinearGradient>(*g);
    EXPECT_FLOAT_EQ(lin.angle, c.angle) << c.text;
    EXPECT_EQ(lin.stops.size(), 2u) << c.text;
  }
  auto stops = std::get<LinearGradient>(*gradient_of(parse_gradient(cases[1].text))).stops;
  EXPECT_EQ(stops[0].position, 0.0f);
  EXPECT_EQ(stops[1].position, 1.0f);
  // A stop written without a position stays unset; the parser does not spread such stops itself.
  EXPECT_EQ(std::get<LinearGradient>(*gradient_of(parse_gradient(cases[0].text))).stops[0].position, std::nullopt);

  // A direction does not count towards the two stops a gradient needs, so "to right, red" fails.
  // Unlike direction words, the function name must be in lower case.
  for (const char* none : {"linear-gradient(red)", "linear-gradient(to right, red)", "linear-gradient(red, nocolor)",
                           "Linear-Gradient(red, blue)", "linear-gradient(red, blue", "linear-gradient(red 20px, blue)",
                           "repeating-linear-gradient(red, blue)"}) {
    EXPECT_EQ(parse_gradient(none), std::nullopt) << none;
  }
  // What does not read stays text.
  ParserCursor c("linear-gradient(red, nocolor)");
  EXPECT_EQ(parse_value(c), (StyleValue{std::string("linear-gradient(red, nocolor)")}));
}

// Arguments split at their commas wherever those fall in a longer text,
// nested ones inside colours kept; past eight arguments too.
TEST(ParseGradient, ArgumentsOfLongTexts) {
  const auto plain = parse_gradient("linear-gradient(to right,rgba(255, 0, 0, 0.5) 25%,#0000ff)");
  const auto* g = gradient_of(plain);
  ASSERT_TRUE(g);
  const auto& lin = std::get<LinearGradient>(*g);
  EXPECT_EQ(lin.angle, 90);
  ASSERT_EQ(lin.stops.size(), 2u);
  EXPECT_EQ(lin.stops[0].position, 0.25f);
  EXPECT_EQ(lin.stops[1].color, (Color{0, 0, 1, 1}));
  // Growing the padding moves the separating commas through many offsets: the first stands at byte
  // 24 + n and the one after "25%" at 50 + 2n. The result must not depend on where they fall.
  for (std::size_t n = 0; n < 24; ++n) {
    const std::string pad(n, ' ');
    const std::string text = "linear-gradient(" + pad + "to right, " + pad + "rgba(255, 0, 0, 0.5) 25%," + pad +
                             "#0000ff" + pad + ")";
    EXPECT_EQ(parse_gradient(text), plain) << text;
  }
  // The angle and nine stops make ten top-level arguments; the commas inside each rgba() must not
  // add to them. The last stop is at 80%, hence 0.8.
  std::string many = "linear-gradient(90deg";
  for (int i = 0; i < 9; ++i) many += ", rgba(0, 0, 0, 0.5) " + std::to_string(i * 10) + "%";
  const auto read = parse_gradient(many + ")");
  const auto* nine = gradient_of(read);
  ASSERT_TRUE(nine);
  const auto& stops = std::get<LinearGradient>(*nine).stops;
  ASSERT_EQ(stops.size(), 9u);
  EXPECT_FLOAT_EQ(*stops[8].position, 0.8f);
}

// The usual linear forms are read in one pass; each must give what the
// general reader gives. A tab after "(" means the same to the general
// reader and sends the text to it.
TEST(ParseGradient, UsualLinearFormsReadAsTheGeneralReader) {
  struct Case {
    std::string text;
    // Whether a gradient is expected at all. Without it, two readers that both wrongly refuse a
    // text would still agree.
    bool reads;
  };
  // Both texts sit around the count of eight: one has a direction and eight stops, the other no
  // direction and nine stops.
  std::string eight = "linear-gradient(to bottom";
  std::string nine = "linear-gradient(#999";
  for (int i = 0; i < 8; ++i) {
    eight += ", #" + std::string(3, static_cast<char>('1' + i)) + " " + std::to_string(i * 10) + "%";
    nine += ", #" + std::string(6, static_cast<char>('1' + i));
  }
  // An unreadable bare position refuses the gradient after a hex colour ("#fff 1.2.3") but not
  // after rgba(). A trailing comma is harmless only while two stops remain.
  const Case cases[] = {
      {"linear-gradient(to bottom, #ffffff, #e2e8f0)", true},
      {"linear-gradient(#fff, #000)", true},
      {"linear-gradient(to right, #fff 0%, #000 100%)", true},
      {"linear-gradient(to top right,#FFF 25%,#00000080 0.75)", true},
      {"linear-gradient(to right, rgba(255, 0, 0, 0.5) 25%, rgb(0,0,255))", true},
      {"linear-gradient(rgba(1,2,3,0.5) -10%,   #abc 1.5, #def -%)", true},
      {"linear-gradient(rgba( 1 , 2 , 3 ) 50%, rgb(1,2,3,4))", true},
      {"linear-gradient(#fff 1.2.3%, #000)", true},
      {"linear-gradient(#fff, #000, )", true},
      {"linear-gradient(rgba(1,2,3) 1.2.3, #000)", true},
      {"linear-gradient(to bottom , #fff, #000)", true},
      {"linear-gradient(45deg, #fff, #000)", true},
      {"linear-gradient(To Right, #fff, #000)", true},
      {"linear-gradient(#fff  50%, #000 )", true},
      {"linear-gradient(#fff,\t#000)", true},
      {"linear-gradient(rgb(1,2,3)50%, #000)", true},
      {eight + ")", true},
      {nine + ")", true},
      {"linear-gradient(#fff 1.2.3, #000)", false},
      {"linear-gradient(rgba(1,2,3) junk, #000)", true},
      {"linear-gradient(to bottom, #fff)", false},
      {"linear-gradient(to bottom, #fff, )", false},
      {"linear-gradient(#fff), #000)", false},
      {"linear-gradient(to  bottom, #fff, #000)", false},
      {"linear-gradient(#ff, #000)", false},
      {"linear-gradient(#fffg, #000)", false},
      {"linear-gradient(#fff 50%x, #000)", false},
      {"linear-gradient(rgb((1),2,3), #000)", false},
      {"linear-gradient(rgb(1,2,3, #000)", false},
      {"linear-gradient(rgb 1, #000)", false},
      {"linear-gradient(#fff 1e2, #000)", true},
      {"linear-gradient(,#fff, #000)", true},
      {"linear-gradient()", false},
  };
  for (const auto& c : cases) {
    const auto got = parse_gradient(c.text);
    // "linear-gradient(" is 16 characters, so the tab lands right after the bracket. Every entry
    // must start with exactly that prefix.
    std::string general(c.text, 0, 16);
    general += '\t';
    general.append(c.text, 16);
    EXPECT_EQ(got, parse_gradient(general)) << c.text;
    EXPECT_EQ(got.has_value(), c.reads) << c.text;
  }
}

TEST(ParseGradient, RadialAndConicCentres) {
  auto circle = std::get<RadialGradient>(*gradient_of(parse_gradient("radial-gradient(circle at top left, red, blue)")));
  EXPECT_EQ(circle.shape, RadialShape::Circle);
  EXPECT_EQ(circle.segments, 24);
  EXPECT_EQ(std::make_pair(circle.center_x, circle.center_y), std::make_pair(0.0f, 0.0f));
  auto plain = std::get<RadialGradient>(*gradient_of(parse_gradient("radial-gradient(red, blue)")));
  EXPECT_EQ(plain.shape, RadialShape::Ellipse);
  EXPECT_EQ(plain.center_x, 0.5f);
  // A shape without "at" is still taken as the shape and not as a colour, leaving two stops.
  auto shaped = std::get<RadialGradient>(*gradient_of(parse_gradient("radial-gradient(circle, red, blue)")));
  EXPECT_EQ(shaped.shape, RadialShape::Circle);
  EXPECT_EQ(shaped.stops.size(), 2u);

  auto conic =
      std::get<ConicGradient>(*gradient_of(parse_gradient("conic-gradient(from 90deg at 25% 75%, red, blue)")));
  EXPECT_EQ(conic.from_angle, 90);
  EXPECT_EQ(std::make_pair(conic.center_x, conic.center_y), std::make_pair(0.25f, 0.75f));
  EXPECT_EQ(conic.segments, 24);
  auto rad = std::get<ConicGradient>(*gradient_of(parse_gradient("conic-gradient(from 1rad, red, blue)")));
  // One radian is 180 / pi degrees, which is not exact in a float, hence the tolerant comparison.
  EXPECT_FLOAT_EQ(rad.from_angle, 57.29578f);
}

TEST(GradientPosition, KeywordsInEitherOrder) {
  using P = std::pair<float, float>;
  EXPECT_EQ(parse_gradient_position("top right"), P(1, 0));
  EXPECT_EQ(parse_gradient_position("right top"), P(1, 0));
  EXPECT_EQ(parse_gradient_position("center left"), P(0, 0.5f));
  // A keyword claims its own axis wherever it stands: "bottom" sets y to 1, which leaves 20% for
  // x.
  EXPECT_EQ(parse_gradient_position("bottom 20%"), P(0.2f, 1));
  EXPECT_EQ(parse_gradient_position("25% 75%"), P(0.25f, 0.75f));
  EXPECT_EQ(parse_gradient_position("top"), P(0.5f, 0));
  // A lone percentage fills both axes, while a lone "top" sets y and leaves x at the middle.
  EXPECT_EQ(parse_gradient_position("30%"), P(0.3f, 0.3f));
  EXPECT_EQ(parse_gradient_position(""), P(0.5f, 0.5f));
  // Pixels come back as the plain number, not as a fraction: the function is given no box size to
  // divide by.
  EXPECT_EQ(parse_position_component("12px"), 12);
  EXPECT_EQ(parse_position_component("far"), 0.5f);
}

TEST(ParseColorStops, PositionsAndLinearColours) {
  // The empty argument yields no stop, so four arguments give three. For "#0a0000" the red channel
  // is 10 / 255 = 0.0392, and divided by 12.92 that is 0.0030353.
  std::vector<std::string_view> args = {"rgba(0, 0, 0, 0.5) 30%", "", "#0a0000 0.7", "blue junk%"};
  auto stops = parse_color_stops(args);
  ASSERT_TRUE(stops);
  ASSERT_EQ(stops->size(), 3u);
  EXPECT_FLOAT_EQ((*stops)[0].position.value(), 0.3f);
  // Alpha is cut to a byte, 0.5 * 255 = 127.5 to 127, and is not decoded to linear light as the
  // colour channels are.
  EXPECT_FLOAT_EQ((*stops)[0].color.a, 127.0f / 255.0f);
  // A dark channel decodes on the linear segment of the sRGB curve.
  EXPECT_NEAR((*stops)[1].color.r, 0.0030353f, 1e-6f);
  EXPECT_EQ((*stops)[1].position, 0.7f);
  EXPECT_EQ((*stops)[2].position, std::nullopt);  // unreadable position, stop kept
  EXPECT_EQ((*stops)[2].color, (Color{0, 0, 1, 1}));

  // One unreadable colour refuses the whole list, even after a good stop.
  std::vector<std::string_view> bad = {"red", "darken(red)"};
  EXPECT_EQ(parse_color_stops(bad), std::nullopt);
  EXPECT_EQ(split_gradient_args("red, , blue").size(), 3u);
  EXPECT_EQ(split_gradient_args("red, blue,").size(), 2u);
  // A unit needs a number before it, though spaces may surround that number.
  EXPECT_EQ(parse_angle_value("rad"), std::nullopt);
  EXPECT_EQ(parse_angle_value(" 30 deg"), 30);
}

}  // namespace
