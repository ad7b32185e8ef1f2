/*
 * Drives the combobox with synthetic events and checks its text, caret, filter, highlight, overlay
 * claim and reported changes. Most cases use a lone element in a rig, placed at the origin and 200
 * wide; the last puts it in a widget tree above a probe, to see who receives a press. The press
 * coordinates follow from the geometry: the field takes y 0..40, the list starts at 44 and each
 * row is 36 high.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lumbra2/testing/popup_rig.hpp"
#include "lumbra2/testing/widget_fixtures.hpp"
#include "lumbra2/widgets/containers/column.hpp"
#include "lumbra2/widgets/input/combobox.hpp"
#include "lumbra2/zss/computed_style.hpp"

namespace lumbra2::widgets::input {
namespace {

using testing::PopupRig;
using testing::TableMeasure;
using Rig = PopupRig<ComboboxElement>;

std::vector<DropdownItem> simple(std::initializer_list<const char*> labels) {
  std::vector<DropdownItem> items;
  for (const char* l : labels) items.push_back(DropdownItem::simple(l));
  return items;
}

// Logs every reported text. The callback captures this, so an instance must stay where it was
// built and not be copied or moved. changes is declared before rig, so it exists before the
// callback can run and outlives it.
struct Recorded {
  Recorded(Combobox c, std::shared_ptr<widget::TextMeasure> measure = nullptr)
      : rig(std::move(c).width(zss::Dimension::px(200)).on_change([this](std::string_view t) { changes.emplace_back(t); }),
            std::move(measure)) {
    rig.place(0, 0);
  }
  std::vector<std::string> changes;
  Rig rig;
};

TEST(Comboboxes, TheFilterLowerCasesQueryAndLabelsAndKeepsDisabledItems) {
  // The Cyrillic labels show that lower-casing reaches beyond ASCII: "СЧЁТ" becomes "счёт", which
  // "счётчик" contains too.
  std::vector<DropdownItem> items = simple({"Alpha", "ALPINE", "beta", "Счётчик", "СЧЁТ"});
  items[1].disabled = true;
  struct Case {
    const char* text;
    std::vector<std::size_t> want;
  };
  for (const Case& c : {Case{"", {0, 1, 2, 3, 4}}, Case{"alp", {0, 1}}, Case{"ALP", {0, 1}}, Case{"ё", {3, 4}},
                        Case{"СЧЁТ", {3, 4}}, Case{"x", {}}}) {
    Rig rig(Combobox().items(items).text(c.text));
    // A new element has not filtered yet, so the test asks for it.
    rig.e.update_filter();
    EXPECT_EQ(rig.e.filtered(), c.want) << c.text;
  }
}

TEST(Comboboxes, TypingAndBackspaceEditTheTextOpenTheListAndReportIt) {
  Recorded r(Combobox().items(simple({"Alpha", "Beta", "Gamma"})));
  EXPECT_FALSE(r.rig.type("a")) << "not focused";
  ASSERT_TRUE(r.rig.send(ev::FocusGained{}));
  EXPECT_TRUE(r.rig.type("a"));
  EXPECT_TRUE(r.rig.e.open());
  // All three labels hold an "a"; adding "l" leaves only Alpha.
  EXPECT_EQ(r.rig.e.filtered(), (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(r.changes, (std::vector<std::string>{"a"}));
  EXPECT_TRUE(r.rig.type("l"));
  EXPECT_EQ(r.rig.e.filtered(), (std::vector<std::size_t>{0}));
  EXPECT_EQ(r.changes, (std::vector<std::string>{"a", "al"}));
  EXPECT_FALSE(r.rig.send(ev::CharInput{U'\t'}));
  r.rig.mods.ctrl = true;
  EXPECT_FALSE(r.rig.type("x")) << "with Ctrl held";
  r.rig.mods.ctrl = false;

  ASSERT_TRUE(r.rig.key(ev::Key::Escape));
  EXPECT_FALSE(r.rig.e.open());
  // Escape took the focus along with the list, and without it Backspace would be ignored.
  ASSERT_TRUE(r.rig.send(ev::FocusGained{}));
  EXPECT_TRUE(r.rig.key(ev::Key::Backspace));
  EXPECT_TRUE(r.rig.key(ev::Key::Backspace));
  EXPECT_TRUE(r.rig.e.open()) << "Backspace opens the list";
  EXPECT_EQ(r.rig.e.text(), "");
  EXPECT_EQ(r.rig.e.filtered(), (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_TRUE(r.rig.key(ev::Key::Backspace)) << "at the start: nothing";
  // Four reports for five accepted keystrokes: the Backspace at the start changes nothing and so
  // reports nothing.
  EXPECT_EQ(r.changes, (std::vector<std::string>{"a", "al", "a", ""}));
}

TEST(Comboboxes, CaretsMoveByWholeCharacters) {
  Recorded r(Combobox().text("ёж"));
  ASSERT_TRUE(r.rig.send(ev::FocusGained{}));
  // Each of the two letters takes two bytes, so the caret starts at 4 and Left moves it to 2.
  EXPECT_EQ(r.rig.e.caret(), 4u);
  EXPECT_TRUE(r.rig.key(ev::Key::Left));
  EXPECT_EQ(r.rig.e.caret(), 2u);
  EXPECT_TRUE(r.rig.type("a"));
  EXPECT_EQ(r.rig.e.text(), "ёaж");
  EXPECT_TRUE(r.rig.key(ev::Key::Right));
  EXPECT_TRUE(r.rig.key(ev::Key::Right)) << "at the end: handled";
  // The one-byte "a" put the caret at 3; the first Right crosses the two bytes of "ж" to 5, the
  // second stays there.
  EXPECT_EQ(r.rig.e.caret(), 5u);
  EXPECT_TRUE(r.rig.key(ev::Key::Backspace));
  EXPECT_EQ(r.rig.e.text(), "ёa");
  // A shorter text from the page leaves the caret, which snaps on use.
  widget::UpdateContext uctx;
  // The caret is at 3 from "ёa", past the two bytes of the new text, so it snaps to 2.
  r.rig.e.update(Combobox().text("ё").width(zss::Dimension::px(200)), uctx);
  EXPECT_EQ(r.rig.e.char_boundary_pos(), 2u);
  r.rig.e.update(Combobox().text("ёё").width(zss::Dimension::px(200)), uctx);
  EXPECT_EQ(r.rig.e.caret(), 3u);
  EXPECT_EQ(r.rig.e.char_boundary_pos(), 2u) << "inside a character: its start";
  // Erases from the snapped offset 2 back to 0, one whole letter, although the stored caret was 3.
  EXPECT_TRUE(r.rig.key(ev::Key::Backspace));
  EXPECT_EQ(r.rig.e.text(), "ё");
}

TEST(Comboboxes, PressesPlaceTheCaretToggleTheListAndChooseRows) {
  std::vector<DropdownItem> items = simple({"Alpha", "Beta", "Gamma"});
  items[1].disabled = true;
  Recorded r(Combobox().items(items).text("Alpha"), std::make_shared<TableMeasure>(std::map<std::string, float, std::less<>>{}));
  EXPECT_TRUE(r.rig.press(5, 20));
  // The press lies at 5 - 12 = -7 from the start of the text.
  EXPECT_EQ(r.rig.e.caret(), 0u) << "the offset is clamped at 0";
  EXPECT_TRUE(r.rig.e.focused);
  EXPECT_TRUE(r.rig.e.open());
  EXPECT_EQ(r.rig.ctx.overlay_position, (widget::Point{0, 0}));
  // The claim covers the field, the gap of 4 and a single row, since only Alpha matches the text.
  EXPECT_EQ(r.rig.ctx.overlay_size, (Size{200, 44 + 36}));
  EXPECT_EQ(r.rig.e.filtered(), (std::vector<std::size_t>{0}));
  // A second press on the field moves the caret and closes the open list.
  EXPECT_TRUE(r.rig.press(12 + 26, 20));
  EXPECT_EQ(r.rig.e.caret(), 3u) << "2.6 characters: the nearest boundary";
  EXPECT_FALSE(r.rig.e.open());

  // An empty text lists everything; the disabled row changes nothing.
  Recorded all(Combobox().items(items));
  ASSERT_TRUE(all.rig.press(100, 20));
  // y = 85 gives (85 - 44) / 36 = 1.1, the disabled Beta; the press is taken and the list stays
  // open.
  EXPECT_TRUE(all.rig.press(100, 44 + 36 + 5));
  EXPECT_TRUE(all.rig.e.open());
  EXPECT_TRUE(all.changes.empty());
  // y = 121 gives 77 / 36 = 2.1, which is Gamma.
  EXPECT_TRUE(all.rig.press(100, 44 + 72 + 5));
  EXPECT_EQ(all.rig.e.text(), "Gamma");
  EXPECT_EQ(all.rig.e.caret(), 5u);
  EXPECT_FALSE(all.rig.e.open());
  EXPECT_EQ(all.changes, (std::vector<std::string>{"Gamma"}));

  // Outside field and list: closes and drops the focus; closed, only drops it.
  ASSERT_TRUE(all.rig.press(100, 20));
  EXPECT_TRUE(all.rig.press(100, 500));
  EXPECT_FALSE(all.rig.e.open());
  EXPECT_FALSE(all.rig.e.focused);
  ASSERT_TRUE(all.rig.send(ev::FocusGained{}));
  // With the list already closed the press is reported as not handled, though it still takes the
  // focus away.
  EXPECT_FALSE(all.rig.press(100, 500));
  EXPECT_FALSE(all.rig.e.focused);

  // Without a measurer a press puts the caret at the end.
  Recorded plain(Combobox().text("Alpha"));
  EXPECT_TRUE(plain.rig.press(5, 20));
  EXPECT_EQ(plain.rig.e.caret(), 5u);
}

TEST(Comboboxes, KeysMoveTheHighlightAndEnterChooses) {
  std::vector<DropdownItem> items = simple({"Alpha", "Beta", "Gamma"});
  items[1].disabled = true;
  Recorded r(Combobox().items(items));
  EXPECT_FALSE(r.rig.key(ev::Key::Enter)) << "not focused";
  ASSERT_TRUE(r.rig.send(ev::FocusGained{}));
  EXPECT_TRUE(r.rig.key(ev::Key::Enter)) << "closed: handled, nothing changes";
  EXPECT_FALSE(r.rig.key(ev::Key::Down)) << "closed";
  EXPECT_FALSE(r.rig.key(ev::Key::Tab));
  ASSERT_TRUE(r.rig.press(100, 20));
  EXPECT_TRUE(r.rig.key(ev::Key::Up));
  EXPECT_EQ(r.rig.e.highlighted(), std::nullopt) << "Up without a highlight";
  EXPECT_TRUE(r.rig.key(ev::Key::Down));
  EXPECT_EQ(r.rig.e.highlighted(), 0u);
  // The highlight may rest on the disabled Beta in row 1; only Enter refuses it.
  EXPECT_TRUE(r.rig.key(ev::Key::Down));
  EXPECT_TRUE(r.rig.key(ev::Key::Enter));
  EXPECT_FALSE(r.rig.e.open()) << "a disabled row closes the list";
  EXPECT_EQ(r.rig.e.text(), "");
  EXPECT_TRUE(r.changes.empty());
  ASSERT_TRUE(r.rig.press(100, 20));
  EXPECT_TRUE(r.rig.key(ev::Key::Down));
  // The highlight on row 1 survived closing, so the first Down already reached row 2 and this one
  // is held there.
  EXPECT_TRUE(r.rig.key(ev::Key::Down));
  EXPECT_EQ(r.rig.e.highlighted(), 2u) << "the last stays";
  EXPECT_TRUE(r.rig.key(ev::Key::Enter));
  EXPECT_EQ(r.changes, (std::vector<std::string>{"Gamma"}));
  EXPECT_TRUE(r.rig.send(ev::FocusLost{}));
  // Losing the focus clears the highlight, which closing by Enter does not.
  EXPECT_EQ(r.rig.e.highlighted(), std::nullopt);
}

TEST(Comboboxes, AFilterWithoutMatchesKeepsTheListOpenButArealess) {
  Recorded r(Combobox().items(simple({"Alpha"})));
  ASSERT_TRUE(r.rig.send(ev::FocusGained{}));
  ASSERT_TRUE(r.rig.type("z"));
  EXPECT_TRUE(r.rig.e.open());
  EXPECT_TRUE(r.rig.overlay_texts().empty());
  EXPECT_EQ(r.rig.e.dropdown_rect().height, 0);
  // With no rows the list has zero height, so this press falls outside, closes it and drops the
  // focus.
  EXPECT_TRUE(r.rig.press(100, 60));
  EXPECT_FALSE(r.rig.e.open()) << "no list area: the press is outside";

  // With a minimum height the list has an area that takes the press.
  zss::ComputedStyle style;
  // The list now spans 44..144 without any row, so the press at 60 is inside it but chooses
  // nothing.
  style.set("--popup-min-height", zss::StyleValue{100.0f});
  r.rig.e.apply_computed_style(style);
  // The earlier outside press dropped the focus, and typing needs it again; the "z" in the text
  // remained.
  ASSERT_TRUE(r.rig.send(ev::FocusGained{}));
  ASSERT_TRUE(r.rig.type("z"));
  EXPECT_TRUE(r.rig.press(100, 60));
  EXPECT_TRUE(r.rig.e.open());
  EXPECT_EQ(r.rig.e.text(), "zz");
  EXPECT_EQ(r.changes, (std::vector<std::string>{"z", "zz"}));
}

TEST(Comboboxes, TypingClaimsTheListAreaSoItsRowsTakeThePress) {
  std::vector<std::string> changes;
  int below = 0;
  testing::WidgetRig rig(containers::Column()
                             .child(Combobox()
                                        .items(simple({"Alpha", "Beta", "Gamma"}))
                                        .width(zss::Dimension::px(200))
                                        .on_change([&](std::string_view t) { changes.emplace_back(t); }))
                             .child(testing::Probe().size(200, 300).on_press_at([&](ev::Point) { ++below; })));
  rig.tree.window_size = {400, 400};
  (void)rig.frame(400, 400);
  const core::ElementId combo = rig.at({0});
  // As a Tab gives it.
  rig.tree.focused = combo;
  (void)rig.tree.dispatch_event_to(combo, ev::FocusGained{});
  ASSERT_TRUE(rig.tree.handle_event(rig.root, ev::CharInput{U'a'}));
  (void)rig.frame(400, 400);
  ASSERT_EQ(rig.tree.overlay_stack.size(), 1u);
  EXPECT_EQ(rig.tree.overlay_stack[0].size, (Size{200, 44 + 108}));
  // Typing again narrows the list, and the claim follows.
  ASSERT_TRUE(rig.tree.handle_event(rig.root, ev::CharInput{U'm'}));
  // Only "gamma" contains "am", so the claim shrinks from three rows to one; Backspace brings back
  // all three.
  EXPECT_EQ(rig.tree.overlay_stack[0].size, (Size{200, 44 + 36}));
  ASSERT_TRUE(rig.tree.handle_event(rig.root, ev::KeyDown{ev::Key::Backspace}));
  EXPECT_EQ(rig.tree.overlay_stack[0].size, (Size{200, 44 + 108}));
  // Row 1 lies at 80..116, over the probe.
  EXPECT_TRUE(rig.press(100, 90));
  // (90 - 44) / 36 = 1.3 picks row 1, Beta, which shows that the press used the list as refiltered
  // by Backspace.
  EXPECT_EQ(changes, (std::vector<std::string>{"a", "am", "a", "Beta"}));
  // The probe lies under that row, and its count shows that the press did not reach it as well.
  EXPECT_EQ(below, 0);
  // Choosing a row also gives up the claim, so later presses there are no longer caught by the
  // list.
  EXPECT_TRUE(rig.tree.overlay_stack.empty());
}

}  // namespace
}  // namespace lumbra2::widgets::input
