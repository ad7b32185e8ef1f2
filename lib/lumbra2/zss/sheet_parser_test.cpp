// Sheet text to rules, custom properties and keyframes: nesting, recovery
// and the parser's own error messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "lumbra2/zss/parser.hpp"
#include "support/number_text.hpp"

namespace lumbra2::zss {
namespace {

// The declared names, sorted and joined by spaces, so that the expected texts do not depend on the
// order in which declarations are stored. Values are left out: the cases check which properties
// were read, not what they were set to.
std::string names(const Declarations& d) {
  std::vector<std::string> n;
  for (const auto& [name, value] : d) n.push_back(name);
  std::sort(n.begin(), n.end());
  std::string out;
  for (const auto& s : n) out += (out.empty() ? "" : " ") + s;
  return out;
}

// One line per rule, keyframes definition, variable and warning.
std::string render(std::string_view text) {
  parser::ZssParser p(text);
  auto parsed = p.parse();
  // Trouble inside a sheet is expected to come back as warnings beside the parsed sheet. No
  // expected text here starts with "error", so a parse that fails as a whole fails its case.
  if (!parsed) return "error " + parsed.error().to_string();
  // These names refer into parsed, as do the pointers collected below, so parsed has to live until
  // the text is built.
  const auto& [sheet, warnings] = *parsed;
  std::string out;
  // Rules are printed in sheet order, unsorted, so the cases also pin the order in which the
  // parser emits them.
  for (const StyleRule& r : sheet.rules) {
    auto s = r.selector.specificity();
    out += "rule \"" + r.selector_text + "\" " + r.selector.to_string() + " " + std::to_string(s.ids) + "," +
           std::to_string(s.classes) + "," + std::to_string(s.types) + " [" + names(r.declarations) + "]\n";
  }
  // Sorted by name to give a stable text whatever order the sheet's own container has.
  std::map<std::string, const KeyframesDefinition*> frames;
  for (const auto& [name, k] : sheet.keyframes) frames[name] = &k;
  for (const auto& [name, k] : frames) {
    out += "keyframes " + name;
    // Steps keep their stored order, which lets the cases see that the parser sorts them by
    // offset.
    for (const auto& step : k->steps) out += " " + support::format_f32(step.offset) + "[" + names(step.properties) + "]";
    out += "\n";
  }
  // The map again serves only to sort. Only names are printed, so a variable's value is not
  // checked here.
  std::map<std::string, StyleValue> vars(sheet.variables.begin(), sheet.variables.end());
  for (const auto& [name, v] : vars) out += "var " + name + "\n";
  for (const auto& w : warnings) out += "warning " + std::to_string(w.line) + " " + w.message + "\n";
  return out;
}

// An input sheet and the exact text render must return for it, line ends included.
struct Case {
  std::string_view text, want;
};

template <std::size_t N>
void check_all(const Case (&cases)[N]) {
  // The input is added to the failure message, since the rendered text alone may not tell which
  // case failed. EXPECT_EQ lets the remaining cases run.
  for (const auto& c : cases) EXPECT_EQ(render(c.text), c.want) << c.text;
}

// Each case checks two results that are built differently: the selector text joined from the
// written pieces, and the parsed chain with its combinators. A nested selector list shows the gap:
// ".a { .b, .c }" keeps the text ".a .b, .c", yet both chains start with .a. A parent without
// declarations of its own yields no rule. Declarations on either side of a nested rule become
// separate rules, so the Button case with color, a nested hover and opacity gives three rules in
// written order.
TEST(SheetNesting, SelectorsAndTextsOfNestedRules) {
  const Case cases[] = {
      {".card { > .title { color: red } }",
       "rule \".card > .title\" Complex(.card Child .title) 0,2,0 [color]\n"},
      {"Button:hover { .label { color: red } }",
       "rule \"Button:hover .label\" Complex(Button Descendant .label) 0,1,1 [color]\n"},
      {".a { .b, .c { color: red } }",
       "rule \".a .b, .c\" List(.a Descendant .b | .a Descendant .c) 0,2,0 [color]\n"},
      {"A, B { .x { color: red } }", "rule \"A .x\" Complex(A Descendant .x) 0,1,1 [color]\n"},
      {"@media x { .a { color: red } }", "rule \"media x .a\" Complex(media Descendant x Descendant .a) 0,1,2 [color]\n"},
      {"Button { &:hover { color: red } }", "rule \"Button:hover\" TypePseudo(Button, hover) 0,1,1 [color]\n"},
      {"Button { &.active { color: red } }",
       "rule \"Button.active\" Complex(Button Descendant .active) 0,1,1 [color]\n"},
      {"Button:hover { & { color: red } }", "rule \"Button:hover\" Type(Button) 0,0,1 [color]\n"},
      {".a { + .b { ~ .c { color: red } } }",
       "rule \".a + .b ~ .c\" Complex(.a Adjacent .b GeneralSibling .c) 0,3,0 [color]\n"},
      {".a { & > .b { color: red } }", "rule \".a > .b\" Complex(.a Child .b) 0,2,0 [color]\n"},
      {"Button.primary { color: red }", "rule \"Button.primary\" Complex({Button.primary}) 0,1,1 [color]\n"},
      {"#x:hover { color: red } *:hover { color: red }",
       "rule \"#x:hover\" Id(x) 1,0,0 [color]\nrule \"*:hover\" Universal 0,0,0 [color]\n"},
      {"Button { color: red; &:hover { color: blue } opacity: 0.5 }",
       "rule \"Button\" Type(Button) 0,0,1 [color]\n"
       "rule \"Button:hover\" TypePseudo(Button, hover) 0,1,1 [color]\n"
       "rule \"Button\" Type(Button) 0,0,1 [opacity]\n"},
      {".only { .nested { color: red } }", "rule \".only .nested\" Complex(.only Descendant .nested) 0,2,0 [color]\n"},
      {".a { .b { .c { .d > .e { color: red } } } }",
       "rule \".a .b .c .d > .e\" Complex(.a Descendant .b Descendant .c Descendant .d Child .e) 0,5,0 [color]\n"},
  };
  check_all(cases);
}

// A block that fails is dropped with a warning and reading goes on behind it. The cases also fix
// some less obvious results: margin is expanded into four longhands in a rule but stays whole in a
// keyframe step; a second @keyframes of the same name replaces the first; steps are sorted by
// offset, and two at 50% stay separate in written order; 150% is kept as 1.5 rather than clamped;
// an unclosed comment swallows the rest of the sheet. Warning lines count from 1 and name the line
// where reading failed, 3 for the selector spread over two lines.
TEST(SheetParser, ItemsAndRecovery) {
  const Case cases[] = {
      {"", ""},
      {" \n /* a */ /* b */\t", ""},
      {"Button { color: red }", "rule \"Button\" Type(Button) 0,0,1 [color]\n"},
      {".x { color red } .y { color: red }",
       "rule \".y\" Class(y) 0,1,0 [color]\nwarning 1 UnexpectedToken(\"Expected ':', got Some('r')\", 1)\n"},
      // What a failed block had read is gone before the next rule.
      {".x { width: 1px; color red } .y { opacity: 1 }",
       "rule \".y\" Class(y) 0,1,0 [opacity]\nwarning 1 UnexpectedToken(\"Expected ':', got Some('r')\", 1)\n"},
      {".x { color: red", "warning 1 UnclosedBlock(\".x\", 1)\n"},
      {".a { margin: 4px 8px }", "rule \".a\" Class(a) 0,1,0 [margin-bottom margin-left margin-right margin-top]\n"},
      {":root { --a: 1px; --b: 2px } :root { --a: 3px }", "var --a\nvar --b\n"},
      {"@keyframes f { to { opacity: 1 } from { opacity: 0 } 50 { opacity: 0.5 } }",
       "keyframes f 0[opacity] 0.5[opacity] 1[opacity]\n"},
      {"@keyframes f { 0% { margin: 4px 8px } }", "keyframes f 0[margin]\n"},
      {"@keyframes f { from { a: 1 } } @keyframes f { to { b: 1 } }", "keyframes f 1[b]\n"},
      {"@keyframes f { 150% { a: 1 } 50% { b: 1 } 50% { c: 1 } }", "keyframes f 0.5[b] 0.5[c] 1.5[a]\n"},
      {"/* never closed .a { color: red }", ""},
      {".a\n.b\n{ color red }", "warning 3 UnexpectedToken(\"Expected ':', got Some('r')\", 3)\n"},
      {".a { :root { --x: 1 } } .b { color: red }",
       "rule \"} .b\" Class(b) 0,1,0 [color]\nwarning 1 UnexpectedToken(\"Expected identifier\", 1)\n"},
      // The skip stops after the nested block; the rest is top-level text.
      {".a { color red; .b { x: 1 } } .c { color: red }",
       "rule \"} .c\" Class(c) 0,1,0 [color]\n"
       "warning 1 UnexpectedToken(\"Expected ':', got Some('r')\", 1)\n"},
      // Flushed declarations and finished nested rules stay when the block fails.
      {".a { color: red; .b { color: red } x }",
       "rule \".a\" Class(a) 0,1,0 [color]\nrule \".a .b\" Complex(.a Descendant .b) 0,2,0 [color]\n"
       "warning 1 UnexpectedToken(\"Expected ':', got Some('}')\", 1)\n"},
  };
  check_all(cases);
}

// The character in "got Some(...)" is the next one unread after white space, and None stands for
// the end of the text. UnclosedBlock names what was left open: the selector text, root or the
// @keyframes name. A variable read before its :root block turns out to be unclosed stays in the
// sheet, hence the "var --a" line before that warning.
TEST(SheetParser, EveryErrorMessage) {
  // An error inside a step skips past the step's "}": the block's own "}"
  // is then read as a rule's selector text.
  const Case cases[] = {
      {":rootx", "warning 1 UnexpectedToken(\"Expected '{', got Some('x')\", 1)\n"},
      {":root { --a 1 }", "warning 1 UnexpectedToken(\"Expected ':', got Some('1')\", 1)\n"},
      {":root { --a: 1", "var --a\nwarning 1 UnclosedBlock(\"root\", 1)\n"},
      {"@keyframes f x", "warning 1 UnexpectedToken(\"Expected '{' after @keyframes f\", 1)\n"},
      {"@keyframes f { x { a: 1 } }", "warning 1 InvalidValue(\"\", \"keyframe percentage\", 1)\n"
       "warning 1 UnexpectedToken(\"Expected '{', got None\", 1)\n"},
      {"@keyframes f { 1.2.3 { a: 1 } }", "warning 1 InvalidValue(\"1.2.3\", \"keyframe percentage\", 1)\n"
       "warning 1 UnexpectedToken(\"Expected '{', got None\", 1)\n"},
      {"@keyframes f { 0%, 100% { a: 1 } }", "warning 1 UnexpectedToken(\"Expected '{' in @keyframes step\", 1)\n"
       "warning 1 UnexpectedToken(\"Expected '{', got None\", 1)\n"},
      {"@keyframes f { 0% { a 1 } }", "warning 1 UnexpectedToken(\"Expected ':' in @keyframes declaration\", 1)\n"
       "warning 1 UnexpectedToken(\"Expected '{', got None\", 1)\n"},
      {"@keyframes f { 0% { a: 1 }", "warning 1 UnclosedBlock(\"@keyframes f\", 1)\n"},
      {"{ color: red }", "warning 1 EmptySelector(1)\n"},
      {".a", "warning 1 UnexpectedToken(\"Expected '{', got None\", 1)\n"},
      {".a { color }", "warning 1 UnexpectedToken(\"Expected ':', got Some('}')\", 1)\n"},
      {". { color: red }", "warning 1 InvalidSelector(\".\", 1)\n"},
  };
  check_all(cases);
}

// The shorter entry point returns the sheet alone: the broken .x block leaves no trace, and it
// does not turn the result into an error.
TEST(SheetParser, StylesheetStrDropsWarnings) {
  auto sheet = parse_stylesheet_str(".x { color red } .y { color: red }");
  ASSERT_TRUE(sheet.has_value());
  // Stops the test on a wrong count, as the next line indexes the first rule.
  ASSERT_EQ(sheet->rules.size(), 1u);
  EXPECT_EQ(sheet->rules[0].selector_text, ".y");
}

// Nested blocks are read by recursion; theme text must not be able to
// exhaust the stack.
TEST(SheetParser, NestingDeeperThan32LevelsFailsAndIsSkipped) {
  std::string deep = ".keep { color: red }\n";
  for (int i = 0; i < 100000; ++i) deep += ".a{";
  for (int i = 0; i < 100000; ++i) deep += "}";
  parser::ZssParser p(deep);
  auto parsed = p.parse();
  ASSERT_TRUE(parsed.has_value());
  const auto& [sheet, warnings] = *parsed;
  // Only the rule before the deep one is left, which also shows that the failure does not discard
  // what was read earlier.
  ASSERT_EQ(sheet.rules.size(), 1u);
  EXPECT_EQ(sheet.rules[0].selector_text, ".keep");
  ASSERT_FALSE(warnings.empty());
  // Only the first warning is pinned; the test leaves open how many more follow from the remaining
  // text.
  EXPECT_EQ(warnings[0].message, "UnexpectedToken(\"Nesting deeper than 32 levels\", 2)");

  std::string ok = "";
  // 33 blocks are the outermost one and 32 nested inside it, which must still be accepted.
  for (int i = 0; i < 33; ++i) ok += ".a{";
  ok += "color: red";
  for (int i = 0; i < 33; ++i) ok += "}";
  // Only the innermost block has a declaration, so the 32 around it add no rules of their own.
  EXPECT_EQ(parse_stylesheet_str(ok)->rules.size(), 1u);
}

// Selector texts long enough to be scanned in wide steps, with each sign
// the scan notes standing at every offset from the start of a step: the
// type name grows one letter at a time.
TEST(SheetParser, LongSelectorsAtEveryOffset) {
  // NAME stands for the growing type name. Several cases end in an unclosed .x rule on purpose:
  // its warning carries a line number, which is right only if the line breaks inside the long
  // selector before it were counted. In the comment case the "{" within the comment must not open
  // the block, and removing the comment leaves the two spaces around it in the selector text.
  const Case cases[] = {
      {"NAME .b > .c { color: red }\n.x { color: red",
       "rule \"NAME .b > .c\" Complex(NAME Descendant .b Child .c) 0,2,1 [color]\n"
       "warning 2 UnclosedBlock(\".x\", 2)\n"},
      {"NAME,\n.b { color: red }\n.x { color: red",
       "rule \"NAME,\n.b\" List(NAME | .b) 0,1,0 [color]\nwarning 3 UnclosedBlock(\".x\", 3)\n"},
      {"NAME .b \n \t{ color: red }\n.x { color: red",
       "rule \"NAME .b\" Complex(NAME Descendant .b) 0,1,1 [color]\nwarning 3 UnclosedBlock(\".x\", 3)\n"},
      {"NAME /* a\n{ */ .b { color: red }\n.x { color: red",
       "rule \"NAME  .b\" Complex(NAME Descendant .b) 0,1,1 [color]\nwarning 3 UnclosedBlock(\".x\", 3)\n"},
      {"NAME / .b\n{ color: red }\n.x { color: red",
       "rule \"NAME / .b\" Complex({NAME.b}) 0,1,1 [color]\nwarning 3 UnclosedBlock(\".x\", 3)\n"},
      {".a:is(NAME, .b) { color: red }",
       "rule \".a:is(NAME, .b)\" Complex({NAME.a.b} :is) 0,3,1 [color]\n"},
      {"NAME .b { color: red", "warning 1 UnclosedBlock(\"NAME .b\", 1)\n"},
  };
  // Each extra letter moves all that follows the name by one byte, over 40 positions in a row.
  for (std::size_t letters = 1; letters <= 40; ++letters) {
    const std::string name = "T" + std::string(letters - 1, 't');
    // Applied to the input and the expected text alike, so that both grow together. The search
    // starts over after each replacement and still ends, because a name made of T and t never
    // contains NAME.
    auto named = [&](std::string_view text) {
      std::string out(text);
      for (std::size_t at; (at = out.find("NAME")) != std::string::npos;) out.replace(at, 4, name);
      return out;
    };
    for (const auto& c : cases) EXPECT_EQ(render(named(c.text)), named(c.want)) << named(c.text);
  }
}

}  // namespace
}  // namespace lumbra2::zss
