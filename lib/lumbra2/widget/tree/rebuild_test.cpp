/*
 * Drives an ElementTree through rebuilds of one root element and checks which children are kept,
 * updated, recreated or dropped. Each test hands a builder to the fixture, which stores it, marks
 * the root for rebuilding and runs the pass, so the path under test runs from the pending set
 * through the matching of widgets to elements. Element ids are the main evidence: an id that
 * survives means the element was kept, a larger one means it was made anew. Later tests share the
 * signal runtime between trees and check that dirty marks reach the tree that holds the element
 * and vanish with it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "lumbra2/signal/signal.hpp"
#include "lumbra2/testing/reactive.hpp"
#include "lumbra2/testing/tree_elements.hpp"
#include "lumbra2/widget/tree.hpp"

namespace {

using namespace lumbra2::widget;
using lumbra2::testing::element_of;
using lumbra2::testing::RebuildingElement;
using lumbra2::testing::RebuildingWidget;
using lumbra2::testing::ScriptedElement;
using lumbra2::testing::TestWidget;
namespace signal = lumbra2::signal;
namespace zss = lumbra2::zss;

// Empty tags that make each TestWidget instantiation a type of its own. Matching compares type
// ids, so A and B never take each other's elements though they behave alike.
struct KindA {};
struct KindB {};
struct KindC {};
using A = TestWidget<KindA>;
using B = TestWidget<KindB>;
using C = TestWidget<KindC>;

template <class W>
std::unique_ptr<W> make(std::vector<std::string> classes = {}, InlineStyles styles = {}) {
  auto w = std::make_unique<W>();
  w->classes = std::move(classes);
  w->styles = std::move(styles);
  return w;
}

// Takes the widgets as a pack because an initializer list would have to copy its elements, and a
// unique_ptr can't be copied. The fold pushes them in argument order, which becomes the child
// position that matching goes by.
template <class... Ws>
std::vector<std::unique_ptr<Widget>> list(std::unique_ptr<Ws>... ws) {
  std::vector<std::unique_ptr<Widget>> out;
  (out.push_back(std::move(ws)), ...);
  return out;
}

InlineStyles opacity(float value) { return {{"opacity", zss::StyleValue{value}}}; }

// A tree whose root rebuilds from `next`, which each test sets before a
// rebuild.
class RebuildTest : public lumbra2::testing::ReactiveTest {
 protected:
  void SetUp() override {
    ReactiveTest::SetUp();
    // The lambda reads next when the element builds, not now, so replacing next later changes what
    // this same element produces.
    root = tree.insert_with_type_id(
        std::make_unique<RebuildingElement>([this] { return next(); }), std::nullopt, typeid(RebuildingWidget));
    tree.rebuild_if_needed(root);  // the first build, with no children
  }

  // Builds the root's children again from `build`.
  void rebuild_with(std::function<std::vector<std::unique_ptr<Widget>>()> build) {
    // The builder stays in next after this returns and runs again at any later rebuild of the
    // root, so whatever it captures by reference must live that long.
    next = std::move(build);
    // Both steps are needed: the pass looks only at ids in the pending set or marked dirty by a
    // signal, and then skips an element that doesn't ask for a rebuild itself.
    element_of<RebuildingElement>(tree, root)->force_rebuild();
    tree.rebuild_pending.insert(root);
    ASSERT_TRUE(tree.rebuild_if_needed(root));
  }

  std::vector<ElementId> children() const { return ids_of(root); }
  // Returns a copy, so a test can hold the ids from before a rebuild and compare them afterwards.
  // The id must be live, since the node is read without a check.
  std::vector<ElementId> ids_of(ElementId id) const {
    const lumbra2::widget::tree::ChildIds& c = tree.storage.get(id)->children();
    return {c.begin(), c.end()};
  }
  ScriptedElement& at(ElementId id) { return *element_of<ScriptedElement>(tree, id); }

  // The child lists name the same children.
  void expect_lists_in_step(ElementId id) {
    const ElementNode* node = tree.storage.get(id);
    // Equal sizes are asserted first because the loop indexes both lists by one counter.
    ASSERT_EQ(node->children().size(), node->child_slots().size());
    for (std::size_t i = 0; i < node->children().size(); ++i) {
      // A child that is no longer stored has no slot, and an empty optional equals no slot number,
      // so a dead id left in the list fails here too.
      EXPECT_EQ(tree.storage.slot_of(node->children()[i]), node->child_slots()[i]);
    }
  }

  ElementTree tree;
  ElementId root = 0;
  std::function<std::vector<std::unique_ptr<Widget>>()> next = [] { return std::vector<std::unique_ptr<Widget>>{}; };
};

TEST_F(RebuildTest, PositionsKeepTheirElementWhileTheTypeStaysTheSame) {
  rebuild_with([] { return list(make<A>(), make<B>(), make<A>()); });
  const std::vector<ElementId> first = children();
  ASSERT_EQ(first.size(), 3u);

  rebuild_with([] { return list(make<A>(), make<B>(), make<A>()); });
  EXPECT_EQ(children(), first);
  // Creating an element doesn't count as an update, so the second build brings each count from 0
  // to 1.
  for (ElementId id : first) EXPECT_EQ(at(id).updates, 1);

  // The second changes type: first and third stay, a new second in place.
  rebuild_with([] { return list(make<A>(), make<C>(), make<A>()); });
  const std::vector<ElementId> now = children();
  ASSERT_EQ(now.size(), 3u);
  EXPECT_EQ(now[0], first[0]);
  // Ids rise as elements are created, so first[2] is the largest of the first three and anything
  // above it is new. The new element is appended to the root's list on insertion and must still
  // end up second.
  EXPECT_GT(now[1], first[2]);
  EXPECT_EQ(now[2], first[2]);
  EXPECT_EQ(tree.get(first[1]), nullptr);
  expect_lists_in_step(root);
}

// An element that answers that the new widget changes nothing is kept as
// it is, while its children are reconciled all the same; inline styles left
// on its node are the tree's to drop, so they still bring an update.
TEST_F(RebuildTest, AnElementTheWidgetLeavesUnchangedIsNotUpdatedButItsChildrenAre) {
  const auto parent = [](std::vector<std::unique_ptr<Widget>> kids, InlineStyles styles = {}) {
    auto p = make<A>({}, std::move(styles));
    p->setup = [](ScriptedElement& e) { e.unchanged = true; };
    p->children = std::move(kids);
    return p;
  };
  rebuild_with([&] { return list(parent(list(make<B>())), make<B>()); });
  const std::vector<ElementId> first = children();
  const ElementId kept_child = ids_of(first[0])[0];

  // Same shape again: the parent returns early from its own update, but the walk goes on to its
  // child, which does get one.
  rebuild_with([&] { return list(parent(list(make<B>())), make<B>()); });
  EXPECT_EQ(children(), first);
  EXPECT_EQ(at(first[0]).updates, 0);
  EXPECT_EQ(at(kept_child).updates, 1);
  EXPECT_EQ(at(first[1]).updates, 1);

  // Only the grandchild's type differs, so the kept parent's child list no longer matches and is
  // removed and created again.
  rebuild_with([&] { return list(parent(list(make<C>())), make<B>()); });
  ASSERT_EQ(children(), first);
  EXPECT_EQ(at(first[0]).updates, 0);
  EXPECT_EQ(tree.get(kept_child), nullptr) << "a child of another type replaces the old one";
  ASSERT_EQ(ids_of(first[0]).size(), 1u);
  EXPECT_EQ(tree.get(ids_of(first[0])[0])->element_type_name(), "Scripted");
  expect_lists_in_step(first[0]);

  // A widget with inline styles is never unchanged; the node keeps them.
  at(first[0]).unchanged = false;
  // With the flag off the update runs, and that is where the node receives the opacity of 0.5.
  rebuild_with([&] { return list(parent(list(make<C>()), opacity(0.5f)), make<B>()); });
  ASSERT_EQ(at(first[0]).updates, 1);
  // The element claims to be unchanged again, but its node still holds the old opacity. A node
  // with inline styles never takes the shortcut, so the count reaches 2 and the styles are
  // replaced by the widget's empty ones.
  at(first[0]).unchanged = true;
  rebuild_with([&] { return list(parent(list(make<C>())), make<B>()); });
  EXPECT_EQ(at(first[0]).updates, 2);
  EXPECT_TRUE(tree.storage.get(first[0])->inline_styles.empty());
}

TEST_F(RebuildTest, FewerWidgetsRemoveTheTrailingSubtreeAndEveryReferenceToIt) {
  rebuild_with([] {
    auto third = make<A>();
    third->children.push_back(make<B>());
    return list(make<A>(), make<A>(), std::move(third));
  });
  const std::vector<ElementId> before = children();
  const ElementId third = before[2];
  const ElementId grandchild = tree.storage.get(third)->children()[0];
  // Read before the removal, since afterwards the id no longer leads to a slot while the cache is
  // still indexed by it.
  const std::uint32_t third_slot = *tree.storage.slot_of(third);
  // Removal resets a cache entry only if its slot lies within the cache, so the cache has to cover
  // every slot for the check below to mean something.
  tree.layout_cache.resize(tree.storage.slot_count());
  tree.layout_cache[third_slot] = LayoutCache{{10, 20}, 7, true};
  tree.focused = third;
  tree.pressed = grandchild;
  tree.last_click = third;
  // This list, the overlays and the drop targets each mix doomed ids with the root's, to show that
  // removal takes out only the matching entries.
  tree.hover_path = {root, third, grandchild};
  tree.overlay_stack = {OverlayEntry{{0, 0}, {5, 5}, third, true, false}, OverlayEntry{{0, 0}, {5, 5}, root, false, false}};
  tree.drop_targets = {grandchild, root};
  tree.own_children.insert(third);
  // Lands in the same batch as the root, and the set gives no order. Either the grandchild is
  // visited first and needs no rebuild, or it is already gone; both ways its id leaves the set.
  tree.rebuild_pending.insert(grandchild);

  rebuild_with([] { return list(make<A>(), make<A>()); });

  EXPECT_EQ(children(), (std::vector<ElementId>{before[0], before[1]}));
  EXPECT_EQ(tree.get(third), nullptr);
  EXPECT_EQ(tree.get(grandchild), nullptr);
  EXPECT_TRUE(tree.layout_cache[third_slot].empty());
  EXPECT_FALSE(tree.focused || tree.pressed || tree.last_click);
  EXPECT_EQ(tree.hover_path, (std::vector<ElementId>{root}));
  ASSERT_EQ(tree.overlay_stack.size(), 1u);
  EXPECT_EQ(tree.overlay_stack[0].element, root);
  EXPECT_EQ(tree.drop_targets, (std::vector<ElementId>{root}));
  EXPECT_FALSE(tree.own_children.contains(third));
  EXPECT_FALSE(tree.rebuild_pending.contains(grandchild));
}

// Below the rebuilding element the rule differs from the root's own list: children are matched as
// a whole. One mismatch in count or type recreates all of them, even those whose position and type
// still agree.
TEST_F(RebuildTest, DeeperLevelsAreRecreatedWholeWhenTheirShapeChanges) {
  const auto with_children = [](std::vector<std::unique_ptr<Widget>> kids) {
    auto parent = make<A>();
    parent->children = std::move(kids);
    return parent;
  };
  rebuild_with([&] { return list(with_children(list(make<A>(), make<B>()))); });
  const ElementId kept = children()[0];
  const std::vector<ElementId> first = ids_of(kept);

  struct Case {
    const char* name;
    std::function<std::vector<std::unique_ptr<Widget>>()> kids;
    bool same;
  };
  const Case cases[] = {
      {"same shape", [] { return list(make<A>(), make<B>()); }, true},
      {"one more child", [] { return list(make<A>(), make<B>(), make<B>()); }, false},
      {"another type", [] { return list(make<A>(), make<A>()); }, false},
  };
  // The cases run in order on one tree, so each starts from the children the one before it left.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<ElementId> old = ids_of(kept);
    rebuild_with([&] { return list(with_children(c.kids())); });
    ASSERT_EQ(children()[0], kept);
    const std::vector<ElementId> now = ids_of(kept);
    if (c.same) {
      EXPECT_EQ(now, old);
    } else {
      for (ElementId id : old) EXPECT_EQ(tree.get(id), nullptr);
      // The old children were created in order, so the last has the largest id, and every
      // replacement must exceed it.
      for (ElementId id : now) EXPECT_GT(id, old.back());
    }
    expect_lists_in_step(kept);
  }
}

// Reconciliation reaches kept nodes by their slots: insertions under an
// earlier sibling move every node in storage, and the later siblings and
// their children must still be matched and updated in place.
TEST_F(RebuildTest, KeptSiblingsAreUpdatedAfterAnEarlierOneGrewTheStorage) {
  const auto parent = [](std::vector<std::unique_ptr<Widget>> kids) {
    auto p = make<A>();
    p->children = std::move(kids);
    return p;
  };
  rebuild_with([&] { return list(parent(list(make<A>())), parent(list(make<A>(), make<B>()))); });
  const std::vector<ElementId> first = children();
  const std::vector<ElementId> kept = ids_of(first[1]);
  const std::size_t slots = tree.storage.slot_count();

  rebuild_with([&] {
    std::vector<std::unique_ptr<Widget>> many;
    // Going from one child to 500 recreates the first parent's list, and this happens before the
    // second parent is visited.
    for (int i = 0; i < 500; ++i) many.push_back(make<C>());
    return list(parent(std::move(many)), parent(list(make<A>({"k"}), make<B>())));
  });
  // Asks for clearly more slots rather than an exact number, so the check doesn't depend on how
  // freed slots are used again.
  EXPECT_GT(tree.storage.slot_count(), slots + 400);
  EXPECT_EQ(children(), first);
  EXPECT_EQ(ids_of(first[0]).size(), 500u);
  ASSERT_EQ(ids_of(first[1]), kept);
  for (ElementId id : kept) EXPECT_EQ(at(id).updates, 1);
  // The class was given only to the first widget of the second parent, so finding it here shows
  // that the widget reached the right element.
  EXPECT_EQ(at(kept[0]).get_classes(), (std::vector<std::string>{"k"}));
  for (ElementId id : {root, first[0], first[1]}) expect_lists_in_step(id);
}

TEST_F(RebuildTest, UpdateMarksByWhatChanged) {
  struct Case {
    const char* name;
    std::vector<std::string> classes;
    InlineStyles styles;
    bool update_paint;  // what the element's own update asks
    DirtyFlags dirty;
    bool restyle;
  };
  // A paint request alone gives kDirtyRender. A changed class list asks for layout and paint, and
  // a changed inline style raises the level to kDirtyAll directly; both also record the node for
  // restyling. With no change nothing is marked and the word stays 0.
  const Case cases[] = {
      {"nothing changed", {"x"}, opacity(0.5f), false, 0, false},
      {"own update only", {"x"}, opacity(0.5f), true, kDirtyRender, false},
      {"inline style value", {"x"}, opacity(0.6f), false, kDirtyAll, true},
      {"class list", {"y"}, opacity(0.5f), false, kDirtyAll, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rebuild_with([] { return list(make<A>({"x"}, opacity(0.5f))); });
    const ElementId id = children()[0];
    // Creation has already marked the element and queued it for styling. All of that is cleared so
    // that what is found later comes from the update alone.
    at(id).clear_dirty(kDirtyAll);
    at(id).update_paint = c.update_paint;
    tree.storage.get(id)->needs_restyle = false;
    tree.style_pending.clear();

    rebuild_with([&] { return list(make<A>(c.classes, c.styles)); });
    ASSERT_EQ(children()[0], id);
    EXPECT_EQ(at(id).dirty_word(), c.dirty);
    EXPECT_EQ(tree.storage.get(id)->needs_restyle, c.restyle);
    // The style pass visits only recorded ids.
    EXPECT_EQ(std::ranges::count(tree.style_pending, id) > 0, c.restyle);
    EXPECT_EQ(tree.storage.get(id)->inline_styles, c.styles);
    EXPECT_EQ(at(id).get_classes(), c.classes);
    // Another type at position 0 removes the element, so flags set on it can't leak into the next
    // case.
    rebuild_with([] { return list(make<B>()); });  // a fresh element for the next case
  }
}

TEST_F(RebuildTest, CreatedChildrenCarryTheirClassesAndStyles) {
  rebuild_with([] { return list(make<A>({"p", "q"}, opacity(0.5f))); });
  const ElementId id = children()[0];
  EXPECT_EQ(at(id).get_classes(), (std::vector<std::string>{"p", "q"}));
  EXPECT_EQ(tree.storage.get(id)->inline_styles, opacity(0.5f));
  EXPECT_TRUE(tree.storage.get(id)->needs_restyle);
  // A rebuilt element is marked in full whatever its children did, so the root is dirty here too.
  EXPECT_TRUE(element_of<RebuildingElement>(tree, root)->is_dirty(kDirtyAll));
}

TEST_F(RebuildTest, NestedRebuildsTakeOnePassPerLevelAndAtMostEight) {
  // Each level builds the next one the first time it is built.
  std::function<std::vector<std::unique_ptr<Widget>>(int)> level = [&](int depth) {
    std::vector<std::unique_ptr<Widget>> out;
    // The depth is copied because the parameter is gone by the time the widget builds. The
    // function itself is captured by reference and must outlive the last rebuild.
    if (depth < 9) out.push_back(std::make_unique<RebuildingWidget>([&, depth] { return level(depth + 1); }));
    return out;
  };
  rebuild_with([&] { return level(1); });  // the root counts as the first level
  // Each pass works on a copy of the pending set, so an element created in one pass is built in
  // the next. Pass 1 builds the root and creates the second element, and pass 8 builds the eighth
  // and creates the ninth, which stays pending.
  EXPECT_EQ(tree.storage.size(), 9u);
  EXPECT_EQ(tree.rebuild_pending.size(), 1u);  // the ninth waits
  // The leftover element is built by the next call; its depth of 9 yields no children, so nothing
  // new becomes pending.
  EXPECT_TRUE(tree.rebuild_if_needed(root));
  EXPECT_TRUE(tree.rebuild_pending.empty());
  EXPECT_FALSE(tree.rebuild_if_needed(root));
}

TEST_F(RebuildTest, ASignalReadWhileBuildingRebuildsTheReader) {
  const auto count = signal::use_signal(1);
  int builds = 0;
  rebuild_with([&] {
    ++builds;
    std::vector<std::unique_ptr<Widget>> out;
    for (int i = 0; i < count.get(); ++i) out.push_back(make<A>());
    return out;
  });
  // Reading the signal during the build must not leave the root dirty, or every frame would build
  // again.
  EXPECT_FALSE(tree.rebuild_if_needed(root));
  count.set(3);
  EXPECT_TRUE(tree.rebuild_if_needed(root));
  EXPECT_EQ(children().size(), 3u);
  // One build from the fixture's helper and one after the set; the call in between added none.
  EXPECT_EQ(builds, 2);
  EXPECT_FALSE(signal::has_dirty_elements());
}

TEST_F(RebuildTest, RemovedElementsLeaveTheSignalRuntime) {
  // Any element may read signals, not only those that release themselves.
  const auto flag = signal::use_signal(0);
  rebuild_with([] { return list(make<A>()); });
  const ElementId reader = children()[0];
  // Subscribed by hand, as this element doesn't read the signal itself. Replacing A by B then
  // removes it, and removal must release the id from the runtime.
  flag.subscribe_element(reader);
  rebuild_with([] { return list(make<B>()); });
  ASSERT_EQ(tree.get(reader), nullptr);

  flag.set(1);
  EXPECT_FALSE(signal::is_element_dirty(reader));
}

TEST_F(RebuildTest, DirtyIdsLiveInNoTreeAreDropped) {
  // Marked dirty while live nowhere (here: never inserted at all).
  const auto value = signal::use_signal(0);
  const ElementId stray = lumbra2::testing::new_element();
  value.subscribe_element(stray);
  value.set(1);
  // Confirms the mark is there first, so that its absence after the pass is the pass's doing.
  ASSERT_TRUE(signal::is_element_dirty(stray));
  EXPECT_FALSE(tree.rebuild_if_needed(root));
  EXPECT_FALSE(signal::is_element_dirty(stray));
  // No tree ever held this id and so none will release it; the test does it itself.
  signal::cleanup_element(stray);
}

// The runtime's dirty ids are shared by all trees. A tree that meets an id it doesn't hold may
// clear it only if no other tree holds it, or that tree would miss its rebuild.
TEST_F(RebuildTest, AnotherTreesDirtyIdStaysAndRebuildsThere) {
  const auto value = signal::use_signal(0);
  int other_builds = 0;
  ElementTree other;
  const ElementId other_root = other.insert_with_type_id(std::make_unique<RebuildingElement>([&] {
                                                            ++other_builds;
                                                            (void)value.get();
                                                            return std::vector<std::unique_ptr<Widget>>{};
                                                          }),
                                                          std::nullopt, typeid(RebuildingWidget));
  ASSERT_TRUE(other.rebuild_if_needed(other_root));
  value.set(1);

  // The tree without the element goes first on purpose: the mark must outlast its pass for the
  // owner to find.
  EXPECT_FALSE(tree.rebuild_if_needed(root));
  EXPECT_TRUE(signal::is_element_dirty(other_root));
  EXPECT_TRUE(other.rebuild_if_needed(other_root));
  EXPECT_EQ(other_builds, 2);
  EXPECT_FALSE(signal::is_element_dirty(other_root));
}

TEST_F(RebuildTest, DestroyingATreeReleasesItsElements) {
  const auto value = signal::use_signal(0);
  ElementId reader = 0;
  {
    ElementTree gone;
    reader = gone.insert_with_type_id(std::make_unique<ScriptedElement>(), std::nullopt, typeid(A));
    value.subscribe_element(reader);
  }
  // Set only after the scope has closed, so a subscription that outlived the tree would mark the
  // reader now.
  value.set(1);
  EXPECT_FALSE(signal::is_element_dirty(reader));
}

TEST_F(RebuildTest, SettingInlineStylesNeitherRestylesNorReachesDeadIds) {
  // Insertion marks a node for styling, so the flag is reset to see whether the setter raises it.
  tree.storage.get(root)->needs_restyle = false;
  tree.set_node_inline_styles(root, opacity(1));
  // An id with no node is ignored; the size of 1 below shows that none was created for it.
  tree.set_node_inline_styles(root + 1000, opacity(1));
  EXPECT_EQ(tree.storage.get(root)->inline_styles, opacity(1));
  EXPECT_FALSE(tree.storage.get(root)->needs_restyle);
  EXPECT_EQ(tree.storage.size(), 1u);
}

}  // namespace
