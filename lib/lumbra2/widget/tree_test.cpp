/*
 * Checks the element tree from insertion to removal: the calls an element receives, ids and slots,
 * child lists, selector queries, restyle and dirty flags, and the switch for the layout trace.
 * Tests build small trees, often through the add helper, change them and compare the stored nodes
 * with the expected ids. Child ids and child slots are two parallel lists, so tests that change
 * children check both. Trees are local to each test; the environment variable is shared by the
 * whole process, so its fixture clears it.
 */
#include "lumbra2/widget/tree.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <thread>
#include <typeindex>

#include "lumbra2/testing/test_elements.hpp"

namespace {

using namespace lumbra2::widget;
using lumbra2::testing::PlainElement;
using lumbra2::testing::ProbeElement;

// Empty types that exist only for their typeid. Two of them let a test tell that the identity it
// passed is the one stored.
struct WidgetTypeA {};
struct WidgetTypeB {};
const std::type_index kTypeA = typeid(WidgetTypeA);
const std::type_index kTypeB = typeid(WidgetTypeB);

// Without a parent the new element becomes the tree's root, also when there already is one.
ElementId add(ElementTree& tree, std::optional<ElementId> parent = std::nullopt) {
  return tree.insert_with_type_id(std::make_unique<PlainElement>(), parent, kTypeA);
}

// A plain element with a fixed class list and type name.
class NamedElement : public PlainElement {
 public:
  NamedElement(std::string name, std::vector<std::string> classes) : name_(std::move(name)) {
    set_classes(std::move(classes));
  }
  // A view into name_, valid only as long as the element lives.
  std::string_view element_type_name() const override { return name_; }

 private:
  std::string name_;
};

TEST(ElementTree, NewTreeHoldsInitialState) {
  ElementTree tree;
  EXPECT_EQ(tree.storage.size(), 0u);
  EXPECT_FALSE(tree.root.has_value());
  EXPECT_FALSE(tree.focused || tree.pressed || tree.last_click || tree.drag || tree.cursor);
  EXPECT_EQ(tree.window_flags, 0);
  EXPECT_FALSE(tree.window_requests.any());
  // The size a tree assumes before it has been told one.
  EXPECT_EQ(tree.window_size, (Size{1280, 720}));
}

TEST(ElementTree, InsertionCallsSetIdThenMountThenTheQueries) {
  ElementTree tree;
  std::vector<std::string> log;
  auto element = std::make_unique<ProbeElement>(&log);
  // Taken before the move: the tree owns the element from the insertion on, and the pointer stays
  // usable while the tree keeps it.
  ProbeElement* probe = element.get();
  ElementId id = tree.insert_with_type_id(std::move(element), std::nullopt, kTypeA);

  // The whole list is compared, so an extra call fails the test just like a swapped one.
  EXPECT_EQ(log, (std::vector<std::string>{"set_id", "mount(with id)", "needs_rebuild",
                                           "manages_own_children", "layout_hint"}));
  EXPECT_EQ(probe->id(), id);
  EXPECT_EQ(probe->mounted_into, &tree);
}

TEST(ElementTree, NewNodeCarriesWhatInsertionWasGiven) {
  ElementTree tree;
  std::vector<std::string> log;
  auto element = std::make_unique<ProbeElement>(&log);
  // Set before the insertion, because that is when the tree asks for the hint.
  element->hint = LayoutHint::Padding{1, 2, 3, 4};
  InlineStyles styles = {
      {"color", {lumbra2::zss::Color{1, 2, 3, 255}}},
      {"width", {lumbra2::zss::StyleValue::Length{50, lumbra2::zss::LengthUnit::Percent}}}};
  // kTypeB rather than the usual kTypeA, so that a fixed or default identity would show.
  ElementId id =
      tree.insert_with_type_id_and_inline(std::move(element), std::nullopt, kTypeB, styles);

  const ElementNode* node = tree.storage.get(id);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->id, id);
  EXPECT_EQ(node->type_id, kTypeB);
  EXPECT_EQ(node->hint, LayoutHint(LayoutHint::Padding{1, 2, 3, 4}));
  EXPECT_EQ(node->inline_styles, styles);
  EXPECT_FALSE(node->parent.has_value());
  EXPECT_TRUE(node->children().empty() && node->child_slots().empty());
  EXPECT_EQ(node->style_margin, Edges{});
  EXPECT_EQ(node->flex_grow, 0);
  EXPECT_FALSE(node->has_style_margin);
  EXPECT_FALSE(node->has_style);
  // A new node starts out due for styling, although it has no style yet.
  EXPECT_TRUE(node->needs_restyle);
  // The probe asked for neither a rebuild nor its own children, so neither set lists it.
  EXPECT_TRUE(tree.rebuild_pending.empty());
  EXPECT_TRUE(tree.own_children.empty());
}

