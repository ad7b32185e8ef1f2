#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/testing/tree_elements.hpp"
#include "lumbra2/widget/tree.hpp"

namespace {

using namespace lumbra2::widget;
using lumbra2::render::DisplayList;
using lumbra2::testing::describe_commands;
using lumbra2::testing::ScriptedElement;
namespace dl = lumbra2::render::display_list;

struct Plain {};
using Lines = std::vector<std::string>;

class DrawTest : public ::testing::Test {
 protected:
  ElementId add(std::optional<ElementId> parent, Rect rect) {
    auto element = std::make_unique<ScriptedElement>();
    element->rect = rect;
    element->draws = true;
    return tree.insert_with_type_id(std::move(element), parent, typeid(Plain));
  }
  ScriptedElement& at(ElementId id) { return *lumbra2::testing::element_of<ScriptedElement>(tree, id); }
  void set_hint(ElementId id, LayoutHint hint) {
    at(id).hint = hint;
    tree.storage.get(id)->hint = hint;
  }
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
  const ElementId shown = add(root, {0, 90, 100, 20});
  const ElementId below = add(root, {0, 200, 100, 20});
  const ElementId flat = add(root, {0, 900, 100, 0});
  (void)below;
  EXPECT_EQ(draw(root, {0, 0, 100, 100}),
            (Lines{rect(root, "0 0 100 1000"), rect(shown, "0 90 100 20"), rect(flat, "0 900 100 0")}));

  // A scrolled root culls in its content's coordinates.
  at(root).scroll = {0, 150};
  EXPECT_EQ(draw(root, {0, 0, 100, 100}),
            (Lines{rect(root, "0 0 100 1000"), rect(below, "0 200 100 20"), rect(flat, "0 900 100 0")}));
}

TEST_F(DrawTest, AStyleTransformEnclosesTheElementAndItsSubtree) {
  const ElementId root = add(std::nullopt, {0, 0, 100, 100});
  const ElementId moved = add(root, {0, 0, 50, 50});
  const ElementId child = add(moved, {0, 0, 10, 10});
  const ElementId after = add(root, {60, 0, 10, 10});
  at(moved).fields = lumbra2::testing::translated_fields(5, 0);
  EXPECT_EQ(draw(root), (Lines{rect(root, "0 0 100 100"), "push_transform", rect(moved, "0 0 50 50"),
                               rect(child, "0 0 10 10"), "pop_transform", rect(after, "60 0 10 10")}));
  EXPECT_EQ(std::get<dl::PushTransform>(list.commands()[1]).transform, lumbra2::core::Transform::translate(5, 0));

  at(moved).fields = std::make_unique<lumbra2::zss::ZssFields>();  // a record without a transform pushes none
  EXPECT_EQ(draw(root).size(), 4u);
}

TEST_F(DrawTest, StacksSeparateTheirLayersWithZBarriers) {
  const ElementId root = add(std::nullopt, {0, 0, 100, 100});
  const ElementId stack = add(root, {0, 0, 100, 100});
  set_hint(stack, LayoutHint::Stack{});
  const ElementId a = add(stack, {0, 0, 10, 10});
  const ElementId b = add(stack, {0, 0, 10, 10});
  const ElementId c = add(stack, {0, 0, 10, 10});
  EXPECT_EQ(draw(root), (Lines{rect(root, "0 0 100 100"), rect(stack, "0 0 100 100"), rect(a, "0 0 10 10"),
                               "z_barrier", rect(b, "0 0 10 10"), "z_barrier", rect(c, "0 0 10 10")}));
}

TEST_F(DrawTest, ClipsAreRoundedOnlyWithARadius) {
  const ElementId root = add(std::nullopt, {0, 0, 100, 100});
  const ElementId box = add(root, {10, 10, 50, 50});
  add(box, {10, 10, 5, 5});
  at(box).clips = true;
  draw(root);
  ASSERT_EQ(std::get<dl::RoundedRect>(list.commands()[3]).clip.corner_radii, (std::array<float, 4>{0, 0, 0, 0}));
  at(box).radii = {4, 0, 0, 0};
  draw(root);
  EXPECT_NE(std::get<dl::RoundedRect>(list.commands()[3]).clip.corner_radii, (std::array<float, 4>{0, 0, 0, 0}));
}

TEST_F(DrawTest, TooltipsDrawTheirBubbleBetweenAnchorAndContent) {
  const ElementId root = add(std::nullopt, {0, 0, 100, 100});
  const ElementId tip = add(root, {0, 0, 20, 20});
  set_hint(tip, LayoutHint::Tooltip{});
  const ElementId anchor = add(tip, {0, 0, 20, 20});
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
    return std::vector<std::size_t>{2, 1, 9};
  };
  at(list_id).scroll = {0, 5};
  at(rows[3]).visible = false;
  EXPECT_EQ(draw(root, {0, 0, 100, 50}), (Lines{rect(root, "0 0 100 100"), rect(list_id, "0 0 100 100"),
                                                rect(rows[2], "0 20 100 10"), rect(rows[1], "0 10 100 10")}));
  EXPECT_EQ(asked, (Rect{0, 5, 100, 50}));
}

