/*
 * Checks the Styles tab from its text helpers up to whole drawings. The helpers are called
 * directly with values and strings, while the StylesTab fixture builds an element tree, parses a
 * stylesheet and inspects the display list that render_styles fills. Expected coordinates follow
 * from a content area at (658, 33) and the 18 px rows, so they change with the spacing in the
 * drawing code.
 */
#include "lumbra2/devtools/styles.hpp"

#include <gtest/gtest.h>

#include "lumbra2/testing/devtools_fixture.hpp"
#include "lumbra2/testing/reactive.hpp"
#include "lumbra2/zss/parser.hpp"
#include "lumbra2/zss/parser/value.hpp"
#include "lumbra2/zss/style_engine.hpp"

namespace lumbra2::devtools {
namespace {

using testing::find_text;

zss::StyleValue value_of(std::string_view text) {
  zss::parser::ParserCursor cursor(text);
  auto v = zss::parser::parse_value(cursor);
  EXPECT_TRUE(v) << text;
  // A failed parse is already recorded by the EXPECT, and the default value lets the remaining
  // cases run without dereferencing an empty result.
  return v ? *v : zss::StyleValue{};
}

TEST(StyleValueText, EveryKind) {
  struct Case {
    zss::StyleValue value;
    std::string text;
    float red;  // of the value's colour
  };
  // The four text colours differ in red, so that channel alone identifies them: 0.808 orange, 0.71
  // green, 0.337 blue and 0.847 plain.
  const Case cases[] = {
      {value_of("#3B82F6"), "#3B82F6", 0.808f},
      {value_of("#3B82F680"), "#3B82F680", 0.808f},
      {value_of("12px"), "12px", 0.71f},
      {value_of("1.5em"), "1.5em", 0.71f},
      {{zss::StyleValue::Length{50, zss::LengthUnit::Percent}}, "50%", 0.71f},
      {{0.5f}, "0.5", 0.71f},
      {{std::string("a b")}, "\"a b\"", 0.808f},
      {value_of("var(--x)"), "var(--x)", 0.337f},
      {{zss::StyleValue::List{value_of("10px"), value_of("20px")}}, "10px, 20px", 0.847f},
      {{zss::StyleValue::List{}}, "", 0.847f},
      {value_of("linear-gradient(90deg, #000, #fff)"), "linear-gradient(90deg, 2 stops)", 0.847f},
      {{core::Gradient{core::RadialGradient{}}}, "radial-gradient(0 stops)", 0.847f},
      {{core::Gradient{core::ConicGradient{.stops = {{}, {}, {}}}}}, "conic-gradient(3 stops)", 0.847f},
      {{zss::StyleValue::Inherit{}}, "inherit", 0.847f},
      {{zss::StyleValue::Initial{}}, "initial", 0.847f},
      {{zss::StyleValue::Unset{}}, "unset", 0.847f},
      {{zss::StyleValue::Empty{}}, "none", 0.847f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_style_value(c.value), c.text);
    EXPECT_EQ(style_value_color(c.value).r, c.red) << c.text;
  }
}

TEST(StyleHeadLines, BudgetAndBreaks) {
  EXPECT_EQ(line_budget(334), 44u);
  // (83 - 12) / 7.2 is 9.86, just under the floor.
  EXPECT_EQ(line_budget(83), 10u) << "w - 12 below 72 still gives 10";
  EXPECT_EQ(line_budget(-50), 10u);
  using Lines = std::vector<std::string>;
  EXPECT_EQ(break_head("short {", 10), Lines{"short {"});
  // Without a separator each line is cut at exactly the budget.
  EXPECT_EQ(break_head("aaaaaaaaaabbbbbbbbbbccccc", 10), (Lines{"aaaaaaaaaa", "bbbbbbbbbb", "ccccc"}));
  // The second window is ".cc .dd .e", whose last space is at byte 7, so the line keeps 8
  // characters and ".e {" remains.
  EXPECT_EQ(break_head(".a, .bb, .cc .dd .e {", 10), (Lines{".a, .bb, ", ".cc .dd ", ".e {"}))
      << "the separator stays at the line end";
  // Eleven characters of two bytes each: counting bytes would have cut after the fifth.
  EXPECT_EQ(break_head("ééééééééééé", 10), (Lines{"éééééééééé", "é"})) << "characters, not bytes";
}

// Each draw uses a fresh engine and an emptied list, while the tree t lasts for the whole test, so
// elements added between draws accumulate.
class StylesTab : public ::testing::Test {
 protected:
  void SetUp() override { testing::reset_ui_thread(); }
  void draw(std::optional<core::ElementId> selected, std::string_view sheet, float scroll = 0, float w = 334) {
    zss::StyleEngine engine;
    auto parsed = zss::parse_stylesheet_str(sheet);
    // Leaves only draw, not the calling test; the list then still holds the previous drawing.
    ASSERT_TRUE(parsed);
    engine.load_stylesheet(std::move(*parsed));
    list = {};
    // With the default w this is the content area of a 350 px panel in a 1000 x 800 window.
    render_styles(list, {658, 33, w, 767}, t.tree, engine, selected, scroll);
  }
  testing::DevtoolsTree t;
  render::DisplayList list;
};

TEST_F(StylesTab, NothingSelectedAndElementInfo) {
  draw(std::nullopt, "");
  // A single text means that no section header was drawn either.
  ASSERT_EQ(testing::drawn_texts(list.commands()).size(), 1u);
  // Inset from the area: 658 + 4, 33 + 20 and 334 - 8.
  EXPECT_EQ(find_text(list.commands(), "Select an element to view styles")->rect, (core::Rect{662, 53, 326, 14}));
  draw(12345, "");
  EXPECT_TRUE(find_text(list.commands(), "Select an element to view styles")) << "an id no longer in the tree";

  auto& plain = t.add(std::nullopt, "Box", {10, 20, 300, 40});
  plain.hint = widget::LayoutHint::Padding{{1, 2, 3, 4.5f}};
  // The only rule targets another type, so the tab has to report that nothing matches.
  draw(plain.id(), "Text { color: #fff; }");
  const auto& cmds = list.commands();
  for (const char* text : {"(none)", "clean", "(10, 20) 300x40", "true", "0",
                           "Padding { left: 1, top: 2, right: 3, bottom: 4.5 }"}) {
    EXPECT_TRUE(find_text(cmds, text)) << text;
  }
  const auto rules = find_text(cmds, "Matching Rules");
  const auto none = find_text(cmds, "No matching rules");
  ASSERT_TRUE(rules && none);
  // Both texts sit 2 px below their row's top, so the difference is exactly one row.
  EXPECT_EQ(none->rect.y - rules->rect.y, 18) << "18 px below its header";

  auto& busy = t.add(plain.id(), "Card", {0, 0, 1, 1}, {"card", "active"});
  busy.mark_dirty(widget::kDirtyLayout | widget::kDirtyPaint);
  draw(busy.id(), "");
  EXPECT_TRUE(find_text(list.commands(), ".card .active"));
  EXPECT_TRUE(find_text(list.commands(), "LAYOUT | PAINT"));
  // This element sets no hint of its own, so the text comes from the fixture's default.
  EXPECT_TRUE(find_text(list.commands(), "Center"));
}

TEST_F(StylesTab, MatchingRulesWithSortedProperties) {
  auto& card = t.add(std::nullopt, "Box", {0, 0, 10, 10}, {"card"});
  // "width" is declared before "color" to show the sorting. The :hover rule is expected in the
  // output although the test sets up no hover, and .other must be absent.
  draw(card.id(), ".card { width: 10px; color: #3B82F6; } .other { width: 1px; } .card:hover { gap: var(--g); }");
  const auto texts = testing::drawn_texts(list.commands());
  std::vector<std::string> after;
  bool on = false;
  for (const auto& t : texts) {
    // Collects only the texts after the header, leaving out the element's facts.
    if (t.text == "Matching Rules") on = true;
    else if (on) after.push_back(t.text);
  }
  EXPECT_EQ(after, (std::vector<std::string>{".card {", "color:", "#3B82F6", "width:", "10px", "}", ".card:hover {",
                                             "gap:", "var(--g)", "}"}));
  const auto head = find_text(list.commands(), ".card {");
  EXPECT_EQ(head->rect, (core::Rect{662, 33 + 170 + 18 + 2, 322, 14}));
  // The section header, the head line and two properties come first, four rows of 18 px.
  EXPECT_EQ(find_text(list.commands(), "}")->rect.y, 33 + 170 + 18 * 4 + 2);
  // The next rule starts 22 px below the brace's row, not 18.
  EXPECT_EQ(find_text(list.commands(), ".card:hover {")->rect.y, 33 + 170 + 18 * 4 + 22 + 2);

  // Scrolled, lines above the area are left out.
  draw(card.id(), ".card { width: 10px; }", 200);
  EXPECT_FALSE(find_text(list.commands(), "Type"));
  // The property row lands at 33 - 200 + 170 + 36 = 39, inside the area, while the Type row is far
  // above it at -149.
  EXPECT_TRUE(find_text(list.commands(), "width:"));
}

}  // namespace
}  // namespace lumbra2::devtools
