#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "lumbra2/app/handler/sticky.hpp"
#include "lumbra2/testing/sticky_desk.hpp"

namespace lumbra2::app::handler {
namespace {

using lumbra2_testing::StickyDesk;

struct Move {
  WindowId id;
  PhysicalPosition to;
};

struct DeskCase {
  const char* name;
  float distance;
  std::vector<ListedWindow> windows;  // the main window first
  std::vector<Move> moves;
  std::vector<PhysicalPosition> want_positions;  // in window order
  StickyGroups want_groups;
};

// Windows 1 (main) and 2, 300 × 200, with 2 brought within 8 of 1's right edge.
const std::vector<ListedWindow> kPair = {{1, {0, 0}, {300, 200}}, {2, {400, 0}, {300, 200}}};
const Move kSnapPair{2, {305, 0}};

class DeskTest : public ::testing::TestWithParam<DeskCase> {};

TEST_P(DeskTest, MovesSettleToPositionsAndGroups) {
  const DeskCase& c = GetParam();
  StickyDesk desk(c.distance);
  for (const ListedWindow& w : c.windows) desk.add(w.id, w.position, w.size);
  for (const Move& m : c.moves) ASSERT_TRUE(desk.move(m.id, m.to)) << "still moving after " << m.id;
  std::vector<PhysicalPosition> got;
  for (const ListedWindow& w : desk.windows()) got.push_back(w.position);
  EXPECT_EQ(got, c.want_positions);
  EXPECT_EQ(desk.groups(), c.want_groups);
}

INSTANTIATE_TEST_SUITE_P(
    Sticky, DeskTest,
    ::testing::Values(
        // The snap's own echo finds the windows touching: they stay one group.
        DeskCase{"snapped_pair_stays_grouped", 8, kPair, {kSnapPair}, {{0, 0}, {300, 0}}, {{1, 2}}},
        DeskCase{"grouped_move_takes_the_group", 8, kPair, {kSnapPair, {2, {310, 0}}}, {{10, 0}, {310, 0}}, {{1, 2}}},
        DeskCase{"main_moves_its_group", 8, kPair, {kSnapPair, {1, {-20, 15}}}, {{-20, 15}, {280, 15}}, {{1, 2}}},
        DeskCase{"drag_far_away_leaves", 8, kPair, {kSnapPair, {2, {500, 0}}}, {{0, 0}, {500, 0}}, {}},
        // Edges 4 apart snap, 8 apart do not (the distance must be less than d).
        DeskCase{"gap_4_snaps", 8, {{1, {0, 0}, {100, 100}}, {2, {105, 0}, {100, 100}}}, {{1, {1, 0}}},
                 {{5, 0}, {105, 0}}, {{1, 2}}},
        DeskCase{"gap_8_does_not", 8, {{1, {0, 0}, {100, 100}}, {2, {300, 0}, {100, 100}}}, {{2, {108, 0}}},
                 {{0, 0}, {108, 0}}, {}},
        // Under a window: top edge to bottom edge, left edges aligned.
        DeskCase{"snaps_below_and_aligns", 8, {{1, {0, 0}, {100, 100}}, {2, {300, 300}, {100, 100}}}, {{2, {5, 103}}},
                 {{0, 0}, {0, 100}}, {{1, 2}}},
        // Between two windows the later one in the list wins.
        DeskCase{"later_window_wins",
                 8,
                 {{1, {0, 0}, {100, 100}}, {2, {500, 0}, {100, 100}}, {3, {210, 0}, {100, 100}}},
                 {{2, {104, 0}}},
                 {{0, 0}, {110, 0}, {210, 0}},
                 {{2, 3}}},
        // A grouped window snapping to a member of another group merges the
        // groups; the member it drags along closes up behind it.
        DeskCase{"join_merges_groups",
                 8,
                 {{1, {0, 0}, {100, 100}}, {2, {150, 0}, {100, 100}}, {3, {260, 0}, {100, 100}},
                  {4, {500, 0}, {100, 100}}},
                 {{2, {104, 0}}, {4, {364, 0}}, {2, {156, 0}}},
                 {{60, 0}, {160, 0}, {260, 0}, {360, 0}},
                 {{1, 2, 3, 4}}},
        // A third window leaving keeps the other two grouped; the second
        // leaving empties the list.
        DeskCase{"leaving_one_by_one",
                 8,
                 {{1, {0, 0}, {300, 200}}, {2, {400, 0}, {300, 200}}, {3, {0, 400}, {300, 200}}},
                 {kSnapPair, {3, {0, 203}}, {3, {0, 600}}, {2, {305, 600}}},
                 {{0, 0}, {300, 600}, {0, 600}},
                 {{2, 3}}},
        DeskCase{"leaving_empties_the_group",
                 8,
                 {{1, {0, 0}, {300, 200}}, {2, {400, 0}, {300, 200}}, {3, {0, 400}, {300, 200}}},
                 {kSnapPair, {3, {0, 203}}, {3, {0, 900}}, {2, {900, 0}}},
                 {{0, 0}, {900, 0}, {0, 900}},
                 {}},
        // A small window jumping off keeps its group while a member's corner
        // is within 9 × d.
        DeskCase{"near_member_keeps_group", 8, {{1, {0, 0}, {50, 50}}, {2, {60, 0}, {50, 50}}},
                 {{2, {52, 0}}, {2, {-30, 0}}}, {{0, 0}, {-30, 0}}, {{1, 2}}},
        // A distance of 0 (or not a number) never snaps.
        DeskCase{"nan_distance_never_snaps", std::numeric_limits<float>::quiet_NaN(), kPair, {kSnapPair},
                 {{0, 0}, {305, 0}}, {}}),
    [](const ::testing::TestParamInfo<DeskCase>& info) { return std::string(info.param.name); });

TEST(StickyTest, SnapPixelsSaturatesAndTruncates) {
  struct Row {
    float in;
    std::int32_t want;
  };
  const Row rows[] = {{8.9f, 8},
                      {-8.9f, -8},
                      {0.0f, 0},
                      {std::numeric_limits<float>::quiet_NaN(), 0},
                      {1e10f, std::numeric_limits<std::int32_t>::max()},
                      {-1e10f, std::numeric_limits<std::int32_t>::min()},
                      {std::numeric_limits<float>::infinity(), std::numeric_limits<std::int32_t>::max()}};
  for (const Row& r : rows) EXPECT_EQ(snap_pixels(r.in), r.want) << r.in;
}

TEST(StickyTest, RemovingDropsGroupsLeftWithOneMember) {
  StickyGroups groups = {{1, 2}, {3, 4, 5}};
  remove_from_sticky_group(groups, 2);
  EXPECT_EQ(groups, (StickyGroups{{3, 4, 5}}));
  remove_from_sticky_group(groups, 4);
  EXPECT_EQ(groups, (StickyGroups{{3, 5}}));
  remove_from_sticky_group(groups, 9);
  EXPECT_EQ(groups, (StickyGroups{{3, 5}}));
}

TEST(StickyTest, UnlistedWindowOnlyRecordsItsPosition) {
  StickyGroups groups = {{1, 7}};
  LastPositions last;
  const std::vector<ListedWindow> listed = {{1, {0, 0}, {100, 100}}};
  int moves = 0;
  handle_window_move({groups, last}, 7, {3, 4}, 8, listed, [&](WindowId, PhysicalPosition) { ++moves; });
  EXPECT_EQ(moves, 0);
  EXPECT_EQ(last, (LastPositions{{1, {0, 0}}, {7, {3, 4}}}));
  EXPECT_EQ(groups, (StickyGroups{{1, 7}}));
}

}  // namespace
}  // namespace lumbra2::app::handler