TEST(ElementTree, InsertionRegistersRebuildAndOwnChildren) {
  ElementTree tree;
  std::vector<std::string> log;
  auto rebuilding = std::make_unique<ProbeElement>(&log);
  rebuilding->rebuild = true;
  auto owning = std::make_unique<ProbeElement>(&log);
  owning->own_children = true;
  ElementId a = tree.insert_with_type_id(std::move(rebuilding), std::nullopt, kTypeA);
  ElementId b = tree.insert_with_type_id(std::move(owning), a, kTypeA);
  // Each set holds exactly the one element that asked for it, so the two answers are not mixed up.
  EXPECT_EQ(tree.rebuild_pending, (std::unordered_set<ElementId>{a}));
  EXPECT_EQ(tree.own_children, (std::unordered_set<ElementId>{b}));
}

TEST(ElementTree, IdsAreNeverReusedWhileSlotsAre) {
  ElementTree tree;
  ElementId first = add(tree);
  EXPECT_GE(first, 1u);
  // Fatal on failure: the reuse check below means nothing unless the first element sat in slot 0.
  ASSERT_EQ(tree.storage.slot_of(first), 0u);
  tree.storage.remove(first);

  ElementId second = add(tree);
  EXPECT_GT(second, first);
  EXPECT_EQ(tree.storage.slot_of(second), 0u);  // the freed slot is taken again
  EXPECT_EQ(tree.get(first), nullptr);          // the old id stays dead
  ASSERT_NE(tree.get(second), nullptr);
  EXPECT_EQ(tree.get(second)->id(), second);

  std::set<ElementId> seen = {first, second};
  for (int i = 0; i < 50; ++i) {
    ElementId id = add(tree);
    // insert reports false for an id already in the set, which also remembers ids whose elements
    // are gone.
    EXPECT_TRUE(seen.insert(id).second) << "id " << id << " handed out twice";
    // Removes 17 of the 50 elements along the way, so later insertions have freed slots to take.
    if (i % 3 == 0) tree.storage.remove(id);
  }
}

TEST(ElementTree, TwoTreesNeverHandOutTheSameId) {
  ElementTree main_window;
  ElementTree second_window;
  std::set<ElementId> main_ids, second_ids;
  for (int i = 0; i < 20; ++i) {
    main_ids.insert(add(main_window));
    second_ids.insert(add(second_window));
    // The second tree grows faster, 20 + 10 = 30 elements against 20, so the two do not simply
    // alternate.
    if (i % 2 == 0) second_ids.insert(add(second_window));
  }
  for (ElementId id : second_ids) EXPECT_EQ(main_ids.count(id), 0u) << "id " << id << " shared";
  // The set sizes equal the numbers of insertions, so no id was repeated within a tree either.
  EXPECT_EQ(main_ids.size(), 20u);
  EXPECT_EQ(second_ids.size(), 30u);
  // Each tree only knows its own ids.
  for (ElementId id : second_ids) EXPECT_EQ(main_window.get(id), nullptr);
}

TEST(ElementTree, IdsStayUniqueAcrossThreads) {
  constexpr int kPerThread = 2000;
  // Sized before the threads start and not resized later: each thread appends to its own vector
  // through a reference, so no lock is needed.
  std::vector<std::vector<ElementId>> got(4);
  std::vector<std::thread> threads;
  for (auto& out : got) {
    threads.emplace_back([&out] {
      for (int i = 0; i < kPerThread; ++i) out.push_back(next_element_id());
    });
  }
  for (auto& t : threads) t.join();
  std::set<ElementId> all;
  for (const auto& v : got) all.insert(v.begin(), v.end());
  // 4 threads times 2000 ids make 8000; one id handed out twice would leave the set smaller.
  EXPECT_EQ(all.size(), 4u * kPerThread);
  // 0 is never a live id, and the selector test below uses it as one that names nothing.
  EXPECT_EQ(all.count(0), 0u);
}

