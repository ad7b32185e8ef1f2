#include "lumbra2/zss/parser/value.hpp"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace lumbra2::zss;
using namespace lumbra2::zss::parser;
using Length = StyleValue::Length;

StyleValue len(float v, LengthUnit u = LengthUnit::Px) { return StyleValue{Length{v, u}}; }
StyleValue str(const char* s) { return StyleValue{std::string(s)}; }
StyleValue num(float v) { return StyleValue{v}; }
StyleValue color(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
  return StyleValue{Color{r, g, b, a}};
}

std::expected<StyleValue, ParseError> value_of(std::string_view text) {
  ParserCursor c(text);
  return parse_value(c);
}

TEST(ParseValue, ClassifiesInRuleOrder) {
  struct Case {
    const char* text;
    StyleValue want;
  };
  const Case cases[] = {
      {"10px", len(10)},
      {"50%", len(50, LengthUnit::Percent)},
      {"-0.5em", len(-0.5f, LengthUnit::Em)},
      {".5rem", len(0.5f, LengthUnit::Rem)},
      {"3vw", len(3, LengthUnit::Vw)},
      {"10PX", str("10PX")},
      {"10 px", str("10 px")},
      {"1e3px", str("1e3px")},
      {"5.5.5px", str("5.5.5px")},
      {"1.5", num(1.5f)},
      {"1e3", num(1000)},
      {"auto", str("auto")},
      {"red", color(255, 0, 0)},
      {"lighten(#000000, 0.5)", color(127, 127, 127)},
      {"Inherit", str("Inherit")},
      {"inherit", StyleValue{StyleValue::Inherit{}}},
      {"initial", StyleValue{StyleValue::Initial{}}},
      {"unset", StyleValue{StyleValue::Unset{}}},
      {"  0.3s  ", str("0.3s")},
      {"1px solid red", str("1px solid red")},
      {"rotate(45deg)", str("rotate(45deg)")},
      // Not-a-number, infinities and f32 overflow are no numbers.
      {"nan", str("nan")},
      {"inf", str("inf")},
      {"1e39", str("1e39")},
      {"1e39px", str("1e39px")},
      {"rgba(1,2,3,nan)", str("rgba(1,2,3,nan)")},
  };
  for (const auto& c : cases) {
    auto got = value_of(c.text);
    ASSERT_TRUE(got) << c.text << ": " << got.error().to_string();
    EXPECT_EQ(*got, c.want) << c.text;
  }
}

TEST(ParseValue, StopsAtTerminatorsOutsideNesting) {
  ParserCursor c("red; width: 4px");
  EXPECT_EQ(parse_value(c), color(255, 0, 0));
  EXPECT_EQ(c.peek(), U';');

  ParserCursor nested("f(x;y) }");
  EXPECT_EQ(parse_value(nested), str("f(x;y)"));
  EXPECT_EQ(nested.peek(), U'}');

  ParserCursor lines("a\nb\n;");
  EXPECT_EQ(parse_value(lines), str("a\nb"));
  EXPECT_EQ(lines.line, 3u);
}

TEST(ParseValue, VarReferencesAndErrors) {
  ParserCursor c("var( --accent ) rest");
  EXPECT_EQ(parse_value(c), StyleValue{StyleValue::Var{"--accent"}});
  EXPECT_EQ(c.pos, 15u);  // just past ")"

  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"var(accent)", R"x(InvalidValue("var()", "Expected --variable", 1))x"},
      {"var(--)", R"x(UnexpectedToken("Expected identifier", 1))x"},
      {"var(--accent, red)", R"x(UnexpectedToken("Expected ')', got Some(',')", 1))x"},
      {"var(--accent", R"x(UnexpectedToken("Expected ')', got None", 1))x"},
      {"  ;", R"x(InvalidValue("empty", "value expected", 1))x"},
      {"\n\n}", R"x(InvalidValue("empty", "value expected", 3))x"},
  };
  for (const auto& e : cases) {
    auto got = value_of(e.text);
    ASSERT_FALSE(got) << e.text;
    EXPECT_EQ(got.error().to_string(), e.error);
  }
}

