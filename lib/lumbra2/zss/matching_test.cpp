// Selector reading, specificity and matching against a small tree.
#include "lumbra2/zss/matching.hpp"

#include <gtest/gtest.h>

#include <map>

#include "lumbra2/zss/parser/rule.hpp"
#include "lumbra2/zss/parser/selector.hpp"

namespace lumbra2::zss {
namespace {

using parser::ParserCursor;

// Nodes by id (from 1); children in the order they were added.
class FakeTree : public SelectorMatchContext {
 public:
  // Ids count up from 1 because nodes are never removed, so the size plus one is always unused.
  // The parent must be an id that an earlier call returned: the subscript below would otherwise
  // create an empty node for it and upset the numbering.
  ElementId add(std::string type, std::vector<std::string> classes, std::optional<ElementId> parent = {}) {
    ElementId id = nodes_.size() + 1;
    nodes_[id] = Node{std::move(type), std::move(classes), parent, {}};
    if (parent) nodes_[*parent].children.push_back(id);
    return id;
  }
  // An unknown id gives no classes here, and likewise an empty type name and no parent or siblings
  // below, so a matcher sees it as a bare element and not as an error.
  std::vector<std::string> element_classes(ElementId id) const override {
    auto n = find(id);
    return n ? n->classes : std::vector<std::string>{};
  }
  std::string_view element_type_name(ElementId id) const override {
    auto n = find(id);
    return n ? std::string_view(n->type) : std::string_view{};
  }
  std::optional<ElementId> parent_id(ElementId id) const override {
    auto n = find(id);
    return n ? n->parent : std::nullopt;
  }
  // The nearest earlier sibling is the last entry of the list, since previous_siblings runs from
  // the first child towards the element.
  std::optional<ElementId> previous_sibling(ElementId id) const override {
    auto s = previous_siblings(id);
    if (s.empty()) return std::nullopt;
    return s.back();
  }
  // First child first, the element itself left out. The greedy sibling test below depends on this
  // order. A root has no parent and so no siblings.
  std::vector<ElementId> previous_siblings(ElementId id) const override {
    auto n = find(id);
    if (!n || !n->parent) return {};
    std::vector<ElementId> out;
    // The parent is looked up without a null check, which holds as long as add was given a parent
    // already in the tree.
    for (ElementId c : find(*n->parent)->children) {
      if (c == id) break;
      out.push_back(c);
    }
    return out;
  }