TEST(ElementTree, ParentlessInsertionsReplaceTheRootButKeepTheOldOne) {
  ElementTree tree;
  ElementId first = add(tree);
  EXPECT_EQ(tree.root, first);
  ElementId second = add(tree);
  EXPECT_EQ(tree.root, second);
  // Only the root mark moved; the earlier root is still stored and found by its id.
  EXPECT_NE(tree.get(first), nullptr);
  // A child does not move the root.
  add(tree, second);
  EXPECT_EQ(tree.root, second);
}

// The slots a node lists for its children, looked up again by id.
std::vector<std::uint32_t> slots_of(const ElementTree& tree, const std::vector<ElementId>& ids) {
  std::vector<std::uint32_t> slots;
  // Dereferenced without a check, so every id passed in must be live.
  for (ElementId id : ids) slots.push_back(*tree.storage.slot_of(id));
  return slots;
}

TEST(ElementTree, ChildrenAreLinkedWithTheirSlots) {
  ElementTree tree;
  ElementId root = add(tree);
  ElementId spare = add(tree, root);
  // Unlinked before the removal, so that the root's list is empty when a and b arrive.
  tree.detach_child(root, spare);
  tree.storage.remove(spare);  // frees a slot the next child reuses
  ElementId a = add(tree, root);
  ElementId b = add(tree, root);

  const ElementNode* node = tree.storage.get(root);
  EXPECT_EQ(node->children(), (std::vector<ElementId>{a, b}));
  // The root sits in slot 0 and spare had slot 1, so a gets 1 and b the next new slot, 2.
  EXPECT_EQ(node->child_slots(), (std::vector<std::uint32_t>{1, 2}));  // a took the freed slot
  EXPECT_EQ(tree.storage.get(a)->parent, root);
}

TEST(ElementTree, ChildListsChangeTogether) {
  ElementTree tree;
  ElementId root = add(tree);
  ElementId a = add(tree, root);
  ElementId b = add(tree, root);
  ElementId c = add(tree, root);
  // Looked up afresh each time: an insertion may move the nodes.
  auto node = [&]() -> const ElementNode& { return *tree.storage.get(root); };

  // b is the middle child, so the slot list has to close the same gap as the id list.
  tree.detach_child(root, b);
  EXPECT_EQ(node().children(), (std::vector<ElementId>{a, c}));
  EXPECT_EQ(node().child_slots(), slots_of(tree, {a, c}));
  tree.detach_child(root, b);  // no longer listed: nothing happens
  EXPECT_EQ(node().children().size(), 2u);

  // A reordered list, with an id that is no longer live left out of both.
  ElementId gone = add(tree);
  tree.storage.remove(gone);
  // Of the four ids given, gone is skipped and the others keep the order given: c, b, a.
  tree.set_children(root, {c, gone, b, a});
  EXPECT_EQ(node().children(), (std::vector<ElementId>{c, b, a}));
  EXPECT_EQ(node().child_slots(), slots_of(tree, {c, b, a}));

  tree.clear_children(root);
  EXPECT_TRUE(node().children().empty());
  EXPECT_TRUE(node().child_slots().empty());

  // A parent that is not live: nothing to change, nothing fails.
  tree.set_children(gone, {a});
  tree.detach_child(gone, a);
  tree.clear_children(gone);
  // The calls must not bring a node into being for the dead id either.
  EXPECT_EQ(tree.storage.get(gone), nullptr);
}

