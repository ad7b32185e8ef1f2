/*
 * Checks a virtual list in two settings. ListRig holds one element, lays it out by hand and passes
 * it events and frames, so a test can set fields such as offset directly and read back the rows,
 * spacers and estimates that follow. WidgetRig runs the list in a real widget tree, where rebuilds
 * come through frames. The helper built() stands for the tree's rebuild step in the first setting:
 * it takes the children and clears the rebuild flag.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "lumbra2/testing/widget_fixtures.hpp"
#include "lumbra2/widgets/containers/column.hpp"
#include "lumbra2/widgets/containers/grid.hpp"
#include "lumbra2/widgets/containers/virtual_flex.hpp"

namespace lumbra2::widgets::containers {
namespace {

using testing::Probe;
using testing::ProbeWidgetElement;
using testing::WidgetRig;

// One frame at 60 Hz in whole nanoseconds; kFrameSeconds is the same step for the clock that run()
// keeps.
constexpr auto kFrame = std::chrono::nanoseconds(16'666'667);
constexpr float kFrameSeconds = 1.0f / 60;

ItemBuilder probe_rows(float height) {
  return [height](std::size_t) -> std::unique_ptr<Widget> { return std::make_unique<Probe>(Probe().size(50, height)); };
}

// A list laid out at width x height by hand, as the tree would.
struct ListRig {
  ListRig(VirtualFlex widget, float width, float height) : element(widget) {
    element.layout({width, height, 0, width, 0, height});
    element.set_position(0, 0);
  }
  EventResult send(const lumbra2::input::Event& event) {
    widget::EventContext ctx;
    return element.handle(event, ctx);
  }
  // Returns the seconds that passed while animate() still asked for frames. A result near the
  // limit means that it had not stopped by itself.
  float run(float limit) {
    float t = 0;
    while (t < limit && element.animate(kFrame)) t += kFrameSeconds;
    return t;
  }
  VirtualFlexElement element;
};

// The built column's children: spacer heights (or -1 for the grid) and the
// grid's column and item counts.
struct Built {
  std::vector<float> parts;
  std::size_t columns = 0;
  std::size_t items = 0;
};
// Expects a single Column, so it can't be used on an empty list, which builds no children.
Built built(VirtualFlexElement& element) {
  Built out;
  auto children = element.build_children();
  EXPECT_EQ(children.size(), 1u);
  const auto* column = widget::downcast_widget<Column>(*children[0]);
  EXPECT_NE(column, nullptr);
  for (const auto& child : column->props.children) {
    if (const auto* spacer = widget::downcast_widget<VirtualSpacer>(*child)) {
      out.parts.push_back(spacer->height);
    } else if (const auto* grid = widget::downcast_widget<Grid>(*child)) {
      out.parts.push_back(-1);
      out.columns = grid->props.columns;
      out.items = grid->props.children.size();
    }
  }
  element.clear_rebuild();
  return out;
}

// A width of 1000 fits three columns of 300, and 100 items in threes make 34 rows. At 200 each
// they are 6800 high, so the largest offset in a window of 600 is 6200.
TEST(VirtualFlexRows, BuildsTheVisibleRowsWithSpacersForTheRest) {
  struct Case {
    float offset;
    std::uint64_t first;
    std::uint64_t end;
    std::vector<float> parts;
  };
  // At offset 0 rows 0 to 2 are in view and four more follow, so 7 are built and 27 are left to
  // the spacer. At 6200 the first visible row is 31, three rows before it give 28, and the end
  // stops at row 34.
  const Case cases[] = {
      {0, 0, 7, {-1, 27 * 200}},             // no top spacer at 0
      {1000, 2, 12, {400, -1, 22 * 200}},    // v 5: three rows ahead, four behind
      {6200, 28, 34, {28 * 200, -1}},        // the end: no bottom spacer
  };
  for (const Case& c : cases) {
    ListRig list(VirtualFlex::flex(300, 100, probe_rows(200)), 1000, 600);
    list.element.offset = c.offset;
    EXPECT_EQ(list.element.effective_columns(), 3u);
    EXPECT_EQ(list.element.rows(), 34u);
    EXPECT_EQ(list.element.rows_to_build(), (VirtualFlexElement::RowSpan{c.first, c.end})) << c.offset;
    EXPECT_TRUE(list.element.needs_rebuild());
    const Built b = built(list.element);
    EXPECT_EQ(b.parts, c.parts) << c.offset;
    EXPECT_EQ(b.columns, 3u);
    // The last row is not full: 34 * 3 is 102, held to 100, so the case from row 28 builds 100 -
    // 84 = 16 items.
    EXPECT_EQ(b.items, std::min<std::size_t>(100, c.end * 3) - c.first * 3);
    EXPECT_FALSE(list.element.needs_rebuild());
  }
}

TEST(VirtualFlexRows, LearnsTheRowHeightFromPlausibleMeasurements) {
  struct Case {
    float measured;  // per built row
    float estimate;
  };
  // The estimate moves 70% of the way to a plausible height: 200 * 0.3 + 120 * 0.7 = 144. Heights
  // of 5 and 6000 leave it at 200.
  for (const Case& c : {Case{120, 144}, Case{5, 200}, Case{6000, 200}}) {
    ListRig list(VirtualFlex::flex(300, 100, probe_rows(120)), 1000, 600);
    (void)built(list.element);  // rows 0..7, bottom spacer 5400
    // The reported height includes the bottom spacer, so a row comes out at c.measured only after
    // those 27 * 200 are taken off.
    list.element.set_content_size(1000, 7 * c.measured + 27 * 200);
    EXPECT_FLOAT_EQ(list.element.row_height, c.estimate) << c.measured;
  }
}

// A minimum width of 20 becomes 50 and a count of zero columns becomes 1. A list without items
// builds nothing and has an empty thumb.
TEST(VirtualFlexRows, BuildersKeepTheirFloors) {
  EXPECT_FLOAT_EQ(VirtualFlex::flex(20, 10, probe_rows(10)).props.mode.min_item_width, 50);
  const auto builder = std::make_shared<const ItemBuilder>(probe_rows(10));
  EXPECT_EQ(VirtualFlex::grid_with_builder_arc(0, 10, builder).props.columns, 1u);
  ListRig empty(VirtualFlex::flex(100, 0, probe_rows(10)), 400, 300);
  EXPECT_TRUE(empty.element.build_children().empty());
  EXPECT_EQ(empty.element.thumb(), (widget::Rect{}));
}

TEST(VirtualFlexRows, UpdateRebuildsOnlyForANewBuilderOrShape) {
  const auto builder = std::make_shared<const ItemBuilder>(probe_rows(50));
  ListRig list(VirtualFlex::grid_with_builder_arc(1, 100, builder), 400, 300);
  (void)built(list.element);
  // Differs from the 200 in the props, so an update that reset the estimate would show.
  list.element.row_height = 50;
  widget::UpdateContext ctx;
  list.element.rebuild = false;
  list.element.update(VirtualFlex::grid_with_builder_arc(1, 100, builder).gap(0), ctx);
  EXPECT_FALSE(list.element.rebuild);
  EXPECT_FLOAT_EQ(list.element.row_height, 50);  // the learned estimate stays
  // Makes the same rows as before, but through another shared pointer, and that alone asks for a
  // rebuild.
  list.element.update(VirtualFlex::grid_with_builder_arc(1, 100, std::make_shared<const ItemBuilder>(probe_rows(50))),
                      ctx);
  EXPECT_TRUE(list.element.rebuild);
  list.element.rebuild = false;
  // Within reach for 100 rows of 50, but too far for 10 rows: even at 200 each they end at 10 *
  // 200 - 300 = 1700.
  list.element.offset = 4000;
  list.element.update(VirtualFlex::grid_with_builder_arc(1, 10, builder), ctx);
  EXPECT_TRUE(list.element.rebuild);
  EXPECT_FLOAT_EQ(list.element.offset, list.element.max_offset());  // lowered for the shorter list
}

// A positive delta at the top has nowhere to go and starts no momentum, yet it is still answered
// as handled. A negative one moves down by its size and leaves a velocity that one frame cuts to
// 95%.
TEST(VirtualFlexInput, WheelStepsAndAnswersHandledAtTheEnds) {
  ListRig list(VirtualFlex::grid_with_builder_arc(1, 100, std::make_shared<const ItemBuilder>(probe_rows(50))), 400,
               300);
  EXPECT_EQ(list.send(lumbra2::input::MouseWheel{40, 0, {10, 10}}), EventResult::Handled);
  EXPECT_FALSE(list.element.momentum);
  EXPECT_EQ(list.send(lumbra2::input::MouseWheel{-40, 0, {10, 10}}), EventResult::Handled);
  EXPECT_FLOAT_EQ(list.element.offset, 40);
  EXPECT_FLOAT_EQ(list.element.velocity, 300);
  list.element.animate(kFrame);
  EXPECT_NEAR(list.element.velocity, 300 * 0.95f, 0.01f);
  EXPECT_EQ(list.send(lumbra2::input::KeyDown{lumbra2::input::Key::End}), EventResult::Handled);
  EXPECT_FLOAT_EQ(list.element.offset, list.element.max_offset());  // at once
  EXPECT_FALSE(list.element.momentum);
  EXPECT_EQ(list.send(lumbra2::input::MouseWheel{-40, 0, {10, 10}}), EventResult::Handled);
  EXPECT_EQ(list.send(lumbra2::input::MouseWheel{-40, 0, {10, 400}}), EventResult::Ignored);  // outside
}

// With 1000 rows in a window of 10 the thumb must not grow past its track.
TEST(VirtualFlexInput, ThumbOfATinyListIsItsHeight) {
  ListRig list(VirtualFlex::grid_with_builder_arc(1, 1000, std::make_shared<const ItemBuilder>(probe_rows(50))), 400,
               10);
  EXPECT_FLOAT_EQ(list.element.thumb().height, 10);
}

TEST(VirtualFlexInput, BarShownByAKeyIsGoneBy1_5s) {
  ListRig list(VirtualFlex::grid_with_builder_arc(1, 100, std::make_shared<const ItemBuilder>(probe_rows(50))), 400,
               300);
  ASSERT_EQ(list.send(lumbra2::input::KeyDown{lumbra2::input::Key::End}), EventResult::Handled);
  // The limit is well above the expected time, so a bar that keeps asking for frames fails the
  // check below.
  const float t = list.run(5);
  EXPECT_EQ(list.element.fade.opacity, 0);
  EXPECT_LE(t, 1.5f);
}

TEST(VirtualFlexTree, BuildsFewItemsAndKeepsThemWhileScrollingWithinTheBuiltRows) {
  WidgetRig rig(VirtualFlex::grid_with_builder_arc(1, 100000, std::make_shared<const ItemBuilder>(probe_rows(50)))
                    .row_height(50));
  for (int i = 0; i < 3; ++i) rig.frame(400, 300);
  std::size_t probes = 0;
  for (widget::ElementId id : rig.tree.storage.keys()) {
    if (dynamic_cast<ProbeWidgetElement*>(rig.tree.get(id))) ++probes;
  }
  EXPECT_EQ(probes, 10u);  // six in view, four below
  auto& list = rig.element<VirtualFlexElement>(rig.root);
  // The path goes through the column and the grid to the first item. It names the same place at
  // offset 20, because no top spacer comes before the grid while row 0 is built.
  const widget::ElementId first_item = rig.at({0, 0, 0});
  list.offset = 20;  // within the built rows
  list.mark_dirty(widget::kDirtyAll);
  rig.frame(400, 300);
  rig.frame(400, 300);
  EXPECT_EQ(rig.at({0, 0, 0}), first_item);
  list.offset = 5000;  // as a scroll does: dirty, then rebuilt at the next frame
  list.mark_dirty(widget::kDirtyAll);
  rig.frame(400, 300);
  rig.frame(400, 300);
  // 5000 / 50 puts row 100 at the top, and three rows are built before it.
  EXPECT_EQ(list.first_row, 97u);
}

}  // namespace
}  // namespace lumbra2::widgets::containers
