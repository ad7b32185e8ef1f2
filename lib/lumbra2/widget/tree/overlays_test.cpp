/*
 * Drives an ElementTree directly, without a window, to pin down how handler requests, mirrored
 * requests and drag events change it. The fixture builds small trees of scripted elements whose
 * rectangle, scroll offset, overlay request and event handler are set by hand. A test then fills
 * an EventContext as a handler would, or syncs or dispatches, and compares the tree's public
 * overlay stack, drag state and drop targets with exact values. Order in the stack matters
 * throughout, bottom entry first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "lumbra2/testing/tree_elements.hpp"
#include "lumbra2/widget/tree.hpp"

namespace {

using namespace lumbra2::widget;
using lumbra2::input::DragData;
using lumbra2::input::DragMove;
using lumbra2::input::Event;
using lumbra2::testing::ScriptedElement;

// Serves only as the type id under which the fixture inserts its elements.
struct Plain {};

class OverlaysTest : public ::testing::Test {
 protected:
  // Ownership of the element moves into the tree, so tests keep the returned id and reach the
  // element through `at`. No parent makes it the root.
  ElementId add(std::optional<ElementId> parent, Rect rect = {}) {
    auto element = std::make_unique<ScriptedElement>();
    element->rect = rect;
    return tree.insert_with_type_id(std::move(element), parent, typeid(Plain));
  }
  // Dereferences the lookup unchecked, so `id` must name a ScriptedElement that is in the tree.
  ScriptedElement& at(ElementId id) { return *lumbra2::testing::element_of<ScriptedElement>(tree, id); }
  std::vector<ElementId> stack_elements() const {
    std::vector<ElementId> out;
    for (const OverlayEntry& e : tree.overlay_stack) out.push_back(e.element);
    return out;
  }

  ElementTree tree;
};

TEST_F(OverlaysTest, OpeningTakesTheScrollOffsetOffAndPutsTheEntryOnTop) {
  const ElementId root = add(std::nullopt);
  const ElementId list = add(root);
  // The scroll offset sits on the parent of `menu`, so it shifts what `menu` opens: y becomes 50 -
  // 30 = 20.
  at(list).scroll = {0, 30};
  const ElementId menu = add(list);
  const ElementId other = add(root);

  EventContext open;
  open.open_overlay = true;
  open.overlay_position = {100, 50};
  open.overlay_size = {80, 40};
  tree.process_overlay_commands(menu, open);
  EXPECT_FALSE(open.open_overlay);
  ASSERT_EQ(tree.overlay_stack.size(), 1u);
  EXPECT_EQ(tree.overlay_stack[0], (OverlayEntry{{100, 20}, {80, 40}, menu, true, false}));

  EventContext second;
  second.open_overlay = false;
  tree.process_overlay_commands(other, second);
  EventContext again;
  again.open_overlay = false;
  tree.process_overlay_commands(menu, again);
  // `menu` was at the bottom; opening it again puts it above `other` without leaving a second
  // entry.
  EXPECT_EQ(stack_elements(), (std::vector<ElementId>{other, menu}));
  EXPECT_FALSE(tree.overlay_stack[1].modal);

  EventContext close;
  close.close_overlay = true;
  tree.process_overlay_commands(menu, close);
  EXPECT_FALSE(close.close_overlay);
  EXPECT_EQ(stack_elements(), (std::vector<ElementId>{other}));
}

TEST_F(OverlaysTest, DragsStartFromTheSourcesBounds) {
  const ElementId root = add(std::nullopt, {10, 20, 50, 30});
  EventContext ctx;
  ctx.pointer = {15, 25};
  ctx.start_drag(DragData{"row", "first", 1, std::nullopt});
  ctx.start_drag(DragData{"row", "second", 1, std::nullopt});  // the later payload wins
  tree.process_overlay_commands(root, ctx);
  ASSERT_TRUE(tree.drag);
  EXPECT_EQ(tree.drag->data.payload, "second");
  EXPECT_EQ(tree.drag->current, (Point{15, 25}));
  EXPECT_EQ(tree.drag->grab_offset, (Point{5, 5}));
  EXPECT_EQ(tree.drag->source_bounds, (Rect{10, 20, 50, 30}));
  EXPECT_FALSE(ctx.drag_request);

  // A source that is gone gives all-zero bounds; the new drag replaces the old.
  EventContext gone;
  gone.pointer = {7, 8};
  gone.start_drag(DragData{"row", "third", 2, std::nullopt});
  // `root + 100` is an id this test never inserted, so the lookup of the source finds nothing.
  tree.process_overlay_commands(root + 100, gone);
  EXPECT_EQ(tree.drag->data.payload, "third");
  EXPECT_EQ(tree.drag->grab_offset, (Point{7, 8}));
  EXPECT_EQ(tree.drag->source_bounds, Rect{});
}

TEST_F(OverlaysTest, RequestedOverlaysAreMirroredAfterHandlerOpenedOnesStay) {
  const ElementId root = add(std::nullopt);
  const ElementId first = add(root);
  const ElementId second = add(root);
  const ElementId opened = add(root);
  at(first).overlay = OverlayRequest{{1, 1}, {10, 10}, false};
  tree.sync_overlay_stack();
  EventContext ctx;
  ctx.open_overlay = true;
  tree.process_overlay_commands(opened, ctx);
  at(second).overlay = OverlayRequest{{2, 2}, {20, 20}, true};
  at(first).overlay = OverlayRequest{{1, 1}, {30, 30}, false};
  tree.sync_overlay_stack();
  // `first` was mirrored before `opened` was pushed, and its changed request updates it in place.
  // `second` is new to the stack and is appended.
  EXPECT_EQ(stack_elements(), (std::vector<ElementId>{first, opened, second}));
  EXPECT_EQ(tree.overlay_stack[0].size, (Size{30, 30}));  // same place, new size
  EXPECT_TRUE(tree.overlay_stack[0].requested);
  EXPECT_FALSE(tree.overlay_stack[1].requested);

  at(first).overlay.reset();
  at(second).overlay.reset();
  tree.sync_overlay_stack();
  // `opened` has no request either, but its entry is not marked `requested`, so the sync leaves
  // it.
  EXPECT_EQ(stack_elements(), (std::vector<ElementId>{opened}));
}

TEST_F(OverlaysTest, DragEventsReachEveryDropTargetInRegistrationOrder) {
  const ElementId root = add(std::nullopt);
  const ElementId list = add(root);
  at(list).scroll = {0, 100};
  const ElementId first = add(list);
  const ElementId second = add(root);
  tree.register_drop_target(first);
  tree.register_drop_target(second);
  // A repeated registration neither adds an entry nor moves the target back in the order.
  tree.register_drop_target(first);
  EXPECT_EQ(tree.drop_targets, (std::vector<ElementId>{first, second}));

  std::vector<ElementId> order;
  at(first).on_event = [&](const Event&, EventContext& ctx) {
    order.push_back(first);
    ctx.dirty = kDirtyRender;
    ctx.close_overlay = true;  // not applied for drag events
    return false;
  };
  at(second).on_event = [&](const Event&, EventContext&) {
    order.push_back(second);
    return true;
  };
  // Gives the close request from the handler of `first` an entry it would remove if it were
  // applied.
  tree.overlay_stack.push_back(OverlayEntry{{}, {}, first, false, false});
  const Event drag = DragMove{{5, 5}, DragData{"row", "x", 1, std::nullopt}};
  // True although `first` returned false, since the results are combined with or.
  EXPECT_TRUE(tree.dispatch_drag_event(drag));
  EXPECT_EQ(order, (std::vector<ElementId>{first, second}));
  // `first` lies in the list scrolled by 100, so the window's y of 5 arrives as 105 in its content
  // space.
  EXPECT_EQ(at(first).received.back(), (Event{DragMove{{5, 105}, DragData{"row", "x", 1, std::nullopt}}}));
  EXPECT_TRUE(at(first).is_dirty(kDirtyRender));
  EXPECT_EQ(tree.overlay_stack.size(), 1u);

  at(second).on_event = nullptr;
  EXPECT_FALSE(tree.dispatch_drag_event(drag));
}

}  // namespace