TEST(Identifiers, AnyScriptAndVariableNames) {
  ParserCursor c("цвет_2-x: 1");
  EXPECT_EQ(parse_identifier(c), "цвет_2-x");
  EXPECT_EQ(c.peek(), U':');
  ParserCursor none(":x");
  EXPECT_EQ(parse_identifier(none).error().to_string(), R"x(UnexpectedToken("Expected identifier", 1))x");
  ParserCursor var("--accent-color:");
  EXPECT_EQ(parse_variable_name(var), "--accent-color");
  ParserCursor bad("-x");
  EXPECT_EQ(parse_variable_name(bad).error().to_string(),
            R"x(InvalidProperty("Expected CSS variable (--name)", 1))x");
}

TEST(TokenizeShorthand, KeepsParenthesesTogether) {
  auto t = tokenize_shorthand(" 0 0\t4px\nrgba(0, 0, 0, 0.2) ");
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[3], "rgba(0, 0, 0, 0.2)");
}

using Map = std::map<std::string, StyleValue>;

Map expand(const char* property, const char* value) {
  Declarations d;
  auto v = value_of(value);
  EXPECT_TRUE(v) << value;
  insert_with_shorthand_expansion(d, property, *v);
  return Map(d.begin(), d.end());
}

TEST(ShorthandExpansion, EdgesCornersAndBorder) {
  EXPECT_EQ(expand("margin", "4px 8px"), (Map{{"margin-top", len(4)},
                                              {"margin-right", len(8)},
                                              {"margin-bottom", len(4)},
                                              {"margin-left", len(8)}}));
  EXPECT_EQ(expand("padding", "1px 2px 3px"), (Map{{"padding-top", len(1)},
                                                   {"padding-right", len(2)},
                                                   {"padding-bottom", len(3)},
                                                   {"padding-left", len(2)}}));
  EXPECT_EQ(expand("margin", "0").at("margin-left"), num(0));
  EXPECT_EQ(expand("margin", "var(--gap)").at("margin-top"), StyleValue{StyleValue::Var{"--gap"}});
  EXPECT_EQ(expand("margin", "1px 2px 3px 4px 5px"), (Map{{"margin", str("1px 2px 3px 4px 5px")}}));
  EXPECT_EQ(expand("margin", "inherit"), (Map{{"margin", StyleValue{StyleValue::Inherit{}}}}));
  EXPECT_EQ(expand("margin", "1px var(x)").count("margin"), 1u);  // an unreadable token
  EXPECT_EQ(expand("border-radius", "8px 0"), (Map{{"border-top-left-radius", len(8)},
                                                   {"border-top-right-radius", num(0)},
                                                   {"border-bottom-right-radius", len(8)},
                                                   {"border-bottom-left-radius", num(0)}}));
  const Map border_2px_red{{"border-top-width", len(2)},
                           {"border-right-width", len(2)},
                           {"border-bottom-width", len(2)},
                           {"border-left-width", len(2)},
                           {"border-color", color(255, 0, 0)}};
  EXPECT_EQ(expand("border", "2px red"), border_2px_red);
  EXPECT_EQ(expand("border", "2px solid red"), border_2px_red);
  EXPECT_EQ(expand("border", "1px solid rgba(0, 0, 0, 0.5)").at("border-color"), color(0, 0, 0, 127));
  for (const char* kept : {"1px solid", "none", "solid 1px red", "2px"}) {
    EXPECT_EQ(expand("border", kept).count("border"), 1u) << kept;
  }
  EXPECT_EQ(expand("Margin", "1px 2px"), (Map{{"Margin", str("1px 2px")}}));  // names are exact
}

TEST(ShorthandExpansion, TransformIntoLonghands) {
  EXPECT_EQ(expand("transform", "scale(2, 3)"), (Map{{"scale-x", num(2)}, {"scale-y", num(3)}}));
  EXPECT_EQ(expand("transform", "translateX(10px) rotate(45deg)"),
            (Map{{"translate-x", len(10)}, {"rotate", num(45)}}));
  EXPECT_EQ(expand("transform", "translate(50%)"), (Map{{"transform", str("translate(50%)")}}));
  EXPECT_TRUE(expand("transform", "none").empty());
}

TEST(SelectorString, UpToBraceWithoutComments) {
  ParserCursor c("  a, b /* note */ { color: red }");
  EXPECT_EQ(parse_selector_string(c), "a, b");
  EXPECT_EQ(c.peek(), U'{');
  ParserCursor slash("a/b");
  EXPECT_EQ(parse_selector_string(slash), "a/b");
}

}  // namespace
