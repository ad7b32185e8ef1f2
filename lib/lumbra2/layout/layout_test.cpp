// The layout pass: invalidation, the measure cache, visibility, the trace
// and a NaN maximum produced by style.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "lumbra2/layout/constraints.hpp"
#include "lumbra2/perf/perf.hpp"
#include "lumbra2/testing/layout_element.hpp"
#include "lumbra2/testing/scoped_env.hpp"
#include "support/log.hpp"

namespace lumbra2::layout {
namespace {

using testing::LayoutTree;
using testing::ScopedEnv;
using core::ElementId;
using widget::LayoutHint;
using widget::Size;

constexpr float kInf = std::numeric_limits<float>::infinity();

// The profiler decides once, on first use, whether it counts; these tests
// read its counters.
const bool kProfiling = (setenv("LUMBRA_PROFILE", "1", 0), true);

std::uint64_t counter(perf::PerfCounter c) { return perf::thread_counters()[c]; }

// Root column of two rows, each holding two 10 x 10 leaves.
struct Nested : LayoutTree {
  Nested() {
    root = add(std::nullopt, LayoutHint::Column{});
    for (ElementId& row : rows) {
      row = add(root, LayoutHint::Row{});
      leaves.push_back(leaf(row, 10, 10));
      leaves.push_back(leaf(row, 10, 10));
    }
  }
  int calls(ElementId id) { return (*this)[id].layout_calls; }
  ElementId root;
  ElementId rows[2];
  std::vector<ElementId> leaves;
};

TEST(LayoutPass, NothingDirtyAndSameConstraintsMeasuresNothingButSyncsOverlays) {
  Nested t;
  EXPECT_EQ(t.run(200, 100), (Size{20, 20}));
  const int before = t.calls(t.root);
  // An overlay that was mirrored from a request that no longer exists goes
  // with the sync, which proves it ran.
  t.tree.overlay_stack.push_back({{0, 0}, {5, 5}, t.leaves[0], false, true});
  EXPECT_EQ(t.run(200, 100), (Size{20, 20}));
  EXPECT_EQ(t.calls(t.root), before);
  EXPECT_TRUE(t.tree.overlay_stack.empty());
}

TEST(LayoutPass, RootConstraintChangeRemeasuresEverything) {
  Nested t;
  (void)t.run(200, 100);
  (void)t.run(200, 90);
  for (ElementId leaf : t.leaves) EXPECT_EQ(t.calls(leaf), 2);
  EXPECT_EQ(t.tree.window_size, (Size{200, 90}));
}

TEST(LayoutPass, DirtyLeafEmptiesItsEntryAndItsAncestorsOnly) {
  Nested t;
  (void)t.run(200, 100);
  (void)t.run(200, 100);  // clears the dirty bits left by insertion
  t[t.leaves[0]].mark_dirty(widget::kDirtyLayout);
  t[t.leaves[0]].own = {30, 12};
  // The sibling and the other row answer from their kept entries.
  ASSERT_TRUE(kProfiling && perf::is_enabled());
  const std::uint64_t visits = counter(perf::PerfCounter::MeasureVisits);
  const std::uint64_t hits = counter(perf::PerfCounter::MeasureCacheHits);
  EXPECT_EQ(t.run(200, 100), (Size{40, 22}));
  EXPECT_EQ(counter(perf::PerfCounter::MeasureVisits) - visits, 5u);  // root, 2 rows, 2 leaves
  EXPECT_EQ(counter(perf::PerfCounter::MeasureCacheHits) - hits, 2u);
  EXPECT_EQ(t.calls(t.leaves[0]), 2);
  EXPECT_EQ(t.calls(t.leaves[1]), 1);
  EXPECT_EQ(t.calls(t.leaves[2]), 1);
  EXPECT_EQ(t.calls(t.rows[1]), 2);  // its own call and the tight one, once
  EXPECT_EQ(t.calls(t.rows[0]), 4);
  EXPECT_EQ(t.rect(t.leaves[1]), (widget::Rect{30, 0, 10, 10}));
  EXPECT_FALSE(t[t.leaves[0]].is_dirty(widget::kDirtyLayout));
}

TEST(LayoutPass, RelayoutPlacesOnlyWhatMovedOrWasMeasured) {
  Nested t;
  (void)t.run(200, 100);
  t[t.leaves[1]].mark_dirty(widget::kDirtyLayout);
  t[t.leaves[1]].own = {10, 14};  // row 0 grows taller, row 1 moves down
  (void)t.run(200, 100);
  EXPECT_EQ(t.rect(t.leaves[3]), (widget::Rect{10, 14, 10, 10}));
  EXPECT_EQ(t[t.leaves[0]].placements, 1);  // a cache hit in the same place

  t[t.leaves[1]].mark_dirty(widget::kDirtyLayout);
  t[t.leaves[1]].own = {5, 14};  // row 0 narrower, nothing moves
  (void)t.run(200, 100);
  EXPECT_EQ(t[t.rows[1]].placements, 2);
  EXPECT_EQ(t[t.leaves[3]].placements, 2);
  EXPECT_EQ(t.rect(t.leaves[2]), (widget::Rect{0, 14, 10, 10}));
}

// An element measures as a leaf (its own size) exactly while it lists no
// children, whichever list change got it there, and places what it lists.
TEST(LayoutPass, ChildListChangesDecideLeafOrKind) {
  Nested t;
  const ElementId row = t.rows[0];
  const ElementId a = t.leaves[0];
  const ElementId b = t.leaves[1];
  t[row].own = {33, 7};
  const struct {
    const char* change;
    std::function<void()> apply;
    Size row_size;
  } steps[] = {
      {"as built", [] {}, {20, 10}},
      {"one detached", [&] { t.tree.detach_child(row, a); }, {10, 10}},
      {"the other detached", [&] { t.tree.detach_child(row, b); }, {33, 7}},
      {"both set again", [&] { t.tree.set_children(row, {b, a}); }, {20, 10}},
      {"cleared", [&] { t.tree.clear_children(row); }, {33, 7}},
      {"a new child", [&] { (void)t.leaf(row, 4, 3); }, {4, 3}},
  };
  for (const auto& step : steps) {
    step.apply();
    t[row].mark_dirty(widget::kDirtyLayout);
    (void)t.run(200, 100);
    EXPECT_EQ(t.tree.cache_get(row)->size, step.row_size) << step.change;
  }
  EXPECT_EQ(t.rect(t.tree.storage.get(row)->children()[0]), (widget::Rect{0, 0, 4, 3}));
}

TEST(LayoutPass, VisibilityChangeWithoutDirtIsNoticed) {
  Nested t;
  (void)t.run(200, 100);
  t[t.rows[0]].visible = false;
  EXPECT_EQ(t.run(200, 100), (Size{20, 10}));
  EXPECT_FALSE(t.tree.cache_get(t.rows[0])->valid);
  EXPECT_EQ(t.rect(t.rows[1]).y, 0);
  // A pass that measures the hidden row again and one that measures nothing
  // leave it noticed when it shows again.
  t[t.leaves[3]].mark_dirty(widget::kDirtyLayout);
  EXPECT_EQ(t.run(200, 100), (Size{20, 10}));
  EXPECT_EQ(t.run(200, 100), (Size{20, 10}));
  t[t.rows[0]].visible = true;
  EXPECT_EQ(t.run(200, 100), (Size{20, 20}));
  EXPECT_EQ(t.rect(t.rows[1]).y, 10);
}

// A leaf that keeps the tree's layout bits: always visible, no overlay.
struct ReportingLeaf : testing::LayoutElement {
  using LayoutElement::LayoutElement;
  bool reports_layout_bit() const override { return true; }
};

// Rows of leaves that keep the layout bits, under rows and a root that do
// not: a pass reads a reporting leaf only while it is marked, and still
// notices what the others change behind the tree's back.
TEST(LayoutPass, ElementsKeepingTheLayoutBitsAreFoundWhenMarked) {
  LayoutTree t;
  const ElementId root = t.add(std::nullopt, LayoutHint::Column{});
  std::vector<ElementId> rows;
  std::vector<ElementId> leaves;
  for (int r = 0; r < 3; ++r) {
    rows.push_back(t.add(root, LayoutHint::Row{}));
    for (int i = 0; i < 40; ++i) {
      leaves.push_back(t.tree.insert_with_type_id(std::make_unique<ReportingLeaf>(LayoutHint{}, Size{2, 10}),
                                                  rows.back(), std::type_index(typeid(ReportingLeaf))));
    }
  }
  EXPECT_EQ(t.run(200, 100), (Size{80, 30}));
  EXPECT_EQ(t.run(200, 100), (Size{80, 30}));
  const widget::LayoutBits& bits = *t.tree.storage.layout_bits();
  for (std::uint64_t word : bits.dirty) EXPECT_EQ(word, 0u);

  const ElementId far_leaf = leaves[100];  // row 2
  t[far_leaf].own = {2, 14};
  t[far_leaf].mark_dirty(widget::kDirtyLayout);
  ASSERT_TRUE(kProfiling && perf::is_enabled());
  const std::uint64_t visits = counter(perf::PerfCounter::MeasureVisits);
  EXPECT_EQ(t.run(200, 100), (Size{80, 34}));
  EXPECT_EQ(counter(perf::PerfCounter::MeasureVisits) - visits, 1u + 3u + 40u);  // root, rows, row 2's leaves
  EXPECT_EQ(t[far_leaf].layout_calls, 2);
  EXPECT_FALSE(t[far_leaf].is_dirty(widget::kDirtyLayout));
  for (std::uint64_t word : bits.dirty) EXPECT_EQ(word, 0u);

  t[rows[0]].visible = false;  // not reported
  EXPECT_EQ(t.run(200, 100), (Size{80, 24}));
  EXPECT_EQ(t.rect(far_leaf).y, 10);

  // A reporting leaf in the slot of a removed one starts from its own bit.
  const ElementId gone = leaves[41];
  t.tree.detach_child(rows[1], gone);
  t.tree.remove_subtree(gone);
  auto wide = std::make_unique<ReportingLeaf>(LayoutHint{}, Size{50, 10});
  wide->mark_dirty(widget::kDirtyLayout);
  const ElementId fresh =
      t.tree.insert_with_type_id(std::move(wide), rows[1], std::type_index(typeid(ReportingLeaf)));
  EXPECT_EQ(t.run(200, 100), (Size{128, 24}));
  EXPECT_EQ(t[fresh].layout_calls, 1);
}

// Thousands of reporting leaves, so their bits span several groups of
// words: a leaf marked in any of them is found, also once more after the
// pass that found it, and two far apart in one pass.
TEST(LayoutPass, MarkedLeavesAreFoundAcrossThousandsOfSlots) {
  LayoutTree t;
  const ElementId root = t.add(std::nullopt, LayoutHint::Column{});
  std::vector<ElementId> leaves;
  for (int r = 0; r < 3; ++r) {
    const ElementId row = t.add(root, LayoutHint::Row{});
    for (int i = 0; i < 3000; ++i) {
      leaves.push_back(t.tree.insert_with_type_id(std::make_unique<ReportingLeaf>(LayoutHint{}, Size{0.01F, 10}),
                                                  row, std::type_index(typeid(ReportingLeaf))));
    }
  }
  EXPECT_EQ(t.run(200, 100).height, 30);
  EXPECT_EQ(t.run(200, 100).height, 30);
  struct Step {
    std::vector<std::size_t> marked;
    float height;  // of the leaves' row
  };
  const std::vector<Step> steps{{{8999}, 12}, {{8999}, 14}, {{10}, 16}, {{4500, 5}, 20}, {{8999}, 22}};
  std::vector<float> row_height{10, 10, 10};
  for (const Step& step : steps) {
    for (std::size_t i : step.marked) {
      t[leaves[i]].own = {0.01F, step.height};
      t[leaves[i]].mark_dirty(widget::kDirtyLayout);
      row_height[i / 3000] = step.height;
    }
    const float total = row_height[0] + row_height[1] + row_height[2];
    EXPECT_EQ(t.run(200, 100).height, total) << step.height;
    for (std::size_t i : step.marked) EXPECT_FALSE(t[leaves[i]].is_dirty(widget::kDirtyLayout));
    EXPECT_EQ(t.run(200, 100).height, total);  // a clean pass in between
  }
}

TEST(LayoutPass, HiddenRelayoutBoundaryStillGetsViewportAndLayout) {
  LayoutTree t;
  const ElementId root = t.add(std::nullopt, LayoutHint::Column{});
  const ElementId popup = t.add(root, LayoutHint::Stack{});
  (void)t.leaf(popup, 50, 50);
  t[popup].visible = false;
  t[popup].boundary = true;
  EXPECT_EQ(t.run(640, 480), (Size{0, 0}));
  EXPECT_EQ(t[popup].viewport, (Size{640, 480}));
  EXPECT_EQ(t[popup].layout_calls, 1);
  EXPECT_EQ(t.tree.cache_get(popup)->size, (Size{0, 0}));
}

// Asks for an overlay over itself while open.
struct Popup : testing::LayoutElement {
  using LayoutElement::LayoutElement;
  std::optional<widget::OverlayRequest> overlay_request() const override {
    if (!open) return std::nullopt;
    return widget::OverlayRequest{position, last, false};
  }
  bool open = true;
};

TEST(LayoutPass, EveryElementEndsCleanWithItsOverlayInSlotOrderPlacedOrNot) {
  LayoutTree t;
  const ElementId root = t.add(std::nullopt, LayoutHint::Column{});
  const auto popup = [&] {
    return t.tree.insert_with_type_id(std::make_unique<Popup>(LayoutHint{}, Size{10, 10}), root,
                                      std::type_index(typeid(Popup)));
  };
  const ElementId first = popup();
  const ElementId second = popup();
  t.tree.set_children(root, {second, first});  // placed in the other order
  const ElementId stray = t.add(std::nullopt);  // beyond the pass's reach
  const auto run = [&] { return t.tree.layout(root, {200, 100, 0, 200, 0, 100}); };
  const auto entry = [](ElementId id, widget::Point at, Size size) {
    return widget::OverlayEntry{at, size, id, false, true};
  };

  t[stray].mark_dirty(widget::kDirtyLayout);
  (void)run();
  EXPECT_EQ(t.tree.overlay_stack, (std::vector{entry(first, {0, 10}, {10, 10}),
                                               entry(second, {0, 0}, {10, 10})}));
  EXPECT_FALSE(t[stray].is_dirty(widget::kDirtyLayout));

  // Only `second` is measured and placed again; `first` stays where it is,
  // and its closed request is still noticed; the stray element outside the
  // root's subtree is cleaned again.
  t[second].own = {5, 10};
  t[second].mark_dirty(widget::kDirtyLayout);
  t[stray].mark_dirty(widget::kDirtyLayout);
  static_cast<Popup&>(t[first]).open = false;
  (void)run();
  EXPECT_EQ(t[first].placements, 1);
  EXPECT_EQ(t[second].placements, 2);
  EXPECT_EQ(t[second].content, (Size{5, 10}));
  EXPECT_EQ(t.tree.overlay_stack, (std::vector{entry(second, {0, 0}, {5, 10})}));
  for (ElementId id : {root, first, second, stray}) {
    EXPECT_FALSE(t[id].is_dirty(widget::kDirtyLayout)) << id;
  }
}

TEST(LayoutPass, OwnChildrenNeedingRebuildAreQueued) {
  LayoutTree t;
  struct Own : testing::LayoutElement {
    bool manages_own_children() const override { return true; }
    bool needs_rebuild() const override { return rebuild; }
    bool rebuild = false;
  };
  const ElementId id = t.tree.insert_with_type_id(std::make_unique<Own>(), std::nullopt,
                                                  std::type_index(typeid(Own)));
  static_cast<Own&>(t[id]).rebuild = true;
  (void)t.run(100, 100);
  EXPECT_TRUE(t.tree.rebuild_pending.contains(id));
}

TEST(LayoutPass, MissingRootGivesZero) {
  widget::ElementTree tree;
  EXPECT_EQ(tree.layout(7, {100, 100, 0, 100, 0, 100}), (Size{0, 0}));
  EXPECT_EQ(tree.cache_get(7), std::nullopt);
}


TEST(LayoutTrace, ContainerWithOneLeafInOrderAndIndentation) {
  ScopedEnv env("LUMBRA_LAYOUT_LOG", "");
  LayoutTree t;
  const ElementId root = t.add(std::nullopt, LayoutHint::Padding{10, 0, 0, 0.5f});
  const ElementId child = t.leaf(root, 20, 5);
  // Ids come from a process-wide counter, so earlier tests shift them.
  const std::string r = std::to_string(root);
  const std::string c = std::to_string(child);
  ::testing::internal::CaptureStderr();
  (void)t.run(100, 50);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[MEASURE] Element " + r +
                " - hint: Padding { left: 10.0, top: 0.0, right: 0.0, bottom: 0.5 }\n"
                "  constraints: min=0.0x0.0 max=100.0x50.0\n"
                "  [MEASURE] Element " + c + " - hint: Center\n"
                "    constraints: min=0.0x0.0 max=90.0x49.5\n"
                "    leaf: 20.0x5.0 -> clamped: 20.0x5.0\n"
                "    -> measured: 20.0x5.0\n"
                "  Padding: 30.0x5.5\n"
                "  -> measured: 30.0x5.5\n"
                "[POSITION] Element " + r + " at (0.0, 0.0)\n"
                "  [POSITION] Element " + c + " at (10.0, 0.0)\n");
  EXPECT_EQ(t.tree.log_depth, 0u);
}

TEST(LayoutTrace, HintsInStructureForm) {
  ScopedEnv env("LUMBRA_LAYOUT_LOG", "1");
  LayoutTree t;
  LayoutHint::Column column;
  column.cross_align = CrossAxisAlignment::Stretch;
  column.main_align = MainAxisAlignment::SpaceBetween;
  column.gap = 0.1f;
  column.expand = true;
  const ElementId root = t.add(std::nullopt, column);
  (void)t.add(root, LayoutHint::Grid{3, 1.5f, 4, false});
  ::testing::internal::CaptureStderr();
  (void)t.run(100, 50);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("hint: Column { gap: 0.1, cross_align: Stretch, main_align: SpaceBetween, "
                     "padding_left: 0.0, padding_top: 0.0, padding_right: 0.0, padding_bottom: "
                     "0.0, expand: true }\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("hint: Grid { columns: 3, row_gap: 1.5, col_gap: 4.0, masonry: false }\n"),
            std::string::npos)
      << err;
}

TEST(LayoutTrace, NeedsTheVariableAtCreationAndAtEachLine) {
  std::optional<LayoutTree> t;
  {
    ScopedEnv env("LUMBRA_LAYOUT_LOG", nullptr);
    t.emplace();
  }
  (void)t->leaf(t->add(std::nullopt), 10, 10);
  ScopedEnv env("LUMBRA_LAYOUT_LOG", "");
  ::testing::internal::CaptureStderr();
  (void)t->run(100, 100);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  LayoutTree traced;  // created with the variable set
  (void)traced.leaf(traced.add(std::nullopt), 10, 10);
  unsetenv("LUMBRA_LAYOUT_LOG");
  ::testing::internal::CaptureStderr();
  (void)traced.run(100, 100);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(LayoutPass, InfiniteFlexGrowUnderFiniteHeightLaysOutAndWarnsOnce) {
  ScopedEnv env("LUMBRA_LAYOUT_LOG", nullptr);
  LayoutTree t;
  const ElementId root = t.add(std::nullopt, LayoutHint::Column{});
  const ElementId a = t.leaf(root, 10, 10);
  const ElementId b = t.leaf(root, 10, 10);
  t.node(a).flex_grow = kInf;
  t.node(b).flex_grow = kInf;
  std::vector<std::string> lines;
  support::log::set_capture(&lines);
  const Size size = t.run(100, 200);
  support::log::set_capture(nullptr);
  EXPECT_EQ(size, (Size{10, 200}));
  EXPECT_EQ(t.rect(a), (widget::Rect{0, 0, 10, 10}));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("element " + std::to_string(a) + " "), std::string::npos) << lines[0];
}

}  // namespace
}  // namespace lumbra2::layout
