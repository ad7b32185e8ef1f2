/*
 * Checks the list by what it exposes: an element is built from a view, styled, laid out in a fixed
 * box, then given made-up pointer and wheel events, after which its fields and its display list
 * are compared with numbers worked out by hand. Style has to be applied before layout, and layout
 * has to come before events or drawing, since rows and scroll range depend on both. Providers that
 * count their calls show when entries are fetched. The last test runs in a widget rig instead,
 * because rows made by the caller are child widgets that need a tree and frames to be built.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/signal/signal.hpp"
#include "lumbra2/testing/declared_style.hpp"
#include "lumbra2/testing/widget_fixtures.hpp"
#include "lumbra2/widgets/data/list_view.hpp"

namespace lumbra2::widgets::data {
namespace {

namespace dl = render::display_list;
using testing::declared_style;

std::vector<ListItem> titled(std::size_t n) {
  std::vector<ListItem> items;
  for (std::size_t i = 0; i < n; ++i) items.emplace_back("Item " + std::to_string(i));
  return items;
}

// The list's element laid out in width x height.
std::unique_ptr<ListViewElement> laid_out(const ListView& view, float width = 300, float height = 200,
                                          const char* style = "") {
  // create_element returns the base type, so ownership is released and taken up again under the
  // concrete type, which gives the tests access to its fields.
  auto e = std::unique_ptr<ListViewElement>(static_cast<ListViewElement*>(view.create_element().release()));
  // The style goes in before layout because it can set the row height and the list's size.
  e->apply_computed_style(declared_style(style));
  (void)e->layout({width, height, 0, width, 0, height});
  return e;
}

// Each event gets a new context, so whatever carries over between events, such as a drag or the
// hovered row, is held by the element. The result tells whether the event was handled.
bool send(ListViewElement& e, const lumbra2::input::Event& event) {
  widget::EventContext ctx;
  return e.handle_event(event, ctx);
}
bool press(ListViewElement& e, float x, float y) {
  return send(e, lumbra2::input::MouseDown{lumbra2::input::MouseButton::Left, {x, y}});
}
// A negative delta moves towards the end of the list, a positive one towards the top. The point
// (100, 100) lies over the rows, left of the scrollbar.
bool wheel(ListViewElement& e, float delta) { return send(e, lumbra2::input::MouseWheel{delta, 0, {100, 100}}); }

dl::DisplayList drawn(ListViewElement& e) {
  dl::DisplayList list;
  // Both passes append to the same list, so positions in it follow paint order across the two.
  e.build_display_list(list, {});
  e.post_build_display_list(list, {});
  return list;
}

std::vector<std::string> titles(const dl::DisplayList& list) {
  std::vector<std::string> out;
  for (const auto& c : list.commands()) {
    // Titles are told from other texts by font size 14 alone. If titles were drawn at another size
    // the result would be empty, and callers take front() or back() without checking.
    if (const auto* t = std::get_if<dl::Text>(&c); t && t->font_size == 14) out.push_back(t->text);
  }
  return out;
}

// The pointers refer into the list passed in, so it must be a named object that outlives the
// result.
std::vector<const dl::RoundedRect*> rects(const dl::DisplayList& list) {
  std::vector<const dl::RoundedRect*> out;
  for (const auto& c : list.commands()) {
    if (const auto* r = std::get_if<dl::RoundedRect>(&c)) out.push_back(r);
  }
  return out;
}

TEST(ListView, AnEmptyListDrawsItsFrameOnly) {
  auto e = laid_out(ListView(std::vector<ListItem>{}));
  const dl::DisplayList list = drawn(*e);
  ASSERT_EQ(list.commands().size(), 4u);  // frame, clip, pop, closing border
  EXPECT_EQ(std::get<dl::RoundedRect>(list.commands()[0]).color, (core::Color{1, 1, 1, 1}));
  EXPECT_EQ(std::get<dl::RoundedRect>(list.commands()[3]).color.a, 0);
  EXPECT_FALSE(e->scrollbar_rects());
  EXPECT_EQ(e->accessibility_info()->label, "List with 0 items");
  EXPECT_EQ(e->accessibility_info()->role, widget::A11yRole::List);
}

TEST(ListView, AListThatFitsHasNoScrollbarAndLeavesTheWheel) {
  // Five rows of 40 fill the 200 px height exactly, so there is no scroll range and the wheel
  // event is reported as not handled.
  auto e = laid_out(ListView(titled(5)).item_height(40));
  EXPECT_FALSE(e->scrollbar_rects());
  EXPECT_FALSE(wheel(*e, -40));
  EXPECT_EQ(e->scroll_y, 0);
  // Six rows make 240, leaving 40 to scroll; a wheel step of 100 is cut down to that.
  auto longer = laid_out(ListView(titled(6)).item_height(40));
  EXPECT_TRUE(wheel(*longer, -100));
  EXPECT_EQ(longer->scroll_y, 40);  // held to the end
}

TEST(ListView, ClicksSelectByModeAndAlwaysReport) {
  struct Case {
    const char* name;
    ListSelectionMode mode;
    std::vector<float> clicks;  // y of each press
    std::vector<std::size_t> selected;
    std::vector<std::size_t> reported;
  };
  // With rows of 40, y 10 is row 0, 50 is row 1, 90 is row 2 and 130 is the disabled row 3. y 190
  // would be row 4, past the last of the four. In the multiple case the second press at 10 takes
  // row 0 out again, leaving row 2, yet it is still reported.
  const Case cases[] = {
      {"single", ListSelectionMode::Single, {50, 90}, {2}, {1, 2}},
      {"none still reports", ListSelectionMode::None, {50}, {}, {1}},
      {"multiple toggles", ListSelectionMode::Multiple, {10, 90, 10}, {2}, {0, 2, 0}},
      {"disabled entry and past the end", ListSelectionMode::Single, {130, 190}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::size_t> reported;
    std::vector<ListItem> items = titled(4);
    items[3].disabled = true;
    auto e = laid_out(ListView(items).item_height(40).selection_mode(c.mode).on_select(
        [&reported](std::size_t i) { reported.push_back(i); }));
    // The press counts as handled even when it selects nothing, as on a disabled row or below the
    // last one.
    for (float y : c.clicks) EXPECT_TRUE(press(*e, 20, y));
    EXPECT_EQ(e->effective_selected(), c.selected);
    EXPECT_EQ(reported, c.reported);
  }
}

TEST(ListView, ABoundSignalShowsItsValueLessTheOffset) {
  const auto sel = signal::use_signal<std::size_t>(12);
  // The signal holds an index in the caller's numbering: 12 less the offset 10 is row 2. A click
  // goes the other way, so row 1 writes 11.
  auto e = laid_out(ListView(titled(4)).item_height(40).selected_signal(sel).index_offset(10));
  EXPECT_EQ(e->effective_selected(), std::vector<std::size_t>{2});
  EXPECT_TRUE(press(*e, 20, 50));
  EXPECT_EQ(sel.get_untracked(), 11u);
  // 5 is below the offset, where an unsigned subtraction would wrap round to a huge index; 14
  // gives row 4, one past the last. Neither may select a row.
  for (std::size_t value : {5u, 14u}) {
    sel.set(value);
    EXPECT_TRUE(e->effective_selected().empty()) << value;
  }
  const dl::DisplayList list = drawn(*e);
  // A selected row is recognised by a fill as wide as the list with alpha 0.15. The signal still
  // holds 14 here, so none may be drawn.
  for (const dl::RoundedRect* r : rects(list)) EXPECT_FALSE(r->rect.width == 300 && r->color.a == 0.15f);
}

TEST(ListView, ReachTopFiresOncePerArrival) {
  int fired = 0;
  auto e = laid_out(ListView(titled(100)).item_height(40).on_reach_top(120, [&fired] { ++fired; }));
  // Being at offset 0 after layout is not an arrival, so the first step reports nothing. Going
  // from 300 to 100 crosses the threshold of 120 and fires; 50 is still inside and stays quiet;
  // 150 leaves the zone and arms the callback again, so the return to 50 fires a second time.
  const struct {
    float delta;
    float offset;
    int fired;
  } steps[] = {{-300, 300, 0}, {200, 100, 1}, {50, 50, 1}, {-100, 150, 1}, {100, 50, 2}};
  for (const auto& s : steps) {
    EXPECT_TRUE(wheel(*e, s.delta));
    EXPECT_EQ(e->scroll_y, s.offset);
    EXPECT_EQ(fired, s.fired);
  }
  // NaN fails the test for being greater than 0, just as a negative number does, so both end up as
  // 0.
  for (float threshold : {-5.0f, NAN}) {
    EXPECT_EQ(ListView(std::vector<ListItem>{}).on_reach_top(threshold, [] {}).props.reach_top_threshold, 0);
  }
}

TEST(ListView, TheTrackJumpsAndTheThumbDrags) {
  // 1000 rows of 40 in 200: the drawn thumb is held at 30, the drag
  // thumb at 20.
  auto e = laid_out(ListView(titled(1000)).item_height(40));
  const auto bar = e->scrollbar_rects();
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->track, (core::Rect{292, 0, 8, 200}));
  // In proportion the thumb would be 200 * 200 / 40000 = 1 px high, hence the minimum.
  EXPECT_EQ(bar->thumb.height, 30);
  const float max = 40000 - 200;
  EXPECT_TRUE(press(*e, 295, 100));
  EXPECT_TRUE(e->scrollbar_dragging);
  // A press on the track centres the drawn thumb on the pointer: half of 30 is taken off, and the
  // travel is 200 - 30 = 170. 85 / 170 of 39800 is 19900.
  EXPECT_FLOAT_EQ(e->scroll_y, (100 - 15) / 170.0f * max);
  EXPECT_TRUE(send(*e, lumbra2::input::MouseMove{{295, 105}}));
  // The drag keeps the grab offset of 15 from the press but measures travel with the smaller
  // thumb, 200 - 20 = 180. 90 / 180 of 39800 is again 19900.
  EXPECT_FLOAT_EQ(e->scroll_y, (105 - 15) / 180.0f * max);
  EXPECT_TRUE(send(*e, lumbra2::input::MouseUp{lumbra2::input::MouseButton::Left, {295, 105}}));
  EXPECT_FALSE(e->scrollbar_dragging);
  // A press on the thumb grabs it where it was pressed.
  const auto thumb = e->scrollbar_rects()->thumb;
  EXPECT_TRUE(press(*e, 295, thumb.y + 5));
  EXPECT_EQ(e->drag_grab_offset, 5);
}

TEST(ListView, AListNoTallerThanItsThumbDoesNotDrag) {
  // At a height of 20 the drag thumb fills the whole track, so its travel is 20 - 20 = 0. Dividing
  // by that would give NaN or infinity; the offset has to stay at 0 instead.
  auto e = laid_out(ListView(titled(100)).item_height(40), 300, 20);
  EXPECT_TRUE(press(*e, 295, 10));
  EXPECT_TRUE(send(*e, lumbra2::input::MouseMove{{295, 18}}));
  EXPECT_TRUE(press(*e, 295, 19));
  EXPECT_TRUE(send(*e, lumbra2::input::MouseMove{{295, 2}}));
  EXPECT_EQ(e->scroll_y, 0);
  EXPECT_FALSE(std::isnan(e->scroll_y));
}

// The rectangles drawn at the bar's place.
std::size_t bar_rects(ListViewElement& e) {
  const dl::DisplayList list = drawn(e);
  std::size_t n = 0;
  // This relies on a list 300 wide, whose bar starts at x 292; frame, row fills and separators
  // start much further left.
  for (const dl::RoundedRect* r : rects(list)) n += r->rect.x >= 290 ? 1 : 0;
  return n;
}

TEST(ListView, TheBarShowsOnlyOnceTheWheelScrolledThenFades) {
  auto e = laid_out(ListView(titled(100)).item_height(40));
  const std::size_t before = bar_rects(*e);
  EXPECT_TRUE(press(*e, 295, 100));  // drags though nothing is drawn
  EXPECT_GT(e->scroll_y, 0);
  EXPECT_TRUE(send(*e, lumbra2::input::MouseUp{lumbra2::input::MouseButton::Left, {295, 100}}));
  EXPECT_EQ(bar_rects(*e), before);
  // The press left the offset at 1900, so there is room for the wheel to move up by 40.
  EXPECT_TRUE(wheel(*e, 40));
  EXPECT_EQ(bar_rects(*e), before + 1);  // the thumb
  // animate returns true while it wants more frames, and the cap keeps a bar that never fades from
  // hanging the test. More than 15 frames of 100 ms means the fade is not over before 1.6 s.
  int frames = 0;
  while (e->animate(std::chrono::milliseconds(100)) && frames < 100) ++frames;
  EXPECT_EQ(e->scrollbar.opacity, 0);
  EXPECT_GT(frames, 15);
  // With this policy the bar is fully opaque after one frame, without any scrolling.
  auto always = laid_out(ListView(titled(100)).item_height(40), 300, 200, "scrollbar-policy: always");
  EXPECT_TRUE(always->animate(std::chrono::milliseconds(16)));
  EXPECT_EQ(always->scrollbar.opacity, 1);
}

// The counter is shared and the lambda captures its own copies of pointer and prefix, so a
// provider stays usable after this object is gone and its calls are still counted here. The prefix
// shows in a title which provider made the entry.
struct Counted {
  std::shared_ptr<int> calls = std::make_shared<int>(0);
  std::string prefix;
  std::shared_ptr<const ListItemProvider> provider() const {
    return std::make_shared<const ListItemProvider>([calls = calls, prefix = prefix](std::size_t i) {
      ++*calls;
      return ListItem(prefix + std::to_string(i));
    });
  }
};

TEST(ListView, AVirtualSourceFetchesTheBandAndKeepsTwiceIt) {
  Counted a{.prefix = "A"};
  auto e = laid_out(ListView::virtual_new(1000, a.provider()).item_height(40));
  EXPECT_EQ(*a.calls, 11);  // rows 0..5 and 5 more
  // The range to keep is the band [0, 11) widened by another 5 rows on each side and stopped at 0.
  EXPECT_EQ(e->cached_range, (IndexRange{0, 16}));
  // Offset 80 makes the band [0, 13). That still lies within the range to keep, so nothing is
  // fetched.
  EXPECT_TRUE(wheel(*e, -80));
  EXPECT_EQ(*a.calls, 11);
  // Rows 11 and 12 of the band are not cached and not drawn.
  EXPECT_EQ(titles(drawn(*e)).back(), "A10");
  // This brings the offset to 480, so row 12 is the first visible one.
  EXPECT_TRUE(wheel(*e, -400));
  // Band [7, 23), keep [2, 28): rows 0 and 1 dropped, 11..22 fetched.
  EXPECT_EQ(e->cached_range, (IndexRange{2, 28}));
  // Rows 2 to 10 stay, which is 9, and 12 new ones join them; the calls go from 11 to 23.
  EXPECT_EQ(e->item_cache.size(), 21u);
  EXPECT_EQ(*a.calls, 23);
}

TEST(ListView, AnotherProviderOfTheSameCountReplacesTheCache) {
  Counted a{.prefix = "A"};
  Counted b{.prefix = "B"};
  auto e = laid_out(ListView::virtual_new(50, a.provider()).item_height(40));
  // Each call of provider() makes a new object, so this one is held to pass the very same provider
  // in both updates below.
  const auto pb = b.provider();
  widget::UpdateContext ctx;
  e->update(ListView::virtual_new(50, pb).item_height(40), ctx);
  // The count is 50 as before, so the new provider alone must cause the whole band to be fetched
  // again.
  EXPECT_EQ(*b.calls, 11);
  EXPECT_EQ(titles(drawn(*e)).front(), "B0");
  e->update(ListView::virtual_new(50, pb).item_height(40), ctx);
  EXPECT_EQ(*b.calls, 11);
  EXPECT_EQ(titles(drawn(*e)).size(), 11u);
}

TEST(ListView, ARowHeightThatIsNotPositiveShowsNoRows) {
  // All three fail the comparison with 0, NaN included, so no row index is worked out from them
  // and the provider is not asked.
  for (float h : {0.0f, -10.0f, NAN}) {
    SCOPED_TRACE(h);
    Counted a;
    bool chosen = false;
    auto e = laid_out(
        ListView::virtual_new(20, a.provider()).item_height(h).on_select([&chosen](std::size_t) { chosen = true; }));
    EXPECT_EQ(*a.calls, 0);
    EXPECT_TRUE(titles(drawn(*e)).empty());
    EXPECT_TRUE(press(*e, 20, 20));
    EXPECT_FALSE(chosen);
  }
  EXPECT_EQ(ListView(std::vector<ListItem>{}).props.item_height, 40);
}

TEST(ListView, BuiltInRowsFillSeparateAndColourByState) {
  std::vector<ListItem> items = titled(3);
  items[0] = ListItem("Home").with_icon("\ue88a").with_secondary("start page");
  items[0].trailing = "3";
  items[2].disabled = true;
  items[2].secondary = "off";
  auto e = laid_out(ListView(items).item_height(48).selected({1}), 300, 200, "background-color: #ffffff");
  EXPECT_TRUE(send(*e, lumbra2::input::MouseMove{{20, 10}}));
  const dl::DisplayList list = drawn(*e);
  std::vector<const dl::Text*> texts;
  for (const auto& c : list.commands()) {
    if (const auto* t = std::get_if<dl::Text>(&c)) texts.push_back(t);
  }
  // Four texts for row 0 (icon, title, secondary, trailing), one for row 1 and two for row 2.
  ASSERT_EQ(texts.size(), 7u);
  EXPECT_EQ(texts[0]->text, "\ue88a");
  // The 18 px high icon is centred in the row: (48 - 18) / 2 = 15. Its box of 24 and a gap of 8
  // put the title at x 48.
  EXPECT_EQ(texts[0]->bounds, (core::Rect{16, 15, 24, 18}));
  EXPECT_EQ(texts[1]->bounds, (core::Rect{48, 8, 236, 16}));  // title above the secondary line
  EXPECT_EQ(texts[2]->bounds, (core::Rect{48, 26, 236, 14}));
  EXPECT_EQ(texts[3]->bounds, (core::Rect{240, 66 - 48, 44, 14}));
  EXPECT_EQ(texts[4]->bounds, (core::Rect{16, 48 + 17, 268, 16}));
  EXPECT_FLOAT_EQ(texts[5]->color.a, 0.3f);             // disabled title
  EXPECT_FLOAT_EQ(texts[6]->color.a, 0.38f * 0.75f);    // its secondary line
  const std::vector<const dl::RoundedRect*> r = rects(list);
  // frame, hover fill, selected fill, separator, stripe? no: row 2 is even; separator, border
  ASSERT_EQ(r.size(), 6u);
  EXPECT_FLOAT_EQ(r[1]->color.r, 0.97f);
  EXPECT_EQ(r[2]->color, (core::Color{core::Color::from_hex("#3B82F6").r, core::Color::from_hex("#3B82F6").g,
                                      core::Color::from_hex("#3B82F6").b, 0.15f}));
  // Separators sit on the top edge of rows 1 and 2, inset by 12 on both sides: 300 - 24 = 276.
  EXPECT_EQ(r[3]->rect, (core::Rect{12, 48, 276, 1}));
  EXPECT_EQ(r[4]->rect, (core::Rect{12, 96, 276, 1}));
  EXPECT_EQ(e->hovered, 0u);
}

TEST(ListView, StyleSetsRowHeightAndSize) {
  // The declared row height wins over the 40 given to the view, 50% is taken of the 300 on offer,
  // and a height without a unit counts as pixels.
  auto e = laid_out(ListView(titled(3)).item_height(40), 300, 200, "item-height: 30px; width: 50%; height: 100");
  EXPECT_EQ(e->item_height, 30);
  EXPECT_EQ(e->bounds(), (core::Rect{0, 0, 150, 100}));
  // With no limit on the height and none declared, the list takes its content's height, 3 * 40.
  auto unbounded = ListView(titled(3)).item_height(40).create_element();
  EXPECT_EQ(unbounded->layout({300, 0, 0, 300, 0, INFINITY}).height, 120);
}

// Rows made by the caller: one column of every entry, rebuilt on hover.
TEST(ListView, CallerBuiltRowsAreOneColumnRebuiltOnHover) {
  auto hovered_builds = std::make_shared<std::vector<std::size_t>>();
  Counted source;
  const ListView view = ListView::virtual_new(4, source.provider())
                            .item_height(40)
                            .height(zss::Dimension::px(100))
                            .item_widget([hovered_builds](std::size_t i, const ListItem&, bool, bool hovered) {
                              if (hovered) hovered_builds->push_back(i);
                              return std::make_unique<testing::Probe>(testing::Probe().size(200, 40));
                            });
  testing::WidgetRig rig(view);
  (void)rig.frame(300, 300);
  // The visible rows and the overscan together cover all four entries, so each is fetched once.
  EXPECT_EQ(*source.calls, 4);
  const auto& list = rig.element<ListViewElement>(rig.root);
  // The list's single child is the column, and the row widgets are the column's children.
  ASSERT_EQ(rig.tree.storage.get(rig.root)->children().size(), 1u);
  EXPECT_EQ(rig.tree.storage.get(rig.at({0}))->children().size(), 4u);
  EXPECT_EQ(list.content_height, 160);
  ASSERT_TRUE(list.scrollbar_rects());
  // y 50 lies in row 1. The change of hovered row asks for a rebuild, which the next frame carries
  // out.
  EXPECT_TRUE(rig.move(250, 50));
  (void)rig.frame(300, 300);
  EXPECT_EQ(*hovered_builds, std::vector<std::size_t>{1});
  // The rebuild asks the provider for all four entries again, on top of the first four calls.
  EXPECT_EQ(*source.calls, 8);
}

}  // namespace
}  // namespace lumbra2::widgets::data
