/*
 * Runs the value reader over classified values, identifiers, selector text and shorthand tokens,
 * then over the expansion of shorthands into a declaration map. Small builders make the expected
 * StyleValue of a case, and most checks compare whole values with ==. A declaration can be stored
 * by two routes: parse_value followed by insert_with_shorthand_expansion, or
 * parse_declaration_into in one call. The later tests run both on the same text with the two-step
 * route as the reference, and compare the stored entries, the cursor offset and the line count. A
 * change to how one route reads or stores a value therefore has to hold for the other.
 */
#include "lumbra2/zss/parser/value.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <string>
#include <vector>

#include "support/number_text.hpp"

namespace {

using namespace lumbra2::zss;
using namespace lumbra2::zss::parser;
using Length = StyleValue::Length;

StyleValue len(float v, LengthUnit u = LengthUnit::Px) { return StyleValue{Length{v, u}}; }
StyleValue str(const char* s) { return StyleValue{std::string(s)}; }
StyleValue num(float v) { return StyleValue{v}; }
// Alpha defaults to 255, so a case names it only when the colour is translucent.
StyleValue color(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
  return StyleValue{Color{r, g, b, a}};
}

// The cursor is dropped on return, so tests that check where reading stopped build their own.
std::expected<StyleValue, ParseError> value_of(std::string_view text) {
  ParserCursor c(text);
  return parse_value(c);
}

TEST(ParseValue, ClassifiesInRuleOrder) {
  struct Case {
    const char* text;
    StyleValue want;
  };
  // Each text that stays a string here misses a rule by one detail. Units and keywords match in
  // exact case ("10PX", "Inherit"), no space may stand before a unit, and an exponent is read in a
  // bare number but not in a length: "1e3" is 1000 while "1e3px" is text. The lighten case lands
  // on 127.5 per channel and must come out as 127, not 128.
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

// The short-decimal reader must give the general reader's float, bit for
// bit, and refuse what it refuses.
TEST(ParseValue, NumbersReadAsTheGeneralReaderReadsThem) {
  // The list gathers the edges of short decimals. 16777217 is 2^24 + 1, the first whole number a
  // float cannot hold, and 9999999.9 has more digits than a float keeps. The two tiny values have
  // ten and eleven decimals. The rest are signs, bare points and malformed texts, where both
  // readers must agree on refusing or accepting.
  const char* tricky[] = {
      "0.1",        "0.2",         "0.3",          "0.85",         "0.25",       "1.25",
      "3.4028235",  "16777215",    "16777216",     "16777217",     "167772.17",  "9999999.9",
      "0.0000000001", "0.00000000001", "1.0000000000", "0.1000000000", "-0",        "-0.0",
      "5.",         ".5",          "-.5",          "007",          "1.0000001",  "0.33333334",
      "2.7182817",  "1e3",         "+2",           "-",            ".",          "",
      "1..2",       "1.2.3",       "--1",          "1-",           "0x10",       "1e39",
  };
  // Agreement on refusal comes first: if one reader gives a value and the other none, the text
  // fails, and if both refuse, it passes. Values are compared as bit patterns because == would
  // take -0 and 0 as the same.
  auto same = [](std::string_view text) {
    const auto want = support::parse_f32_text(text);
    const auto got = parse_number(text);
    if (want.has_value() != got.has_value()) return false;
    return !want || std::bit_cast<std::uint32_t>(*want) == std::bit_cast<std::uint32_t>(*got);
  };
  for (const char* t : tricky) EXPECT_TRUE(same(t)) << t;
  // A sweep of digit strings and point positions across the short range.
  for (std::uint32_t m = 0; m < (1u << 24) + 40; m += 9973) {
    const std::string digits = std::to_string(m);
    // `point` is the number of digits after the decimal point, from none ("9973.") up to eleven.
    for (std::size_t point = 0; point <= 11; ++point) {
      // Zeros are added in front when the point lies beyond the digits. For m = 9973 and point =
      // 6, two zeros give "009973" and the point goes in at index 0, making ".009973".
      std::string text = std::string(point > digits.size() ? point - digits.size() : 0, '0') + digits;
      text.insert(text.size() - std::min(point, text.size()), ".");
      ASSERT_TRUE(same(text)) << text;
      ASSERT_TRUE(same("-" + text)) << text;
    }
  }
  // The same agreement has to survive classification, both for a bare number and for the number in
  // front of a unit.
  EXPECT_EQ(value_of("0.85"), num(0.85f));
  EXPECT_EQ(value_of("1.25em"), len(1.25f, LengthUnit::Em));
}

TEST(ParseValue, StopsAtTerminatorsOutsideNesting) {
  ParserCursor c("red; width: 4px");
  EXPECT_EQ(parse_value(c), color(255, 0, 0));
  EXPECT_EQ(c.peek(), U';');

  // The ";" inside the parentheses belongs to the value. The space before "}" is trimmed from the
  // result, yet the cursor has moved past it and rests on the brace.
  ParserCursor nested("f(x;y) }");
  EXPECT_EQ(parse_value(nested), str("f(x;y)"));
  EXPECT_EQ(nested.peek(), U'}');

  ParserCursor lines("a\nb\n;");
  EXPECT_EQ(parse_value(lines), str("a\nb"));
  EXPECT_EQ(lines.line, 3u);

  // Nesting, line feeds and the end at every offset of longer texts.
  for (std::size_t n = 0; n < 40; ++n) {
    // Both endings are six bytes long, which is why the offset check subtracts 6: the cursor must
    // rest on the ";" or "}" itself. Inside the open "(" neither of these ends the value. The two
    // runs of letters grow at different rates, so brackets and line feeds fall at many offsets,
    // and the line is 3 because one line feed is in the value and one follows it.
    for (const char* end : {"; rest", "} rest"}) {
      const std::string value = std::string(n, 'x') + "f(a;b}[c]{d;e}\n" + std::string(n % 19, 'y') + ")";
      const std::string text = value + "  \n " + end;
      ParserCursor c(text);
      EXPECT_EQ(parse_value(c), str(value.c_str())) << text;
      EXPECT_EQ(c.pos, text.size() - 6) << text;
      EXPECT_EQ(c.line, 3u) << text;
    }
  }
}

TEST(ParseValue, VarReferencesAndErrors) {
  // Spaces just inside the parentheses are allowed and do not become part of the name.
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
  // Every byte next to the identifier ranges ends a name, at any length;
  // a letter of another script does not.
  const std::string pattern = "aZ_9-zA0m";
  // Lengths run from 1 to 39, so the ending byte is met at many distances from the start of the
  // name.
  for (std::size_t n = 1; n < 40; ++n) {
    std::string name;
    for (std::size_t i = 0; i < n; ++i) name += pattern[i % pattern.size()];
    // Most of these stops are direct neighbours of an accepted range: "/" and ":" enclose the
    // digits, "@" and "[" the capitals, "`" and "{" the small letters, while "," and "." enclose
    // "-". A range check that is off by one would take the stop into the name.
    for (std::string_view stop : {":", " ", "@", "[", "`", "{", "/", ".", "\x7F", ","}) {
      const std::string text = name + std::string(stop) + "x";
      ParserCursor at(text);
      EXPECT_EQ(parse_identifier(at), name) << text;
      EXPECT_EQ(at.pos, n) << text;
    }
    // The two-byte letter sits between two plain runs, so reading has to carry on after it.
    // Everything but the final ";" is expected back.
    const std::string other = name + "ё" + name + ";";
    ParserCursor at(other);
    EXPECT_EQ(parse_identifier(at), other.substr(0, other.size() - 1));
  }
  ParserCursor none(":x");
  EXPECT_EQ(parse_identifier(none).error().to_string(), R"x(UnexpectedToken("Expected identifier", 1))x");
  ParserCursor var("--accent-color:");
  EXPECT_EQ(parse_variable_name(var), "--accent-color");
  // A single "-" could begin an identifier, but a variable name needs two, and the failure is an
  // InvalidProperty instead of an UnexpectedToken.
  ParserCursor bad("-x");
  EXPECT_EQ(parse_variable_name(bad).error().to_string(),
            R"x(InvalidProperty("Expected CSS variable (--name)", 1))x");
}

TEST(TokenizeShorthand, KeepsParenthesesTogether) {
  // Space, tab and line feed each separate tokens, while the spaces after the commas do not
  // because they lie inside the parentheses.
  auto t = tokenize_shorthand(" 0 0\t4px\nrgba(0, 0, 0, 0.2) ");
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[3], "rgba(0, 0, 0, 0.2)");
}

using Map = std::map<std::string, StyleValue>;

// The value is classified before it is expanded, as in the two-step route, so `value` must be text
// that parse_value accepts. Copying into a std::map lets a test write the expected entries in any
// order.
Map expand(const char* property, const char* value) {
  Declarations d;
  auto v = value_of(value);
  EXPECT_TRUE(v) << value;
  insert_with_shorthand_expansion(d, property, *v);
  return Map(d.begin(), d.end());
}

TEST(ShorthandExpansion, EdgesCornersAndBorder) {
  // With two tokens the first goes to top and bottom, the second to right and left.
  EXPECT_EQ(expand("margin", "4px 8px"), (Map{{"margin-top", len(4)},
                                              {"margin-right", len(8)},
                                              {"margin-bottom", len(4)},
                                              {"margin-left", len(8)}}));
  // With three tokens left has none of its own and takes the value of right, here 2px.
  EXPECT_EQ(expand("padding", "1px 2px 3px"), (Map{{"padding-top", len(1)},
                                                   {"padding-right", len(2)},
                                                   {"padding-bottom", len(3)},
                                                   {"padding-left", len(2)}}));
  // A single value is copied to the sides as it was classified: "0" stays a plain number and does
  // not become a length of 0px.
  EXPECT_EQ(expand("margin", "0").at("margin-left"), num(0));
  EXPECT_EQ(expand("margin", "var(--gap)").at("margin-top"), StyleValue{StyleValue::Var{"--gap"}});
  // Five tokens are too many for four sides, so the whole text stays under the shorthand's own
  // name.
  EXPECT_EQ(expand("margin", "1px 2px 3px 4px 5px"), (Map{{"margin", str("1px 2px 3px 4px 5px")}}));
  // Unlike a length or a variable reference, the inherit keyword is not spread over the sides.
  EXPECT_EQ(expand("margin", "inherit"), (Map{{"margin", StyleValue{StyleValue::Inherit{}}}}));
  EXPECT_EQ(expand("margin", "1px var(x)").count("margin"), 1u);  // an unreadable token
  // Two tokens pair opposite corners: the first sets top-left and bottom-right, the second
  // top-right and bottom-left.
  EXPECT_EQ(expand("border-radius", "8px 0"), (Map{{"border-top-left-radius", len(8)},
                                                   {"border-top-right-radius", num(0)},
                                                   {"border-bottom-right-radius", len(8)},
                                                   {"border-bottom-left-radius", num(0)}}));
  const Map border_2px_red{{"border-top-width", len(2)},
                           {"border-right-width", len(2)},
                           {"border-bottom-width", len(2)},
                           {"border-left-width", len(2)},
                           {"border-color", color(255, 0, 0)}};
  // The style word may be left out, and when it is given it is dropped: both forms yield the same
  // five entries, none of them a style.
  EXPECT_EQ(expand("border", "2px red"), border_2px_red);
  EXPECT_EQ(expand("border", "2px solid red"), border_2px_red);
  // An alpha of 0.5 gives 127.5 and is stored as 127.
  EXPECT_EQ(expand("border", "1px solid rgba(0, 0, 0, 0.5)").at("border-color"), color(0, 0, 0, 127));
  // Expansion needs a width first and a colour at the end. A missing colour, a missing width or a
  // style in front leaves the declaration under "border".
  for (const char* kept : {"1px solid", "none", "solid 1px red", "2px"}) {
    EXPECT_EQ(expand("border", kept).count("border"), 1u) << kept;
  }
  EXPECT_EQ(expand("Margin", "1px 2px"), (Map{{"Margin", str("1px 2px")}}));  // names are exact
}

// Reading a declaration straight into the map stores what parse_value and
// insert_with_shorthand_expansion store, over what the map already holds,
// and leaves the cursor (and its line) where parse_value leaves it.
TEST(ShorthandExpansion, DeclarationReadIntoTheMapAsInTwoSteps) {
  const std::pair<const char*, const char*> cases[] = {
      {"margin", "4px 8px"},           {"margin", "1px 2px 3px 4px 5px"}, {"margin", "1px var(x)"},
      {"margin", "var(--gap) ; x"},    {"margin", "0"},                   {"margin", "-1px\n 2px"},
      {"padding", "2px 4px 6px 8px"},  {"padding", ".5px   1px  "},       {"padding", "auto 1px"},
      {"border-width", "1px 2px 3px"}, {"border-radius", "8px 0"},        {"border-radius", "6px"},
      {"border", "1px solid #cbd5e1"}, {"border", "2px"},                 {"border", "solid 1px red"},
      {"border", "1px solid red blue"}, {"border", "1px solid rgba(0, 0, 0, 0.5)"}, {"border", "#fff 1px"},
      {"transform", "rotate(45deg)"},  {"color", "red } x"},              {"width", "1px 2px"},
      {"margin", "4px 8px"},           {"margin", ""},                    {"border", "  ;"},
      {"margin", "1px\t2px"},          {"margin", "1px 2px 3px 4px"},     {"padding", "1px 2px 3px 4px 5px"},
      {"margin", "1px  rgba(0,0,0,1)"}, {"margin", "-1px auto"},          {"margin", "1px 2PX red"},
      {"padding", "1px \xC2\xA0 2px"}, {"padding", "1px ё"},              {"border-radius", "1px 2px"},
      {"border-width", "1px 0 } x"},   {"border-width", "6px"},           {"border-radius", "auto"},
      {"border", "1px red"},           {"border", "1px solid"},           {"border", "1px dashed red x"},
      {"border", "1em solid red"},     {"border", "0 none #000"},         {"border", "1px solid  red ; x"},
      {"border", "1px\nsolid red"},    {"border", "1.5 double blue"},     {"border", "1px solid ё"},
      {"width", "240px;"},             {"opacity", "-.5 ;"},              {"color", "#3b82f6}"},
      {"width", "1px\n;"},             {"width", "1px\t;"},               {"x", "a,b/*c*/ ;"},
      {"border-radius", "6px ;"},      {"border", "red;"},                {"margin", "auto}"},
      {"font-size", "1.25em"},         {"width", "var(--w);"},            {"transform", "none;"},
  };
  for (const auto& [name, text] : cases) {
    Declarations two;
    // An entry that is already present shows that an expanded margin replaces the old margin-left,
    // and that other declarations leave it alone.
    two.insert_or_assign("margin-left", len(9));
    // The copy is taken before either route writes, so both start from the same contents.
    Declarations one = two;
    ParserCursor a(text);
    auto v = parse_value(a);
    ParserCursor b(text);
    auto done = parse_declaration_into(b, one, name);
    ASSERT_EQ(done.has_value(), v.has_value()) << name << ": " << text;
    // When reading fails nothing is put into `two`. The comparison below then also requires that
    // parse_declaration_into left the map as it was, as for an empty margin.
    if (v) {
      insert_with_shorthand_expansion(two, name, std::move(*v));
    } else {
      EXPECT_EQ(done.error().to_string(), v.error().to_string());
    }
    EXPECT_EQ(one, two) << name << ": " << text;
    // The names are gathered in iteration order, so both routes must also leave the entries in the
    // same sequence.
    std::vector<std::string> one_names, two_names;
    for (const auto& entry : one) one_names.push_back(entry.first);
    for (const auto& entry : two) two_names.push_back(entry.first);
    EXPECT_EQ(one_names, two_names) << name << ": " << text;
    EXPECT_EQ(b.pos, a.pos) << name << ": " << text;
    EXPECT_EQ(b.line, a.line) << name << ": " << text;
  }
}

// Numbers and lengths read straight from a declaration are the ones
// parse_value reads, bit for bit, and anything unusual is left to it.
TEST(ShorthandExpansion, NumbersInDeclarationsReadAsParseValueReadsThem) {
  // The list sets seven digits beside eight (1234567 and 12345678, 0.1234567 and 0.12345678), with
  // leading zeros, a bare sign and doubled points next to plain numbers.
  const char* numbers[] = {"0",        "-0",      "7",         ".5",       "-.5",       "5.",      "0.1",
                           "0.85",     "1.25",    "240",       "1234567",  "12345678",  "0.1234567", "0.12345678",
                           "9999999",  "9999999.9", "16777217", "-1.5",    "1e3",       "1..2",    "1.2.3",
                           "--1",      "1-",      "-",         ".",        "+2",        "0x10",    "00000001"};
  // Besides the real units there are near misses: "p" and "pxx" around "px", the capital form, and
  // "e2", which turns "7" into the number 700 instead of giving it a unit.
  const char* units[] = {"", "px", "%", "em", "rem", "vw", "vh", "PX", "p", "pxx", "e2", "-x", "x5"};
  // Anything that is neither a number nor a length yields 0. That hides no difference, since the
  // values themselves are compared with == first.
  const auto bits = [](const StyleValue& v) -> std::uint32_t {
    if (const auto* f = std::get_if<float>(&v.value)) return std::bit_cast<std::uint32_t>(*f);
    if (const auto* l = std::get_if<StyleValue::Length>(&v.value)) return std::bit_cast<std::uint32_t>(l->value);
    return 0;
  };
  for (const char* number : numbers) {
    for (const char* unit : units) {
      const std::string value = std::string(number) + unit;
      for (const char* name : {"width", "margin", "padding"}) {
        for (const char* tail : {";", " }", "  ;"}) {
          // Written twice, the value makes a two-token shorthand for margin and padding but plain
          // text for width, so both list and single-value reading are covered.
          const std::string text = value + " " + value + tail;
          const std::string single = value + tail;
          for (const std::string& t : {single, text}) {
            Declarations one, two;
            ParserCursor a(t);
            auto v = parse_value(a);
            // No combination may fail to read: a malformed number is still accepted as text.
            ASSERT_TRUE(v) << t;
            insert_with_shorthand_expansion(two, name, std::move(*v));
            ParserCursor b(t);
            ASSERT_TRUE(parse_declaration_into(b, one, name)) << t;
            // Equal sizes, together with each key of `two` being found in `one`, mean that both
            // hold the same set of names.
            ASSERT_EQ(one.size(), two.size()) << name << ": " << t;
            for (const auto& [key, want] : two) {
              const auto got = one.find(key);
              ASSERT_NE(got, one.end()) << key.view();
              EXPECT_EQ(got->second, want) << name << ": " << t;
              // -0 and 0 compare equal: the bits must match too.
              EXPECT_EQ(bits(got->second), bits(want)) << name << ": " << t;
            }
            EXPECT_EQ(b.pos, a.pos) << t;
          }
        }
      }
    }
  }
}

// Words of a shorthand read straight from the declaration stop where the
// general scan stops: every byte that ends a word, after words of every
// length, through both readers.
TEST(ShorthandExpansion, PlainWordsEndWhereTheGeneralScanEnds) {
  const std::string enders[] = {" ", ";", "}", "(", ")", "[", "]", "{", "\x7F", "\xC3\xA9", "\t", "\n", "!", "/", ","};
  // The tails change what the word is part of. " solid red;" can complete a border, " 2px 3px 4px
  // 5px;" makes too many tokens for four sides, and the empty tail lets the following " color:
  // red" run on as part of the same value.
  const std::string tails[] = {";", " ;", "}", "  }", " 2px;", " 2px 3px 4px 5px;", " solid red;", ""};
  const char* names[] = {"margin", "border", "border-radius", "width"};
  // Only the length of the word varies. Twenty ones are about 1.1e19, still well within the range
  // of a float, so overflow plays no part.
  for (std::size_t digits = 1; digits <= 20; ++digits) {
    const std::string number(digits, '1');
    for (const std::string& ender : enders) {
      for (const std::string& tail : tails) {
        for (const char* prefix : {"", "2px "}) {
          // More declarations follow the tested one, so a reader that runs past its end shows up
          // in the stored value or the cursor offset. The "2px " prefix moves the varied word into
          // second place.
          const std::string text = prefix + number + "px" + ender + "3px" + tail + " color: red; width: 1px }";
          for (const char* name : names) {
            Declarations one, two;
            ParserCursor a(text);
            auto v = parse_value(a);
            ParserCursor b(text);
            auto done = parse_declaration_into(b, one, name);
            ASSERT_EQ(done.has_value(), v.has_value()) << name << ": " << text;
            // Both routes refused the text, so there is no value to insert and nothing further to
            // compare.
            if (!v) continue;
            insert_with_shorthand_expansion(two, name, std::move(*v));
            EXPECT_EQ(one, two) << name << ": " << text;
            EXPECT_EQ(b.pos, a.pos) << name << ": " << text;
            EXPECT_EQ(b.line, a.line) << name << ": " << text;
          }
        }
      }
    }
  }
}

TEST(ShorthandExpansion, TransformIntoLonghands) {
  EXPECT_EQ(expand("transform", "scale(2, 3)"), (Map{{"scale-x", num(2)}, {"scale-y", num(3)}}));
  // Each function in the list adds its own longhand, and the angle is stored as the plain number
  // 45 without its unit.
  EXPECT_EQ(expand("transform", "translateX(10px) rotate(45deg)"),
            (Map{{"translate-x", len(10)}, {"rotate", num(45)}}));
  // A percentage in translate does not expand, so the whole text is kept under "transform".
  EXPECT_EQ(expand("transform", "translate(50%)"), (Map{{"transform", str("translate(50%)")}}));
  // "none" does expand, but into no longhands at all, so nothing is stored, not even "transform".
  EXPECT_TRUE(expand("transform", "none").empty());
}

TEST(SelectorString, UpToBraceWithoutComments) {
  ParserCursor c("  a, b /* note */ { color: red }");
  EXPECT_EQ(parse_selector_string(c), "a, b");
  EXPECT_EQ(c.peek(), U'{');
  // A "/" without a following "*" is ordinary selector text, and with no "{" ahead the reading
  // runs to the end.
  ParserCursor slash("a/b");
  EXPECT_EQ(parse_selector_string(slash), "a/b");
}

}  // namespace
