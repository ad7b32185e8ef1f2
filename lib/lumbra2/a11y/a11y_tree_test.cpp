/*
 * Checks how a sync turns an element tree into accessibility nodes, and what the adapter is told
 * about it. Each fixture test builds a small tree, syncs it from the root and then compares nodes,
 * links and the adapter's log. The cases cover which elements get a node, where the children of
 * skipped elements end up, when a window node is made up, and what happens to ids and focus on a
 * later sync. The last test looks at a mirror that was never synced.
 */
#include "lumbra2/a11y/tree.hpp"

#include <gtest/gtest.h>

#include "lumbra2/testing/a11y_elements.hpp"

namespace lumbra2::a11y {
namespace {

using testing::add_described;
using testing::box;
using testing::described;
using testing::RecordingAdapter;
using widget::ElementTree;
using R = A11yRole;

// The log is shared between the test and the adapter, because the adapter itself is handed over to
// the mirror and the test keeps no pointer to it.
class Mirror : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, so the log must stay above the mirror: this
  // initialiser already copies the pointer.
  Mirror() : mirror(std::make_unique<RecordingAdapter>(log)) {}

  // Works for elements with a node of their own. The made-up window is not found this way, since
  // its element is missing from `element_nodes`.
  const A11yNode& node_of(ElementId element) const {
    return mirror.nodes.at(mirror.element_nodes.at(element));
  }
  // Node ids change with every sync, so the tests compare children by the elements they come from.
  std::vector<ElementId> elements_of(const std::vector<A11yId>& ids) const {
    std::vector<ElementId> out;
    for (const A11yId id : ids) out.push_back(mirror.nodes.at(id).element);
    return out;
  }

