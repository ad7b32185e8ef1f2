/*
 * Checks which elements enter the Tab order, in what sequence, and how the position moves and
 * survives a rebuild. The first tests build their own trees and compare the collected order. The
 * fixture tests start from three buttons under a plain box with the order already built and
 * nothing focused. A tree change is followed by a rebuild before the position is read.
 */
#include "lumbra2/a11y/focus.hpp"

#include <gtest/gtest.h>

#include <set>

#include "lumbra2/testing/a11y_elements.hpp"

namespace lumbra2::a11y {
namespace {

using testing::add_described;
using testing::box;
using testing::described;
using widget::ElementTree;
using R = A11yRole;

TEST(FocusOrder, OnlyTheFocusableRolesTakePart) {
  const std::set<int> focusable = {3, 4, 5, 6, 7, 10, 11, 12, 14, 15, 19, 21};
  // Goes through the roles by number, with a fresh tree for each, so a role outside the set above
  // must leave the order empty.
  for (int value = 0; value < 24; ++value) {
    ElementTree tree;
    const ElementId root = add_described(tree, std::nullopt, box());
    const ElementId e = add_described(tree, root, described(static_cast<R>(value)));
    FocusManager focus;
    focus.rebuild_tab_order(tree, root);
    const std::vector<ElementId> expected =
        focusable.contains(value) ? std::vector<ElementId>{e} : std::vector<ElementId>{};
    EXPECT_EQ(focus.order, expected) << "role " << value;
  }
}

TEST(FocusOrder, LeavesOutDisabledHiddenAndWhateverIsUnderAnInvisibleBox) {
  ElementTree tree;
  const ElementId root = add_described(tree, std::nullopt, box());
  add_described(tree, root, described(R::Button).disabled());
  // A closed dialog: the dialog and its contents report hidden.
  const ElementId dialog = add_described(tree, root, described(R::Group).hidden());
  // The button needs its own hidden mark: the walk continues through a hidden group, so the
  // dialog's mark alone would not keep it out.
  add_described(tree, dialog, described(R::Button).hidden());
  // Visibility is inherited through undescribed boxes.
  const ElementId shut = add_described(tree, root, box().invisible());
  const ElementId inner = add_described(tree, shut, box());
  add_described(tree, inner, described(R::TextInput));
  // The group takes no focus itself, but the walk still reaches the button inside it.
  const ElementId card = add_described(tree, root, described(R::Group));
  const ElementId in_card = add_described(tree, card, described(R::Button));
  // An invisible button is skipped even though it is described.
  add_described(tree, root, described(R::Button).invisible());

  FocusManager focus;
  focus.rebuild_tab_order(tree, root);
  EXPECT_EQ(focus.order, std::vector<ElementId>{in_card});
}

TEST(FocusOrder, IsDocumentOrderWithAnElementBeforeItsChildren) {
  ElementTree tree;
  const ElementId root = add_described(tree, std::nullopt, described(R::List));
  const ElementId group = add_described(tree, root, box());
  const ElementId a = add_described(tree, group, described(R::Button));
  const ElementId b = add_described(tree, a, described(R::CheckBox));
  const ElementId c = add_described(tree, root, described(R::TextInput));
  FocusManager focus;
  focus.rebuild_tab_order(tree, root);
  // The list comes first because its role takes focus too. The plain box adds nothing, yet its
  // contents come before the text input that follows it.
  EXPECT_EQ(focus.order, (std::vector<ElementId>{root, a, b, c}));
}

class ThreeButtons : public ::testing::Test {
 protected:
  ThreeButtons() {
    root = add_described(tree, std::nullopt, box());
    // Bound by reference, so each new id is stored in the array.
    for (ElementId& id : ids) id = add_described(tree, root, described(R::Button));
    focus.rebuild_tab_order(tree, root);
  }
  ElementTree tree;
  ElementId root = 0;
  std::array<ElementId, 3> ids{};
  FocusManager focus;
};

TEST_F(ThreeButtons, WithoutFocusNextGivesTheFirstAndPreviousTheLast) {
  // A copy taken before any move, so both directions start without a focus.
  FocusManager other = focus;
  EXPECT_EQ(focus.current_focus(), std::nullopt);
  EXPECT_EQ(focus.next_focus(), ids[0]);
  EXPECT_EQ(other.previous_focus(), ids[2]);
  EXPECT_EQ(other.current_focus(), ids[2]);
}

// Positions run 2, 0, 2, 1: past the end to the first, back over the start to the last, then one
// ordinary step.
TEST_F(ThreeButtons, WrapsAtBothEnds) {
  ASSERT_TRUE(focus.set_focus(ids[2]));
  EXPECT_EQ(focus.next_focus(), ids[0]);
  EXPECT_EQ(focus.previous_focus(), ids[2]);
  EXPECT_EQ(focus.previous_focus(), ids[1]);
}

TEST_F(ThreeButtons, SetFocusOutsideTheOrderChangesNothing) {
  ASSERT_TRUE(focus.set_focus(ids[1]));
  // The root is an undescribed box and so not in the order; the position stays at 1.
  EXPECT_FALSE(focus.set_focus(root));
  EXPECT_EQ(focus.current, 1u);
}

// The tree's focused element is not set here, so the index decides: 2 does not fit an order of one
// entry. The next move then starts again from the first.
TEST_F(ThreeButtons, AnOrderShrunkBelowTheFocusDropsIt) {
  ASSERT_TRUE(focus.set_focus(ids[2]));
  tree.set_children(root, {ids[0]});
  focus.rebuild_tab_order(tree, root);
  EXPECT_EQ(focus.current, std::nullopt);
  EXPECT_EQ(focus.next_focus(), ids[0]);
}

TEST_F(ThreeButtons, AnInsertionBeforeTheFocusKeepsTabOnTheNextOne) {
  ASSERT_TRUE(focus.set_focus(ids[1]));
  // This makes the rebuild follow the element and not the index. The new order is x, 0, 1, 2, so
  // the focus moves from position 1 to 2 and the next step reaches `ids[2]`. By index alone,
  // position 1 would now be `ids[0]`, and Tab would land on `ids[1]` again.
  tree.focused = ids[1];
  const ElementId x = add_described(tree, root, described(R::Button));
  tree.set_children(root, {x, ids[0], ids[1], ids[2]});
  focus.rebuild_tab_order(tree, root);
  EXPECT_EQ(focus.current_focus(), ids[1]);
  EXPECT_EQ(focus.next_focus(), ids[2]);
}

TEST(FocusOrder, EmptyOrderMovesNowhere) {
  ElementTree tree;
  // A label does not take focus, so the order stays empty although the tree is not.
  const ElementId root = add_described(tree, std::nullopt, described(R::Label));
  FocusManager focus;
  focus.rebuild_tab_order(tree, root);
  EXPECT_EQ(focus.next_focus(), std::nullopt);
  EXPECT_EQ(focus.previous_focus(), std::nullopt);
  // The failed moves must not leave a position behind, since there is no entry it could refer to.
  EXPECT_EQ(focus.current, std::nullopt);
}

}  // namespace
}  // namespace lumbra2::a11y