// A node keeps its first few children's ids and slots in place and moves
// the lists to the heap beyond that; each change across that limit keeps
// both lists in step, also in a node moved out of the storage and back.
TEST(ElementTree, ChildListsCrossTheInPlaceLimit) {
  ElementTree tree;
  const ElementId root = add(tree);
  std::vector<ElementId> want;
  // Compares with `want`, captured by reference, so a step updates `want` before calling this. The
  // node is passed in because some steps check one that is outside the storage.
  auto expect_lists = [&](const ElementNode& node, const std::string& step) {
    EXPECT_EQ(node.children(), want) << step;
    EXPECT_EQ(node.child_slots(), slots_of(tree, want)) << step;
    EXPECT_EQ(node.has_children(), !want.empty()) << step;
  };
  for (int i = 0; i < 7; ++i) {
    want.push_back(add(tree, root));
    expect_lists(*tree.storage.get(root), "append " + std::to_string(i));
  }
  // A copy of all seven ids, as `want` shrinks below. Detached children stay stored, so their ids
  // can be listed again later.
  const std::vector<ElementId> all = want;
  // From the front and from the middle, down to one.
  while (want.size() > 1) {
    // Even sizes drop the first child, odd ones the middle: from seven children the positions are
    // 3, 0, 2, 0, 1, 0, which leaves one.
    const std::size_t at = want.size() % 2 == 0 ? 0 : want.size() / 2;
    tree.detach_child(root, want[at]);
    want.erase(want.begin() + static_cast<std::ptrdiff_t>(at));
    expect_lists(*tree.storage.get(root), "detach to " + std::to_string(want.size()));
  }
  // Reversed, so a list that merely kept its old order would fail. The list grows from one entry
  // to seven in a single call.
  want.assign(all.rbegin(), all.rend());
  tree.set_children(root, want);
  expect_lists(*tree.storage.get(root), "set seven");
  want = {all[3]};
  tree.set_children(root, want);
  expect_lists(*tree.storage.get(root), "set one");

  // Once with a short list and once with all seven, so that the moves cover both ways of keeping
  // the lists.
  for (const std::size_t n : {std::size_t{2}, all.size()}) {
    want.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
    tree.set_children(root, want);
    // Takes out only the root's node. The children stay in the storage, so their slots can still
    // be looked up while the root is away.
    std::optional<ElementNode> removed = tree.storage.remove(root);
    ASSERT_TRUE(removed.has_value());
    ElementNode moved = std::move(*removed);
    expect_lists(moved, "moved with " + std::to_string(n));
    (void)tree.storage.insert(root, std::move(moved));
    expect_lists(*tree.storage.get(root), "back with " + std::to_string(n));
  }
}

// The layout asks has_children instead of reading the lists; after each
// change it must answer what the lists say, also for a node that moved out
// of the storage with its lists.
TEST(ElementTree, HasChildrenFollowsEveryListChange) {
  ElementTree tree;
  const ElementId root = add(tree);
  const ElementId a = add(tree, root);
  const ElementId b = add(tree, root);
  // The steps build on each other and must run in this order: each count is the number of children
  // after all changes so far. The dead id, a + b + 100, is larger than any id this test has used
  // by then.
  const struct {
    const char* change;
    std::function<void()> apply;
    std::size_t children;
  } steps[] = {
      {"detach one of two", [&] { tree.detach_child(root, a); }, 1},
      {"detach one not listed", [&] { tree.detach_child(root, a); }, 1},
      {"detach the last", [&] { tree.detach_child(root, b); }, 0},
      {"set two", [&] { tree.set_children(root, {b, a}); }, 2},
      {"clear", [&] { tree.clear_children(root); }, 0},
      {"set only dead ids", [&] { tree.set_children(root, {a + b + 100}); }, 0},
      {"insert under it", [&] { (void)add(tree, root); }, 1},
      {"set none", [&] { tree.set_children(root, {}); }, 0},
  };
  for (const auto& step : steps) {
    step.apply();
    // Looked up again after each step, since an insertion may move the nodes.
    const ElementNode& node = *tree.storage.get(root);
    EXPECT_EQ(node.children().size(), step.children) << step.change;
    EXPECT_EQ(node.has_children(), step.children > 0) << step.change;
  }

  tree.set_children(root, {a});
  std::optional<ElementNode> removed = tree.storage.remove(root);
  ASSERT_TRUE(removed.has_value());
  const ElementNode moved = std::move(*removed);
  EXPECT_TRUE(moved.has_children());
  EXPECT_EQ(moved.children(), (std::vector<ElementId>{a}));
  EXPECT_EQ(moved.child_slots(), slots_of(tree, {a}));
  // A node that never was in a tree answers no as well.
  EXPECT_FALSE(ElementNode{}.has_children());
}