  std::shared_ptr<RecordingAdapter::Log> log = std::make_shared<RecordingAdapter::Log>();
  ElementTree tree;
  A11yTree mirror;
};

// Neither box is described, so neither gets a node and the button rises two levels to become the
// root. With a single top node no window is needed.
TEST_F(Mirror, ALoneDescribedDescendantIsTheRoot) {
  const ElementId root = add_described(tree, std::nullopt, box());
  const ElementId outer = add_described(tree, root, box());
  const ElementId button =
      add_described(tree, outer, described(R::Button).label("OK").rect({10, 20, 80, 30}));
  mirror.sync(tree, root);

  ASSERT_EQ(mirror.nodes.size(), 1u);
  const A11yNode& node = node_of(button);
  EXPECT_EQ(mirror.root, node.id);
  EXPECT_EQ(node.parent, std::nullopt);
  EXPECT_EQ(node.properties.role, R::Button);
  EXPECT_EQ(node.properties.label, "OK");
  EXPECT_EQ(node.properties.bounds, (core::Rect{10, 20, 80, 30}));
  EXPECT_EQ(log->trees, 1);
  EXPECT_EQ(log->last_root, node.id);
  EXPECT_EQ(log->last_size, 1u);
}

TEST_F(Mirror, TwoTopLevelNodesGetASyntheticWindow) {
  const ElementId root = add_described(tree, std::nullopt, box().rect({0, 0, 300, 200}));
  const ElementId a = add_described(tree, root, described(R::Button).rect({1, 2, 3, 4}));
  const ElementId b = add_described(tree, root, described(R::Label));
  mirror.sync(tree, root);

  ASSERT_TRUE(mirror.root);
  const A11yNode& window = mirror.nodes.at(*mirror.root);
  EXPECT_EQ(window.element, root);
  EXPECT_EQ(window.parent, std::nullopt);
  // Default properties apart from the role. The root box has a 300 by 200 rectangle, so equality
  // also proves that its bounds are not copied to the window.
  NodeProperties bare;
  bare.role = R::Window;
  EXPECT_EQ(window.properties, bare);
  EXPECT_EQ(bare.extra_kind, A11yExtraKind::Default);
  EXPECT_EQ(elements_of(window.children), (std::vector<ElementId>{a, b}));
  EXPECT_EQ(node_of(a).parent, window.id);
  EXPECT_EQ(node_of(b).parent, window.id);
  // The window borrows the root's element id, but looking that element up must not lead to it.
  EXPECT_FALSE(mirror.element_nodes.contains(root));
}

// Four nodes remain: the page, `a` lifted out of the presentation element, `b` lifted through the
// plain box and the container, and the dialog. The button under the invisible box is gone with its
// parent.
TEST_F(Mirror, SkipsInvisibleSubtreesAndLiftsChildrenOfUndescribedAndTransparentElements) {
  const ElementId root = add_described(tree, std::nullopt, described(R::Page));
  const ElementId hidden_box = add_described(tree, root, box().invisible());
  add_described(tree, hidden_box, described(R::Button));
  const ElementId presentation = add_described(tree, root, described(R::Presentation));
  const ElementId a = add_described(tree, presentation, described(R::Button));
  const ElementId container = add_described(tree, root, described(R::LayoutContainer));
  const ElementId plain = add_described(tree, container, box());
  const ElementId b = add_described(tree, plain, described(R::Image));
  const ElementId dialog = add_described(tree, root, described(R::Group).hidden());
  mirror.sync(tree, root);

  EXPECT_EQ(mirror.nodes.size(), 4u);
  const A11yNode& page = node_of(root);
  EXPECT_EQ(mirror.root, page.id);
  EXPECT_EQ(elements_of(page.children), (std::vector<ElementId>{a, b, dialog}));
  EXPECT_EQ(node_of(b).parent, page.id);
  // A closed dialog keeps its node and says it is hidden.
  EXPECT_TRUE(node_of(dialog).properties.hidden);
}

TEST_F(Mirror, NothingDescribedLeavesNoRoot) {
  const ElementId root = add_described(tree, std::nullopt, box());
  add_described(tree, root, box());
  mirror.sync(tree, root);
  EXPECT_TRUE(mirror.nodes.empty());
  EXPECT_EQ(mirror.root, std::nullopt);
  // The adapter hears about an empty result too, which lets it clear what it showed before.
  EXPECT_EQ(log->trees, 1);
}

TEST_F(Mirror, FocusMovesTheFlagAndTellsTheAdapter) {
  const ElementId root = add_described(tree, std::nullopt, box());
  const ElementId a = add_described(tree, root, described(R::Button));
  const ElementId b = add_described(tree, root, described(R::TextInput));
  const ElementId plain = add_described(tree, root, box());
  mirror.sync(tree, root);

  mirror.update_focus(a);
  mirror.update_focus(b);
  EXPECT_FALSE(node_of(a).properties.focused);
  EXPECT_TRUE(node_of(b).properties.focused);
  EXPECT_EQ(mirror.focus, node_of(b).id);
  // One report per move, in order; clearing the flag on `a` is not reported as a move.
  EXPECT_EQ(log->focus_moves, (std::vector<A11yId>{node_of(a).id, node_of(b).id}));

  // An element without a node clears the old flag and reports nothing.
  mirror.update_focus(plain);
  EXPECT_FALSE(node_of(b).properties.focused);
  EXPECT_EQ(log->focus_moves.size(), 2u);
}

// The tree is unchanged between the syncs, so the new ids come from the sync itself and not from
// any edit.
TEST_F(Mirror, ASecondSyncRenewsEveryIdAndDropsTheFocus) {
  const ElementId root = add_described(tree, std::nullopt, box());
  const ElementId a = add_described(tree, root, described(R::Button));
  add_described(tree, root, described(R::CheckBox));
  mirror.sync(tree, root);
  mirror.update_focus(a);
  std::vector<A11yId> before;
  for (const A11yNode& node : mirror.nodes) before.push_back(node.id);

  mirror.sync(tree, root);
  ASSERT_EQ(mirror.nodes.size(), before.size());
  for (const A11yId id : before) EXPECT_FALSE(mirror.nodes.contains(id)) << id;
  // New ids lie above the largest old one, so an id kept from before the sync cannot point at a
  // different node.
  for (const A11yNode& node : mirror.nodes) EXPECT_GT(node.id, *std::ranges::max_element(before));
  EXPECT_EQ(mirror.focus, std::nullopt);
  EXPECT_EQ(log->trees, 2);
}

TEST(A11yTree, StartsEmptyWithTheDoNothingAdapter) {
  A11yTree mirror;
  EXPECT_TRUE(mirror.nodes.empty());
  EXPECT_EQ(mirror.root, std::nullopt);
  EXPECT_EQ(mirror.focus, std::nullopt);
  // The mirror holds its adapter by the base type, so the cast is what shows which one it got.
  EXPECT_NE(dynamic_cast<LoggingAdapter*>(&mirror.adapter->as_any_mut()), nullptr);
}

}  // namespace
}  // namespace lumbra2::a11y
