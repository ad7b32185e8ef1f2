/*
 * Checks the multiselect by laying it out, pressing on it, typing into it and reading back what it
 * draws. Recorded holds a 200-pixel-wide field at the origin and collects each reported selection,
 * so a case can compare geometry, drawn texts and the sequence of changes. Keys, typed text and
 * rows act only on an open list, so those cases press the field first. Pointer positions are sums
 * of field height, gap and row height, so changing one of these measures shifts numbers in several
 * cases. The last case runs a whole widget tree to cover how events reach the open list.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "lumbra2/testing/popup_rig.hpp"
#include "lumbra2/testing/widget_fixtures.hpp"
#include "lumbra2/widgets/input/multiselect.hpp"
#include "lumbra2/zss/computed_style.hpp"

namespace lumbra2::widgets::input {
namespace {

using namespace std::chrono_literals;
using testing::PopupRig;
using Rig = PopupRig<MultiselectElement>;
using Selection = std::vector<std::size_t>;

// Items keep the order of the labels, so a label's position here is the index that selections and
// rows use.
std::vector<DropdownItem> simple(std::initializer_list<const char*> labels) {
  std::vector<DropdownItem> items;
  for (const char* l : labels) items.push_back(DropdownItem::simple(l));
  return items;
}

// Unmeasured, "abc" makes a chip of 3 x 11 x 0.65 + 28 = 49.45.
struct Recorded {
  // The change callback holds `this`, so a Recorded must stay where it was built: a moved or
  // copied one would still report to the old object. The width is fixed because the number of chip
  // rows depends on it.
  explicit Recorded(Multiselect m)
      : rig(std::move(m).width(zss::Dimension::px(200)).on_change([this](const Selection& s) { changes.push_back(s); })) {
    rig.place(0, 0);
  }
  // Declared before the rig, so it exists before the element that reports into it and is destroyed
  // after it.
  std::vector<Selection> changes;
  Rig rig;
};

TEST(Multiselects, ChipRowsSetTheHeight) {
  struct Case {
    Selection selected;
    std::optional<std::size_t> max_chips;
    float height;
  };
  // One chip row gives 42 and a second adds 30; an empty selection gives 40. With one visible chip
  // the badge shares its row, with two it needs a second row. {9, 9, 9} names no item and still
  // counts as one row.
  for (const Case& c : {Case{{}, {}, 40}, Case{{0}, {}, 42}, Case{{0, 1}, {}, 42}, Case{{0, 1, 2}, {}, 72},
                        Case{{0, 1, 2, 3, 4}, 1, 42}, Case{{0, 1, 2, 3, 4}, 2, 72}, Case{{9, 9, 9}, {}, 42}}) {
    Multiselect m = Multiselect(simple({"abc", "abc", "abc", "abc", "abc"})).selected(c.selected);
    if (c.max_chips) m = std::move(m).max_visible_chips(*c.max_chips);
    Recorded r(std::move(m));
    EXPECT_EQ(r.rig.e.bounds().height, c.height) << c.selected.size() << " max " << c.max_chips.value_or(99);
  }
  // The drawing's rule leaves out the gap after the chip: three chips that
  // need two rows to the layout fit one row there.
  Recorded r(Multiselect(simple({"abc", "abc", "abc"})).selected({0, 1, 2}));
  const std::vector<MultiselectElement::Chip> chips = r.rig.e.chips();
  ASSERT_EQ(chips.size(), 3u);
  EXPECT_EQ(chips[2].rect.y, 6);
  // Each earlier chip takes 49.45 plus a gap of 4, so the third starts at 8 + 106.9 = 114.9.
  EXPECT_FLOAT_EQ(chips[2].rect.x, 8 + 2 * (49.45f + 4));
}

TEST(Multiselects, TheBadgeCountsTheHiddenChipsAndOpensLikeTheField) {
  // Chips follow the order of picking, not of the items: 4 and 3 come first and show as "e" and
  // "d", which leaves 5 - 2 = 3 for the badge.
  Recorded r(Multiselect(simple({"a", "b", "c", "d", "e"})).selected({4, 3, 2, 1, 0}).max_visible_chips(2));
  const std::vector<MultiselectElement::Chip> chips = r.rig.e.chips();
  ASSERT_EQ(chips.size(), 3u);
  EXPECT_EQ(chips[2].item, std::nullopt);
  std::vector<std::string> texts;
  const render::DisplayList list = r.rig.draw();
  for (const auto& c : list.commands()) {
    if (const auto* t = std::get_if<render::display_list::Text>(&c)) texts.push_back(t->text);
  }
  // Each chip draws its label and then its mark; the badge has no mark, and the field's own glyph
  // comes last.
  EXPECT_EQ(texts, (std::vector<std::string>{"e", "\u2715", "d", "\u2715", "+3", "\uE5CF"}));
  const Rect badge = chips[2].rect;
  // On a chip, a spot this close to the right edge would hit the remove mark.
  EXPECT_TRUE(r.rig.press(badge.x + badge.width - 4, badge.y + 10));
  EXPECT_TRUE(r.rig.e.open()) << "no remove mark on the badge";
  EXPECT_TRUE(r.changes.empty());
}

TEST(Multiselects, ARemoveMarkRemovesItsItemWithoutOpening) {
  Recorded r(Multiselect(simple({"abc", "def", "ghi"})).selected({2, 0}));
  const std::vector<MultiselectElement::Chip> chips = r.rig.e.chips();
  const Rect first = chips[0].rect;
  // The first chip is item 2, the first one picked, so removing it reports {0}.
  EXPECT_TRUE(r.rig.press(first.x + first.width - 1, first.y + 13));
  EXPECT_EQ(r.changes, (std::vector<Selection>{{0}}));
  EXPECT_FALSE(r.rig.e.open());
  EXPECT_EQ(r.rig.e.bounds().height, 42) << "measured again only at layout";
  // Chips are worked out from the current selection, so item 0 has already moved to the front
  // although no layout has run since.
  const Rect left = r.rig.e.chips()[0].rect;
  EXPECT_TRUE(r.rig.press(left.x + 10, left.y + 13));
  EXPECT_TRUE(r.rig.e.open()) << "the label opens the list";
  EXPECT_EQ(r.changes.size(), 1u);
}

TEST(Multiselects, RowsToggleTheirItemsAndTheListStaysOpen) {
  std::vector<DropdownItem> items = simple({"a", "b", "c"});
  items[1].disabled = true;
  Recorded r(Multiselect(items).selected({7}));
  ASSERT_TRUE(r.rig.press(10, 20));
  // A selection naming no item still makes a chip row: the field is 42 high.
  ASSERT_EQ(r.rig.e.dropdown_rect(), (Rect{0, 46, 200, 108}));
  // The overlay spans the field, the gap and the list, 154 in all, not just the list.
  EXPECT_EQ(r.rig.ctx.overlay_size, (Size{200, 42 + 4 + 108}));
  // Rows are 36 high, so 72 + 5 falls in row 2. The first press appends item 2 behind the 7, the
  // second takes it out again.
  EXPECT_TRUE(r.rig.press(10, 46 + 72 + 5));
  EXPECT_TRUE(r.rig.press(10, 46 + 72 + 5));
  EXPECT_TRUE(r.rig.press(10, 46 + 36 + 5)) << "a disabled row is handled";
  EXPECT_TRUE(r.rig.e.open());
  EXPECT_EQ(r.changes, (std::vector<Selection>{{7, 2}, {7}})) << "an index naming no item stays";
  EXPECT_FALSE(r.rig.move(10, 46 + 108 + 1)) << "below the list";
  EXPECT_TRUE(r.rig.move(10, 46 + 5));
  EXPECT_EQ(r.rig.e.highlighted(), 0u);
  EXPECT_FALSE(r.rig.wheel(-50, 10, 20)) << "over the field";
  // A press outside both field and list closes the list and counts as handled; repeated on the
  // closed field, it is not.
  EXPECT_TRUE(r.rig.press(10, 500));
  EXPECT_FALSE(r.rig.e.open());
  EXPECT_FALSE(r.rig.press(10, 500)) << "closed";
}

TEST(Multiselects, TheSearchRowFiltersByTypedText) {
  Recorded r(Multiselect(simple({"ab", "Cab", "b"})).searchable(true));
  EXPECT_FALSE(r.rig.type("a")) << "closed";
  ASSERT_TRUE(r.rig.press(10, 20));
  EXPECT_TRUE(r.rig.e.needs_repaint());
  // The upper-case query finds lower-case labels, and anywhere in the label: "Cab" matches in its
  // middle.
  EXPECT_TRUE(r.rig.type("AB"));
  EXPECT_EQ(r.rig.e.query(), "AB");
  EXPECT_EQ(r.rig.e.display_indices(), (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(r.rig.overlay_texts(), (std::vector<std::string>{"\uE8B6", "AB", "ab", "Cab"}));
  EXPECT_TRUE(r.rig.key(ev::Key::Backspace));
  EXPECT_TRUE(r.rig.key(ev::Key::Backspace));
  EXPECT_TRUE(r.rig.key(ev::Key::Backspace)) << "an empty query: still handled";
  EXPECT_EQ(r.rig.e.display_indices(), (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_TRUE(r.rig.type("zz"));
  EXPECT_EQ(r.rig.overlay_texts(), (std::vector<std::string>{"\uE8B6", "zz", "Ничего не найдено"}));
  // The empty field is 40 high and the gap 4, so the search row covers 44 to 84. A press there
  // must neither toggle an item nor close the list.
  EXPECT_TRUE(r.rig.press(10, 44 + 10)) << "the search row";
  EXPECT_TRUE(r.rig.e.open());
  // Closing and opening again empties the query.
  ASSERT_TRUE(r.rig.key(ev::Key::Escape));
  EXPECT_FALSE(r.rig.key(ev::Key::Escape));
  ASSERT_TRUE(r.rig.press(10, 20));
  EXPECT_EQ(r.rig.e.query(), "");
  EXPECT_EQ(r.rig.overlay_texts(), (std::vector<std::string>{"\uE8B6", "Поиск...", "ab", "Cab", "b"}));
  // Rows sit under the search row: row 0 at 44 + 40.
  EXPECT_TRUE(r.rig.press(10, 44 + 40 + 5));
  EXPECT_EQ(r.changes, (std::vector<Selection>{{0}}));
}

TEST(Multiselects, TheSearchCaretBlinksOnTheFrameClock) {
  Recorded r(Multiselect(simple({"a"})).searchable(true));
  EXPECT_FALSE(r.rig.e.animate(16ms)) << "closed";
  ASSERT_TRUE(r.rig.press(10, 20));
  // Counts every rounded rectangle in the overlay, not the caret alone, so only the difference
  // between two calls means anything.
  const auto caret_drawn = [&] {
    const render::DisplayList list = r.rig.draw();
    std::size_t rects = 0;
    for (const auto& c : list.overlays().at(0)) rects += std::holds_alternative<render::display_list::RoundedRect>(c) ? 1 : 0;
    return rects;
  };
  const std::size_t shown = caret_drawn();
  // 600 ms brings the caret time to 0.6, past the half-second for which the caret shows.
  EXPECT_TRUE(r.rig.e.animate(600ms));
  EXPECT_EQ(r.rig.e.caret_time(), 0.6f);
  EXPECT_EQ(caret_drawn(), shown - 1) << "hidden in the second half";
  ASSERT_TRUE(r.rig.type("x"));
  EXPECT_EQ(r.rig.e.caret_time(), 0) << "typing shows it again";
  Recorded plain(Multiselect(simple({"a"})));
  ASSERT_TRUE(plain.rig.press(10, 20));
  EXPECT_FALSE(plain.rig.e.needs_repaint());
  EXPECT_FALSE(plain.rig.type("a")) << "not searchable";
}

TEST(Multiselects, AnEmptyListIsItsMinimumHeightAndTheStyleWidthWins) {
  Recorded r(Multiselect({}));
  ASSERT_TRUE(r.rig.press(10, 20));
  // With no items and no minimum set, the list is open but has no height.
  EXPECT_EQ(r.rig.e.dropdown_rect().height, 0);
  zss::ComputedStyle style;
  style.set("--popup-min-height", zss::StyleValue{zss::StyleValue::Length{30, zss::LengthUnit::Px}});
  style.set("width", zss::StyleValue{zss::StyleValue::Length{120, zss::LengthUnit::Px}});
  // The styled width takes effect at layout, so the field is placed again before it is measured.
  r.rig.e.apply_computed_style(style);
  r.rig.place(0, 0);
  // The style's 120 replaces the 200 set on the widget, and the minimum lifts the content height
  // of 0 to 30.
  EXPECT_EQ(r.rig.e.dropdown_rect(), (Rect{0, 44, 120, 30}));
  EXPECT_TRUE(r.rig.overlay_texts().empty());
}

TEST(Multiselects, AnOpenListTakesKeysWithoutFocus) {
  std::vector<Selection> changes;
  testing::WidgetRig rig(Multiselect(simple({"ab", "Cab", "b"})).searchable(true).width(zss::Dimension::px(200)));
  rig.tree.window_size = {400, 400};
  (void)rig.frame(400, 400);
  ASSERT_TRUE(rig.press(10, 20));
  ASSERT_EQ(rig.tree.overlay_stack.size(), 1u);
  // Sent to the tree rather than to the element, with nothing focused. The lower-case letter finds
  // only "Cab", so capitals in labels are ignored too.
  EXPECT_TRUE(rig.tree.handle_event(rig.root, ev::CharInput{U'c'}));
  auto& m = rig.element<MultiselectElement>(rig.root);
  EXPECT_EQ(m.display_indices(), (std::vector<std::size_t>{1}));
  EXPECT_TRUE(rig.tree.handle_event(rig.root, ev::KeyDown{ev::Key::Escape}));
  EXPECT_FALSE(m.open());
  // The overlay entry has to go along with the list, since it is what routes keys to the element.
  EXPECT_TRUE(rig.tree.overlay_stack.empty());
}

}  // namespace
}  // namespace lumbra2::widgets::input
