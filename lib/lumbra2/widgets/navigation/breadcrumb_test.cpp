/*
 * Checks the trail's rectangles, clicks and hover against fixed numbers. The first test calls
 * layout on bare elements; the other two drive a WidgetRig and run one frame first, so the trail
 * is laid out before the pointer reaches it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/testing/widget_fixtures.hpp"
#include "lumbra2/widgets/navigation/breadcrumb.hpp"

namespace lumbra2::widgets::navigation {
namespace {

namespace dl = render::display_list;
using testing::WidgetRig;
constexpr std::string_view kHome = "\xee\xa2\x8a";
constexpr std::string_view kChevron = "\xee\x97\x8c";

std::vector<dl::Text> texts_of(const render::DisplayList& list) {
  std::vector<dl::Text> out;
  for (const dl::DrawCommand& c : list.commands()) {
    if (const auto* t = std::get_if<dl::Text>(&c)) out.push_back(*t);
  }
  return out;
}

TEST(Breadcrumb, MeasuresItemsAndSeparators) {
  // The widths fit 9.5 for each character plus 12 for each item or separator: "Dashboard" is 9 *
  // 9.5 + 12 = 97.5 and ">" is 21.5, so "Devices" starts at 119. An icon before a label adds 20.1,
  // its own 16.1 and a gap of 4. An empty trail keeps the row height.
  const struct {
    Breadcrumb crumb;
    std::vector<widget::Rect> rects;
    widget::Size size;
  } cases[] = {
      {Breadcrumb().item("Dashboard").item("Devices"),
       {{0, 0, 97.5f, 24.1f}, {97.5f + 21.5f, 0, 78.5f, 24.1f}},
       {197.5f, 24.1f}},
      {Breadcrumb().icon_item(std::string(kHome), "Dashboard").icon_item(std::string(kHome), "Devices"),
       {{0, 0, 117.6f, 24.1f}, {117.6f + 21.5f, 0, 98.6f, 24.1f}},
       {237.7f, 24.1f}},
      // An icon separator is the icon size wide.
      {Breadcrumb().item("A").item("B").separator_icon(std::string(kChevron)),
       {{0, 0, 21.5f, 24.1f}, {21.5f + 16.1f + 12, 0, 21.5f, 24.1f}},
       {71.1f, 24.1f}},
      {Breadcrumb(), {}, {0, 24.1f}},
  };
  for (const auto& c : cases) {
    BreadcrumbElement element(c.crumb);
    const widget::Size size = element.layout({800, 600, 0, 800, 0, 600});
    EXPECT_NEAR(size.width, c.size.width, 1e-4);
    EXPECT_NEAR(size.height, c.size.height, 1e-4);
    ASSERT_EQ(element.item_rects().size(), c.rects.size());
    for (std::size_t i = 0; i < c.rects.size(); ++i) {
      EXPECT_NEAR(element.item_rects()[i].x, c.rects[i].x, 1e-4) << i;
      EXPECT_NEAR(element.item_rects()[i].width, c.rects[i].width, 1e-4) << i;
    }
  }
  // Wider than the bounds: the maximum, the items keep their places.
  BreadcrumbElement wide(Breadcrumb().item("Dashboard").item("Devices"));
  // The trail wants 197.5, so the maximum of 150 decides.
  EXPECT_FLOAT_EQ(wide.layout({150, 600, 0, 150, 0, 600}).width, 150);
  EXPECT_FLOAT_EQ(wide.item_rects()[1].x, 119);
  // The third constraint is the minimum width, and it wins over the 0 of an empty trail.
  EXPECT_FLOAT_EQ(BreadcrumbElement(Breadcrumb()).layout({800, 600, 50, 800, 0, 600}).width, 50);
}

TEST(Breadcrumb, ClicksReportEveryItemButTheLast) {
  // Shared, because the callback lives on inside the widget and element while the test reads the
  // same vector.
  auto clicked = std::make_shared<std::vector<std::size_t>>();
  WidgetRig rig(Breadcrumb().item("Dashboard").item("Devices").on_click([clicked](std::size_t i) {
    clicked->push_back(i);
  }));
  rig.frame();
  // With the first item at 0 to 97.5 and the last at 119 to 197.5, x = 10 and x = 130 hit items
  // and x = 100 falls between them.
  EXPECT_TRUE(rig.press(10, 10));
  EXPECT_TRUE(rig.press(130, 10)) << "the last item: consumed, nothing called";
  EXPECT_FALSE(rig.press(100, 10)) << "a separator";
  EXPECT_FALSE(rig.press(300, 10)) << "outside";
  EXPECT_EQ(*clicked, std::vector<std::size_t>{0});
}

TEST(Breadcrumb, HoverHighlightsAndSurvivesAnUpdate) {
  WidgetRig rig(Breadcrumb().item("Dashboard").item("Devices"));
  rig.frame();
  auto& crumb = rig.element<BreadcrumbElement>(rig.root);
  // A move counts as handled when it changes the hovered item, so a second move inside the same
  // item returns false.
  EXPECT_TRUE(rig.move(10, 10));
  EXPECT_FALSE(rig.move(20, 12)) << "within one item";
  EXPECT_EQ(crumb.hovered_item(), 0u);

  const render::DisplayList lit = rig.draw();
  const std::vector<dl::Text> texts = texts_of(lit);
  // Item, separator, item: index 1 is the separator and index 2 the current place.
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].color, core::Color::from_hex("#3B82F6"));
  EXPECT_EQ(texts[1].text, ">");
  EXPECT_EQ(texts[2].color, core::Color::from_hex("#111827"));
  EXPECT_EQ(texts[2].font_weight, 600) << "the last item is emphasised";

  EXPECT_TRUE(rig.move(100, 10)) << "onto the separator: cleared";
  EXPECT_FALSE(crumb.hovered_item());
  EXPECT_FALSE(rig.move(101, 10));

  EXPECT_TRUE(rig.move(130, 10));
  widget::UpdateContext ctx;
  // The new trail has one item, so the kept index 1 no longer names an entry of it.
  crumb.update(Breadcrumb().item("Dashboard"), ctx);
  EXPECT_EQ(crumb.hovered_item(), 1u) << "kept past the shorter trail";
}

}  // namespace
}  // namespace lumbra2::widgets::navigation
