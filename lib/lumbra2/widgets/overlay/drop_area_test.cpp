/*
 * Checks drop targets in two ways: as single elements given events directly, and in whole trees
 * where a rig lays them out and dispatches drag events to the registered targets. Callbacks write
 * named lines into a Log, so a test compares the order of enter, leave and drop as text. Other
 * cases compare bounds and drawn commands with exact numbers.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/testing/widget_fixtures.hpp"
#include "lumbra2/widgets/containers/column.hpp"
#include "lumbra2/widgets/overlay/drop_area.hpp"
#include "lumbra2/widgets/visual/icon.hpp"
#include "support/number_text.hpp"

namespace lumbra2::widgets::overlay {
namespace {

namespace dl = render::display_list;
using lumbra2::input::DragData;
using testing::WidgetRig;

// The third field is the id of the drag's source, here a plain 9, and the label stays unset; no
// test in this file reads either.
DragData drag(std::string type, std::string payload = "p") { return DragData{std::move(type), std::move(payload), 9, {}}; }

// Logs "NAME: enter", "NAME: leave", "NAME: drop P" and
// "NAME: info P X,Y LX,LY".
struct Log {
  std::vector<std::string> lines;
  // The callbacks hold this, so the Log has to live at least as long as the widget built from it.
  // Drop callbacks are left to the tests that want them.
  DropArea area(const std::string& name, std::vector<std::string> types = {}) {
    return DropArea()
        .accept_types(std::move(types))
        .on_drag_enter([this, name] { lines.push_back(name + ": enter"); })
        .on_drag_leave([this, name] { lines.push_back(name + ": leave"); });
  }
};

std::string point(lumbra2::input::Point p) { return support::format_f32(p.x) + "," + support::format_f32(p.y); }

TEST(DropArea, AcceptsTypesByteForByte) {
  // The cases cover a difference in letter case, a type that is only a prefix of the accepted one,
  // a match later in the list and an empty list.
  const struct {
    std::vector<std::string> accept;
    const char* type;
    bool accepted;
  } cases[] = {
      {{"gantt-bar"}, "gantt-bar", true}, {{"gantt-bar"}, "Gantt-bar", false}, {{"gantt-bar"}, "gantt-ba", false},
      {{"file", "gantt-bar"}, "gantt-bar", true}, {{}, "anything", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const DropAreaElement e(DropArea().accept_types(c.accept));
    EXPECT_EQ(e.accepts(drag(c.type)), c.accepted);
  }
}

TEST(DropArea, EntersOnceAndLeavesOnceAsTheDragMoves) {
  Log log;
  WidgetRig rig(log.area("a", {"gantt-bar"}));
  (void)rig.frame(300, 200);
  auto& area = rig.element<DropAreaElement>(rig.root);
  ASSERT_EQ(rig.tree.drop_targets, std::vector<core::ElementId>{rig.root});
  // The place is right but the type is not: a capital letter is enough to refuse the move, and no
  // enter is logged.
  EXPECT_FALSE(rig.tree.dispatch_drag_event(lumbra2::input::DragMove{{10, 10}, drag("Gantt-bar")}));
  EXPECT_TRUE(rig.tree.dispatch_drag_event(lumbra2::input::DragMove{{10, 10}, drag("gantt-bar")}));
  EXPECT_TRUE(rig.tree.dispatch_drag_event(lumbra2::input::DragMove{{20, 30}, drag("gantt-bar")}));
  EXPECT_TRUE(area.hovering);
  EXPECT_TRUE(area.is_dirty(widget::kDirtyRender));
  // x 250 is inside the 300 wide box, but the box is only 80 high and y 100 lies below it. The one
  // leave is logged here; the next move, also outside, adds none.
  EXPECT_FALSE(rig.tree.dispatch_drag_event(lumbra2::input::DragMove{{250, 100}, drag("gantt-bar")}));
  EXPECT_FALSE(rig.tree.dispatch_drag_event(lumbra2::input::DragMove{{260, 120}, drag("gantt-bar")}));
  EXPECT_FALSE(area.hovering);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"a: enter", "a: leave"}));
  // A drag of a file from outside enters without a position; leaving ends it.
  EXPECT_TRUE(rig.tree.dispatch_drag_event(lumbra2::input::DragEnter{{900, 900}, drag("gantt-bar")}));
  EXPECT_TRUE(rig.tree.dispatch_drag_event(lumbra2::input::DragLeave{}));
  // hovering is already false, so the second leave finds nothing to end and is not handled.
  EXPECT_FALSE(rig.tree.dispatch_drag_event(lumbra2::input::DragLeave{}));
}

TEST(DropArea, ADropLeavesThenGoesToOneReceiverInOrderOfPreference) {
  struct Case {
    const char* name;
    bool info, plain;
    std::vector<std::string> lines;
    std::vector<std::string> dropped;
  };
  const Case cases[] = {
      {"both", true, true, {"a: leave", "a: info rule-7 150,230 50,30"}, {}},
      {"on_drop", false, true, {"a: leave", "a: drop rule-7"}, {}},
      {"neither", false, false, {"a: leave"}, {"rule-7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Log log;
    DropArea widget = log.area("a");
    if (c.info) {
      widget = std::move(widget).on_drop_info([&log](const DropInfo& d) {
        log.lines.push_back("a: info " + d.data.payload + " " + point(d.position) + " " + point(d.local_position));
      });
    }
    if (c.plain) {
      widget = std::move(widget).on_drop([&log](const DragData& d) { log.lines.push_back("a: drop " + d.payload); });
    }
    DropAreaElement e(widget);
    (void)e.layout({300, 300, 0, 300, 0, 300});
    // Moves the box off the origin so that the local point differs from the event's: 150 - 100 =
    // 50 and 230 - 200 = 30.
    e.set_position(100, 200);
    widget::EventContext ctx;
    // No enter came before this drop, yet the leave line is still expected first.
    EXPECT_TRUE(e.handle_event(lumbra2::input::Drop{{150, 230}, drag("gantt-bar", "rule-7")}, ctx));
    EXPECT_EQ(ctx.dirty & widget::kDirtyRender, widget::kDirtyRender);
    EXPECT_EQ(log.lines, c.lines);
    EXPECT_EQ(e.dropped, c.dropped);
    EXPECT_FALSE(e.hovering);
  }
}

TEST(DropArea, ADropItDoesNotTakeChangesNothingElse) {
  Log log;
  DropAreaElement e(log.area("a", {"gantt-bar"}));
  (void)e.layout({300, 300, 0, 300, 0, 300});
  widget::EventContext ctx;
  // The first drop misses the 300 wide box at x 350; the second lands inside with a type that is
  // not accepted. The element was not hovering, so neither logs a leave.
  EXPECT_FALSE(e.handle_event(lumbra2::input::Drop{{350, 10}, drag("gantt-bar")}, ctx));
  EXPECT_FALSE(e.handle_event(lumbra2::input::Drop{{10, 10}, drag("file")}, ctx));
  EXPECT_TRUE(log.lines.empty());
  EXPECT_TRUE(e.dropped.empty());
}

// A file dragged over the window enters every accepting area at once; the
// drop must end the hovering of those it did not land on.
TEST(DropArea, ADropEndsTheHoveringOfEveryArea) {
  Log log;
  WidgetRig rig(containers::Column()
                    .child(log.area("first", {"file"}).child(visual::Icon("a")))
                    .child(log.area("second", {"file"}).child(visual::Icon("b"))));
  (void)rig.frame(300, 200);
  const DragData file = DragData::external_file("/tmp/readings.csv");
  // One event sets both areas hovering, although (5, 5) lies in the first one only.
  EXPECT_TRUE(rig.tree.dispatch_drag_event(lumbra2::input::DragEnter{{5, 5}, file}));
  auto& first = rig.element<DropAreaElement>(rig.at({0}));
  auto& second = rig.element<DropAreaElement>(rig.at({1}));
  EXPECT_TRUE(first.hovering && second.hovering);
  log.lines.clear();
  // The first area takes the file and, having no drop callback, keeps its path in dropped. The
  // second refuses it because the point is elsewhere, but still has to log its leave.
  EXPECT_TRUE(rig.tree.dispatch_drag_event(lumbra2::input::Drop{{5, 5}, file}));
  EXPECT_EQ(first.dropped, std::vector<std::string>{"/tmp/readings.csv"});
  EXPECT_FALSE(first.hovering);
  EXPECT_FALSE(second.hovering);
  EXPECT_TRUE(second.dropped.empty());
  EXPECT_EQ(log.lines, (std::vector<std::string>{"first: leave", "second: leave"}));
}

TEST(DropArea, MeasuresItsOwnBoxOnlyWithoutAChild) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  DropAreaElement empty(DropArea{});
  // The infinite width becomes 200 and the infinite height is cut to 80; in the next line a
  // maximum height of 50 is below 80 and wins.
  EXPECT_EQ(empty.layout({kInf, kInf, 0, kInf, 0, kInf}), (widget::Size{200, 80}));
  EXPECT_EQ(empty.layout({300, 50, 0, 300, 0, 50}), (widget::Size{300, 50}));
  // With a child the bounds follow the 24 by 24 icon, and the area itself adds no drawing
  // commands.
  WidgetRig rig(DropArea().child(visual::Icon("a")));
  (void)rig.frame(300, 200);
  EXPECT_EQ(rig.tree.get(rig.root)->bounds(), (core::Rect{0, 0, 24, 24}));
  render::DisplayList own;
  rig.tree.get(rig.root)->build_display_list(own, {0, 0, 300, 200});
  EXPECT_TRUE(own.commands().empty());
}

TEST(DropArea, ListsWhatWasDroppedInItsOwnBox) {
  WidgetRig rig(DropArea{});
  (void)rig.frame(300, 200);
  const render::DisplayList before = rig.draw();
  ASSERT_EQ(before.commands().size(), 2u);
  const auto& box = std::get<dl::RoundedRect>(before.commands()[0]);
  EXPECT_EQ(box.rect, (core::Rect{0, 0, 300, 80}));
  EXPECT_EQ(box.color.a, 0);
  EXPECT_EQ(box.border, (dl::Border{core::Color::from_hex("#D1D5DB"), 1}));
  EXPECT_EQ(box.corner_radii, (dl::Radii{8, 8, 8, 8}));
  const auto& placeholder = std::get<dl::Text>(before.commands()[1]);
  EXPECT_EQ(placeholder.text, "Drop here");
  EXPECT_EQ(placeholder.font_size, 14);
  EXPECT_EQ(placeholder.color, core::Color::from_hex("#9CA3AF"));

  for (const char* payload : {"A", "B"}) {
    EXPECT_TRUE(rig.tree.dispatch_drag_event(lumbra2::input::Drop{{10, 10}, drag("x", payload)}));
  }
  const render::DisplayList after = rig.draw();
  // One box and two commands for each of the two rows make 1 + 2 * 2 = 5; the placeholder is gone.
  ASSERT_EQ(after.commands().size(), 5u);
  const auto& second_row = std::get<dl::RoundedRect>(after.commands()[3]);
  // The second row starts at 8 + 32 = 40 and is 300 - 16 = 284 wide; its text is inset by 16 on
  // both sides, which leaves 268.
  EXPECT_EQ(second_row.rect, (core::Rect{8, 40, 284, 28}));
  const core::Color accent = core::Color::from_hex("#3B82F6");
  EXPECT_EQ(second_row.color, (core::Color{accent.r, accent.g, accent.b, 0.1f}));
  const auto& second_text = std::get<dl::Text>(after.commands()[4]);
  EXPECT_EQ(second_text.text, "B");
  EXPECT_EQ(second_text.bounds, (core::Rect{16, 40, 268, 28}));
  EXPECT_EQ(second_text.color, core::Color::from_hex("#374151"));
  EXPECT_EQ(second_text.font_size, 13);

  // Hovering fills the box and draws the accent border.
  EXPECT_TRUE(rig.tree.dispatch_drag_event(lumbra2::input::DragMove{{10, 10}, drag("x")}));
  const render::DisplayList lit = rig.draw();
  const auto& hovered = std::get<dl::RoundedRect>(lit.commands()[0]);
  EXPECT_EQ(hovered.color, core::Color::from_hex("#EFF6FF"));
  EXPECT_EQ(hovered.border, (dl::Border{accent, 2}));
}

}  // namespace
}  // namespace lumbra2::widgets::overlay
