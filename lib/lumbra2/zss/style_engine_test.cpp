// Sheets, merging and var() resolution.
#include "lumbra2/zss/style_engine.hpp"

#include <gtest/gtest.h>

#include "lumbra2/zss/parser.hpp"

namespace lumbra2::zss {
namespace {

using Length = StyleValue::Length;

StyleValue var(std::string name) { return StyleValue{StyleValue::Var{std::move(name)}}; }
StyleValue text(std::string t) { return StyleValue{std::move(t)}; }
StyleValue px(float v) { return StyleValue{Length{v, LengthUnit::Px}}; }
const StyleValue kEmpty{StyleValue::Empty{}};

// The rules differ only in their text, so the text alone tells which rule landed where.
StyleRule rule(std::string text) { return StyleRule{std::move(text), Selector::class_("x"), {}}; }

TEST(StyleSheet, MergeTakesOthersVariablesAndKeyframesAndAppendsItsRules) {
  StyleSheet a;
  a.set_variable("--shared", px(1));
  a.set_variable("--only-a", px(2));
  a.add_rule(rule("a1"));
  a.add_keyframes({"fade", {{0.0f, {}}}});
  StyleSheet b;
  b.set_variable("--shared", px(9));
  b.add_rule(rule("b1"));
  b.add_rule(rule("b2"));
  // Two steps against the single one in a: a count of 2 after the merge means replaced, where
  // joined steps would give 3.
  b.add_keyframes({"fade", {{0.5f, {}}, {1.0f, {}}}});
  a.merge(b);
  EXPECT_EQ(*a.get_variable("--shared"), px(9));
  EXPECT_EQ(*a.get_variable("--only-a"), px(2));
  ASSERT_EQ(a.rules.size(), 3u);
  EXPECT_EQ(a.rules[0].selector_text, "a1");
  EXPECT_EQ(a.rules[2].selector_text, "b2");
  EXPECT_EQ(a.get_keyframes("fade")->steps.size(), 2u);
  a.merge(b);
  EXPECT_EQ(a.rules.size(), 5u);  // merged twice, appended twice
  EXPECT_EQ(b.rules.size(), 2u);
  EXPECT_EQ(a.get_variable("--none"), nullptr);
  EXPECT_EQ(a.get_keyframes("none"), nullptr);
}

TEST(StyleEngine, LoadReplacesAndAdditionalMerges) {
  StyleSheet base;
  base.set_variable("--a", px(1));
  base.add_rule(rule("base"));
  StyleEngine engine(base);
  StyleSheet other;
  other.add_rule(rule("other"));
  // Sheets are passed by value, so base and other stay usable after a load. This one drops --a
  // together with the rule "base".
  engine.load_stylesheet(other);
  EXPECT_EQ(engine.stylesheet.get_variable("--a"), nullptr);
  ASSERT_EQ(engine.stylesheet.rules.size(), 1u);
  engine.load_additional_stylesheet(base);
  ASSERT_EQ(engine.stylesheet.rules.size(), 2u);
  EXPECT_EQ(engine.stylesheet.rules[1].selector_text, "base");
  EXPECT_TRUE(StyleEngine::empty().stylesheet.rules.empty());
}

class Resolve : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& s = engine.stylesheet;
    s.set_variable("--a", var("--b"));
    s.set_variable("--b", px(4));
    s.set_variable("--primary", StyleValue{Color{59, 130, 246, 128}});
    s.set_variable("--warning-rgb", text("245, 158, 11"));
    s.set_variable("--half", StyleValue{0.5f});
    s.set_variable("--big", StyleValue{Length{16, LengthUnit::Rem}});
    s.set_variable("--from", StyleValue{Color{255, 0, 0, 255}});
    s.set_variable("--to", text("blue"));
    s.set_variable("--list", StyleValue{StyleValue::List{px(1)}});
  }
  StyleEngine engine;
};

