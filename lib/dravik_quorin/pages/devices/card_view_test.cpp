/*
 * Checks the card grid and its badges by laying widgets out in a rig and comparing the text
 * outline of the element tree. outline_of makes that outline; badge_line and badges cut class
 * names and texts out of it, so the expected strings follow the outline's exact wording and
 * indentation. The first tests build badges and single cards; the last two go through
 * build_card_view and then read the rig that outline_of left behind, for a click and for column
 * counts.
 */
#include "dravik_quorin/pages/devices/card_view.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dravik_quorin/testing/element_outline.hpp"
#include "lumbra2/testing/reactive.hpp"
#include "lumbra2/testing/widget_fixtures.hpp"

namespace dravik_quorin::pages::devices {
namespace {

using quorin_common::models::ClientConnection;
using quorin_common::models::Device;
using quorin_common::models::DeviceReadingStatus;
using quorin_common::models::ResourceType;
using quorin_common::models::ServerConnection;
using ::testing::HasSubstr;

class CardViewTest : public lumbra2::testing::ReactiveTest {
 protected:
  // The outline of one widget, laid out at `width`.
  std::string outline_of(const lumbra2::widget::Widget& widget, float width = 400) {
    // Replaces the rig of the previous call, so element ids and bounds taken from an earlier
    // outline no longer apply.
    rig_.emplace(widget);
    rig_->frame(width, 800);
    std::string out;
    testing::outline(rig_->tree, rig_->root, 0, out);
    return out;
  }
  std::optional<lumbra2::testing::WidgetRig> rig_;
};

// "class text" of a badge.
std::string badge_line(const std::string& outline) {
  // 14 is the length of "DecoratedBox ." and 26 that of the text marker with its opening quote, so
  // both positions land just past their markers. The find results are used unchecked: the outline
  // must hold both markers.
  const std::size_t cls = outline.find("DecoratedBox .") + 14;
  const std::size_t text = outline.find("Text .badge-reading-text \"") + 26;
  return outline.substr(cls, outline.find('\n', cls) - cls) + " " + outline.substr(text, outline.find('"', text) - text);
}

// A count above the expected one is still ok (48/24), and an expected count of 0 gives na whatever
// the count, so 5/0 is not ok.
TEST_F(CardViewTest, BadgesShowCountOverExpectedClassedByHowFarItGot) {
  struct Case {
    std::uint32_t count, expected;
    const char* want;
  };
  for (const Case& c : {Case{24, 24, "badge-reading-ok 24/24"}, Case{48, 24, "badge-reading-ok 48/24"},
                        Case{12, 24, "badge-reading-partial 12/24"}, Case{0, 24, "badge-reading-empty 0/24"},
                        Case{5, 0, "badge-reading-na 5/0"}, Case{0, 0, "badge-reading-na 0/0"}}) {
    const std::string tree = outline_of(*build_reading_badge(c.count, c.expected, "\ue8b5"));
    EXPECT_EQ(badge_line(tree), c.want);
    EXPECT_THAT(tree, HasSubstr("Icon .badge-reading-icon"));
  }
  EXPECT_EQ(badge_line(outline_of(*build_error_badge(0))), "badge-reading-empty 0");
  EXPECT_EQ(badge_line(outline_of(*build_error_badge(3))), "badge-reading-error 3");
}

// Makes a fresh random id on each call, so that devices made by repeated calls can be told apart
// by id. Serial number and metadata are left unset for the tests of the fallbacks.
Device client_device() {
  Device d;
  d.id = quorin_common::wire::Uuid::new_v4();
  d.name = "Узел 1";
  d.resource_type = ResourceType::Heating;
  d.connection = ClientConnection{"10.0.0.1", 502};
  return d;
}

// The badge lines of a card, in order.
std::vector<std::string> badges(const std::string& outline) {
  std::vector<std::string> out;
  // Starts at the indicator row to pass over boxes above it. Without that row, at is npos, the
  // next find fails too and the result is empty.
  std::size_t at = outline.find("Row .reading-indicators");
  while ((at = outline.find("DecoratedBox .badge", at)) != std::string::npos) {
    const std::size_t end = outline.find("DecoratedBox .badge", at + 1);
    // Cuts from this badge up to the next, or to the end for the last one, so that badge_line
    // cannot pick up the text of a neighbour.
    out.push_back(badge_line(outline.substr(at, end == std::string::npos ? std::string::npos : end - at)));
    at += 1;
  }
  return out;
}

TEST_F(CardViewTest, ACardShowsItsRecordOrEmptyBadges) {
  const Device d = client_device();
  DeviceReadingStatus full;
  full.hourly_count = full.hourly_expected = 24;
  full.daily_count = full.daily_expected = 1;
  full.monthly_count = 1;
  const OpenAction open = [](const quorin_common::wire::Uuid&) {};
  EXPECT_EQ(badges(outline_of(*build_card(d, &full, i18n::Lang::Ru, open))),
            (std::vector<std::string>{"badge-reading-ok 24/24", "badge-reading-ok 1/1", "badge-reading-ok 1/1",
                                      "badge-reading-empty 0"}));
  // A record of zeros differs from no record at all: its monthly badge reads 0/1 and is empty,
  // while a null status gives 0/0 and na.
  DeviceReadingStatus none_this_month;
  none_this_month.error_count = 3;
  EXPECT_EQ(badges(outline_of(*build_card(d, &none_this_month, i18n::Lang::Ru, open))),
            (std::vector<std::string>{"badge-reading-na 0/0", "badge-reading-na 0/0", "badge-reading-empty 0/1",
                                      "badge-reading-error 3"}));
  EXPECT_EQ(badges(outline_of(*build_card(d, nullptr, i18n::Lang::Ru, open))),
            (std::vector<std::string>{"badge-reading-na 0/0", "badge-reading-na 0/0", "badge-reading-na 0/0",
                                      "badge-reading-empty 0"}));
}

TEST_F(CardViewTest, EmptyLinesShowADashTheAddressFallsBackOnTheConnection) {
  Device client = client_device();
  Device server = client_device();
  server.resource_type = ResourceType::ColdWater;
  server.connection = ServerConnection{4001};
  const OpenAction open = [](const quorin_common::wire::Uuid&) {};
  const std::string icon = "Icon .t-secondary\n";
  const auto line = [&](const char* text, const char* cls = "device-card-info") {
    return std::string("Text .") + cls + " \"" + text + "\"\n";
  };
  const std::string c = outline_of(*build_card(client, nullptr, i18n::Lang::Ru, open));
  EXPECT_THAT(c, HasSubstr("GestureDetector -\n  Card .device-card\n    Column -\n      Row -\n"
                           "        Icon .device-card-resource-icon.t-res-heating\n"
                           "        Text .device-card-name \"Узел 1\"\n"));
  EXPECT_THAT(c, HasSubstr(line("Отопление")));
  // One joined string, so the order of the lines is checked too: two dashes, the client's host
  // without its 502, then a dash in the status class.
  EXPECT_THAT(c, HasSubstr(line("\u2014") + "      Row -\n        " + icon + "        " + line("\u2014") +
                           "      Row -\n        " + icon + "        " + line("10.0.0.1") + "      Row -\n        " +
                           icon + "        " + line("\u2014", "device-card-status")));
  const std::string s = outline_of(*build_card(server, nullptr, i18n::Lang::En, open));
  EXPECT_THAT(s, HasSubstr("Icon .device-card-resource-icon.t-res-cold-water"));
  EXPECT_THAT(s, HasSubstr(line("Cold water")));
  EXPECT_THAT(s, HasSubstr(line(":4001")));
}

TEST_F(CardViewTest, FilledLinesShowSerialAddressAndStatus) {
  Device d = client_device();
  d.serial_number = "12345";
  d.metadata = {{"city", quorin_common::wire::Value("Алматы")},
                {"street", quorin_common::wire::Value("Абая")},
                {"ip_address", quorin_common::wire::Value("192.168.1.5")},
                {"device_status", quorin_common::wire::Value("Работает")}};
  const std::string c = outline_of(*build_card(d, nullptr, i18n::Lang::Ru, [](const quorin_common::wire::Uuid&) {}));
  EXPECT_THAT(c, HasSubstr("Text .device-card-info \"12345\""));
  // City and street come out on one line, joined by a space. The metadata address below is shown
  // although the connection holds 10.0.0.1.
  EXPECT_THAT(c, HasSubstr("Text .device-card-info \"Алматы Абая\""));
  EXPECT_THAT(c, HasSubstr("Text .device-card-info \"192.168.1.5\""));
  EXPECT_THAT(c, HasSubstr("Text .device-card-status \"Работает\""));
}

TEST_F(CardViewTest, ItemsFollowThePositionsAndAClickOpensTheirDevice) {
  std::vector<Device> list;
  for (const char* name : {"A", "B", "C"}) {
    Device d = client_device();
    d.name = name;
    list.push_back(d);
  }
  std::vector<quorin_common::wire::Uuid> opened;
  // Positions 2 and 0 ask for C, then A; B is in the list but in no position, so it must not be
  // built.
  auto view = build_card_view(DeviceList(list), std::make_shared<const std::vector<std::size_t>>(std::vector<std::size_t>{2, 0}),
                              i18n::Lang::Ru, std::make_shared<const ReadingStatusMap>(),
                              [&](const quorin_common::wire::Uuid& id) { opened.push_back(id); });
  const std::string tree = outline_of(view, 1000);
  const std::size_t c = tree.find("\"C\"");
  const std::size_t a = tree.find("\"A\"");
  ASSERT_NE(c, std::string::npos);
  ASSERT_NE(a, std::string::npos);
  EXPECT_LT(c, a);
  EXPECT_EQ(tree.find("\"B\""), std::string::npos);

  std::vector<lumbra2::core::ElementId> cards;
  testing::find_all(rig_->tree, rig_->root, "GestureDetector", cards);
  ASSERT_EQ(cards.size(), 2u);
  const lumbra2::core::Rect b = rig_->tree.get(cards[0])->bounds();
  // Presses 20 px in from the left and bottom edges, to show that a click works away from the
  // card's name at the top.
  rig_->press(b.x + 20, b.y + b.height - 20);
  rig_->release(b.x + 20, b.y + b.height - 20);
  EXPECT_EQ(opened, (std::vector<quorin_common::wire::Uuid>{list[2].id}));
}

TEST_F(CardViewTest, ColumnsOfAtLeast300PxWith16PxGaps) {
  // Three cards: the grid never makes more columns than it has items.
  const auto positions = std::make_shared<const std::vector<std::size_t>>(std::vector<std::size_t>{0, 1, 2});
  struct Case {
    float width;
    std::uint64_t columns;
  };
  // Three columns need 3 * 300 + 2 * 16 = 932 px and two need 616, so one pixel less drops a
  // column. At 120 px, less than one card, one column remains.
  for (const Case& c : {Case{932, 3}, Case{931, 2}, Case{616, 2}, Case{615, 1}, Case{120, 1}}) {
    auto view = build_card_view(DeviceList({client_device(), client_device(), client_device()}), positions, i18n::Lang::Ru,
                                std::make_shared<const ReadingStatusMap>(), [](const quorin_common::wire::Uuid&) {});
    EXPECT_EQ(view.props.gap, 16);
    EXPECT_EQ(view.props.row_height, 230);
    EXPECT_EQ(view.props.item_count, 3u);
    (void)outline_of(view, c.width);
    EXPECT_EQ(rig_->element<lumbra2::widgets::containers::VirtualFlexElement>(rig_->root).effective_columns(), c.columns)
        << c.width;
  }
}

}  // namespace
}  // namespace dravik_quorin::pages::devices