 private:
  struct Node {
    std::string type;
    std::vector<std::string> classes;
    std::optional<ElementId> parent;
    std::vector<ElementId> children;
  };
  const Node* find(ElementId id) const {
    auto it = nodes_.find(id);
    return it == nodes_.end() ? nullptr : &it->second;
  }
  // A map keeps its nodes in place while others are added, so pointers from find stay good.
  std::map<ElementId, Node> nodes_;
};

// Gives one comparable string for both outcomes: the chains joined by " | ", or the error's debug
// text. The cursor is empty because the selector text is passed separately.
std::string read(std::string_view text) {
  ParserCursor cursor("");
  auto chains = parser::parse_selector_chains(cursor, text);
  if (!chains) return chains.error().to_string();
  std::string out;
  for (const auto& c : *chains) out += (out.empty() ? "" : " | ") + c.to_string();
  return out;
}

// In the wanted strings braces mark a compound part, "-" stands for a chain without parts, "^"
// precedes a leading combinator and the pseudo-class comes last. Commas inside parentheses do not
// split the list: "a(x, y), b" gives two chains, the first being a compound in which the later
// type name y has replaced the earlier ones.
TEST(SelectorReading, TokensPartsAndCombinators) {
  struct Case {
    std::string_view text, want;
  } cases[] = {
      {"Button.primary", "{Button.primary}"},
      {"Button .primary", "Button Descendant .primary"},
      {"*Button", "* Descendant Button"},
      {"*.a", "{.a}"},
      {"Button#x", "{Button#x}"},
      {"Button:hover .label", "Button Descendant .label :hover"},
      {".a > .b + .c ~ .d", ".a Child .b Adjacent .c GeneralSibling .d"},
      {".a>.b", ".a Child .b"},
      {".a:hover:focus", ".a :focus"},
      {"  Кнопка\u00a0.ярлык ", "Кнопка Descendant .ярлык"},
      {"9a .b", "a Descendant .b"},
      {"'Button' [.b]", "{Button.b}"},
      {"#", "#"},
      {":hover", "- :hover"},
      {"> .a", "^Child .a"},
      {"~", "^GeneralSibling -"},
      {"&", "-"},
      {"&:hover", "- :hover"},
      {"& > .a", "^Child .a"},
      {"&.active", "^Descendant .active"},
      {"a, b", "a | b"},
      {"a(x, y), b", "{y} | b"},
      {"a), b, c", "{c}"},
      {" , a ,, ", "a"},
      {".a > > .b", ".a Child .b Child"},
      {"A B C D .e > .f", "A Descendant B Descendant C Descendant D Descendant .e Child .f"},
      {"a b c d e f g h i j k l m n o p q r",
       "a Descendant b Descendant c Descendant d Descendant e Descendant f Descendant g Descendant h Descendant i "
       "Descendant j Descendant k Descendant l Descendant m Descendant n Descendant o Descendant p Descendant q "
       "Descendant r"},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.text), c.want) << c.text;
}

// The line in an error is the cursor's own, set to 3 here, and is not counted in the selector
// text. Empty pieces between commas are passed over, but a list with nothing else is an
// EmptySelector, and one bad chain fails the whole list.
TEST(SelectorReading, Errors) {
  ParserCursor cursor("x\ny\n");
  cursor.line = 3;
  struct Case {
    std::string_view text, want;
  } cases[] = {
      {"", "EmptySelector(3)"},
      {" \t\u3000", "EmptySelector(3)"},
      {" , ,", "EmptySelector(3)"},
      {"a, > . b", "InvalidSelector(\". b\", 3)"},
      {".", "InvalidSelector(\".\", 3)"},
  };
  for (const auto& c : cases) {
    auto r = parser::parse_selector_chains(cursor, c.text);
    // Must stop the test here, because reading error() from a result that holds a value is
    // undefined.
    ASSERT_FALSE(r.has_value()) << c.text;
    EXPECT_EQ(r.error().to_string(), c.want) << c.text;
  }
}

// Classes add up in order, while an id or type in the second part replaces the first one's and an
// absent one leaves it: x gives way to y, T stays. Two universals merge into a compound that asks
// for nothing.
TEST(SelectorReading, MergeIntoCompound) {
  using P = SelectorPart;
  auto merged = parser::merge_into_compound(P::compound({"a"}, "T", "x"), P::compound({"b"}, std::nullopt, "y"));
  EXPECT_EQ(merged.to_string(), "{T#y.a.b}");
  EXPECT_EQ(parser::merge_into_compound(P::universal(), P::universal()).to_string(), "{}");
  EXPECT_EQ(parser::merge_into_compound(P::class_("a"), P::type("T")).to_string(), "{T.a}");
}

// A failed read is recorded with EXPECT, since ASSERT cannot be used in a function that returns a
// value. The default Selector lets the caller carry on.
Selector selector_of(std::string_view text) {
  ParserCursor cursor("");
  auto s = parser::build_final_selector(cursor, text, std::nullopt);
  EXPECT_TRUE(s.has_value()) << text;
  return s ? *s : Selector{};
}

// The three numbers count ids, then classes with pseudo-classes, then types: "Button#x.a.b T" has
// one id, two classes and two types. A list takes its highest member, so ".a, Button" is {0, 1,
// 0}, and an empty list is zero.
TEST(Specificity, ChainsSelectorsAndLists) {
  struct Case {
    std::string_view text;
    Specificity want;
  } cases[] = {
      {".a", {0, 1, 0}},
      {".a:hover", {0, 2, 0}},
      {"Button", {0, 0, 1}},
      {"Button:hover", {0, 1, 1}},
      {"*", {0, 0, 0}},
      {"#x", {1, 0, 0}},
      {"Button.primary:hover", {0, 2, 1}},
      {"Button#x.a.b T", {1, 2, 2}},
      {".a, Button", {0, 1, 0}},
      {"Button, #x, .a.b", {1, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(selector_of(c.text).specificity(), c.want) << c.text;
  EXPECT_EQ(Selector::list({}).specificity(), Specificity{});
  // Comparison goes from left to right, so nine classes and nine types still lose to one id.
  EXPECT_LT((Specificity{0, 9, 9}), (Specificity{1, 0, 0}));
  EXPECT_LT((Specificity{0, 1, 9}), (Specificity{0, 2, 0}));
}

class Matching : public ::testing::Test {
 public:
  // Window
  //   Panel.card
  //     Label.title.big
  //     Button.primary
  //       Label.label
  FakeTree tree;
  // Members are initialised in declaration order, so the tree has to stand before the ids and each
  // parent before its children. The title must also be added before the button, for the sibling
  // cases.
  ElementId window = tree.add("Window", {});
  ElementId panel = tree.add("Panel", {"card"}, window);
  ElementId title = tree.add("Label", {"title", "big"}, panel);
  ElementId button = tree.add("Button", {"primary"}, panel);
  ElementId label = tree.add("Label", {"label"}, button);

  bool matches(std::string_view text, ElementId id) { return selector_matches(selector_of(text), id, tree); }
};

// The element is a member pointer because the table names a node while the ids belong to the
// fixture object. The tree holds no ids in the "#x" sense: a lone "#x" does not match, yet
// "Button#x" matches on its type. Type names are compared with case, and "~" looks at earlier
// siblings, so ".primary ~ .title" fails.
TEST_F(Matching, SelectorsAgainstTheTree) {
  struct Case {
    std::string_view text;
    ElementId Matching::*element;
    bool want;
  } cases[] = {
      {".title", &Matching::title, true},
      {".title:hover", &Matching::title, true},
      {"Label", &Matching::label, true},
      {"label", &Matching::label, false},
      {"*", &Matching::label, true},
      {"#x", &Matching::button, false},
      {"Button#x", &Matching::button, true},
      {"Label.big.title", &Matching::title, true},
      {"Label.big.label", &Matching::title, false},
      {".card > .title", &Matching::title, true},
      {".card > .label", &Matching::label, false},
      {".card .label", &Matching::label, true},
      {"Window .card Button Label", &Matching::label, true},
      {".title + Button", &Matching::button, true},
      {".title + Label", &Matching::button, false},
      {".title ~ .primary", &Matching::button, true},
      {".primary ~ .title", &Matching::title, false},
      {"Button, .title", &Matching::title, true},
      {"Button, .nope", &Matching::title, false},
      {".card > Button > Label", &Matching::label, true},
      {"Window > .card > Button.primary > Label.label", &Matching::label, true},
      {"Window > .card > Label > Label.label", &Matching::label, false},
  };
  for (const auto& c : cases) EXPECT_EQ(matches(c.text, this->*c.element), c.want) << c.text;
}

// "*" asks nothing of the element, so it holds even for an id the tree lacks. "* > *" needs a
// parent as well, and there is none.
TEST_F(Matching, UnknownElementMatchesOnlyUniversal) {
  ElementId unknown = 999;
  EXPECT_TRUE(matches("*", unknown));
  EXPECT_FALSE(matches(".a", unknown));
  EXPECT_FALSE(matches("Button", unknown));
  EXPECT_FALSE(matches("* > *", unknown));
}

TEST(MatchingGreedy, GeneralSiblingNeverRevisitsItsChoice) {
  // P: .b, .a, .b, .c - the first .b is chosen for ".b ~ .c" and has no .a
  // before it, although the second .b has.
  FakeTree tree;
  ElementId p = tree.add("P", {});
  tree.add("X", {"b"}, p);
  tree.add("X", {"a"}, p);
  tree.add("X", {"b"}, p);
  ElementId c = tree.add("X", {"c"}, p);
  // From .c the siblings are tried as .b, .a, .b; the first is taken, and nothing precedes it to
  // be .a.
  EXPECT_FALSE(selector_matches(selector_of(".a ~ .b ~ .c"), c, tree));
  EXPECT_TRUE(selector_matches(selector_of(".b ~ .c"), c, tree));
}

TEST(MatchingMalformed, CombinatorCountOtherThanPartsMinusOneMatchesNothing) {
  FakeTree tree;
  ElementId a = tree.add("A", {"a"});
  // b is a child of a, so one Child combinator between the two parts would match. The failures
  // below therefore come from the count alone: two, none, and zero for a chain without parts.
  ElementId b = tree.add("B", {"b"}, a);
  SelectorChain doubled;
  doubled.parts = {SelectorPart::class_("a"), SelectorPart::class_("b")};
  doubled.combinators = {Combinator::Child, Combinator::Child};
  SelectorChain missing;
  missing.parts = doubled.parts;
  EXPECT_FALSE(chain_matches(doubled, b, tree));
  EXPECT_FALSE(chain_matches(missing, b, tree));
  EXPECT_FALSE(chain_matches(SelectorChain{}, b, tree));
  EXPECT_FALSE(selector_matches(selector_of(".a > > .b"), b, tree));
  EXPECT_FALSE(selector_matches(selector_of(".a >"), b, tree));
}

// A list gives none even where its members agree on the pseudo-class, and so does an id selector.
TEST(SelectorPseudo, ByKind) {
  EXPECT_EQ(selector_pseudo(selector_of(".a:hover")), "hover");
  EXPECT_EQ(selector_pseudo(selector_of("Button:focus")), "focus");
  EXPECT_EQ(selector_pseudo(selector_of("A B:checked")), "checked");
  EXPECT_EQ(selector_pseudo(selector_of("A:hover, B:hover")), std::nullopt);
  EXPECT_EQ(selector_pseudo(selector_of("#x:hover")), std::nullopt);
  EXPECT_EQ(selector_pseudo(selector_of(".a")), std::nullopt);
}

}  // namespace
}  // namespace lumbra2::zss