TEST_F(DrawTest, TheDragGhostFitsItsLabel) {
  tree.drag = DragState{{"row", "0123456789", 1, std::nullopt}, {100, 100}, {10, 5}, {0, 0, 50, 20}};
  tree.build_drag_overlay(list);
  ASSERT_EQ(list.overlays().size(), 1u);
  const auto& layer = list.overlays()[0];
  const auto* body = std::get_if<dl::RoundedRect>(&layer[2]);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->rect, (Rect{90, 95, 108, 32}));
  ASSERT_TRUE(body->border);
  EXPECT_EQ(body->border->width, 2);
  EXPECT_EQ(std::get<dl::RoundedRect>(layer[1]).rect, (Rect{92, 97, 108, 32}));
  EXPECT_EQ(std::get<dl::Text>(layer[3]).text, "0123456789");

  tree.drag->data.label = "x";
  tree.drag->source_bounds = {0, 0, 200, 40};
  list.clear();
  tree.build_drag_overlay(list);
  EXPECT_EQ(std::get<dl::RoundedRect>(list.overlays()[0][2]).rect, (Rect{90, 95, 200, 40}));
  EXPECT_EQ(std::get<dl::Text>(list.overlays()[0][3]).text, "x");

  tree.drag.reset();
  list.clear();
  tree.build_drag_overlay(list);
  EXPECT_TRUE(list.overlays().empty());
}

// An element whose animation step removes another element and inserts a
// new one, as a badly behaved widget might.
class RemovingElement : public ScriptedElement {
 public:
  explicit RemovingElement(ElementTree& tree) : tree_(tree) {}
  bool animate(TickDuration) override {
    ++steps;
    if (victim == 0) return false;
    tree_.remove_subtree(victim);
    tree_.detach_child(*tree_.root, victim);
    victim = 0;
    auto fresh = std::make_unique<ScriptedElement>();
    fresh->animates = true;
    (void)tree_.insert_with_type_id(std::move(fresh), *tree_.root, typeid(Plain));
    return false;
  }
  ElementId victim = 0;
  int steps = 0;

 private:
  ElementTree& tree_;
};

TEST_F(DrawTest, AnimateCallsNeitherAnElementRemovedDuringThePassNorOneInsertedInIt) {
  const ElementId root = add(std::nullopt, {});
  auto owned = std::make_unique<RemovingElement>(tree);
  RemovingElement& remover = *owned;
  (void)tree.insert_with_type_id(std::move(owned), root, typeid(Plain));
  // Later in the walk than the remover; the element inserted in its place
  // reuses its slot.
  const ElementId victim = add(root, {});
  at(victim).animates = true;  // would ask for a frame if it were called
  remover.victim = victim;
  EXPECT_FALSE(tree.animate(std::chrono::milliseconds(16)));
  EXPECT_EQ(remover.steps, 1);
  EXPECT_EQ(tree.get(victim), nullptr);
  // The inserted element, which asks for a frame, is called from the next pass.
  EXPECT_TRUE(tree.animate(std::chrono::milliseconds(16)));
}

TEST_F(DrawTest, AnimateAsksForAFrameWhenSomethingMovedOrNeedsARebuild) {
  const ElementId root = add(std::nullopt, {});
  const ElementId child = add(root, {});
  EXPECT_FALSE(tree.animate(std::chrono::milliseconds(16)));
  at(child).repaints = true;  // running but unchanged: no frame by itself
  EXPECT_FALSE(tree.animate(std::chrono::milliseconds(16)));
  at(child).animates = true;
  EXPECT_TRUE(tree.animate(std::chrono::milliseconds(16)));
  at(child).visible = false;
  EXPECT_FALSE(tree.animate(std::chrono::milliseconds(16)));

  const ElementId reactive = tree.insert_with_type_id(
      std::make_unique<lumbra2::testing::RebuildingElement>(nullptr), root, typeid(Plain));
  tree.rebuild_pending.clear();
  EXPECT_TRUE(tree.animate(std::chrono::milliseconds(16)));
  EXPECT_TRUE(tree.rebuild_pending.contains(reactive));
}

}  // namespace
