/*
 * Checks which elements of an ElementTree receive an input event, in what order and at which
 * coordinates. Each test builds its tree by hand, sends events through handle_event or calls one
 * of the routing helpers directly, then compares the delivery log and the tree's public state,
 * such as pressed, last_click, hover_path and cursor. No layout runs, so the rectangles, scroll
 * offsets, focus and overlay stack are what the test sets. Reading the log empties it, so each
 * expectation covers only the deliveries since the last read.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lumbra2/testing/tree_elements.hpp"
#include "lumbra2/widget/tree.hpp"

namespace {

using namespace lumbra2::widget;
using lumbra2::input::DoubleClick;
using lumbra2::input::Event;
using lumbra2::input::Key;
using lumbra2::input::KeyDown;
using lumbra2::input::MouseButton;
using lumbra2::input::MouseDown;
using lumbra2::input::MouseMove;
using lumbra2::input::MouseUp;
using lumbra2::testing::ScriptedElement;

struct Plain {};

Event down(float x, float y) { return MouseDown{MouseButton::Left, {x, y}}; }
Event up(float x, float y) { return MouseUp{MouseButton::Left, {x, y}}; }
Event move(float x, float y) { return MouseMove{{x, y}}; }
Event key() { return KeyDown{Key::Enter}; }

// Scripted elements in a tree built by hand. Every delivery is logged as
// "NAME EVENT"; an element handles the events whose text starts with the
// kind given to `handle`, after running its action.
class RoutingTest : public ::testing::Test {
 protected:
  // A parent must be added before its children, since its id is passed in. Siblings keep the order
  // of the calls, and the scans from the last child backwards depend on it.
  ElementId add(std::optional<ElementId> parent, Rect rect, std::string name) {
    auto element = std::make_unique<ScriptedElement>(name);
    element->rect = rect;
    const ElementId id = tree.insert_with_type_id(std::move(element), parent, typeid(Plain));
    // The handler is set after the insertion because it captures the id that the insertion
    // returns. It looks up actions and handled_kinds at each delivery, so a test can change both
    // between events.
    at(id).on_event = [this, id, name](const Event& e, EventContext& ctx) {
      const std::string text = lumbra2::input::to_string(e);
      log.push_back(name + " " + text);
      // The action runs before the result is decided, so an element can make requests and still
      // leave the event unhandled.
      if (const auto a = actions.find(id); a != actions.end()) a->second(ctx);
      const auto h = handled_kinds.find(id);
      // A search from the end limited to position 0 is a prefix test: "Mouse" accepts presses,
      // moves and releases, "MouseDown" only presses. An element without an entry handles nothing.
      return h != handled_kinds.end() && text.rfind(h->second, 0) == 0;
    };
    return id;
  }
  void handle(ElementId id, std::string kind) { handled_kinds[id] = std::move(kind); }
  ScriptedElement& at(ElementId id) { return *lumbra2::testing::element_of<ScriptedElement>(tree, id); }
  std::vector<std::string> take_log() { return std::exchange(log, {}); }

  ElementTree tree;
  // One prefix per element; a second call to handle replaces the first.
  std::map<ElementId, std::string> handled_kinds;
  // An action is not tied to a kind of event: it runs for each delivery to its element until it is
  // removed.
  std::map<ElementId, std::function<void(EventContext&)>> actions;
  std::vector<std::string> log;
};

TEST_F(RoutingTest, APressInScrolledContentCapturesThePointerUntilRelease) {
  const ElementId root = add(std::nullopt, {0, 0, 400, 400}, "root");
  const ElementId list = add(root, {0, 50, 200, 100}, "list");
  at(list).scroll = {0, 40};
  // The list is scrolled by 40, so the button's content span of 130 to 160 shows at 90 to 120. The
  // press at y 100 hits it and arrives as 100 + 40 = 140.
  const ElementId button = add(list, {0, 130, 100, 30}, "button");
  handle(button, "Mouse");

  EXPECT_TRUE(tree.handle_event(root, down(10, 100)));
  EXPECT_EQ(take_log(), (std::vector<std::string>{"button MouseDown { button: Left, position: (10.0, 140.0) }"}));
  EXPECT_EQ(tree.pressed, button);
  EXPECT_EQ(tree.last_click, button);

  // The point lies outside the list, so the hover path is just the root. The button gets the move
  // as the pressed element, after the path, still shifted by the list's scroll.
  EXPECT_TRUE(tree.handle_event(root, move(300, 300)));
  EXPECT_EQ(take_log(), (std::vector<std::string>{"root MouseMove((300.0, 300.0))",
                                                  "button MouseMove((300.0, 340.0))"}));
  // The release is offered to the pressed element before any hit test; the button handles it, so
  // the root does not see it.
  EXPECT_TRUE(tree.handle_event(root, up(300, 300)));
  EXPECT_EQ(take_log(), (std::vector<std::string>{"button MouseUp { button: Left, position: (300.0, 340.0) }"}));
  EXPECT_FALSE(tree.pressed);
}

TEST_F(RoutingTest, KeysWithoutFocusWalkTheTreeChildrenFirstLastSiblingFirst) {
  // Empty rectangles will do here, as keys carry no position and are not hit tested.
  const ElementId root = add(std::nullopt, {}, "root");
  const ElementId a = add(root, {}, "a");
  const ElementId a1 = add(a, {}, "a1");
  add(a, {}, "a2");
  add(root, {}, "b");
  handle(a1, "KeyDown");
  EXPECT_TRUE(tree.handle_event(root, key()));
  EXPECT_EQ(take_log(), (std::vector<std::string>{"b KeyDown(Enter)", "a2 KeyDown(Enter)", "a1 KeyDown(Enter)"}));

  // With focus the chain runs from the focused element up to the root.
  handled_kinds.clear();
  tree.focused = a1;
  EXPECT_FALSE(tree.handle_event(root, key()));
  EXPECT_EQ(take_log(), (std::vector<std::string>{"a1 KeyDown(Enter)", "a KeyDown(Enter)", "root KeyDown(Enter)"}));
}

TEST_F(RoutingTest, OverlaysComeFirst) {
  const ElementId root = add(std::nullopt, {0, 0, 400, 400}, "root");
  const ElementId under = add(root, {0, 0, 400, 400}, "under");
  // The popup is also a child of the root, but its rectangle misses (10, 10), so the ordinary hit
  // test does not deliver the press to it a second time.
  const ElementId popup = add(root, {100, 100, 50, 50}, "popup");
  handle(under, "MouseDown");
  tree.overlay_stack.push_back(OverlayEntry{{100, 100}, {50, 50}, popup, false, false});

  // Outside a non-modal overlay: it sees the press, which then goes on below.
  EXPECT_TRUE(tree.handle_event(root, down(10, 10)));
  EXPECT_EQ(take_log(), (std::vector<std::string>{"popup MouseDown { button: Left, position: (10.0, 10.0) }",
                                                  "under MouseDown { button: Left, position: (10.0, 10.0) }"}));

  // A modal overlay takes presses anywhere and every key.
  tree.overlay_stack[0].modal = true;
  // The focus makes no difference: the modal overlay is looked up before the focus chain, and an
  // unhandled event does not go on below it.
  tree.focused = under;
  EXPECT_FALSE(tree.handle_event(root, down(10, 10)));
  EXPECT_FALSE(tree.handle_event(root, key()));
  EXPECT_EQ(take_log(), (std::vector<std::string>{"popup MouseDown { button: Left, position: (10.0, 10.0) }",
                                                  "popup KeyDown(Enter)"}));

  // A move into an overlay clears the hover of the elements below.
  tree.hover_path = {root, under};
  // The old path was set by hand above. Its elements get the position (-1, -1), outside their
  // rectangles, before the popup gets the real one.
  EXPECT_FALSE(tree.handle_event(root, move(120, 120)));
  EXPECT_EQ(take_log(), (std::vector<std::string>{"root MouseMove((-1.0, -1.0))", "under MouseMove((-1.0, -1.0))",
                                                  "popup MouseMove((120.0, 120.0))"}));
  EXPECT_TRUE(tree.hover_path.empty());
}

TEST_F(RoutingTest, KeysAndCharactersGoToTheTopmostPopupBeforeTheFocusChain) {
  const ElementId root = add(std::nullopt, {0, 0, 400, 400}, "root");
  const ElementId field = add(root, {0, 0, 100, 40}, "field");
  const ElementId list = add(root, {0, 0, 100, 40}, "list");
  const ElementId menu = add(root, {200, 0, 100, 40}, "menu");
  tree.focused = field;
  tree.overlay_stack.push_back(OverlayEntry{{0, 0}, {100, 200}, list, false, false});
  // The back of the stack is the top, so the menu is asked and the list below it is not.
  tree.overlay_stack.push_back(OverlayEntry{{200, 0}, {100, 200}, menu, false, false});

  // Ignored by the topmost popup's owner: the focus chain follows.
  EXPECT_FALSE(tree.handle_event(root, key()));
  EXPECT_EQ(take_log(), (std::vector<std::string>{"menu KeyDown(Enter)", "field KeyDown(Enter)", "root KeyDown(Enter)"}));

  // Handled there: nobody else sees it, characters included.
  handle(menu, "CharInput");
  EXPECT_TRUE(tree.handle_event(root, lumbra2::input::CharInput{U'a'}));
  EXPECT_EQ(take_log(), (std::vector<std::string>{"menu CharInput('a')"}));

  // The owner is offered a key once, even when it holds the focus.
  tree.overlay_stack.pop_back();
  // The list is now both the topmost popup and the start of the focus chain. The chain skips it as
  // already seen and goes on to the root.
  tree.focused = list;
  EXPECT_FALSE(tree.handle_event(root, key()));
  EXPECT_EQ(take_log(), (std::vector<std::string>{"list KeyDown(Enter)", "root KeyDown(Enter)"}));

  // Other events keep to the focus chain.
  EXPECT_FALSE(tree.handle_event(root, lumbra2::input::FocusLost{}));
  EXPECT_EQ(take_log(), (std::vector<std::string>{"list FocusLost", "root FocusLost"}));
}

TEST_F(RoutingTest, HoverTellsTheLeftElementAndTheNewPath) {
  const ElementId root = add(std::nullopt, {0, 0, 200, 100}, "root");
  const ElementId a = add(root, {0, 0, 100, 100}, "a");
  const ElementId b = add(root, {100, 0, 100, 100}, "b");
  tree.handle_event(root, move(10, 10));
  EXPECT_EQ(tree.hover_path, (std::vector<ElementId>{root, a}));
  take_log();
  tree.handle_event(root, move(150, 10));
  // Elements that were left come first, then the new path from the outside in. The root is on both
  // paths and is told once.
  EXPECT_EQ(take_log(), (std::vector<std::string>{"a MouseMove((150.0, 10.0))", "root MouseMove((150.0, 10.0))",
                                                  "b MouseMove((150.0, 10.0))"}));
  EXPECT_EQ(tree.hover_path, (std::vector<ElementId>{root, b}));
}

TEST_F(RoutingTest, HitPathsHonourPassthroughCaptureActiveChildrenAndVisibility) {
  const ElementId root = add(std::nullopt, {0, 0, 100, 100}, "root");
  const ElementId box = add(root, {0, 0, 100, 100}, "box");
  const ElementId leaf = add(box, {0, 0, 10, 10}, "leaf");
  const ElementId second = add(box, {50, 50, 10, 10}, "second");
  const auto path_at = [&](float x, float y) {
    std::vector<ElementId> path;
    tree.hit_test_path(root, x, y, path);
    return path;
  };
  at(box).passthrough = true;
  EXPECT_EQ(path_at(5, 5), (std::vector<ElementId>{root, box, leaf}));
  // The point is inside the box but in neither child, so the passthrough box removes itself from
  // the path.
  EXPECT_EQ(path_at(30, 30), (std::vector<ElementId>{root}));

  at(box).active = 1;  // only the first child takes part
  EXPECT_EQ(path_at(55, 55), (std::vector<ElementId>{root}));
  at(box).active = kAllChildren;
  // Index 0 is the leaf, which does not contain (55, 55). An answer that leads to no hit falls
  // back to the scan, and that finds the second child.
  at(box).child_hit = ChildHit::child(0);  // the element answers itself
  EXPECT_EQ(path_at(55, 55), (std::vector<ElementId>{root, box, second}));
  // This answer ends the search at once: the leaf is not tried although it contains (5, 5), and
  // the passthrough box drops out.
  at(box).child_hit = ChildHit::none();
  EXPECT_EQ(path_at(5, 5), (std::vector<ElementId>{root}));
  at(box).child_hit = ChildHit::scan();
  at(leaf).visible = false;
  EXPECT_EQ(path_at(5, 5), (std::vector<ElementId>{root}));
  at(leaf).visible = true;

  // An intercepting element takes the events of its descendants.
  at(box).passthrough = false;
  // The leaf is visible and under the pointer again, so only the cut of the path after the box
  // keeps the press from it. The box does not handle the press, so the root is asked next.
  at(box).intercept = true;
  tree.handle_event(root, down(5, 5));
  EXPECT_EQ(take_log(), (std::vector<std::string>{"box MouseDown { button: Left, position: (5.0, 5.0) }",
                                                  "root MouseDown { button: Left, position: (5.0, 5.0) }"}));
}

TEST_F(RoutingTest, DoubleClicksGoToTheLastClickedElement) {
  const ElementId root = add(std::nullopt, {0, 0, 100, 100}, "root");
  const ElementId a = add(root, {0, 0, 50, 50}, "a");
  add(root, {50, 50, 50, 50}, "b");
  // No element handled the press: the double click walks the whole tree.
  tree.handle_event(root, down(10, 10));
  take_log();
  tree.handle_event(root, DoubleClick{MouseButton::Left, {60, 60}});
  // A press clears last_click and nobody set it again, so the root, a and b each get the event,
  // wherever it lies.
  EXPECT_EQ(take_log().size(), 3u);

  handle(a, "MouseDown");
  tree.handle_event(root, down(10, 10));
  take_log();
  // The point is in b and outside a, yet a gets the event because it handled the press; no hit
  // test is made.
  tree.handle_event(root, DoubleClick{MouseButton::Left, {60, 60}});
  EXPECT_EQ(take_log(), (std::vector<std::string>{"a DoubleClick { button: Left, position: (60.0, 60.0) }"}));
}

TEST_F(RoutingTest, RequestsOfSeveralHandlersAreCollectedOnce) {
  const ElementId root = add(std::nullopt, {0, 0, 100, 100}, "root");
  const ElementId child = add(root, {0, 0, 100, 100}, "child");
  for (ElementId id : {root, child}) actions[id] = [](EventContext& ctx) { ctx.window_requests.request_close = true; };
  // Replaces the action the loop gave the child, so the close request is repeated here.
  actions[child] = [](EventContext& ctx) {
    ctx.window_requests.request_close = true;
    ctx.cursor = CursorKind::Text;
    ctx.dirty = kDirtyLayout;
  };
  // Neither element handles the press, so it reaches the child and then the root, and the requests
  // of both take effect despite the false result.
  EXPECT_FALSE(tree.handle_event(root, down(5, 5)));
  EXPECT_TRUE(tree.window_requests.request_close);
  EXPECT_EQ(tree.window_requests, (WindowRequests{false, true}));
  EXPECT_EQ(tree.cursor, CursorKind::Text);
  EXPECT_TRUE(at(child).is_dirty(kDirtyLayout));
  // Each event starts without a cursor request.
  actions.clear();
  tree.handle_event(root, down(5, 5));
  EXPECT_FALSE(tree.cursor);
}

TEST_F(RoutingTest, AChildsCursorWinsOverItsContainers) {
  const ElementId root = add(std::nullopt, {0, 0, 100, 100}, "root");
  const ElementId panel = add(root, {0, 0, 100, 100}, "panel");
  const ElementId child = add(panel, {0, 0, 100, 100}, "child");
  // The modal overlay sends the move through dispatch_event, which visits the child before the
  // panel. The panel's request comes later and would win if the child's cursor were not put back.
  tree.overlay_stack.push_back(OverlayEntry{{0, 0}, {100, 100}, panel, true, false});
  // The child must handle the move, as its cursor is kept only when a child reports the event
  // handled.
  handle(child, "MouseMove");
  actions[child] = [](EventContext& ctx) { ctx.cursor = CursorKind::Pointer; };
  actions[panel] = [](EventContext& ctx) { ctx.cursor = CursorKind::Move; };
  EXPECT_TRUE(tree.handle_event(root, move(5, 5)));
  EXPECT_EQ(tree.cursor, CursorKind::Pointer);
}

TEST_F(RoutingTest, ScrollIntoViewAsksTheNearestScrollContainerOnly) {
  const ElementId root = add(std::nullopt, {0, 0, 400, 400}, "root");
  const ElementId outer = add(root, {0, 0, 400, 400}, "outer");
  const ElementId inner = add(outer, {0, 100, 400, 200}, "inner");
  const ElementId box = add(inner, {0, 0, 400, 600}, "box");
  const ElementId field = add(box, {0, 450, 100, 30}, "field");
  for (ElementId id : {outer, inner}) at(id).scroll_container = true;
  at(inner).hint = LayoutHint::Scroll{{0, 10, 0, 0}, false, true};
  actions[field] = [](EventContext& ctx) { ctx.scroll_into_view = true; };
  tree.handle_event(root, key());  // no focus: every element gets the key
  // An assertion that ends the test, because the next line reads the first entry.
  ASSERT_EQ(at(inner).asked_visible.size(), 1u);
  // The field's y of 450 less the container's y of 100 and its top inset of 10 gives 340. The box
  // in between is no scroll container and is passed over.
  EXPECT_EQ(at(inner).asked_visible[0], (Rect{0, 340, 0, 30}));
  EXPECT_TRUE(at(outer).asked_visible.empty());

  tree.scroll_element_into_view(root);  // no container above
  // An id that is not in the tree is ignored, so the count below stays at one.
  tree.scroll_element_into_view(field + 100);
  EXPECT_EQ(at(inner).asked_visible.size(), 1u);
}

TEST_F(RoutingTest, AccumulatedScrollOffsetSumsTheAncestors) {
  const ElementId root = add(std::nullopt, {}, "root");
  const ElementId a = add(root, {}, "a");
  const ElementId b = add(a, {}, "b");
  at(root).scroll = {1, 2};
  at(a).scroll = {10, 20};
  at(b).scroll = {100, 200};
  // The element's own scroll of (100, 200) is left out, since it moves only its children: 1 + 10
  // and 2 + 20.
  EXPECT_EQ(tree.accumulated_scroll_offset(b), (Point{11, 22}));
  EXPECT_EQ(tree.accumulated_scroll_offset(root), (Point{0, 0}));
  EXPECT_EQ(tree.accumulated_scroll_offset(b + 100), (Point{0, 0}));
}

}  // namespace