// Cache entries and placements share one record per slot: growing the
// table keeps both halves of every record, and new records are empty and
// not yet placed.
TEST(ElementTree, LayoutSlotsKeepEntryAndPlacementTogether) {
  LayoutSlots slots;
  slots.resize(2);
  slots[0] = LayoutCache{{10, 20}, 7, true};
  // measured is set to false because new records start with true: a record lost in the growth
  // would show.
  slots.placed(0) = {{3, 4}, false, 5};
  // Slot 1 gets a placement but no cache entry, so the two halves can be told apart after the
  // growth.
  slots.placed(1).pass = 9;
  // From 2 records to 1000, far enough that the table can hardly grow in place.
  slots.resize(1000);
  EXPECT_EQ(slots.size(), 1000u);
  EXPECT_EQ(slots[0], (LayoutCache{{10, 20}, 7, true}));
  EXPECT_EQ(slots.placed(0).at, (Point{3, 4}));
  EXPECT_FALSE(slots.placed(0).measured);
  EXPECT_EQ(slots.placed(0).pass, 5u);
  EXPECT_TRUE(slots[1].empty());
  EXPECT_EQ(slots.placed(1).pass, 9u);
  // The first and the last of the new records, at indices 2 and 999.
  for (const std::size_t fresh : {std::size_t{2}, std::size_t{999}}) {
    EXPECT_TRUE(slots[fresh].empty()) << fresh;
    EXPECT_TRUE(slots.placed(fresh).measured) << fresh;
    EXPECT_EQ(slots.placed(fresh).pass, 0u) << fresh;
  }
  slots[1] = LayoutCache{};
  EXPECT_EQ(slots.placed(1).pass, 9u);  // emptying an entry leaves its placement
}

// The orphan still records the dead parent's id, since parent_id answers what the insertion was
// given. No live node gains a child, and the root stays: naming a parent, even a dead one, keeps
// an element from becoming the root.
TEST(ElementTree, ChildOfADeadParentIsStoredButListedNowhere) {
  ElementTree tree;
  ElementId root = add(tree);
  ElementId gone = add(tree, root);
  tree.storage.remove(gone);
  ElementId orphan = add(tree, gone);
  ASSERT_NE(tree.get(orphan), nullptr);
  EXPECT_EQ(tree.parent_id(orphan), gone);
  // Goes through every stored node, as the orphan could have been linked to the wrong one.
  for (const ElementNode& node : tree.storage) {
    EXPECT_EQ(std::ranges::find(node.children(), orphan), node.children().end());
  }
  EXPECT_EQ(tree.root, root);
}

TEST(ElementTree, AnswersTheSelectorMatcher) {
  ElementTree tree;
  ElementId root = tree.insert_with_type_id(
      std::make_unique<NamedElement>("Column", std::vector<std::string>{}), std::nullopt, kTypeA);
  ElementId c1 = tree.insert_with_type_id(
      std::make_unique<NamedElement>("Button", std::vector<std::string>{"primary", "wide"}), root,
      kTypeA);
  ElementId c2 = add(tree, root);
  ElementId c3 = add(tree, root);
  ElementId dead = add(tree, root);
  // Removed from the storage without being detached first. It came last, so the siblings asked
  // about below all stand before it.
  tree.storage.remove(dead);

  EXPECT_EQ(tree.element_classes(c1), (std::vector<std::string>{"primary", "wide"}));
  EXPECT_EQ(tree.element_type_name(c1), "Button");
  EXPECT_EQ(tree.element_type_name(root), "Column");
  EXPECT_EQ(tree.parent_id(c2), root);
  EXPECT_FALSE(tree.parent_id(root).has_value());

  EXPECT_EQ(tree.previous_sibling(c3), c2);
  EXPECT_FALSE(tree.previous_sibling(c1).has_value());
  EXPECT_FALSE(tree.previous_sibling(root).has_value());
  // In list order, with the nearest sibling last and the element itself left out.
  EXPECT_EQ(tree.previous_siblings(c3), (std::vector<ElementId>{c1, c2}));
  EXPECT_TRUE(tree.previous_siblings(c1).empty());
  EXPECT_TRUE(tree.previous_siblings(root).empty());

  // Ids that are not live answer like an element with nothing.
  for (ElementId id : {dead, ElementId{0}}) {
    EXPECT_TRUE(tree.element_classes(id).empty());
    EXPECT_EQ(tree.element_type_name(id), "");
    EXPECT_FALSE(tree.parent_id(id).has_value());
    EXPECT_FALSE(tree.previous_sibling(id).has_value());
    EXPECT_TRUE(tree.previous_siblings(id).empty());
  }

  // A child its parent does not list has no siblings.
  tree.detach_child(root, c3);
  EXPECT_FALSE(tree.previous_sibling(c3).has_value());
  EXPECT_TRUE(tree.previous_siblings(c3).empty());
}