TEST_F(Resolve, WholeValuesAndTexts) {
  // A missing name gives Empty as a whole value but no characters in a text, hence the two spaces
  // in "1px  solid". An opening without ")" stays as written, even after an earlier reference was
  // replaced. A list writes nothing into a text, and as a whole value it comes back with its inner
  // var(--b) unresolved.
  struct Case {
    StyleValue in, want;
  } cases[] = {
      {var("--a"), px(4)},
      {var("--nope"), kEmpty},
      {text("1px var(--nope) solid"), text("1px  solid")},
      {text("1px solid var(--primary)"), text("1px solid #3b82f6")},
      {text("var(--half) var(--big) var(--a)"), text("0.5 16rem 4px")},
      {text("1px var(--a"), text("1px var(--a")},
      {text("var(--b) var(--a"), text("4px var(--a")},
      {text("var(--list)x"), text("x")},
      {text("a var(--b, red)"), text("a ")},  // the name runs to ")": "--b, red" is missing
      {text("plain"), text("plain")},
      {StyleValue{StyleValue::List{var("--b")}}, StyleValue{StyleValue::List{var("--b")}}},
      {px(3), px(3)},
  };
  // The variant index in the message tells the kind of the failing input.
  for (const auto& c : cases) EXPECT_EQ(engine.resolve_value(c.in), c.want) << ::testing::PrintToString(c.in.value.index());
  EXPECT_EQ(engine.resolve_variable(var("--a")), px(4));
}

TEST_F(Resolve, SubstitutedTextIsReadAgain) {
  // Becomes "rgba(245, 158, 11, 0.16)": one variable supplies three arguments, so the text is a
  // colour only after substitution.
  EXPECT_TRUE(std::holds_alternative<Color>(engine.resolve_value(text("rgba(var(--warning-rgb), 0.16)")).value));
  EXPECT_TRUE(std::holds_alternative<Color>(engine.resolve_value(text("darken(var(--from), 0.2)")).value));
  // --from is stored as a Color and --to as a text; both are written in before the gradient is
  // read, as "linear-gradient(#ff0000, blue)".
  EXPECT_TRUE(std::holds_alternative<core::Gradient>(
      engine.resolve_value(text("linear-gradient(var(--from), var(--to))")).value));
  // The copy shows that --a is still stored as a reference to --b, not as the 4px it resolves to.
  StyleSheet before = engine.stylesheet;
  (void)engine.resolve_value(var("--a"));
  EXPECT_EQ(engine.stylesheet.variables, before.variables);
}

// Each of these would recurse without end, exhaust the stack or grow the
// text exponentially if followed as written.
TEST(ResolveGuards, CycleLongChainAndDoublingEndQuickly) {
  StyleEngine cycle;
  cycle.stylesheet.set_variable("--a", var("--b"));
  cycle.stylesheet.set_variable("--b", var("--a"));
  cycle.stylesheet.set_variable("--t", text("x var(--t) y"));
  // --a leads to --b, which leads back to the still active --a; that one counts as missing, and
  // Empty is passed back out.
  EXPECT_EQ(cycle.resolve_value(var("--a")), kEmpty);
  EXPECT_EQ(cycle.resolve_value(text("[var(--a)]")), text("[]"));
  // The stored text is used once; its reference to itself leaves nothing between the two spaces.
  EXPECT_EQ(cycle.resolve_value(var("--t")), text("x  y"));

  StyleEngine chain;
  chain.stylesheet.set_variable("--v0", px(4));
  for (int i = 1; i < 10000; ++i) {
    chain.stylesheet.set_variable("--v" + std::to_string(i), var("--v" + std::to_string(i - 1)));
  }
  // --v9999 down to --v9744 use up the 256 references, so --v9743 counts as missing.
  EXPECT_EQ(chain.resolve_value(var("--v9999")), kEmpty);  // past the reference cap
  EXPECT_EQ(chain.resolve_value(var("--v255")), px(4));    // 256 references

  StyleEngine doubling;
  doubling.stylesheet.set_variable("--d0", text("abcdefgh"));
  // Each name doubles the one before: --d30 in full would be 8 * 2^30 bytes, while --d5 takes 1 +
  // 2 + 4 + 8 + 16 + 32 = 63 references and stays under the cap.
  for (int i = 1; i <= 30; ++i) {
    std::string prev = "var(--d" + std::to_string(i - 1) + ")";
    doubling.stylesheet.set_variable("--d" + std::to_string(i), text(prev + prev));
  }
  auto r = doubling.resolve_value(text("var(--d30)"));
  ASSERT_TRUE(std::holds_alternative<std::string>(r.value));
  // The reference cap is reached first here: at most 256 followed references of 8 bytes each give
  // 2048 bytes, far below the text cap.
  EXPECT_LE(std::get<std::string>(r.value).size(), kMaxVarText);
  // Within the caps the doubling is exact: 8 bytes times 2^5.
  EXPECT_EQ(std::get<std::string>(doubling.resolve_value(text("var(--d5)")).value).size(), 256u);
}

}  // namespace
}  // namespace lumbra2::zss
