#include "lumbra2/widget/tree/storage.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "lumbra2/testing/test_elements.hpp"

namespace {

using lumbra2::core::ElementId;
using lumbra2::widget::tree::ElementNode;
using lumbra2::widget::tree::ElementStorage;

// A node told apart from others by its flex-grow factor.
ElementNode node_marked(float marker) {
  ElementNode node;
  node.element = std::make_unique<lumbra2::testing::PlainElement>();
  node.flex_grow = marker;
  return node;
}

// Fills ids 1..n into slots 0..n-1.
ElementStorage storage_with(int n) {
  ElementStorage s;
  for (int i = 1; i <= n; ++i) s.insert(static_cast<ElementId>(i), node_marked(0));
  return s;
}

TEST(ElementStorage, NewIsEmpty) {
  ElementStorage s;
  EXPECT_EQ(s.size(), 0u);
  EXPECT_EQ(s.slot_count(), 0u);
  EXPECT_TRUE(s.free_slots().empty());
  EXPECT_EQ(s.get(1), nullptr);
  EXPECT_FALSE(s.remove(1).has_value());
  EXPECT_TRUE(std::ranges::empty(s.keys()));
}

TEST(ElementStorage, InsertSetsIdAndFindsNode) {
  ElementStorage s;
  EXPECT_FALSE(s.insert(42, node_marked(7)).has_value());
  ASSERT_NE(s.get(42), nullptr);
  EXPECT_EQ(s.get(42)->id, 42u);
  EXPECT_EQ(s.get(42)->flex_grow, 7);
  EXPECT_EQ(s.slot_of(42), 0u);
  EXPECT_EQ(s.size(), 1u);
}

TEST(ElementStorage, FreedSlotsAreReusedLastFreedFirst) {
  ElementStorage s = storage_with(6);  // ids 1..6 in slots 0..5
  ASSERT_EQ(s.slot_of(4), 3u);
  ASSERT_EQ(s.slot_of(6), 5u);
  ASSERT_TRUE(s.remove(4).has_value());  // slot 3
  ASSERT_TRUE(s.remove(6).has_value());  // slot 5
  EXPECT_EQ(s.free_slots(), (std::vector<std::uint32_t>{3, 5}));
  EXPECT_EQ(s.size(), 4u);

  s.insert(100, node_marked(0));
  s.insert(101, node_marked(0));
  s.insert(102, node_marked(0));
  EXPECT_EQ(s.slot_of(100), 5u);
  EXPECT_EQ(s.slot_of(101), 3u);
  EXPECT_EQ(s.slot_of(102), 6u);  // free list exhausted: a new slot at the end
  EXPECT_EQ(s.slot_count(), 7u);
  EXPECT_EQ(s.size(), 7u);
  EXPECT_TRUE(s.free_slots().empty());
}

TEST(ElementStorage, InsertingALiveIdReplacesInPlace) {
  ElementStorage s = storage_with(3);
  std::optional<ElementNode> old = s.insert(2, node_marked(99));
  ASSERT_TRUE(old.has_value());
  EXPECT_EQ(old->id, 2u);
  EXPECT_EQ(old->flex_grow, 0);
  EXPECT_EQ(s.slot_of(2), 1u);
  EXPECT_EQ(s.get(2)->flex_grow, 99);
  EXPECT_EQ(s.size(), 3u);
}

TEST(ElementStorage, RemovedIdsAreGoneAlsoWhenTheirSlotIsReused) {
  ElementStorage s = storage_with(2);
  std::optional<ElementNode> removed = s.remove(1);
  ASSERT_TRUE(removed.has_value());
  EXPECT_EQ(removed->id, 1u);
  EXPECT_FALSE(s.remove(1).has_value());  // second removal finds nothing
  s.insert(9, node_marked(0));
  EXPECT_EQ(s.slot_of(9), 0u);
  EXPECT_EQ(s.get(1), nullptr);
  EXPECT_FALSE(s.slot_of(1).has_value());
  EXPECT_NE(s.get(9), nullptr);
}

TEST(ElementStorage, IteratesOccupiedSlotsInSlotOrder) {
  ElementStorage s = storage_with(4);       // slots 0..3: ids 1..4
  s.remove(2);                              // slot 1 empty
  s.remove(3);                              // slot 2 empty
  s.insert(50, node_marked(0));  // takes slot 2

  std::vector<ElementId> keys(s.keys().begin(), s.keys().end());
  EXPECT_EQ(keys, (std::vector<ElementId>{1, 50, 4}));

  std::vector<std::pair<std::uint32_t, ElementId>> pairs;
  for (auto [slot, node] : s.indexed()) pairs.emplace_back(slot, node.id);
  EXPECT_EQ(pairs, (std::vector<std::pair<std::uint32_t, ElementId>>{{0, 1}, {2, 50}, {3, 4}}));
  std::vector<std::pair<std::uint32_t, ElementId>> walked;
  for (auto it = s.begin(); it != s.end(); ++it) walked.emplace_back(it.slot(), it->id);
  EXPECT_EQ(walked, pairs);

  for (ElementNode& node : s) node.flex_grow = 2;
  const ElementStorage& view = s;
  EXPECT_EQ(std::ranges::count_if(view, [](const ElementNode& n) { return n.flex_grow == 2; }), 3);
  EXPECT_EQ(s.at_slot(1), nullptr);
  EXPECT_EQ(s.at_slot(17), nullptr);
  ASSERT_NE(s.at_slot(2), nullptr);
  EXPECT_EQ(s.at_slot(2)->id, 50u);
}

// The dense element list names, slot for slot, the element each node holds
// (null for an empty slot) through removal, reuse and replacement.
TEST(ElementStorage, ElementListFollowsTheNodes) {
  ElementStorage s = storage_with(4);  // slots 0..3: ids 1..4
  s.remove(2);                         // slot 1 empty
  s.insert(3, node_marked(5));         // replaced in place, a new element
  s.insert(60, node_marked(0));        // takes slot 1
  s.remove(4);                         // slot 3 empty
  const std::vector<lumbra2::widget::Element*>& elements = s.elements();
  ASSERT_EQ(elements.size(), s.slot_count());
  for (std::uint32_t slot = 0; slot < elements.size(); ++slot) {
    const ElementNode* node = s.at_slot(slot);
    EXPECT_EQ(elements[slot], node ? node->element.get() : nullptr) << "slot " << slot;
  }
  EXPECT_EQ(elements[3], nullptr);
}

// Keeps the tree's layout bits.
class Reporting : public lumbra2::testing::PlainElement {
 public:
  bool reports_layout_bit() const override { return true; }
};

ElementNode node_of(std::unique_ptr<lumbra2::widget::Element> element) {
  ElementNode node;
  node.element = std::move(element);
  return node;
}

bool bit(const std::vector<std::uint64_t>& words, std::uint32_t slot) {
  return (words[slot / 64] >> (slot % 64)) & 1;
}

// The slot's bits follow its element's layout bit from insertion on, across
// a move of the storage, and leave with the element.
TEST(ElementStorage, LayoutBitsFollowTheElementsInTheirSlots) {
  using lumbra2::widget::kDirtyLayout;
  using lumbra2::widget::kDirtyRender;
  ElementStorage s;
  for (ElementId id = 1; id <= 70; ++id) s.insert(id, node_of(std::make_unique<Reporting>()));
  lumbra2::widget::Element& e = *s.get(66)->element;  // slot 65, the second word
  const auto dirty = [&](const ElementStorage& st, std::uint32_t slot) { return bit(st.layout_bits()->dirty, slot); };
  EXPECT_FALSE(dirty(s, 65));
  EXPECT_FALSE(bit(s.layout_bits()->unreported, 65));
  e.mark_dirty(kDirtyLayout);
  e.mark_dirty(kDirtyRender);
  e.clear_dirty(kDirtyRender);
  EXPECT_TRUE(dirty(s, 65));
  EXPECT_FALSE(dirty(s, 64));
  e.clear_dirty(kDirtyLayout);
  EXPECT_FALSE(dirty(s, 65));
  Reporting copy = static_cast<Reporting&>(e);  // in no storage
  copy.mark_dirty(kDirtyLayout);
  EXPECT_FALSE(dirty(s, 65));

  // Marked before insertion, and not keeping the bits.
  auto plain = std::make_unique<lumbra2::testing::PlainElement>();
  plain->mark_dirty(kDirtyLayout);
  s.insert(100, node_of(std::move(plain)));  // slot 70
  EXPECT_TRUE(dirty(s, 70));
  EXPECT_TRUE(bit(s.layout_bits()->unreported, 70));

  ElementStorage moved = std::move(s);
  e.mark_dirty(kDirtyLayout);
  EXPECT_TRUE(dirty(moved, 65));

  std::optional<ElementNode> gone = moved.remove(66);
  ASSERT_TRUE(gone.has_value());
  EXPECT_FALSE(dirty(moved, 65));
  gone->element->mark_dirty(kDirtyLayout);  // no longer in the storage
  EXPECT_FALSE(dirty(moved, 65));

  moved.insert(200, node_of(std::make_unique<lumbra2::testing::PlainElement>()));  // reuses slot 65
  EXPECT_FALSE(dirty(moved, 65));
  EXPECT_TRUE(bit(moved.layout_bits()->unreported, 65));
  auto marked = std::make_unique<Reporting>();
  marked->mark_dirty(kDirtyLayout);
  std::optional<ElementNode> replaced = moved.insert(200, node_of(std::move(marked)));
  EXPECT_TRUE(dirty(moved, 65));
  EXPECT_FALSE(bit(moved.layout_bits()->unreported, 65));
  replaced->element->mark_dirty(kDirtyLayout);
  moved.get(200)->element->clear_dirty(kDirtyLayout);
  EXPECT_FALSE(dirty(moved, 65));
}

// Storages share a small set of numbers for their bits. Past the last one a
// storage's elements are read one by one; a freed number serves a new
// storage, and no mark reaches another storage's bits.
TEST(ElementStorage, LayoutBitsBeyondTheNumbersFallBackToReading) {
  using lumbra2::widget::kDirtyLayout;
  std::vector<std::unique_ptr<ElementStorage>> live;
  for (int i = 0; i < 300; ++i) {
    live.push_back(std::make_unique<ElementStorage>());
    live.back()->insert(1, node_of(std::make_unique<Reporting>()));
  }
  const auto unreported = [&](std::size_t i) { return bit(live[i]->layout_bits()->unreported, 0); };
  EXPECT_FALSE(unreported(0));
  EXPECT_TRUE(unreported(299));
  for (auto& storage : live) storage->get(1)->element->mark_dirty(kDirtyLayout);
  for (std::size_t i = 0; i < live.size(); ++i) {
    const bool reported = !unreported(i);
    EXPECT_EQ(bit(live[i]->layout_bits()->dirty, 0), reported) << i;
  }

  live.erase(live.begin());
  live.push_back(std::make_unique<ElementStorage>());
  live.back()->insert(1, node_of(std::make_unique<Reporting>()));
  EXPECT_FALSE(unreported(live.size() - 1));
  live.back()->get(1)->element->mark_dirty(kDirtyLayout);
  EXPECT_TRUE(bit(live.back()->layout_bits()->dirty, 0));
}

}  // namespace
