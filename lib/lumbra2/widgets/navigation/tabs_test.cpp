/*
 * Checks a tab's measurements, indicator, input and badge, and how the bar shares out its width.
 * Elements built directly show measuring and styling step by step; a WidgetRig is used where a
 * frame has to run, since tabs that were not clicked take up a new selection there. Tests on the
 * TabsTest fixture bind their tabs to its page signal, which starts at 0 for each of them.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/testing/reactive.hpp"
#include "lumbra2/testing/widget_fixtures.hpp"
#include "lumbra2/widgets/navigation/tab.hpp"
#include "lumbra2/widgets/navigation/tab_bar.hpp"

namespace lumbra2::widgets::navigation {
namespace {

namespace dl = render::display_list;
using testing::WidgetRig;
constexpr float kInf = std::numeric_limits<float>::infinity();

std::vector<dl::RoundedRect> rects_of(const render::DisplayList& list) {
  std::vector<dl::RoundedRect> out;
  for (const dl::DrawCommand& c : list.commands()) {
    if (const auto* r = std::get_if<dl::RoundedRect>(&c)) out.push_back(*r);
  }
  return out;
}

// Whether a tab draws the accent indicator along its bottom edge.
bool draws_indicator(const render::DisplayList& list, const widget::Rect& tab) {
  // The default accent, looked for at the default height of 3 and with no inset, so this
  // recognises only tabs without indicator styles.
  const core::Color accent = core::Color::from_hex("#3B82F6");
  for (const dl::RoundedRect& r : rects_of(list)) {
    // Exact comparison works because the drawing computes the same y + height - 3 from the same
    // bounds.
    if (r.color == accent && r.rect.x == tab.x && r.rect.y == tab.y + tab.height - 3 && r.rect.height == 3) return true;
  }
  return false;
}

class TabsTest : public testing::ReactiveTest {
 protected:
  signal::RwSignal<std::size_t> page = signal::use_signal<std::size_t>(0);
};

// Without a measurer a character counts 8, so "Events 123" needs 32 + 80 = 112, and a maximum of
// 100 cuts it. "Faults" with a badge of 12 needs 32 + 48 + 28 + 8 = 116; with 0 or an empty badge
// it drops to 80, as if none had been set.
TEST_F(TabsTest, MeasuresLabelIconBadgeAndCloseBox) {
  const struct {
    std::string label;
    std::optional<std::string> badge;
    bool icon;
    bool closable;
    float max_width;
    float width;
  } cases[] = {
      {"Events 123", std::nullopt, false, false, 400, 112},
      {"Events 123", std::nullopt, false, false, 100, 100},
      {"", std::nullopt, false, false, 400, 80},
      {"Faults", std::string("12"), false, false, 400, 32 + 48 + 28 + 8},
      {"Faults", std::string("0"), false, false, 400, 80},
      {"Faults", std::string(""), false, false, 400, 80},
      {"Recent events", std::nullopt, true, true, 400, 24 + 56 + 13 * 8},
  };
  for (const auto& c : cases) {
    Tab tab(c.label, 0, page);
    // The builder methods take an rvalue, so the tab is moved through each one and assigned back.
    if (c.badge) tab = std::move(tab).badge(*c.badge);
    if (c.icon) tab = std::move(tab).icon("\xee\x80\x80");
    tab = std::move(tab).closable(c.closable);
    TabElement element(tab);
    const widget::Size size = element.layout({c.max_width, 300, 0, c.max_width, 0, 300});
    EXPECT_FLOAT_EQ(size.width, c.width) << c.label << " " << c.badge.value_or("-");
    EXPECT_FLOAT_EQ(size.height, 44);
  }
  TabElement twelve(Tab("x", 0, page).badge("12"));
  EXPECT_FLOAT_EQ(twelve.badge_width(), 28);
}

// The same style is applied twice: before layout the bounds are empty and 50 % counts from 1,
// afterwards from the height of 44, giving 22.
TEST_F(TabsTest, IndicatorPercentagesTakeTheLastMeasuredSize) {
  zss::ComputedStyle style;
  style.set("--tab-indicator-height", zss::StyleValue{zss::StyleValue::Length{50, zss::LengthUnit::Percent}});
  style.set("--tab-indicator-inset", zss::StyleValue{8.0f});
  TabElement tab(Tab("Recent", 0, page));
  tab.apply_computed_style(style);
  EXPECT_FLOAT_EQ(*tab.indicator_height(), 0.5f) << "not yet measured: 1 × 50 %";
  EXPECT_FLOAT_EQ(*tab.indicator_inset(), 8);
  (void)tab.layout({400, 300, 0, 400, 0, 300});
  tab.apply_computed_style(style);
  EXPECT_FLOAT_EQ(*tab.indicator_height(), 22);

  // Another kind of value leaves the setting as it was.
  zss::ComputedStyle other;
  other.set("--tab-indicator-height", zss::StyleValue{std::string("thick")});
  tab.apply_computed_style(other);
  EXPECT_FLOAT_EQ(*tab.indicator_height(), 22);
}

// Case, outer blanks and one matching pair of quotes do not matter; an unclosed quote, a number or
// a longer word such as "equally" does not count.
TEST(TabBarStyle, FillEqualReadsEqualOnly) {
  const struct {
    zss::StyleValue::Kind value;
    bool equal;
  } cases[] = {
      {std::string(" EQUAL "), true}, {std::string("equal"), true}, {std::string("\" Equal\t\""), true},
      {std::string("'equal'"), true}, {std::string("\"equal"), false},
      {std::string("yes"), false},    {1.0f, false},                 {std::string("equally"), false},
  };
  for (const auto& c : cases) {
    const zss::StyleValue value{c.value};
    EXPECT_EQ(reads_equal(&value), c.equal);
  }
  EXPECT_FALSE(reads_equal(nullptr));
}

TEST_F(TabsTest, EqualWidthsShareTheBar) {
  TabBar bar = TabBar().tab(Tab("A", 0, page)).tab(Tab("Much longer label", 1, page)).tab(Tab("C", 2, page));
  WidgetRig equal(bar, "TabBar { --tab-fillequal: EQUAL; }");
  equal.frame(600, 300);
  EXPECT_TRUE(equal.element<TabBarElement>(equal.root).equal_width());
  for (std::size_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(equal.tree.get(equal.at({i}))->bounds().width, 200) << i;

  WidgetRig natural(TabBar().tab(Tab("A", 0, page)).tab(Tab("Much longer label", 1, page)),
                    "TabBar { --tab-fillequal: yes; }");
  natural.frame(600, 300);
  // "A" needs 8 + 32 = 40 and is raised to the floor of 80; the longer label has 17 characters and
  // gets 168.
  EXPECT_FLOAT_EQ(natural.tree.get(natural.at({0}))->bounds().width, 80);
  EXPECT_FLOAT_EQ(natural.tree.get(natural.at({1}))->bounds().width, 32 + 17 * 8);
}

TEST_F(TabsTest, AClickSelectsAndEveryTabFollowsTheSignal) {
  // Set before the tabs exist, so tab 1 starts out selected.
  page.set(1);
  WidgetRig rig(TabBar().tab(Tab("A", 0, page)).tab(Tab("B", 1, page)).tab(Tab("C", 2, page)));
  rig.frame();
  const auto tab_rect = [&](std::size_t i) { return rig.tree.get(rig.at({i}))->bounds(); };
  render::DisplayList before = rig.draw();
  EXPECT_FALSE(draws_indicator(before, tab_rect(0)));
  EXPECT_TRUE(draws_indicator(before, tab_rect(1)));
  EXPECT_FALSE(draws_indicator(before, tab_rect(2)));

  EXPECT_TRUE(rig.press(tab_rect(2).x + 5, 20));
  EXPECT_EQ(page.get_untracked(), 2u);
  // The press itself changes the signal and tab 2; tab 1 drops its indicator once it has compared
  // the signal again, which takes a frame.
  rig.frame();
  render::DisplayList after = rig.draw();
  EXPECT_FALSE(draws_indicator(after, tab_rect(1)));
  EXPECT_TRUE(draws_indicator(after, tab_rect(2)));
  EXPECT_FALSE(rig.element<TabElement>(rig.at({1})).selected);

  // The page's own change reaches every tab too.
  page.set(0);
  rig.frame();
  EXPECT_TRUE(rig.element<TabElement>(rig.at({0})).selected);
  EXPECT_FALSE(rig.element<TabElement>(rig.at({2})).selected);
}

TEST_F(TabsTest, CloseBoxReportsTheIndexWithoutSelecting) {
  auto closed = std::make_shared<std::vector<std::size_t>>();
  WidgetRig rig(Tab("Report", 3, page).closable(true).on_close([closed](std::size_t i) { closed->push_back(i); }));
  rig.frame();
  auto& tab = rig.element<TabElement>(rig.root);
  const widget::Rect box = *tab.close_box();
  EXPECT_EQ(box, (widget::Rect{tab.bounds().width - 28, 10, 20, 20}));
  EXPECT_TRUE(rig.move(box.x + 2, box.y + 2));
  EXPECT_TRUE(tab.close_hovered());
  // The tab has index 3 and the signal holds 0, so a selection made by the same press would show
  // below.
  EXPECT_TRUE(rig.press(box.x + 2, box.y + 2));
  EXPECT_EQ(*closed, std::vector<std::size_t>{3});
  EXPECT_EQ(page.get_untracked(), 0u);

  // Moved without a new layout: the box follows from the stored width, and 50 + 10 gives its y of
  // 60.
  tab.set_position(10, 50);
  EXPECT_EQ(*tab.close_box(), (widget::Rect{10 + tab.bounds().width - 28, 60, 20, 20}));
}

TEST_F(TabsTest, HoverKeysAndFocus) {
  WidgetRig rig(Tab("Unread", 1, page));
  rig.frame();
  auto& tab = rig.element<TabElement>(rig.root);
  EXPECT_TRUE(rig.move(5, 5));
  EXPECT_TRUE(tab.hovered);
  EXPECT_FALSE(rig.move(6, 6)) << "a move inside an already hovered tab";

  widget::EventContext ctx;
  // The same kind of key event is refused before focus and, for Escape, after it; Space with focus
  // selects.
  EXPECT_FALSE(tab.handle_event(lumbra2::input::KeyDown{lumbra2::input::Key::Enter}, ctx)) << "not focused";
  EXPECT_TRUE(tab.handle_event(lumbra2::input::FocusGained{}, ctx));
  EXPECT_FALSE(tab.handle_event(lumbra2::input::KeyDown{lumbra2::input::Key::Escape}, ctx));
  EXPECT_TRUE(tab.handle_event(lumbra2::input::KeyDown{lumbra2::input::Key::Space}, ctx));
  EXPECT_EQ(page.get_untracked(), 1u);

  // No frame has run since the key press; selected is already true because select sets it itself.
  const widget::AccessibilityInfo info = *tab.accessibility_info();
  EXPECT_EQ(info.label, "Unread");
  EXPECT_EQ(info.role, widget::A11yRole::Button);
  EXPECT_TRUE(info.focused);
  EXPECT_TRUE(info.selected);

  TabBarElement bar;
  EXPECT_EQ(std::to_underlying(bar.accessibility_info()->role), 15);
  EXPECT_FALSE(bar.accessibility_info()->label);
  EXPECT_TRUE(widget::is_focusable_role(bar.accessibility_info()->role));
}

TEST_F(TabsTest, ADisabledTabIgnoresEverythingAndDrawsMuted) {
  // Index 2 differs from the signal's 0, so a press that got through would be seen in page.
  WidgetRig rig(Tab("Faults", 2, page).disabled(true));
  rig.frame();
  auto& tab = rig.element<TabElement>(rig.root);
  EXPECT_FALSE(rig.move(5, 5));
  EXPECT_FALSE(rig.press(5, 5));
  widget::EventContext ctx;
  // Focus is refused too, so the keys cannot select this tab either.
  EXPECT_FALSE(tab.handle_event(lumbra2::input::FocusGained{}, ctx));
  EXPECT_EQ(page.get_untracked(), 0u);
  EXPECT_TRUE(tab.accessibility_info()->disabled);

  const render::DisplayList list = rig.draw();
  // Guards against a list without the label, where the loop would check no colour and still pass.
  bool label = false;
  for (const dl::DrawCommand& c : list.commands()) {
    if (const auto* t = std::get_if<dl::Text>(&c); t && t->text == "Faults") {
      label = true;
      // The default border colour, which doubles as the ink of a disabled label.
      EXPECT_EQ(t->color, core::Color::from_hex("#D1D5DB"));
    }
  }
  EXPECT_TRUE(label);
}

TEST_F(TabsTest, ABadgeChangeRelayouts) {
  WidgetRig rig(Tab("Recent", 0, page).badge("3"));
  rig.frame();
  auto& tab = rig.element<TabElement>(rig.root);
  // Clears what was marked up to here, so the flags seen below come from update.
  tab.clear_dirty(widget::kDirtyAll);
  widget::UpdateContext ctx;
  tab.update(Tab("Recent", 0, page).badge("3"), ctx);
  EXPECT_FALSE(tab.is_dirty(widget::kDirtyLayout));
  // 0 removes the badge, which can change the width and so needs a layout; the identical badge
  // above asks for a redraw alone.
  tab.update(Tab("Recent", 0, page).badge("0"), ctx);
  EXPECT_TRUE(tab.is_dirty(widget::kDirtyLayout));
  EXPECT_FALSE(tab.props().badge);
  // Even with an infinite maximum the width stays that of the content, with its floor of 80.
  EXPECT_EQ(tab.layout({kInf, kInf, 0, kInf, 0, kInf}).width, 80);
}

}  // namespace
}  // namespace lumbra2::widgets::navigation