TEST(ElementTree, WindowFlagsRestyleOnlyOnChange) {
  ElementTree tree;
  ElementId a = add(tree);
  ElementId b = add(tree, a);
  // New nodes are already marked for restyling, so the marks are cleared first; otherwise a change
  // could not be seen.
  for (ElementNode& node : tree.storage) node.needs_restyle = false;

  // The flags are 0 from the start, so setting 0 is no change: the answer is false and no node is
  // marked.
  EXPECT_FALSE(tree.set_window_flags(0));
  EXPECT_FALSE(tree.storage.get(a)->needs_restyle);
  EXPECT_FALSE(tree.storage.get(b)->needs_restyle);

  EXPECT_TRUE(tree.set_window_flags(kWindowMaximized | kWindowFocused));
  // The two flags combined have the value 5, which the repeated call below passes as a number.
  EXPECT_EQ(tree.window_flags, 5);
  EXPECT_TRUE(tree.storage.get(a)->needs_restyle);
  EXPECT_TRUE(tree.storage.get(b)->needs_restyle);

  for (ElementNode& node : tree.storage) node.needs_restyle = false;
  // The same value again: the nodes cleared just before stay clear.
  EXPECT_FALSE(tree.set_window_flags(5));
  EXPECT_FALSE(tree.storage.get(a)->needs_restyle);
}

TEST(ElementTree, MarkAllDirtyOrsTheFlagsIntoEveryElement) {
  ElementTree tree;
  ElementId a = add(tree);
  ElementId b = add(tree, a);
  // Only b has a flag beforehand. Afterwards it must hold both, which is kDirtyAll, while a holds
  // the layout flag alone; overwriting instead of combining would lose b's render flag.
  tree.get(b)->mark_dirty(kDirtyRender);
  tree.mark_all_dirty(kDirtyLayout);
  // The cast holds because add inserts nothing but PlainElement.
  EXPECT_EQ(static_cast<PlainElement*>(tree.get(a))->dirty_word(), kDirtyLayout);
  EXPECT_EQ(static_cast<PlainElement*>(tree.get(b))->dirty_word(), kDirtyAll);
}

class LayoutLogEnv : public ::testing::Test {
 protected:
  // Runs after a failed check too, so trees made by later tests do not start with the trace on.
  void TearDown() override { unsetenv("LUMBRA_LAYOUT_LOG"); }
};

TEST_F(LayoutLogEnv, LayoutTraceIsOnForAnyUnicodeValue) {
  unsetenv("LUMBRA_LAYOUT_LOG");
  // Each check makes a new tree, so that it sees the value set just before.
  EXPECT_FALSE(ElementTree().layout_log);
  // Being set is enough: an empty value turns the trace on.
  setenv("LUMBRA_LAYOUT_LOG", "", 1);
  EXPECT_TRUE(ElementTree().layout_log);
  setenv("LUMBRA_LAYOUT_LOG", "да", 1);
  EXPECT_TRUE(ElementTree().layout_log);
  // The byte 0xFF occurs in no valid UTF-8 text, so this value counts as not set.
  setenv("LUMBRA_LAYOUT_LOG", "\xff", 1);
  EXPECT_FALSE(ElementTree().layout_log);
}

}  // namespace
