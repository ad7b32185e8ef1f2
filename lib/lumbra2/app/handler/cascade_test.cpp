/*
 * Runs the style cascade over small trees of recording elements and checks both the resulting
 * styles and the amount of work done. Stylesheet text is parsed into an engine, elements go into
 * the fixture's tree, and a pass writes base and state styles to the elements, layout inputs to
 * their nodes and the root's background to the clear colour. Inserting or reclassing an element
 * marks it and a pass uses the marks up, so tests of partial restyling run one pass first. The
 * closing tests check traversal order, selector classification and the first-build loop without
 * the fixture.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <typeindex>

#include "lumbra2/app/handler/styling.hpp"
#include "lumbra2/perf/perf.hpp"
#include "lumbra2/testing/style_recorder.hpp"
#include "lumbra2/widget/tree.hpp"
#include "lumbra2/zss/parser.hpp"
#include "lumbra2/zss/style_engine.hpp"
#include "support/log.hpp"

namespace lumbra2::app::handler {
namespace {

// Profiling is decided once per process, on first use: every pass of this
// binary runs with its counters on.
const bool kProfiling = [] {
  // The last argument overwrites a value inherited from the environment, so the counters cannot be
  // turned off from outside. is_enabled() is asked right after, which makes this the first use.
  setenv("LUMBRA_PROFILE", "1", 1);
  return perf::is_enabled();
}();

using testing::StyleRecorder;
using widget::ElementTree;
using widget::InlineStyles;
using zss::Color;
using zss::StyleValue;

// The text must parse, because the sheet is moved out of the result straight away. ASSERT_TRUE is
// not possible in a function that returns a value.
zss::StyleEngine engine_of(std::string_view text) {
  auto sheet = zss::parse_stylesheet_str(text);
  EXPECT_TRUE(sheet.has_value());
  return zss::StyleEngine(std::move(*sheet));
}

StyleValue red() { return StyleValue{Color{255, 0, 0, 255}}; }
StyleValue blue() { return StyleValue{Color{0, 0, 255, 255}}; }
StyleValue px(float v) { return StyleValue{StyleValue::Length{v, zss::LengthUnit::Px}}; }

class Cascade : public ::testing::Test {
 protected:
  // Every node gets the same type_index, so selectors such as Box or Card can only tell elements
  // apart by the type string held in the recorder. Passing nullopt as the parent inserts a root.
  ElementId add(std::optional<ElementId> parent, std::string type, std::vector<std::string> classes = {},
                InlineStyles inline_styles = {}) {
    return tree.insert_with_type_id_and_inline(std::make_unique<StyleRecorder>(std::move(type), std::move(classes)),
                                               parent, std::type_index(typeid(StyleRecorder)),
                                               std::move(inline_styles));
  }
  // The cast holds because add() puts nothing but StyleRecorder objects into the tree. The id must
  // be a live one, as the result of get() is dereferenced unchecked.
  StyleRecorder& el(ElementId id) { return static_cast<StyleRecorder&>(*tree.get(id)); }
  const zss::ComputedStyle& base(ElementId id) { return el(id).base; }
  StylePassStats pass(const zss::StyleEngine& engine) { return apply_styles(tree, engine, clear); }
  // New classes alone would go unnoticed: a pass visits only marked elements and what lies below
  // them, so the mark has to go with the change.
  void reclass(ElementId id, std::vector<std::string> classes) {
    el(id).set_classes(std::move(classes));
    tree.mark_needs_style(id);
  }

  ElementTree tree;
  std::array<float, 4> clear{0.5f, 0.5f, 0.5f, 0.5f};
};

TEST_F(Cascade, SpecificityThenSourceOrderDecidesAndStatesOverrideTheBase) {
  auto engine = engine_of(
      ".a { color: blue; opacity: 0.1 } .a { opacity: 0.2 } .a.b { color: red } Box.a { color: blue }"
      " .a:hover { color: blue } .a:pressed { opacity: 0.9 } .a:focus { opacity: 0.2 }");
  ElementId root = add(std::nullopt, "Box", {"a", "b"});
  pass(engine);
  // .a.b (0,2,0) beats Box.a (0,1,1) and .a; the later .a sets opacity.
  EXPECT_EQ(*base(root).get("color"), red());
  EXPECT_EQ(*base(root).get("opacity"), StyleValue{0.2f});
  // The slots run hover, pressed, focus, followed by two that no rule here fills.
  const auto& states = el(root).states;
  ASSERT_TRUE(states[0]) << "hover";
  EXPECT_EQ(*states[0]->get("color"), blue()) << "a state wins whatever the base rule's specificity";
  ASSERT_TRUE(states[1]) << "pressed is the active state";
  EXPECT_EQ(*states[1]->get("opacity"), StyleValue{0.9f});
  // The focus rule sets opacity to 0.2, which the later .a rule already gave the base, so nothing
  // is left to store and the slot stays empty.
  EXPECT_FALSE(states[2]) << "a focus style equal to the base is dropped";
  EXPECT_FALSE(states[3]);
  EXPECT_FALSE(states[4]);
  // The order matters: reset has to come before apply, or it would wipe what apply has just set.
  // The layout hint is asked for on both sides of the restyle.
  EXPECT_EQ(el(root).calls, (std::vector<std::string>{"layout_hint", "reset", "apply", "transitions", "keyframes",
                                                       "layout_hint"}));
}

TEST_F(Cascade, InlineStylesGoIntoTheBaseOnlyAndUniversalRulesReachKeylessElements) {
  auto engine = engine_of("* { opacity: 0.5 } .a:hover { opacity: 1 }");
  ElementId root = add(std::nullopt, "Box", {"a"}, {{"color", red()}, {"opacity", StyleValue{0.3f}}});
  // With no type and no class, only the universal rule can reach this element. Its red comes from
  // the root's inline style, which is handed down just like a value from the sheet.
  ElementId bare = add(root, "", {}, {{"width", px(4)}});
  pass(engine);
  EXPECT_EQ(*base(root).get("opacity"), StyleValue{0.3f});
  ASSERT_TRUE(el(root).states[0]);
  EXPECT_EQ(*el(root).states[0]->get("opacity"), StyleValue{1.0f});
  EXPECT_EQ(el(root).states[0]->get("color"), nullptr) << "inline styles are not in the state styles";
  EXPECT_EQ(*base(bare).get("opacity"), StyleValue{0.5f});
  EXPECT_EQ(*base(bare).get("color"), red()) << "inherited";
}

TEST_F(Cascade, WindowStateAndUnknownPseudoClassesInMainAndSecondaryWindows) {
  // An unknown pseudo-class such as :disabled is ignored in the main window, so its rule applies
  // to every Button. The last rule is a selector list: it goes into the base and not into a hover
  // style, which gives the child its width with no pointer near it.
  auto engine = engine_of(
      "Button:disabled { opacity: 0.5 } .w:window-focused { color: red } .w { color: blue }"
      " .a:hover, .b:hover { width: 3px }");
  ElementId root = add(std::nullopt, "Button", {"w"});
  ElementId child = add(root, "Text", {"b"});
  pass(engine);
  EXPECT_EQ(*base(root).get("opacity"), StyleValue{0.5f});
  EXPECT_EQ(*base(root).get("color"), blue()) << "window-focused is off";
  EXPECT_EQ(*base(child).get("width"), px(3)) << "a selector list has no state";

  // No element is reclassed here. As a pass visits only what is marked, set_window_flags() itself
  // has to cause the restyle.
  tree.set_window_flags(4);
  pass(engine);
  EXPECT_EQ(*base(root).get("color"), red()) << "(0,2,0) beats .w once the window has focus";

  ElementTree secondary;
  ElementId s_root = secondary.insert_with_type_id(std::make_unique<StyleRecorder>("Button", std::vector<std::string>{"w"}),
                                                   std::nullopt, std::type_index(typeid(StyleRecorder)));
  StylePassStats stats = apply_styles_to_tree(secondary, engine);
  auto& s_el = static_cast<StyleRecorder&>(*secondary.get(s_root));
  EXPECT_EQ(s_el.base.get("opacity"), nullptr) << "no unknown pseudo-class in a secondary window";
  EXPECT_EQ(*s_el.base.get("color"), blue());
  // One element visited and restyled, with all four rules of the sheet tested against it.
  EXPECT_EQ(stats, (StylePassStats{1, 1, 4}));
  // The field is written directly, without set_window_flags(), and the next pass over the
  // secondary tree must still see the focus.
  secondary.window_flags = 4;
  (void)apply_styles_to_tree(secondary, engine);
  EXPECT_EQ(*s_el.base.get("color"), red());
}

TEST_F(Cascade, KeywordsResolveAgainstWhatTheParentHandsDown) {
  auto engine = engine_of(
      "Col { color: red; background-color: red; width: 5px } "
      "Txt { color: inherit; background-color: inherit; width: inherit; font-size: unset; cursor: initial }"
      " Deep { color: inherit }");
  // Top matches no rule and so hands down nothing. That makes inherit on its child Deep come out
  // empty, while Txt gets red from Col.
  ElementId top = add(std::nullopt, "Top");
  ElementId txt = add(add(top, "Col"), "Txt");
  ElementId lone = add(top, "Deep");
  pass(engine);
  EXPECT_EQ(*base(txt).get("color"), red());
  // Col does set background-color and width, but neither is handed down to children, so inherit
  // finds nothing. The entry stays in the style as Empty instead of keeping the keyword or
  // disappearing.
  EXPECT_EQ(*base(txt).get("background-color"), StyleValue{StyleValue::Empty{}});
  EXPECT_EQ(*base(txt).get("width"), StyleValue{StyleValue::Empty{}});
  EXPECT_EQ(*base(txt).get("font-size"), StyleValue{StyleValue::Empty{}});
  EXPECT_EQ(*base(txt).get("cursor"), StyleValue{StyleValue::Empty{}});
  // The typed accessor treats an Empty entry as no colour, so readers need not know about the
  // keywords.
  EXPECT_FALSE(base(txt).background_color());
  EXPECT_EQ(*base(lone).get("color"), StyleValue{StyleValue::Empty{}}) << "nothing handed down";
}

TEST_F(Cascade, RootBackgroundSetsTheClearColour) {
  auto engine = engine_of("Root { background: white } Other { color: red }");
  add(std::nullopt, "Root");
  pass(engine);
  EXPECT_EQ(clear, (std::array<float, 4>{1, 1, 1, 1}));

  ElementTree other;
  // The swap puts an empty tree into the fixture, because add() and pass() work only on that
  // member. The old tree stays alive in the local variable.
  std::swap(tree, other);
  // A colour that no rule in this test produces, so any write by the pass would show.
  clear = {0.25f, 0, 0, 1};
  add(std::nullopt, "Other");
  pass(engine);
  EXPECT_EQ(clear, (std::array<float, 4>{0.25f, 0, 0, 1})) << "no background leaves it";

  auto dark = engine_of("Root { background: rgba(128, 0, 0, 0.5) }");
  ElementTree third;
  std::swap(tree, third);
  add(std::nullopt, "Root");
  pass(dark);
  // Colour channels are converted from sRGB to linear: 128 / 255 is about 0.502, which becomes
  // about 0.216. Alpha is not converted, only cut to a whole step: 0.5 × 255 = 127.5 becomes 127.
  // White gives 1 either way, so only this colour shows the conversion.
  EXPECT_NEAR(clear[0], 0.2158605f, 1e-6f);
  EXPECT_EQ(clear[1], 0.0f);
  EXPECT_NEAR(clear[3], 127.0f / 255.0f, 1e-6f);
}

TEST_F(Cascade, LayoutInputsFollowTheBaseAndAreClearedWithIt) {
  auto engine = engine_of(".m { margin-left: auto; margin-top: 4px; flex-grow: -1 } .g { flex-grow: 2 }");
  ElementId root = add(std::nullopt, "Box", {"m"});
  pass(engine);
  // The pointer is kept across the later passes. That holds only while nothing is inserted into or
  // removed from the tree.
  const widget::ElementNode* node = tree.storage.get(root);
  EXPECT_TRUE(node->has_style_margin);
  // An auto margin counts as 0 here, and only the 4 of margin-top remains.
  EXPECT_EQ(node->style_margin, (widget::Edges{0, 4, 0, 0}));
  // The sheet asks for -1, and negative growth is raised to 0 before layout sees it.
  EXPECT_EQ(node->flex_grow, 0.0f);
  EXPECT_TRUE(node->has_style);

  reclass(root, {"g"});
  pass(engine);
  // The .g rule has no margin, so the one from .m must be withdrawn and not merely left as it was.
  EXPECT_FALSE(node->has_style_margin);
  EXPECT_EQ(node->flex_grow, 2.0f);

  // Nothing matches any more: the element is reset, and so is what layout
  // reads from its style.
  reclass(root, {"none"});
  pass(engine);
  EXPECT_FALSE(node->has_style);
  EXPECT_EQ(node->flex_grow, 0.0f);
  EXPECT_TRUE(el(root).base.empty());
  EXPECT_FALSE(el(root).states[0]);
}

TEST_F(Cascade, APassVisitsOnlyMarkedSubtrees) {
  // The rules .p and .c are simple, .p .c is complex. Both .c boxes share one key, so the five
  // elements make four keys: 4 × 2 + 5 × 1 = 13 rule tests.
  auto engine = engine_of(".p { color: red } .c { opacity: 0.5 } .p .c { width: 1px }");
  ElementId root = add(std::nullopt, "Root");
  ElementId p = add(root, "Box", {"p"});
  ElementId c1 = add(p, "Box", {"c"});
  ElementId c2 = add(p, "Box", {"c"});
  ElementId other = add(root, "Box");
  // Three simple rules once per distinct key (Root, Box.p, Box.c, Box), one
  // complex rule per element.
  EXPECT_EQ(pass(engine), (StylePassStats{5, 5, 4 * 2 + 5 * 1}));
  EXPECT_EQ(*base(c2).get("width"), px(1));

  // The recorded calls are emptied first, so that an empty list afterwards proves the pass left
  // the element alone.
  for (ElementId id : {root, p, c1, c2, other}) el(id).calls.clear();
  EXPECT_EQ(pass(engine), (StylePassStats{}));
  EXPECT_TRUE(el(root).calls.empty());

  reclass(p, {"q"});
  // The mark on p brings its two children along, as .p .c depends on it. That is three elements
  // with two keys, Box.q and Box.c: 2 × 2 + 3 × 1 = 7. The root and the other box stay untouched.
  EXPECT_EQ(pass(engine), (StylePassStats{3, 3, 2 * 2 + 3 * 1}));
  EXPECT_TRUE(el(root).calls.empty());
  EXPECT_TRUE(el(other).calls.empty());
  EXPECT_EQ(base(c2).get("width"), nullptr);
  // The red was inherited from p and has to go with it, although c2 itself never changed.
  EXPECT_EQ(base(c2).get("color"), nullptr);
}

TEST_F(Cascade, AChildRestyledAloneKeepsWhatItsParentHandsDown) {
  auto engine = engine_of("Column { color: red; font-size: 20px; width: 10px } .t { opacity: 1 } .u { opacity: 0 }");
  ElementId column = add(std::nullopt, "Column");
  ElementId row = add(column, "Row");
  ElementId text = add(row, "Text", {"t"});
  pass(engine);
  reclass(text, {"u"});
  // Only the text is visited: three simple rules for one key and no complex rule. Its colour and
  // font size must still arrive from Column by way of Row, neither of which is restyled in this
  // pass.
  EXPECT_EQ(pass(engine), (StylePassStats{1, 1, 3 + 0}));
  EXPECT_EQ(*base(text).get("color"), red());
  EXPECT_EQ(*base(text).get("font-size"), px(20));
  EXPECT_EQ(base(text).get("width"), nullptr);
  EXPECT_EQ(*base(text).get("opacity"), StyleValue{0.0f});
}

TEST_F(Cascade, ADescendantRestyledForItsParentLosesWhatItsNewStyleDrops) {
  auto engine = engine_of(".sel Cell { background: blue } Cell { color: red }");
  ElementId row = add(std::nullopt, "Row", {"sel"});
  ElementId cell = add(row, "Cell");
  pass(engine);
  EXPECT_EQ(*el(cell).applied.get("background"), blue());
  // The cell is restyled only because its parent is marked. It still needs its own reset, or the
  // blue background would stay applied although no rule gives it any longer.
  reclass(row, {});
  pass(engine);
  EXPECT_EQ(el(cell).applied.get("background"), nullptr);
  EXPECT_EQ(*el(cell).applied.get("color"), red());
}

// Restyling what changed gives what restyling everything gives.
TEST_F(Cascade, IncrementalPassesEqualAWholeTreePass) {
  // The rules cover what can make a change reach other elements: inherited values, ancestors,
  // direct parents and previous siblings.
  auto engine = engine_of(
      "Card { color: red; font-family: A } .hot Label { color: blue } .hot > Label:hover { opacity: 0.5 }"
      " Label + Label { width: 2px } .x { font-size: 30px } Label { cursor: pointer }");
  ElementId root = add(std::nullopt, "Root");
  std::vector<ElementId> cards, labels;
  for (int c = 0; c < 3; ++c) {
    cards.push_back(add(root, "Card", {}));
    for (int l = 0; l < 3; ++l) labels.push_back(add(cards.back(), "Label", {}));
  }
  pass(engine);
  // Index 4 is the middle label of cards[1], so one mark lies inside a subtree that is marked
  // already. Index 7 is in cards[2] and gets a pass of its own.
  reclass(cards[1], {"hot"});
  reclass(labels[4], {"x"});
  pass(engine);
  reclass(labels[7], {"x"});
  pass(engine);

  ElementTree fresh;
  // From here until the next swap the fixture works on the fresh tree, and the local variable
  // holds the one restyled in steps.
  std::swap(tree, fresh);
  ElementId f_root = add(std::nullopt, "Root");
  std::size_t n = 0;
  for (int c = 0; c < 3; ++c) {
    ElementId card = add(f_root, "Card", c == 1 ? std::vector<std::string>{"hot"} : std::vector<std::string>{});
    // The counter n runs on across the cards from 0 to 8, so it matches the indices of labels
    // above.
    for (int l = 0; l < 3; ++l, ++n) {
      ElementId label = add(card, "Label", n == 4 || n == 7 ? std::vector<std::string>{"x"} : std::vector<std::string>{});
      (void)label;
    }
  }
  pass(engine);
  std::vector<ElementId> fresh_order = dfs_order(tree, f_root);
  // After swapping back, el() reads the tree restyled in steps and the fresh one is read through
  // the local variable. Elements are then paired by their place in the order, so the ids need not
  // agree.
  std::swap(tree, fresh);
  std::vector<ElementId> order = dfs_order(tree, root);
  // The loop indexes both lists by one counter, so unequal lengths must end the test.
  ASSERT_EQ(order.size(), fresh_order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    auto& a = el(order[i]);
    auto& b = static_cast<StyleRecorder&>(*fresh.get(fresh_order[i]));
    EXPECT_EQ(a.base, b.base) << i;
    EXPECT_EQ(a.states, b.states) << i;
  }
}

// A run of siblings alike is matched once; what tells them apart (a rule
// on previous siblings, their classes, their parents) still does.
TEST_F(Cascade, SiblingsAlikeDifferWhereTheirSiblingsClassesOrParentsDo) {
  auto engine = engine_of(
      "Label { color: red } Label + Label { width: 2px } .x ~ Label { height: 3px } .x { opacity: 0.5 }"
      " .hot Label { font-size: 30px } .hot > Label + Label:hover { opacity: 0.25 }");
  ElementId root = add(std::nullopt, "Root");
  ElementId hot = add(root, "Card", {"hot"});
  std::vector<ElementId> labels;
  for (int i = 0; i < 5; ++i) labels.push_back(add(hot, "Label", i == 2 ? std::vector<std::string>{"x"} : std::vector<std::string>{}));
  ElementId cold = add(root, "Card");
  ElementId other = add(cold, "Label");
  pass(engine);

  struct Expected {
    ElementId id;
    bool width, height, opacity, font_size, hover;
  };
  // The first label follows no other, so it gets neither width nor hover. The third has .x but no
  // .x before it, so it has the opacity and lacks the height; the two after it are the reverse.
  // The last row sits in a card that is not .hot and has no previous label, which leaves only the
  // colour.
  const Expected expected[] = {
      {labels[0], false, false, false, true, false}, {labels[1], true, false, false, true, true},
      {labels[2], true, false, true, true, true},    {labels[3], true, true, false, true, true},
      {labels[4], true, true, false, true, true},    {other, false, false, false, false, false},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.id);
    EXPECT_EQ(*base(e.id).get("color"), red());
    EXPECT_EQ(base(e.id).get("width") != nullptr, e.width);
    EXPECT_EQ(base(e.id).get("height") != nullptr, e.height);
    EXPECT_EQ(base(e.id).get("opacity") != nullptr, e.opacity);
    EXPECT_EQ(base(e.id).get("font-size") != nullptr, e.font_size);
    EXPECT_EQ(el(e.id).states[0].has_value(), e.hover);
  }
}

// Cards hand down nothing, so their labels differ only by their ancestors.
TEST_F(Cascade, LabelsAlikeUnderParentsAlikeDifferWhereTheirAncestorsDo) {
  auto engine = engine_of("Label { color: red } .hot Label { font-size: 30px }");
  ElementId root = add(std::nullopt, "Root");
  ElementId hot = add(root, "Card", {"hot"});
  ElementId hot_label = add(hot, "Label");
  ElementId cold = add(root, "Card");
  // Both labels have the same type, no classes and nothing inherited. Sharing a match on those
  // grounds alone would give this one the 30px meant for the label under .hot.
  ElementId cold_label = add(cold, "Label");
  pass(engine);
  EXPECT_EQ(*base(hot_label).get("font-size"), px(30));
  EXPECT_EQ(*base(cold_label).get("color"), red());
  EXPECT_EQ(base(cold_label).get("font-size"), nullptr);

  // Swapped between passes: a pass keeps nothing of the one before.
  reclass(hot, {});
  // Only the cards are reclassed. Their labels must change places too, so a match remembered from
  // the first pass would give both the wrong size.
  reclass(cold, {"hot"});
  pass(engine);
  EXPECT_EQ(base(hot_label).get("font-size"), nullptr);
  EXPECT_EQ(*base(cold_label).get("font-size"), px(30));
}

TEST_F(Cascade, NothingWithoutARootAndAKeptMarkOnDetachedNodes) {
  auto engine = engine_of("* { color: red }");
  EXPECT_EQ(pass(engine), (StylePassStats{}));
  ElementId root = add(std::nullopt, "Root");
  ElementId child = add(root, "Box");
  tree.detach_child(root, child);
  // The detached node stays in storage. Clearing its parent leaves no path between it and the
  // root.
  tree.storage.get(child)->parent = std::nullopt;
  // Two nodes now have no parent, so the one to start from is set explicitly.
  tree.root = root;
  pass(engine);
  EXPECT_TRUE(tree.storage.get(child)->needs_restyle) << "not reachable from the root";
  EXPECT_FALSE(tree.storage.get(root)->needs_restyle);
}

TEST_F(Cascade, ProfilingCountsCallsIterationsAndRuleTests) {
  ASSERT_TRUE(kProfiling);
  auto engine = engine_of(".a { color: red } .a .b { color: blue }");
  perf::PerfCounters& counters = perf::thread_counters();
  // The counters belong to the thread and also hold what earlier tests counted, so they start from
  // zero here.
  counters = {};
  EXPECT_EQ(pass(engine), (StylePassStats{}));
  EXPECT_EQ(counters[perf::PerfCounter::StyleCalls], 1u) << "a tree without a root still counts the call";
  ElementId root = add(std::nullopt, "Box", {"a"});
  add(root, "Box", {"b"});
  pass(engine);
  pass(engine);
  // Three calls, but only the second had marked elements: its two elements are the whole iteration
  // count, and the last pass adds none.
  EXPECT_EQ(counters[perf::PerfCounter::StyleCalls], 3u);
  EXPECT_EQ(counters[perf::PerfCounter::StyleIter], 2u);
  // One simple rule for the two keys Box.a and Box.b, plus one complex rule for each of the two
  // elements, makes 4.
  EXPECT_EQ(counters[perf::PerfCounter::StyleRuleTests], 2u * 1 + 2u * 1);
  counters = {};
}

TEST_F(Cascade, IterationsCountTheWholeTreeWhileThePassVisitsOnlyTheMarked) {
  ASSERT_TRUE(kProfiling);
  auto engine = engine_of(".b { color: red }");
  ElementId root = add(std::nullopt, "Box");
  ElementId a = add(root, "Box");
  add(a, "Box");
  ElementId leaf = add(root, "Box");
  pass(engine);
  perf::PerfCounters& counters = perf::thread_counters();
  // Cleared after the first pass, so only the restyle of the leaf is counted.
  counters = {};
  reclass(leaf, {"b"});
  EXPECT_EQ(pass(engine).visited, 1u);
  EXPECT_EQ(*base(leaf).get("color"), red());
  // One element is visited, yet the count rises by 4, the size of the tree. It measures the tree
  // and not the work done.
  EXPECT_EQ(counters[perf::PerfCounter::StyleIter], 4u);
  pass(engine);
  EXPECT_EQ(counters[perf::PerfCounter::StyleIter], 4u) << "nothing marked, nothing counted";
  counters = {};
}

TEST_F(Cascade, MarksRecordedBetweenPassesStayBounded) {
  ElementId root = add(std::nullopt, "Root");
  // Each round marks a new box and then removes it, leaving a mark for an element that no longer
  // exists.
  for (int i = 0; i < 1000; ++i) {
    ElementId gone = add(root, "Box");
    tree.detach_child(root, gone);
    tree.remove_subtree(gone);
  }
  // With only the root left in storage the bound is 2 × 1 + 65 = 67, far below the 1001 marks
  // recorded, so stale marks have to be dropped between passes.
  EXPECT_LE(tree.style_pending.size(), 2 * tree.storage.size() + 65);
  ElementId kept = add(root, "Box");
  auto engine = engine_of("Box { color: red }");
  // The root and the kept box. The root counts as restyled although no rule matches it, and marks
  // of removed boxes count for nothing.
  EXPECT_EQ(pass(engine).restyled, 2u);
  EXPECT_EQ(*base(kept).get("color"), red());
  EXPECT_TRUE(tree.style_pending.empty());
}

TEST(CascadeOrder, DfsOrderIsPreOrder) {
  ElementTree tree;
  auto add = [&](std::optional<ElementId> parent) {
    return tree.insert_with_type_id(std::make_unique<StyleRecorder>("X"), parent, std::type_index(typeid(StyleRecorder)));
  };
  ElementId r = add(std::nullopt);
  ElementId a = add(r);
  ElementId a1 = add(a);
  ElementId b = add(r);
  EXPECT_EQ(dfs_order(tree, r), (std::vector<ElementId>{r, a, a1, b}));
  // An unknown id comes back as the only entry, so being in the list does not prove that a node
  // exists.
  EXPECT_EQ(dfs_order(tree, 999999), (std::vector<ElementId>{999999}));
}

TEST(CascadeOrder, SimpleSelectorsDependOnlyOnTheElement) {
  struct Case {
    std::string_view text;
    bool simple;
  };
  // A pseudo-class does not stop a selector from being simple, but any combinator does. A list is
  // simple only if each of its parts is: .a, .b > .c fails because of its second part.
  for (const Case& c : {Case{".a", true}, Case{"Button:hover", true}, Case{"*", true}, Case{"#x", true},
                        Case{"Button.a.b", true}, Case{".a, Button:hover", true}, Case{".a .b", false},
                        Case{".a, .b > .c", false}, Case{".a + .b", false}}) {
    auto sheet = zss::parse_stylesheet_str(std::string(c.text) + " { color: red }");
    // A selector list must stay a single rule. The check also guards the access to rules[0] below.
    ASSERT_TRUE(sheet && sheet->rules.size() == 1) << c.text;
    EXPECT_EQ(selector_is_simple(sheet->rules[0].selector), c.simple) << c.text;
  }
}

TEST(CascadeFirstBuild, StopsAfter64RoundsWithOneWarning) {
  std::vector<std::string> lines;
  support::log::set_capture(&lines);
  int restyles = 0;
  int rebuilds = 0;
  // Returning true asks for another round. The callback would do so 999 times, so it is the limit
  // that ends the loop.
  bool settled = settle_first_build([&] { ++restyles; }, [&] { return ++rebuilds < 1000; });
  // The capture points to a local vector and has to be released before that goes out of scope.
  support::log::set_capture(nullptr);
  EXPECT_FALSE(settled);
  EXPECT_EQ(restyles, 64);
  EXPECT_EQ(rebuilds, 64);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "warn lumbra2::app::handler::styling: first build did not settle after 64 rounds"}));

  rebuilds = 0;
  // The callback returns true for 1 and 2 and false for 3, so the build settles in the third
  // round, and the round that finds nothing to do is counted too.
  EXPECT_TRUE(settle_first_build([] {}, [&] { return ++rebuilds < 3; }));
  EXPECT_EQ(rebuilds, 3);
}

}  // namespace
}  // namespace lumbra2::app::handler
