/*
 * Drives the display list through its public calls and compares the recorded commands, the current
 * clip and transform, and the stats with values worked out by hand. No drawing takes place, so the
 * command lists themselves are the result. The tests cover what each push stores, how clips and
 * transforms nest, where overlay commands go and what clear() keeps. Each test builds its own
 * lists, so they share no changing state.
 */
#include "lumbra2/render/display_list/display_list.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace lumbra2::render::display_list {
namespace {

using core::Rect;
using core::Transform;

const core::Color kRed{1, 0, 0, 1};

// The final true marks a clip with limits, unlike ClipRect::unbounded(). Position and size are
// whole numbers, as the clip stack stores them.
ClipRect bounded(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h, Radii r = {}) {
  return {x, y, w, h, r, true};
}

// std::get throws when the newest command is of another kind, so a wrong command type fails the
// test instead of being misread.
template <class T>
const T& last(const DisplayList::Commands& list) {
  return std::get<T>(list.back());
}

TEST(DisplayList, StartsEmptyWithRoomFor1024) {
  DisplayList list;
  // The values are main commands, overlay commands and main capacity, in that order.
  EXPECT_EQ(list.stats(), (DisplayList::Stats{0, 0, 1024}));
  EXPECT_EQ(list.current_clip(), ClipRect::unbounded());
  EXPECT_TRUE(list.transform().is_identity());
  EXPECT_EQ(list.viewport_width(), 0.0f);
}

TEST(DisplayList, TheViewportSizeSurvivesClear) {
  DisplayList list;
  list.set_viewport_size(800, 600);
  list.clear();
  EXPECT_EQ(list.viewport_width(), 800.0f);
  EXPECT_EQ(list.viewport_height(), 600.0f);
}

TEST(DisplayList, RadiiAreClampedToHalfTheSmallerSide) {
  // Half the smaller side of 100 x 40 is 20, so 30 and 25 drop to 20, -5 rises to 0 and 4 stays.
  // An empty or negative side makes the limit 0. With a NaN width the height alone decides, which
  // gives 20 again.
  struct Case {
    Rect rect;
    Radii given;
    Radii stored;
  } cases[] = {
      {{0, 0, 100, 40}, {30, 30, 30, 30}, {20, 20, 20, 20}},
      {{0, 0, 100, 40}, {-5, 4, 0, 25}, {0, 4, 0, 20}},
      {{0, 0, 0, 0}, {3, 3, 3, 3}, {0, 0, 0, 0}},
      {{0, 0, -10, 40}, {3, 3, 3, 3}, {0, 0, 0, 0}},
      {{0, 0, NAN, 40}, {30, 30, 30, 30}, {20, 20, 20, 20}},
  };
  for (const Case& c : cases) {
    DisplayList list;
    list.push_rect(c.rect, kRed, c.given);
    // The width is printed on failure to tell which case broke.
    EXPECT_EQ(last<RoundedRect>(list.commands()).corner_radii, c.stored) << c.rect.width;
  }
  DisplayList list;
  // A NaN radius passes through while its neighbours are still limited: 9 becomes 5, half of 10.
  // It needs its own check below because NaN never equals itself.
  list.push_shadow({0, 0, 10, 10}, kRed, 4, 0, 0, {NAN, 9, 9, 9});
  const Radii r = last<BoxShadow>(list.commands()).corner_radii;
  EXPECT_TRUE(std::isnan(r[0]));
  EXPECT_EQ(r[1], 5);
}

TEST(DisplayList, OutlineGrowsByOffsetAndWidthAndKeepsRadii) {
  DisplayList list;
  // The radii of 40 are more than half of the grown height of 60, so limiting them would show up
  // in the result.
  list.push_outline({10, 10, 100, 50}, kRed, 2, 3, {40, 40, 40, 40});
  const Outline& o = last<Outline>(list.commands());
  EXPECT_EQ(o.rect, (Rect{5, 5, 110, 60}));
  EXPECT_EQ(o.corner_radii, (Radii{40, 40, 40, 40}));
  EXPECT_EQ(o.width, 2);
}

TEST(DisplayList, DrawingCommandsCarryTheCurrentClip) {
  DisplayList list;
  list.push_clip({10.5f, 20.2f, 100, 50});
  EXPECT_EQ(last<PushClip>(list.commands()).rect, (Rect{10.5f, 20.2f, 100, 50}));
  list.push_image({0, 0, 4, 4}, 7, {0, 0, 1, 1}, kRed);
  // The clip covers every pixel it touches: 10.5 to 110.5 becomes 10 to 111, a width of 101, and
  // 20.2 to 70.2 becomes 20 to 71, a height of 51. The PushClip command above keeps the fractions.
  EXPECT_EQ(last<Image>(list.commands()).clip, bounded(10, 20, 101, 51));
  list.pop_clip();
  list.push_line_strip({{0, 0}, {1, 1}}, kRed, 2);
  EXPECT_EQ(last<LineStrip>(list.commands()).clip, ClipRect::unbounded());
}

TEST(DisplayList, ClipsAreMappedThroughTheTransform) {
  DisplayList list;
  list.push_transform(Transform::translate(10, 20));
  list.push_clip({0, 0, 5, 5});
  EXPECT_EQ(list.current_clip(), bounded(10, 20, 5, 5));
  // Only the clip goes; the translation stays open, so the scale pushed next is composed with it.
  list.pop_clip();
  list.push_transform(Transform::scale(2, 2));
  list.push_clip({1, 1, 2, 2});
  // Position 1 is doubled and then moved, giving 12 and 22, and the size of 2 doubles to 4.
  EXPECT_EQ(list.current_clip(), bounded(12, 22, 4, 4));
  EXPECT_EQ(last<PushClip>(list.commands()).rect, (Rect{12, 22, 4, 4}));
  // The command keeps the local transform, not the composition.
  EXPECT_EQ(std::get<PushTransform>(list.commands()[3]).transform, Transform::scale(2, 2));
  // Effect bounds take the same path as clips: the origin moves to 10, 20 and the size doubles to
  // 20 x 10.
  list.push_effect_layer(Effect::make(EffectKind::Blur, {4}), {0, 0, 10, 5});
  EXPECT_EQ(last<PushEffectLayer>(list.commands()).bounds, (Rect{10, 20, 20, 10}));
}

TEST(DisplayList, RoundedClipsReplaceRadiiOnlyWhenOneIsPositive) {
  DisplayList list;
  list.push_clip_rounded({0, 0, 100, 100}, {8, 8, 8, 8});
  // This box holds the first one entirely, so the intersection has the same area and only the
  // choice of radii is tested.
  list.push_clip_rounded({-10, -10, 200, 200}, {0, 0, 0, 0});
  EXPECT_EQ(list.current_clip().corner_radii, (Radii{8, 8, 8, 8}));
  // One positive radius is enough to replace all four, the zeros included.
  list.push_clip_rounded({-10, -10, 200, 200}, {4, 0, 0, 0});
  EXPECT_EQ(list.current_clip().corner_radii, (Radii{4, 0, 0, 0}));
}

TEST(DisplayList, UnbalancedPopsAreRecordedAndChangeNothing) {
  DisplayList list;
  list.pop_clip();
  list.pop_transform();
  list.end_overlay();
  // Three calls leave two commands, because an unmatched end_overlay() records nothing.
  ASSERT_EQ(list.commands().size(), 2u);
  EXPECT_TRUE(std::holds_alternative<PopClip>(list.commands()[0]));
  EXPECT_TRUE(std::holds_alternative<PopTransform>(list.commands()[1]));
  EXPECT_EQ(list.current_clip(), ClipRect::unbounded());
  EXPECT_TRUE(list.transform().is_identity());
  EXPECT_EQ(list.overlay_depth(), 0u);
}

TEST(DisplayList, EmptyRequestsAppendNothing) {
  DisplayList list;
  list.push_text_selection_styled("hello world", 5, 5, 0, 0, 10, 12, kRed, "Mono");
  list.push_line_strip({{1, 1}}, kRed, 1);
  // Indices alone do not make a canvas; the vertices are what is checked.
  list.push_canvas({}, {0, 1, 2});
  EXPECT_TRUE(list.commands().empty());
}

TEST(DisplayList, TextFamilyDefaults) {
  DisplayList list;
  list.push_text("a", {0, 0, 10, 10}, kRed, 12);
  list.push_text_centered("b", {0, 0, 10, 10}, kRed, 12);
  const Text& plain = std::get<Text>(list.commands()[0]);
  EXPECT_EQ(plain.align.bits, 4);
  EXPECT_EQ(plain.font_weight, 400);
  EXPECT_EQ(plain.letter_spacing, 0);
  // False only when both optionals are empty.
  EXPECT_FALSE(plain.font_family || plain.shadow);
  EXPECT_EQ(last<Text>(list.commands()).align.bits, 5);
}

TEST(DisplayList, OverlayCarriesTheTransformOfItsOpener) {
  DisplayList list;
  list.push_clip({0, 0, 50, 50});
  list.push_transform(Transform::translate(10, 0));
  list.begin_overlay();
  EXPECT_EQ(list.current_clip(), ClipRect::unbounded());
  list.push_rect({0, 0, 5, 5}, kRed, {});
  list.end_overlay();
  ASSERT_EQ(list.overlays().size(), 1u);
  const auto& overlay = list.overlays()[0];
  // The rect is wrapped in a transform pair that the caller never pushed itself.
  ASSERT_EQ(overlay.size(), 3u);
  EXPECT_EQ(std::get<PushTransform>(overlay[0]).transform, Transform::translate(10, 0));
  EXPECT_EQ(std::get<RoundedRect>(overlay[1]).clip, ClipRect::unbounded());
  EXPECT_TRUE(std::holds_alternative<PopTransform>(overlay[2]));
  EXPECT_EQ(list.current_clip(), bounded(0, 0, 50, 50));
  // The unbounded base entry and the one clip pushed before the overlay make two.
  EXPECT_EQ(list.clip_depth(), 2u);

  // With an identity transform no pair is written: the overlay's list exists, but holds nothing.
  DisplayList plain;
  plain.begin_overlay();
  plain.end_overlay();
  EXPECT_TRUE(plain.overlays()[0].empty());
}

TEST(DisplayList, OverlaysByDepthAndStats) {
  DisplayList list;
  for (int i = 0; i < 3; ++i) list.push_z_barrier();
  list.begin_overlay();
  list.push_z_barrier();
  list.begin_overlay();  // nested: list 1
  for (int i = 0; i < 4; ++i) list.push_z_barrier();
  list.end_overlay();
  list.end_overlay();
  list.begin_overlay();  // a sibling shares list 0
  list.push_z_barrier();
  list.end_overlay();
  // Lists follow nesting depth, not the number of overlays opened, so three overlays need only two
  // lists.
  ASSERT_EQ(list.overlays().size(), 2u);
  // One barrier came before the nested overlay and one from the sibling. The transform is
  // identity, so no transform commands add to the counts.
  EXPECT_EQ(list.overlays()[0].size(), 2u);
  EXPECT_EQ(list.overlays()[1].size(), 4u);
  EXPECT_EQ(list.stats(), (DisplayList::Stats{3, 6, 1024}));

  list.clear();
  EXPECT_EQ(list.stats(), (DisplayList::Stats{0, 0, 1024}));
  EXPECT_TRUE(list.overlays().empty());
}

TEST(DisplayList, ClearKeepsTheGrownCapacity) {
  DisplayList list;
  // More than the 1024 reserved, so the list has to grow.
  for (int i = 0; i < 2000; ++i) list.push_z_barrier();
  const std::size_t grown = list.stats().main_capacity;
  // The clip and the transform are left open on purpose, to show that clear() closes them.
  list.push_clip({0, 0, 1, 1});
  list.push_transform(Transform::translate(3, 3));
  list.clear();
  EXPECT_EQ(list.stats(), (DisplayList::Stats{0, 0, grown}));
  EXPECT_EQ(list.clip_depth(), 1u);
  EXPECT_TRUE(list.transform().is_identity());
}

TEST(DisplayList, OverlayListsKeepTheirRoomAcrossClearsButNoCommand) {
  DisplayList list;
  list.begin_overlay();
  for (int i = 0; i < 300; ++i) list.push_z_barrier();
  list.end_overlay();
  // Read before clear(), which takes the list out of overlays().
  const std::size_t grown = list.overlays()[0].capacity();
  list.clear();
  list.begin_overlay();
  list.push_z_barrier();
  list.end_overlay();
  ASSERT_EQ(list.overlays().size(), 1u);
  EXPECT_EQ(list.overlays()[0].size(), 1u);
  // The same capacity shows that the emptied list was reused, and the size of 1 that its 300 old
  // commands are gone.
  EXPECT_EQ(list.overlays()[0].capacity(), grown);
}

TEST(DisplayList, AbsoluteOverlayDrawsInWindowSpace) {
  DisplayList list;
  list.push_transform(Transform::translate(10, 0));
  list.begin_overlay_absolute();
  list.push_clip({0, 0, 5, 5});
  // Without the reset to identity the clip would start at x = 10.
  EXPECT_EQ(list.current_clip(), bounded(0, 0, 5, 5));
  list.end_overlay();
  EXPECT_EQ(list.transform(), Transform::translate(10, 0));
  // No transform commands in an absolute overlay.
  EXPECT_EQ(list.overlays()[0].size(), 1u);
}

// Only an absolute overlay's own end restores the transform it set aside,
// and clear forgets it.
TEST(DisplayList, LaterOverlaysDoNotRestoreAStaleAbsoluteTransform) {
  DisplayList list;
  list.push_transform(Transform::translate(10, 0));
  list.begin_overlay_absolute();
  list.end_overlay();
  // The transform is changed from 10 to 5 after the absolute overlay has ended, so a stale restore
  // would show as a clip at x = 10.
  list.pop_transform();
  list.push_transform(Transform::translate(5, 0));
  list.begin_overlay();
  list.end_overlay();
  list.push_clip({0, 0, 5, 5});
  EXPECT_EQ(list.current_clip(), bounded(5, 0, 5, 5));

  // A transform and a clip are still open here; after the clear, another overlay must leave the
  // clip at x = 0.
  list.clear();
  list.begin_overlay();
  list.end_overlay();
  list.push_clip({0, 0, 5, 5});
  EXPECT_EQ(list.current_clip(), bounded(0, 0, 5, 5));
}

TEST(DisplayList, NestedOverlayInsideAbsoluteRestoresInOrder) {
  DisplayList list;
  list.push_transform(Transform::translate(10, 0));
  list.begin_overlay_absolute();
  // The absolute overlay starts from identity, so this composes to (0, 7) and not (10, 7).
  list.push_transform(Transform::translate(0, 7));
  list.begin_overlay();
  list.end_overlay();
  EXPECT_EQ(list.transform(), Transform::translate(0, 7));
  // Popped before the absolute overlay ends, which then puts back the translation by 10 it had set
  // aside.
  list.pop_transform();
  list.end_overlay();
  EXPECT_EQ(list.transform(), Transform::translate(10, 0));
}

}  // namespace
}  // namespace lumbra2::render::display_list
