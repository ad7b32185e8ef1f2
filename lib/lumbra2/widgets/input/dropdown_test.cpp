/*
 * Drives a dropdown element through a test rig that builds it from a builder, places it and feeds
 * it pointer, wheel, key and focus events, then checks its state, its overlay requests and its
 * drawn texts. Tests that press or hover call `place` first, because hits are judged against the
 * field's position. Choices show up in two places: the selection cell the element shares with its
 * builder, and a `changes` vector filled by the callback. The expected coordinates rest on a field
 * 40 high, a gap of 4, rows of 36 and a list capped at 200 unless a test sets other limits.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lumbra2/testing/popup_rig.hpp"
#include "lumbra2/testing/widget_fixtures.hpp"
#include "lumbra2/widgets/input/dropdown.hpp"
#include "lumbra2/zss/computed_style.hpp"

namespace lumbra2::widgets::input {
namespace {

using testing::PopupRig;
using testing::TableMeasure;
using Rig = PopupRig<DropdownElement>;

// Value and label are the same text, so a test can compare a reported value and a shown label with
// one string. Zero gives an empty list.
std::vector<DropdownItem> numbered(std::size_t n) {
  std::vector<DropdownItem> items;
  for (std::size_t i = 0; i < n; ++i) items.push_back(DropdownItem::simple("item " + std::to_string(i)));
  return items;
}

// The builder with on_change recording into `changes`.
Dropdown recording(Dropdown d, std::shared_ptr<std::vector<std::string>> changes) {
  // The lambda holds its own reference to the vector, so the vector lives as long as any copy of
  // the callback. `emplace_back` copies the view into a string, so nothing depends on the viewed
  // text after the call returns.
  return std::move(d).on_change([changes](std::string_view v) { changes->emplace_back(v); });
}

// The width is the widest text plus 56, and 22 more with an icon. With the table the widest is "b"
// at 80, giving 136 or 158, although the placeholder is the longer string. Without a measurer the
// text part comes to 100, giving 156 or 178.
TEST(Dropdowns, TheAutomaticWidthFitsTheWidestTextArrowAndIcon) {
  const auto measure = std::make_shared<TableMeasure>(std::map<std::string, float, std::less<>>{
      {"Pick one", 60}, {"a", 30}, {"b", 80}});
  const std::vector<DropdownItem> items = {DropdownItem::simple("a"), DropdownItem::simple("b")};
  struct Case {
    bool icon, measured;
    float width;
  };
  for (const Case c : {Case{false, true, 136}, Case{true, true, 158}, Case{false, false, 156}, Case{true, false, 178}}) {
    Dropdown d = Dropdown::with_items(items).placeholder("Pick one");
    // The setters are rvalue-qualified, so a named builder has to be moved into the call and
    // assigned back.
    if (c.icon) d = std::move(d).icon("\ue935");
    Rig rig(d, c.measured ? measure : nullptr);
    rig.place(0, 0);
    EXPECT_EQ(rig.e.bounds().width, c.width) << c.icon << c.measured;
    EXPECT_EQ(rig.e.bounds().height, 40);
  }
  // A builder width, capped by the space; percentages of 1000 for the measure pass.
  Rig fixed(Dropdown::with_items(items).width(zss::Dimension::px(900)));
  fixed.place(0, 0, 300);
  EXPECT_EQ(fixed.e.bounds().width, 300);
  EXPECT_EQ(fixed.e.explicit_dimensions(0, 0).width, 900);
  Rig half(Dropdown().width(zss::Dimension::percent(50)));
  EXPECT_EQ(half.e.explicit_dimensions(0, 0).width, 500);
  EXPECT_EQ(Rig(Dropdown()).e.explicit_dimensions(0, 0), widget::ExplicitDimensions{});
}

// The counter on the measurer exposes the cached width: each full pass costs 51 measurements, 50
// labels and the placeholder, so the totals step from 51 to 102 to 153 and stand still when the
// cache is used.
TEST(Dropdowns, TheAutomaticWidthIsMeasuredAgainOnlyWhenItsTextsChange) {
  const auto measure = std::make_shared<TableMeasure>(std::map<std::string, float, std::less<>>{{"long label", 200}});
  Rig rig(Dropdown::with_items(numbered(50)), measure);
  rig.place(0, 0);
  EXPECT_EQ(measure->measured, 51u) << "the placeholder and every label";
  EXPECT_EQ(rig.e.bounds().width, 90 + 56) << "\"Select...\", 10 a character";
  rig.place(0, 0);
  widget::UpdateContext uctx;
  // The items arrive in a new vector with equal contents, so the cache must depend on the texts
  // and not on which vector holds them.
  rig.e.update(Dropdown::with_items(numbered(50)).selected("item 3"), uctx);
  rig.place(0, 0);
  EXPECT_EQ(measure->measured, 51u) << "same texts, another selection";
  std::vector<DropdownItem> longer = numbered(50);
  // One changed label costs a full pass over every text, and the new widest gives 200 + 56 = 256.
  longer[7].label = "long label";
  rig.e.update(Dropdown::with_items(longer), uctx);
  rig.place(0, 0);
  EXPECT_EQ(measure->measured, 102u);
  EXPECT_EQ(rig.e.bounds().width, 256);
  zss::ComputedStyle bigger;
  bigger.set("font-size", zss::StyleValue{zss::StyleValue::Length{20, zss::LengthUnit::Px}});
  rig.e.apply_computed_style(bigger);
  rig.place(0, 0);
  EXPECT_EQ(measure->measured, 153u) << "a new font size";
}

// The height is the rows' total, cut to the maximum and then raised to the minimum. Twelve rows
// need 432 and get 200; three need 108 and fit. An empty list has no height.
TEST(Dropdowns, ListHeightsFollowTheRowsAndTheStyleLimits) {
  EXPECT_EQ(Rig(Dropdown::with_items(numbered(12))).e.list_height(), 200);
  EXPECT_EQ(Rig(Dropdown::with_items(numbered(3))).e.list_height(), 108);
  EXPECT_EQ(Rig(Dropdown::with_items(numbered(3)).max_height(50)).e.list_height(), 50);
  EXPECT_EQ(Rig(Dropdown()).e.list_height(), 0);

  Rig styled(Dropdown::with_items(numbered(3)).max_height(50));
  zss::ComputedStyle min_half;
  min_half.set("--popup-min-height", zss::StyleValue{zss::StyleValue::Length{50, zss::LengthUnit::Percent}});
  styled.e.apply_computed_style(min_half);
  // The 50% is taken of 1000, and the resulting minimum of 500 beats both the 108 the rows need
  // and the builder's maximum of 50.
  EXPECT_EQ(styled.e.list_height(), 500);
  zss::ComputedStyle max_px;
  max_px.set("--popup-max-height", zss::StyleValue{zss::StyleValue::Length{700, zss::LengthUnit::Px}});
  max_px.set("--popup-background", zss::StyleValue{zss::Color{255, 0, 0, 51}});
  styled.e.apply_computed_style(max_px);
  EXPECT_EQ(styled.e.list_height(), 500) << "the minimum set earlier stays";
  EXPECT_EQ(styled.e.popup().max_height, 700);
  // Style channels run 0 to 255 and the popup's run 0 to 1, so an alpha of 51 becomes 51 / 255 =
  // 0.2.
  EXPECT_EQ(styled.e.popup().color(PopupColor::Background), (core::Color{1, 0, 0, 0.2f}));
  zss::ComputedStyle em;
  em.set("--popup-max-height", zss::StyleValue{zss::StyleValue::Length{3, zss::LengthUnit::Em}});
  em.set("--popup-min-height", zss::StyleValue{120.0f});
  styled.e.apply_computed_style(em);
  EXPECT_EQ(styled.e.popup().max_height, 700) << "an em height is ignored";
  EXPECT_EQ(styled.e.popup().min_height, 120);
}

TEST(Dropdowns, StyleSheetVariablesReachTheList) {
  // Here the variable comes from parsed sheet text instead of a style set by hand. A frame has to
  // run before the height is read, since that is when the style reaches the element.
  testing::WidgetRig rig(Dropdown::with_items(numbered(3)), "Dropdown { --popup-min-height: 50%; }");
  (void)rig.frame();
  EXPECT_EQ(rig.element<DropdownElement>(rig.root).list_height(), 500);
}

// Five rows make a list of 180. At y 700 it would end at 744 + 180 = 924, past 768, while above it
// starts at 700 - 4 - 180 = 516, so it flips. At y 150 in a window of 300 neither side fits (374
// below, -34 above), and it stays below.
TEST(Dropdowns, TheListOpensUpwardOnlyWhenItFitsAboveAndNotBelow) {
  struct Case {
    float y, window;
    bool upward;
    float list_y;
  };
  for (const Case c : {Case{700, 768, true, 516}, Case{100, 768, false, 144}, Case{150, 300, false, 194}}) {
    Rig rig(Dropdown::with_items(numbered(5)).width(zss::Dimension::px(200)));
    rig.window.height = c.window;
    rig.place(10, c.y);
    ASSERT_TRUE(rig.press(20, c.y + 20));
    EXPECT_TRUE(rig.e.open());
    EXPECT_EQ(rig.e.open_upward(), c.upward) << c.y;
    EXPECT_EQ(rig.e.list_rect(), (Rect{10, c.list_y, 200, 180})) << c.y;
    // The overlay covers field, gap and list.
    EXPECT_EQ(rig.ctx.open_overlay, false);
    // The overlay starts at whichever is higher, the list or the field. Its height is 40 + 4 + 180
    // = 224 in both directions.
    const float top = c.upward ? c.list_y : c.y;
    EXPECT_EQ(rig.ctx.overlay_position, (widget::Point{10, top}));
    EXPECT_EQ(rig.ctx.overlay_size, (Size{200, 224}));
    // The direction holds while open, wherever the field goes.
    rig.e.set_position(10, 0);
    EXPECT_EQ(rig.e.open_upward(), c.upward);
  }
}

TEST(Dropdowns, ClicksChooseEnabledRowsAndCloseOtherwise) {
  auto changes = std::make_shared<std::vector<std::string>>();
  std::vector<DropdownItem> items = numbered(4);
  items[2].disabled = true;
  Rig rig(recording(Dropdown::with_items(items).selected("item 1").width(zss::Dimension::px(200)), changes));
  rig.place(0, 0);
  // Rows start at 44: row 2 is 116..152.
  ASSERT_TRUE(rig.press(10, 10));
  EXPECT_TRUE(rig.press(10, 120));
  EXPECT_FALSE(rig.e.open()) << "a disabled row closes";
  EXPECT_TRUE(rig.ctx.close_overlay);
  EXPECT_TRUE(changes->empty());
  EXPECT_EQ(rig.e.selection().get(), "item 1");

  ASSERT_TRUE(rig.press(10, 10));
  // 80 is the exact top edge of row 1 (44 + 36), which shows that a row includes its upper edge.
  EXPECT_TRUE(rig.press(10, 80));
  EXPECT_EQ(*changes, (std::vector<std::string>{"item 1"})) << "the selected item again still reports";
  ASSERT_TRUE(rig.press(10, 10));
  EXPECT_TRUE(rig.press(10, 170));
  EXPECT_EQ(*changes, (std::vector<std::string>{"item 1", "item 3"}));
  EXPECT_EQ(rig.e.get_selected_label(), "item 3");

  // A click on the field closes; a click outside a closed list is not ours.
  ASSERT_TRUE(rig.press(10, 10));
  EXPECT_TRUE(rig.press(10, 10));
  EXPECT_FALSE(rig.e.open());
  EXPECT_FALSE(rig.press(10, 120));
  EXPECT_FALSE(rig.send(ev::MouseDown{ev::MouseButton::Right, {10, 10}}));
}

TEST(Dropdowns, APressWhereAScrolledOutRowLiesClosesTheList) {
  auto changes = std::make_shared<std::vector<std::string>>();
  Rig rig(recording(Dropdown::with_items(numbered(20)).width(zss::Dimension::px(200)), changes));
  rig.place(0, 300);
  ASSERT_TRUE(rig.press(10, 310));
  ASSERT_EQ(rig.e.list_rect(), (Rect{0, 344, 200, 200}));
  // Twenty rows take 720 and the list shows 200, so the offset can reach 520 and 360 is not
  // clamped.
  ASSERT_TRUE(rig.wheel(-360));
  ASSERT_EQ(rig.e.list_scroll(), 360);
  // Row 6 would lie at 344 - 360 + 216 = 200..236, above the field.
  EXPECT_FALSE(rig.move(10, 210)) << "no highlight outside the list";
  EXPECT_TRUE(rig.press(10, 210));
  EXPECT_FALSE(rig.e.open());
  EXPECT_TRUE(changes->empty());
  EXPECT_EQ(rig.e.selection().get(), std::nullopt);
  // Inside the list the scrolled rows count: 344 + 360 = row 19 at 704..740 → y 344..380.
  ASSERT_TRUE(rig.press(10, 310));
  // The offset survives closing and reopening. The press is 6 below the list's top, so it lands
  // 366 down the content, in row 10 (360..396).
  EXPECT_TRUE(rig.press(10, 350));
  EXPECT_EQ(*changes, (std::vector<std::string>{"item 10"}));
}

TEST(Dropdowns, HoverHighlightsRowsAndTheWheelScrollsOnlyWhileOpen) {
  Rig rig(Dropdown::with_items(numbered(20)).width(zss::Dimension::px(200)));
  rig.place(0, 0);
  EXPECT_FALSE(rig.wheel(-500)) << "closed";
  EXPECT_TRUE(rig.move(10, 10));
  EXPECT_EQ(rig.ctx.cursor, core::CursorKind::Pointer);
  EXPECT_FALSE(rig.move(11, 10)) << "no change";
  ASSERT_TRUE(rig.press(10, 10));
  EXPECT_TRUE(rig.move(10, 44 + 36 * 3 + 1));
  EXPECT_EQ(rig.e.highlighted(), 3u);
  EXPECT_TRUE(rig.wheel(-500));
  EXPECT_EQ(rig.e.list_scroll(), 500);
  // The second 500 is cut at the end of the content, 720 - 200 = 520. Once there, a further turn
  // changes nothing and is reported as unhandled.
  EXPECT_TRUE(rig.wheel(-500));
  EXPECT_EQ(rig.e.list_scroll(), 520);
  EXPECT_FALSE(rig.wheel(-500)) << "at the end";
  EXPECT_TRUE(rig.wheel(5000));
  EXPECT_EQ(rig.e.list_scroll(), 0);
}

// The return value tells whether a key was handled, not whether the highlight moved: Down on the
// last row and Up on the first return true and stay put. The steps build on each other, since the
// highlight outlives closing.
TEST(Dropdowns, KeysMoveTheHighlightChooseAndClose) {
  auto changes = std::make_shared<std::vector<std::string>>();
  std::vector<DropdownItem> items = numbered(3);
  items[1].disabled = true;
  Rig rig(recording(Dropdown::with_items(items), changes));
  rig.place(0, 0);
  EXPECT_FALSE(rig.key(ev::Key::Down)) << "not focused";
  ASSERT_TRUE(rig.send(ev::FocusGained{}));
  EXPECT_FALSE(rig.key(ev::Key::Escape)) << "closed";
  EXPECT_TRUE(rig.key(ev::Key::Up));
  EXPECT_TRUE(rig.e.open());
  EXPECT_EQ(rig.e.highlighted(), 2u) << "Up opens on the last item";
  EXPECT_FALSE(rig.key(ev::Key::Left));
  EXPECT_FALSE(rig.key(ev::Key::Right));
  EXPECT_TRUE(rig.key(ev::Key::Down));
  EXPECT_EQ(rig.e.highlighted(), 2u) << "the last stays";
  EXPECT_TRUE(rig.key(ev::Key::Up));
  EXPECT_EQ(rig.e.highlighted(), 1u) << "disabled items are not skipped";
  EXPECT_FALSE(rig.key(ev::Key::Enter)) << "nor chosen";
  EXPECT_TRUE(rig.e.open());
  EXPECT_TRUE(rig.key(ev::Key::Up));
  EXPECT_TRUE(rig.key(ev::Key::Up));
  EXPECT_EQ(rig.e.highlighted(), 0u);
  EXPECT_TRUE(rig.key(ev::Key::Enter));
  EXPECT_EQ(*changes, (std::vector<std::string>{"item 0"}));
  EXPECT_FALSE(rig.e.open());
  EXPECT_TRUE(rig.key(ev::Key::Space));
  EXPECT_EQ(rig.e.highlighted(), 0u) << "opening leaves the highlight";
  EXPECT_TRUE(rig.key(ev::Key::Escape));
  EXPECT_FALSE(rig.e.open());
  ASSERT_TRUE(rig.key(ev::Key::Enter));
  EXPECT_TRUE(rig.send(ev::FocusLost{}));
  EXPECT_FALSE(rig.e.open());
  EXPECT_TRUE(rig.ctx.close_overlay);

  Rig empty(Dropdown{});
  empty.place(0, 0);
  ASSERT_TRUE(empty.send(ev::FocusGained{}));
  EXPECT_TRUE(empty.key(ev::Key::Down));
  EXPECT_TRUE(empty.e.open());
  // The highlight is set to 0 even though there is no row 0, so Enter has to check the index
  // against the items before choosing.
  EXPECT_EQ(empty.e.highlighted(), 0u);
  EXPECT_FALSE(empty.key(ev::Key::Enter));
  EXPECT_TRUE(empty.e.open());
}

TEST(Dropdowns, DisabledFieldsIgnoreEverything) {
  Rig rig(Dropdown::with_items(numbered(3)).disabled(true));
  rig.place(0, 0);
  // Focus comes before the key because an unfocused field ignores Down anyway; in this order the
  // key would open an enabled field.
  for (const ev::Event& event : std::vector<ev::Event>{ev::MouseMove{{5, 5}}, ev::MouseDown{ev::MouseButton::Left, {5, 5}},
                                                       ev::FocusGained{}, ev::KeyDown{ev::Key::Down}}) {
    EXPECT_FALSE(rig.send(event));
  }
  EXPECT_FALSE(rig.e.open());
  EXPECT_FALSE(rig.e.hovered);
}

// A list of 200 shows rows 0 to 5, the last one partly. The check glyph follows the label of the
// selected row, and it is absent once that row has scrolled away.
TEST(Dropdowns, TheListDrawsOnlyVisibleRowsAndMarksTheSelectedOne) {
  Rig rig(Dropdown::with_items(numbered(10000)).selected("item 2").width(zss::Dimension::px(200)));
  rig.place(0, 0);
  ASSERT_TRUE(rig.press(10, 10));
  EXPECT_EQ(rig.overlay_texts(), (std::vector<std::string>{"item 0", "item 1", "item 2", "\uE5CA", "item 3", "item 4",
                                                           "item 5"}));
  // The huge turn is clamped to 360000 - 200 = 359800, which falls inside row 9994, so six rows
  // are drawn again.
  ASSERT_TRUE(rig.wheel(-1e9f));
  EXPECT_EQ(rig.overlay_texts(), (std::vector<std::string>{"item 9994", "item 9995", "item 9996", "item 9997",
                                                           "item 9998", "item 9999"}));

  // A value no item has: the placeholder, and no row marked.
  Rig unknown(Dropdown::with_items(numbered(2)).selected("nothing").placeholder("Pick"));
  unknown.place(0, 0);
  EXPECT_EQ(unknown.e.get_selected_label(), std::nullopt);
  ASSERT_TRUE(unknown.press(10, 10));
  EXPECT_EQ(unknown.overlay_texts(), (std::vector<std::string>{"item 0", "item 1"}));
  // The field's own texts go to the main list and the rows to the overlay, so even while open only
  // the placeholder and the arrow appear here.
  const render::DisplayList list = unknown.draw();
  std::vector<std::string> main;
  for (const auto& c : list.commands()) {
    if (const auto* t = std::get_if<render::display_list::Text>(&c)) main.push_back(t->text);
  }
  EXPECT_EQ(main, (std::vector<std::string>{"Pick", "\uE5CE"}));
}

TEST(Dropdowns, EachBuilderBringsItsOwnCell) {
  Dropdown first = Dropdown::with_items(numbered(2)).selected("item 1");
  EXPECT_EQ(first.props.selection.get(), "item 1") << "written at once";
  // The element gets a copy of the builder, but copies of a cell share one state, so it sees the
  // value selected earlier.
  Rig rig(first);
  EXPECT_EQ(rig.e.get_selected_label(), "item 1");
  widget::UpdateContext uctx;
  // Updating swaps the element's cell for the new builder's and does not write to the old one,
  // which is why `first` still holds its value. To keep a selection across rebuilds, the same cell
  // must be passed on.
  rig.e.update(Dropdown::with_items(numbered(2)), uctx);
  EXPECT_EQ(rig.e.get_selected_label(), std::nullopt) << "the new builder's empty cell";
  EXPECT_EQ(first.props.selection.get(), "item 1");
  EXPECT_FALSE(Dropdown().props.selection == Dropdown().props.selection);
}

}  // namespace
}  // namespace lumbra2::widgets::input
