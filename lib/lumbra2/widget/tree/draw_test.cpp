/*
 * Builds small element trees by hand, draws them into a display list and compares the commands,
 * written as text lines, with the lines expected. Geometry is mostly set directly on the elements,
 * so culling can be checked without a layout pass. The animation tests run passes over such trees
 * and count how often each element was stepped. The fixture shares one tree and one list between
 * its helpers, and a test that changes an element after inserting it reaches it again through its
 * id.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/testing/tree_elements.hpp"
#include "lumbra2/widget/basic.hpp"
#include "lumbra2/widget/tree.hpp"
#include "support/number_text.hpp"

namespace {

using namespace lumbra2::widget;
using lumbra2::render::DisplayList;
using lumbra2::testing::describe_commands;
using lumbra2::testing::ScriptedElement;
using lumbra2::testing::TestWidget;
namespace dl = lumbra2::render::display_list;

// Serves only as the widget type given for inserted elements, so it needs no members.
struct Plain {};
using Lines = std::vector<std::string>;

class DrawTest : public ::testing::Test {
 protected:
  // The element draws its rect, so each visit of the walk leaves a line that names it. With
  // `reports` false it is stepped in every animate pass; with true, only in passes for which it is
  // registered.
  ElementId add(std::optional<ElementId> parent, Rect rect, bool reports = false) {
    auto element = std::make_unique<ScriptedElement>();
    element->rect = rect;
    element->draws = true;
    element->reports = reports;
    return tree.insert_with_type_id(std::move(element), parent, typeid(Plain));
  }
  // The animate calls one pass makes to each element.
  std::vector<int> pass(std::initializer_list<ElementId> elements) {
    // Counts are differences of the running `steps`, so no test has to reset them. The result
    // follows the order of the ids given, not the order in which the pass called the elements.
    std::vector<int> before;
    for (ElementId id : elements) before.push_back(at(id).steps);
    (void)tree.animate(std::chrono::milliseconds(16));
    std::vector<int> calls;
    std::size_t i = 0;
    for (ElementId id : elements) calls.push_back(at(id).steps - before[i++]);
    return calls;
  }
  ScriptedElement& at(ElementId id) { return *lumbra2::testing::element_of<ScriptedElement>(tree, id); }
  // The hint is written twice because the draw walk reads the node's copy; setting the element's
  // alone after insertion would leave the walk unchanged.
  void set_hint(ElementId id, LayoutHint hint) {
    at(id).hint = hint;
    tree.storage.get(id)->hint = hint;
  }
  // The list is cleared first, so the lines describe this draw alone. It keeps its commands
  // afterwards, for tests that look at them directly through `list.commands()`.
  Lines draw(ElementId root, Rect viewport = {0, 0, 1000, 1000}) {
    list.clear();
    tree.build_display_list(root, list, viewport);
    return describe_commands(list);
  }
  std::string rect(ElementId id, const char* geometry) { return "rect " + std::to_string(id) + " " + geometry; }

  ElementTree tree;
  DisplayList list;
};

TEST_F(DrawTest, ChildrenOutsideTheScrolledViewAreCulledButNeverOnesWithoutArea) {
  const ElementId root = add(std::nullopt, {0, 0, 100, 100});
  const ElementId scroller = add(root, {0, 0, 100, 100});
  at(scroller).clips = true;
  // The clip leaves 0 to 100 and the scroll shifts it to 200 to 300 in content coordinates.
  // `above` ends at 150 and is culled, `shown` starts at 220 and is drawn, and `flat` at 900 is
  // drawn because its width is 0.
  at(scroller).scroll = {0, 200};
  const ElementId above = add(scroller, {0, 100, 100, 50});
  const ElementId shown = add(scroller, {0, 220, 100, 50});
  const ElementId flat = add(scroller, {0, 900, 0, 50});
  (void)above;
  EXPECT_EQ(draw(root), (Lines{rect(root, "0 0 100 100"), rect(scroller, "0 0 100 100"), "push_clip 0 0 100 100",
                               rect(shown, "0 220 100 50"), rect(flat, "0 900 0 50"), "pop_clip"}));
}

TEST_F(DrawTest, TheRootsOwnChildrenOutsideTheViewportAreCulled) {
  const ElementId root = add(std::nullopt, {0, 0, 100, 1000});
  // It spans 90 to 110 and so crosses the viewport's lower edge at 100; a partial overlap is
  // enough to be drawn.
  const ElementId shown = add(root, {0, 90, 100, 20});
  const ElementId below = add(root, {0, 200, 100, 20});
  const ElementId flat = add(root, {0, 900, 100, 0});
  (void)below;
  EXPECT_EQ(draw(root, {0, 0, 100, 100}),
            (Lines{rect(root, "0 0 100 1000"), rect(shown, "0 90 100 20"), rect(flat, "0 900 100 0")}));

  // A scrolled root culls in its content's coordinates.
  at(root).scroll = {0, 150};
  // The cull now covers 150 to 250: `shown` ends at 110 and drops out, while `below` at 200 comes
  // in. The root's own rect is drawn as before, since its scroll applies to its children only.
  EXPECT_EQ(draw(root, {0, 0, 100, 100}),
            (Lines{rect(root, "0 0 100 1000"), rect(below, "0 200 100 20"), rect(flat, "0 900 100 0")}));
}

// A column whose placement found its children in order is searched, not
// scanned: the drawn rows must be exactly those a full scan would draw.
TEST_F(DrawTest, AColumnInOrderDrawsTheRowsInViewAndCullsAcrossToo) {
  const ElementId root = add(std::nullopt, {0, 0, 100, 50});
  const ElementId column = add(root, {0, 0, 100, 200});
  set_hint(column, LayoutHint::Column{});
  std::vector<ElementId> rows;
  for (int i = 0; i < 10; ++i) rows.push_back(add(column, {0, 20.0f * i, 100, 20}));
  at(rows[3]).rect.x = 150;  // in the band, beside the view
  // An invisible row passes the culling test but draws nothing, so it must be missing from both
  // walks.
  at(rows[4]).visible = false;
  // No layout runs here, so the flag that a placement would leave is set by hand, once the rows
  // are in.
  tree.storage.get(column)->set_ordered_children(true);
  // With a viewport 70 high the cull covers 45 to 115. Row 1 ends at 40 and is before it, row 2
  // ends at 60 and is the first, row 5 starts at 100 and is the last, and row 6 at 120 ends the
  // walk. Rows 3 and 4 lie in between but are beside the view and hidden.
  at(root).scroll = {0, 45};
  const Lines expected{rect(root, "0 0 100 50"), rect(column, "0 0 100 200"), rect(rows[2], "0 40 100 20"),
                       rect(rows[5], "0 100 100 20")};
  EXPECT_EQ(draw(root, {0, 0, 100, 70}), expected);
  // The same rows when the children are scanned one by one.
  tree.storage.get(column)->set_ordered_children(false);
  EXPECT_EQ(draw(root, {0, 0, 100, 70}), expected);
}

// The search for the first row starts where the last draw found it: each
// scroll in turn, small steps and long jumps either way and a list that
// lost rows, must draw exactly the rows in view.
TEST_F(DrawTest, AColumnInOrderScrolledAnyWayDrawsTheRowsInView) {
  const ElementId root = add(std::nullopt, {0, 0, 100, 50});
  // The rows end at 2000, but the column is 2100 high so that it is still in view itself when
  // scrolled past its last row.
  const ElementId column = add(root, {0, 0, 100, 2100});
  set_hint(column, LayoutHint::Column{});
  std::vector<ElementId> rows;
  for (int i = 0; i < 100; ++i) rows.push_back(add(column, {0, 20.0f * i, 100, 20}));
  tree.storage.get(column)->set_ordered_children(true);
  // Scrolls before building what should be drawn: the draw is called after,
  // never in the same expression (argument order is unspecified).
  const auto shown = [&](float scroll_y, std::size_t first, std::size_t last) {
    at(root).scroll = {0, scroll_y};
    Lines expected{rect(root, "0 0 100 50"), rect(column, "0 0 100 2100")};
    // `last` is inclusive.
    for (std::size_t i = first; i <= last && i < rows.size(); ++i) {
      expected.push_back(rect(rows[i], ("0 " + std::to_string(20 * i) + " 100 20").c_str()));
    }
    return expected;
  };
  struct Case {
    float scroll_y;
    std::size_t first, last;  // rows in a 50 px view
  };
  // A row that only touches the view is out. Scrolled to 10 the view ends at 60, where row 3
  // starts, so row 2 is the last; scrolled to 400, row 19 ends exactly there and row 20 is the
  // first.
  const Case cases[] = {{0, 0, 2},    {10, 0, 2},     {45, 2, 4},     {61, 3, 5},     {400, 20, 22},
                        {1950, 97, 99}, {1990, 99, 99}, {1999, 99, 99}, {1000, 50, 52}, {980, 49, 51},
                        {900, 45, 47},  {5, 0, 2},      {1300, 65, 67}, {0, 0, 2}};
  // The order of the cases matters, as each search starts from the previous result. From 61 to 400
  // the guess is row 3: the steps try rows 4, 6, 10, 18 and 34, and halving between 19 and 34
  // finds 20. From 1999 to 1000 they go back from row 99 to row 36, and halving finds 50.
  for (const Case& c : cases) {
    SCOPED_TRACE("scrolled to " + std::to_string(c.scroll_y));
    const Lines expected = shown(c.scroll_y, c.first, c.last);
    EXPECT_EQ(draw(root, {0, 0, 100, 50}), expected);
  }
  // Past the last row nothing of the column's rows is drawn.
  at(root).scroll = {0, 2050};
  // The search finds no row and keeps 100, the row count, as its guess. The next draw, at 1900,
  // must therefore treat a guess equal to the count as none and search the whole list.
  EXPECT_EQ(draw(root, {0, 0, 100, 50}), (Lines{rect(root, "0 0 100 50"), rect(column, "0 0 100 2100")}));

  // Fewer rows than where the last search ended.
  const Lines at_1900 = shown(1900, 95, 97);
  EXPECT_EQ(draw(root, {0, 0, 100, 50}), at_1900);
  // The draw at 1900 left 95 as the guess, and after this no row stands there. The remaining rows
  // end at 600, so the draw at 1900 shows none of them and the one at 500 must find row 25 again.
  for (std::size_t i = 30; i < rows.size(); ++i) tree.remove_subtree(rows[i]);
  rows.resize(30);
  // Set again so that the column still qualifies for the search, whatever the removals did to the
  // flag.
  tree.storage.get(column)->set_ordered_children(true);
  EXPECT_EQ(draw(root, {0, 0, 100, 50}), (Lines{rect(root, "0 0 100 50"), rect(column, "0 0 100 2100")}));
  const Lines at_500 = shown(500, 25, 27);
  EXPECT_EQ(draw(root, {0, 0, 100, 50}), at_500);
}

// A text is drawn with its one call, but the walk still goes into any
// children it was given and past a tooltip's anchor.
TEST_F(DrawTest, ATextIsDrawnAloneOnlyWhileItHasNoChildren) {
  const ElementId root = add(std::nullopt, {0, 0, 100, 100});
  const Text widget("hi");
  const ElementId text = tree.insert_with_type_id(widget.create_element(), root, typeid(Text));
  EXPECT_EQ(draw(root), (Lines{rect(root, "0 0 100 100"), "Text"}));
  // With a child the text no longer qualifies for the one-call path, so the walk draws it and then
  // goes into the child.
  const ElementId inner = add(text, {0, 0, 10, 10});
  EXPECT_EQ(draw(root), (Lines{rect(root, "0 0 100 100"), "Text", rect(inner, "0 0 10 10")}));
}

// A leaf drawn by its own drawing alone, as a text is; each `Kind` is a
// class of its own, whose rects carry the kind in their green channel.
template <int Kind>
class LoneLeaf final : public lumbra2::testing::PlainElement {
 public:
  explicit LoneLeaf(Rect rect) {
    // This opts the class into the walk's one-call path for leaves; the path is taken only while
    // the element has no children. The bounds are set directly, as these leaves are never laid
    // out.
    set_draws_only_itself<LoneLeaf>();
    bounds_ = rect;
  }
  void build_display_list(DisplayList& list, const Rect&) override {
    // The red channel carries the id, which lets the leaf's line be compared with the ones `rect`
    // builds for scripted elements.
    list.push_rect(bounds_, {static_cast<float>(id()), static_cast<float>(Kind), 0, 1}, {0, 0, 0, 0});
  }
};

// Leaves that draw only themselves take the walk's short path: the list
// must be what drawing each child in turn gives, whatever lies between
// them, in a column searched in order and in one scanned.
TEST_F(DrawTest, LeavesDrawnAloneAmongOtherChildrenKeepTheirOrder) {
  // Kinds of children a case can be made of. AWithChild is an A that has to leave the short path
  // because of its child; Box, Hidden and Clip are scripted elements.
  enum Child { A, B, Txt, Box, Hidden, Clip, AWithChild };
  struct Case {
    const char* name;
    std::vector<Child> children;
  };
  std::vector<Child> long_run(150, A);
  long_run[70] = B;
  const Case cases[] = {
      {"one class", {A, A, A, A, A}},
      {"two classes in turn", {A, B, A, B, B, A, A}},
      {"others between", {A, A, Box, A, Hidden, A, Clip, A, A}},
      {"texts among them", {Txt, Txt, A, Txt, B, Txt}},
      {"a leaf with a child", {A, AWithChild, A, AWithChild}},
      {"a long column", long_run},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a root of its own in the same tree. Drawing starts at that root, so elements
    // of earlier cases do not show up in the list.
    const ElementId root = add(std::nullopt, {0, 0, 100, 100});
    const ElementId column = add(root, {0, 0, 100, 20.0f * static_cast<float>(c.children.size())});
    set_hint(column, LayoutHint::Column{});
    const auto geometry = [](const Rect& r) {
      return support::format_f32(r.x) + " " + support::format_f32(r.y) + " " +
             support::format_f32(r.width) + " " + support::format_f32(r.height);
    };
    // What drawing each child in turn gives, for the rows in view: all
    // but the first and the last.
    Lines expected{rect(root, "0 0 100 100"), rect(column, geometry(at(column).rect).c_str())};
    for (std::size_t i = 0; i < c.children.size(); ++i) {
      const Rect r{0, 20.0f * static_cast<float>(i), 100, 20};
      // The view begins where row 0 ends and ends where the last row starts, so both only touch
      // it. With five children it covers 20 to 80, which holds rows 1 to 3.
      const bool shown = i != 0 && i + 1 != c.children.size();
      // Inserts the leaf and notes its line at once, so that lines added afterwards for its child
      // follow it, as they do in the drawing. The id is returned for that child's sake.
      const auto leaf = [&](auto element) {
        const ElementId id = tree.insert_with_type_id(std::move(element), column, typeid(Plain));
        if (shown) expected.push_back(rect(id, geometry(r).c_str()));
        return id;
      };
      switch (c.children[i]) {
        case A: leaf(std::make_unique<LoneLeaf<0>>(r)); break;
        case B: leaf(std::make_unique<LoneLeaf<1>>(r)); break;
        case AWithChild: {
          const ElementId parent = leaf(std::make_unique<LoneLeaf<0>>(r));
          const ElementId inner = add(parent, {0, r.y, 10, 10});
          if (shown) expected.push_back(rect(inner, geometry({0, r.y, 10, 10}).c_str()));
          break;
        }
        case Txt: {
          const ElementId id = tree.insert_with_type_id(Text("row").create_element(), column, typeid(Text));
          Element& text = *tree.get(id);
          (void)text.layout({100, 20, 100, 100, 20, 20});
          // A text gets its size from the layout and its place from this call; the culling test
          // needs both to tell whether the row is in view.
          text.set_position(r.x, r.y);
          if (shown) expected.emplace_back("Text");
          break;
        }
        case Box: {
          const ElementId id = add(column, r);
          if (shown) expected.push_back(rect(id, geometry(r).c_str()));
          break;
        }
        case Hidden: {
          const ElementId id = add(column, r);
          // Nothing is added to `expected`, even for a row in view: it takes up its place in the
          // column but leaves no command.
          at(id).visible = false;
          break;
        }
        case Clip: {
          const ElementId id = add(column, r);
          at(id).clips = true;
          const ElementId inner = add(id, {0, r.y, 10, 10});
          if (shown) {
            // The element's own rect comes before its clip is pushed, so the clip applies to the
            // children alone and is popped before the next row.
            expected.insert(expected.end(), {rect(id, geometry(r).c_str()), "push_clip " + geometry(r),
                                             rect(inner, geometry({0, r.y, 10, 10}).c_str()), "pop_clip"});
          }
          break;
        }
      }
    }
    at(root).scroll = {0, 20};
    const Rect view{0, 0, 100, 20.0f * static_cast<float>(c.children.size() - 2)};
    // The same tree is drawn both ways and compared with one expected list, so the search and the
    // scan are also held to each other.
    for (const bool ordered : {true, false}) {
      SCOPED_TRACE(ordered ? "searched" : "scanned");
      tree.storage.get(column)->set_ordered_children(ordered);
      EXPECT_EQ(draw(root, view), expected);
    }
  }
}

TEST_F(DrawTest, AStyleTransformEnclosesTheElementAndItsSubtree) {
  const ElementId root = add(std::nullopt, {0, 0, 100, 100});
  const ElementId moved = add(root, {0, 0, 50, 50});
  const ElementId child = add(moved, {0, 0, 10, 10});
  const ElementId after = add(root, {60, 0, 10, 10});
  at(moved).fields = lumbra2::testing::translated_fields(5, 0);
  // The push comes before the element's own rect and the pop after its child, so `after`, a
  // sibling, is drawn without the shift. Command 1 is the push because command 0 is the root's
  // rect.
  EXPECT_EQ(draw(root), (Lines{rect(root, "0 0 100 100"), "push_transform", rect(moved, "0 0 50 50"),
                               rect(child, "0 0 10 10"), "pop_transform", rect(after, "60 0 10 10")}));
  EXPECT_EQ(std::get<dl::PushTransform>(list.commands()[1]).transform, lumbra2::core::Transform::translate(5, 0));

  at(moved).fields = std::make_unique<lumbra2::zss::ZssFields>();  // a record without a transform pushes none
  // Four elements give four rects; a stray push or pop would make the count larger.
  EXPECT_EQ(draw(root).size(), 4u);
}

TEST_F(DrawTest, StacksSeparateTheirLayersWithZBarriers) {
  const ElementId root = add(std::nullopt, {0, 0, 100, 100});
  const ElementId stack = add(root, {0, 0, 100, 100});
  set_hint(stack, LayoutHint::Stack{});
  const ElementId a = add(stack, {0, 0, 10, 10});
  const ElementId b = add(stack, {0, 0, 10, 10});
  const ElementId c = add(stack, {0, 0, 10, 10});
  // A barrier goes before each layer but the first, so three layers have two. The children share
  // the same rect, which leaves the order as the only thing that separates them.
  EXPECT_EQ(draw(root), (Lines{rect(root, "0 0 100 100"), rect(stack, "0 0 100 100"), rect(a, "0 0 10 10"),
                               "z_barrier", rect(b, "0 0 10 10"), "z_barrier", rect(c, "0 0 10 10")}));
}

TEST_F(DrawTest, ClipsAreRoundedOnlyWithARadius) {
  const ElementId root = add(std::nullopt, {0, 0, 100, 100});
  const ElementId box = add(root, {10, 10, 50, 50});
  // The child is there to carry the clip: commands 0 and 1 are the rects of the root and the box,
  // 2 is the clip push, and 3 is this child's rect, whose recorded clip is examined.
  add(box, {10, 10, 5, 5});
  at(box).clips = true;
  draw(root);
  ASSERT_EQ(std::get<dl::RoundedRect>(list.commands()[3]).clip.corner_radii, (std::array<float, 4>{0, 0, 0, 0}));
  // One nonzero corner is enough to choose the rounded clip.
  at(box).radii = {4, 0, 0, 0};
  draw(root);
  EXPECT_NE(std::get<dl::RoundedRect>(list.commands()[3]).clip.corner_radii, (std::array<float, 4>{0, 0, 0, 0}));
}

TEST_F(DrawTest, TooltipsDrawTheirBubbleBetweenAnchorAndContent) {
  const ElementId root = add(std::nullopt, {0, 0, 100, 100});
  const ElementId tip = add(root, {0, 0, 20, 20});
  set_hint(tip, LayoutHint::Tooltip{});
  const ElementId anchor = add(tip, {0, 0, 20, 20});
  // The bubble is drawn when the walk reaches the second child, so a tooltip with only its anchor
  // leaves no rect of its own.
  EXPECT_EQ(draw(root), (Lines{rect(root, "0 0 100 100"), rect(anchor, "0 0 20 20")}));

  // The content lies outside everything above it and is drawn anyway.
  const ElementId content = add(tip, {500, 500, 30, 10});
  EXPECT_EQ(draw(root, {0, 0, 100, 100}), (Lines{rect(root, "0 0 100 100"), rect(anchor, "0 0 20 20"),
                                                 rect(tip, "0 0 20 20"), rect(content, "500 500 30 10")}));
}

TEST_F(DrawTest, VirtualisedElementsNameTheChildrenToDraw) {
  const ElementId root = add(std::nullopt, {0, 0, 100, 100});
  const ElementId list_id = add(root, {0, 0, 100, 100});
  std::vector<ElementId> rows;
  for (int i = 0; i < 4; ++i) rows.push_back(add(list_id, {0, 10.0f * i, 100, 10}));
  Rect asked;
  at(list_id).visible_children = [&](const Rect& cull) {
    asked = cull;
    // The order is kept as given, row 2 before row 1, and index 9 is skipped because there are
    // only four children. Rows that are not named are not visited at all.
    return std::vector<std::size_t>{2, 1, 9};
  };
  at(list_id).scroll = {0, 5};
  at(rows[3]).visible = false;
  EXPECT_EQ(draw(root, {0, 0, 100, 50}), (Lines{rect(root, "0 0 100 100"), rect(list_id, "0 0 100 100"),
                                                rect(rows[2], "0 20 100 10"), rect(rows[1], "0 10 100 10")}));
  // The callback is asked in content coordinates: the viewport's 0 to 50, moved by the scroll of
  // 5. The list does not clip, so its own bounds do not narrow it.
  EXPECT_EQ(asked, (Rect{0, 5, 100, 50}));
}

TEST_F(DrawTest, TheDragGhostFitsItsLabel) {
  // Without a label the payload is shown. With no text measure set, the width is estimated as 10
  // characters * 14 * 0.6 = 84, and padding of 12 on both sides makes 108, more than the source's
  // 50. The height of 20 is raised to the minimum of 32, and the grab offset puts the corner at
  // 100 - 10 = 90 and 100 - 5 = 95.
  tree.drag = DragState{{"row", "0123456789", 1, std::nullopt}, {100, 100}, {10, 5}, {0, 0, 50, 20}};
  tree.build_drag_overlay(list);
  ASSERT_EQ(list.overlays().size(), 1u);
  const auto& layer = list.overlays()[0];
  // The layer holds the opacity push at 0, the shadow at 1, the body at 2 and the text at 3. The
  // shadow is the body's rect moved by 2 both ways.
  const auto* body = std::get_if<dl::RoundedRect>(&layer[2]);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->rect, (Rect{90, 95, 108, 32}));
  ASSERT_TRUE(body->border);
  EXPECT_EQ(body->border->width, 2);
  EXPECT_EQ(std::get<dl::RoundedRect>(layer[1]).rect, (Rect{92, 97, 108, 32}));
  EXPECT_EQ(std::get<dl::Text>(layer[3]).text, "0123456789");

  tree.drag->data.label = "x";
  // The label "x" needs only 8.4 + 24 = 32.4, so the source's 200 by 40 decides the size.
  tree.drag->source_bounds = {0, 0, 200, 40};
  list.clear();
  tree.build_drag_overlay(list);
  EXPECT_EQ(std::get<dl::RoundedRect>(list.overlays()[0][2]).rect, (Rect{90, 95, 200, 40}));
  EXPECT_EQ(std::get<dl::Text>(list.overlays()[0][3]).text, "x");

  tree.drag.reset();
  list.clear();
  tree.build_drag_overlay(list);
  // Without a drag the call returns before it opens an overlay, so not even an empty layer is
  // left.
  EXPECT_TRUE(list.overlays().empty());
}

// An element whose animation step removes another element and inserts a
// new one, as a badly behaved widget might.
class RemovingElement : public ScriptedElement {
 public:
  explicit RemovingElement(ElementTree& tree) : tree_(tree) {}
  bool animate(TickDuration) override {
    ++steps;
    // The id 0 stands for no victim. It is reset below, so the removal and the insertion happen in
    // one step only.
    if (victim == 0) return false;
    tree_.remove_subtree(victim);
    tree_.detach_child(*tree_.root, victim);
    victim = 0;
    auto fresh = std::make_unique<ScriptedElement>();
    // The new element would answer true if it were stepped, which is how the test notices a call
    // made too early.
    fresh->animates = true;
    (void)tree_.insert_with_type_id(std::move(fresh), *tree_.root, typeid(Plain));
    return false;
  }
  ElementId victim = 0;

 private:
  // The tree owns this element, so the reference holds for as long as the element lives.
  ElementTree& tree_;
};

TEST(DrawAnimate, AnimateCallsNeitherAnElementRemovedDuringThePassNorOneInsertedInIt) {
  // Elements called every pass, and registered ones (the victim asks for
  // frames, so it is registered when the pass begins).
  for (const bool reports : {false, true}) {
    SCOPED_TRACE(reports);
    ElementTree tree;
    const ElementId root = tree.insert_with_type_id(std::make_unique<ScriptedElement>(), std::nullopt, typeid(Plain));
    auto owned = std::make_unique<RemovingElement>(tree);
    // Taken before the pointer is moved into the tree; the object itself stays where it is.
    RemovingElement& remover = *owned;
    remover.reports = reports;
    (void)tree.insert_with_type_id(std::move(owned), root, typeid(Plain));
    // Later in the walk than the remover; the element inserted in its place
    // reuses its slot.
    auto doomed = std::make_unique<ScriptedElement>();
    doomed->reports = reports;
    doomed->animates = true;  // would ask for a frame if it were called
    ScriptedElement& victim_element = *doomed;
    const ElementId victim = tree.insert_with_type_id(std::move(doomed), root, typeid(Plain));
    EXPECT_TRUE(tree.animate(std::chrono::milliseconds(16)));
    // Read now, because the element is destroyed with its removal in the next pass; after that the
    // test asks the tree by id.
    EXPECT_EQ(victim_element.steps, 1);
    remover.victim = victim;
    // A remover that reports left the registered ones after its first idle step, so without this
    // mark the second pass would not call it.
    remover.mark_dirty(kDirtyRender);
    // The victim and the inserted element both answer true when stepped, so false shows that
    // neither was. The pass took slots with their ids beforehand, and the id no longer matches in
    // the reused slot.
    EXPECT_FALSE(tree.animate(std::chrono::milliseconds(16)));
    EXPECT_EQ(remover.steps, 2);
    EXPECT_EQ(tree.get(victim), nullptr);
    // The inserted element, which asks for a frame, is called from the next pass.
    EXPECT_TRUE(tree.animate(std::chrono::milliseconds(16)));
  }
}

TEST_F(DrawTest, AnIdleElementIsCalledOnlyAfterSomethingChangedIt) {
  const ElementId root = add(std::nullopt, {0, 0, 100, 100});
  const ElementId scroller = add(root, {0, 0, 100, 100}, true);
  // This makes it the container that is asked when the leaf is to be scrolled into view, in the
  // last case below.
  at(scroller).scroll_container = true;
  const ElementId leaf = add(scroller, {0, 0, 10, 10}, true);
  const ElementId polling = add(root, {}, false);
  (void)tree.layout(root, {100, 100, 0, 100, 0, 100});
  EXPECT_EQ(pass({scroller, leaf, polling}), (std::vector<int>{1, 1, 1})) << "the pass after insertion";
  EXPECT_EQ(pass({scroller, leaf, polling}), (std::vector<int>{0, 0, 1})) << "idle: only the one that does not report";

  struct Case {
    const char* change;
    std::function<void()> make;
    ElementId called;
  };
  TestWidget<Plain> widget;
  const std::vector<Case> cases{
      {"marked dirty", [&] { at(leaf).mark_dirty(kDirtyRender); }, leaf},
      {"an event delivered, though ignored", [&] { (void)tree.dispatch_event_to(leaf, lumbra2::input::MouseMove{{1, 1}}); }, leaf},
      {"an update", [&] { tree.update_element(leaf, widget); }, leaf},
      {"measured under new constraints", [&] { (void)tree.layout(root, {80, 80, 0, 80, 0, 80}); }, leaf},
      {"asked to show a child", [&] { tree.scroll_element_into_view(leaf); }, scroller},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    // Each case starts from an idle tree, since the second pass of the case before it showed its
    // element gone again.
    c.make();
    const ElementId other = c.called == leaf ? scroller : leaf;
    const std::vector<int> calls = pass({c.called, other});
    EXPECT_EQ(calls[0], 1);
    EXPECT_EQ(pass({c.called}), std::vector<int>{0}) << "nothing under way: it left";
  }
}

TEST_F(DrawTest, AnElementStaysWhileSomethingOfItIsUnderWay) {
  const ElementId root = add(std::nullopt, {});
  const ElementId e = add(root, {}, true);
  (void)pass({e});
  ASSERT_EQ(pass({e}), std::vector<int>{0});

  // Asking for frames, or running without a change this frame.
  for (bool ScriptedElement::*flag : {&ScriptedElement::animates, &ScriptedElement::repaints}) {
    at(e).*flag = true;
    // Setting a flag registers nothing by itself; the mark is what gets the first step made, and
    // each step then registers the next.
    at(e).mark_dirty(kDirtyRender);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pass({e}), std::vector<int>{1});
    at(e).*flag = false;  // set by the element itself, with nothing marked
    EXPECT_EQ(pass({e}), std::vector<int>{1}) << "the step that finds it done";
    EXPECT_EQ(pass({e}), std::vector<int>{0});
  }

  // Hidden it is not called; what runs stays registered for when it shows.
  at(e).repaints = true;
  at(e).visible = false;
  at(e).mark_dirty(kDirtyRender);
  EXPECT_EQ(pass({e}), std::vector<int>{0});
  EXPECT_EQ(pass({e}), std::vector<int>{0});
  // Nothing is marked here, so the call that follows can only come from the registration kept
  // while it was hidden.
  at(e).visible = true;
  EXPECT_EQ(pass({e}), std::vector<int>{1});
}

TEST_F(DrawTest, AnElementChangedDuringThePassIsCalledFromTheNextOne) {
  const ElementId root = add(std::nullopt, {});
  const ElementId before = add(root, {}, true);
  const ElementId changer = add(root, {}, true);
  const ElementId after = add(root, {}, true);
  (void)pass({before, changer, after});
  ASSERT_EQ(pass({before, changer, after}), (std::vector<int>{0, 0, 0}));
  // One of the two was inserted before the element being stepped and one after it, so neither
  // position may let a change slip into the running pass.
  at(changer).on_animate = [&] {
    at(before).mark_dirty(kDirtyRender);
    at(after).mark_dirty(kDirtyRender);
  };
  at(changer).mark_dirty(kDirtyRender);
  EXPECT_EQ(pass({before, changer, after}), (std::vector<int>{0, 1, 0})) << "neither was registered as it began";
  at(changer).on_animate = nullptr;
  // Both marks made during the last pass are honoured now. The changer is not called: its
  // registration was cleared before its step, and nothing renewed it.
  EXPECT_EQ(pass({before, changer, after}), (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(pass({before, changer, after}), (std::vector<int>{0, 0, 0}));
}

TEST_F(DrawTest, AnimateAsksForAFrameWhenSomethingMovedOrNeedsARebuild) {
  const ElementId root = add(std::nullopt, {});
  // It does not report, so each pass steps it without a mark while it is visible.
  const ElementId child = add(root, {});
  EXPECT_FALSE(tree.animate(std::chrono::milliseconds(16)));
  at(child).repaints = true;  // running but unchanged: no frame by itself
  EXPECT_FALSE(tree.animate(std::chrono::milliseconds(16)));
  at(child).animates = true;
  EXPECT_TRUE(tree.animate(std::chrono::milliseconds(16)));
  at(child).visible = false;
  // A hidden element is not stepped, so its wish for a frame is not heard.
  EXPECT_FALSE(tree.animate(std::chrono::milliseconds(16)));

  const ElementId reactive = tree.insert_with_type_id(
      std::make_unique<lumbra2::testing::RebuildingElement>(nullptr), root, typeid(Plain));
  // Emptied first, so that the id found below was put there by the pass and not by the insertion.
  // The other child is still hidden, which leaves the rebuild as the reason for the frame.
  tree.rebuild_pending.clear();
  EXPECT_TRUE(tree.animate(std::chrono::milliseconds(16)));
  EXPECT_TRUE(tree.rebuild_pending.contains(reactive));
}

}  // namespace
