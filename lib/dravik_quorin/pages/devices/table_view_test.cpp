/*
 * Checks the device table without drawing it, by reading the properties of the built view and
 * calling its row source and click callback directly. The Table helper builds a view from a device
 * list and a position list and records the ids that clicks open. The cases cover the columns, the
 * cell texts of bare and filled devices, the shortening of the disconnection time and the mapping
 * from a clicked row to a device.
 */
#include "dravik_quorin/pages/devices/table_view.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lumbra2/testing/reactive.hpp"

namespace dravik_quorin::pages::devices {
namespace {

using lumbra2::widgets::data::CellTexts;
using lumbra2::widgets::data::TableRows;
using lumbra2::widgets::data::TableView;
using quorin_common::models::ClientConnection;
using quorin_common::models::Device;
using quorin_common::models::ServerConnection;
using quorin_common::wire::Uuid;
using quorin_common::wire::Value;

// Leaves location and metadata unset, so a test sees the fallback texts for whatever it does not
// fill in itself.
Device bare(const char* name, quorin_common::models::ConnectionMode connection) {
  Device d;
  d.id = Uuid::new_v4();
  d.name = name;
  d.connection = std::move(connection);
  return d;
}

// The open callback captures this, so a Table must stay where it was constructed. Members
// initialise in declaration order: devices has to come before view, whose initialiser reads it.
struct Table {
  Table(std::vector<Device> list, std::vector<std::size_t> positions, i18n::Lang lang = i18n::Lang::Ru)
      : devices(std::move(list)),
        view(build_table_view(devices, std::make_shared<const std::vector<std::size_t>>(std::move(positions)), lang,
                              [this](const Uuid& id) { opened.push_back(id); })) {}
  [[nodiscard]] std::size_t count() const { return view.props.rows.count(); }
  [[nodiscard]] CellTexts row(std::size_t r) const {
    // std::get throws unless the rows are the virtual kind, so this also checks that the table
    // fetches its rows on demand.
    return (*std::get<TableRows::Virtual>(view.props.rows.value).row_source)(r);
  }
  void click(std::size_t r) const { view.props.on_row_click->call(r); }

  DeviceList devices;
  std::vector<Uuid> opened;
  TableView view;
};

TEST(DeviceTable, SevenFlexibleResizableColumnsAndAWiderOverscan) {
  const Table t({}, {});
  std::vector<std::string> titles;
  std::vector<float> weights;
  for (const auto& c : t.view.props.columns) {
    titles.push_back(c.props.title);
    weights.push_back(c.props.width.value);
    EXPECT_EQ(c.props.width.kind, lumbra2::widgets::data::ColumnWidth::Kind::Flex);
    EXPECT_EQ(c.props.min_width, 50);
    EXPECT_TRUE(c.props.resizable);
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"Название", "№ прибора", "Расположение", "Потребитель", "IP", "Статус",
                                              "Последнее отключение"}));
  EXPECT_EQ(weights, (std::vector<float>{2.0f, 1.0f, 1.5f, 1.2f, 1.0f, 0.7f, 1.0f}));
  EXPECT_EQ(t.view.props.overscan, 10u);
  EXPECT_EQ(t.count(), 0u);
}

TEST(DeviceTable, ABareDeviceLeavesItsCellsEmptyButTheStatus) {
  // Positions {1, 0} reverse the list: row 0 is the second device, "Вход". A server connection has
  // no remote address and shows its port as ":4001", while a client connection shows the host
  // without its port.
  const Table t({bare("Узел", ClientConnection{"10.0.0.1", 502}), bare("Вход", ServerConnection{4001})}, {1, 0});
  ASSERT_EQ(t.count(), 2u);
  EXPECT_EQ(t.row(0), (CellTexts{"Вход", "", "", "", ":4001", "\u2014", ""}));
  EXPECT_EQ(t.row(1), (CellTexts{"Узел", "", "", "", "10.0.0.1", "\u2014", ""}));
}

TEST(DeviceTable, AFilledDeviceShowsItsFields) {
  Device d = bare("Узел", ClientConnection{"10.0.0.1", 502});
  d.location = "Котельная";
  d.metadata = {{"device_number", Value("777")},
                {"consumer", Value("Школа 5")},
                {"device_status", Value("Работает")},
                {"last_disconnection", Value("2024-05-01T10:20:30Z")}};
  const Table t({d}, {0});
  EXPECT_EQ(t.row(0), (CellTexts{"Узел", "777", "Котельная", "Школа 5", "10.0.0.1", "Работает", "2024-05-01 10:20:30"}));
}

TEST(DeviceTable, LastDisconnectionKeepsTheTimeToTheSecond) {
  struct Case {
    const char* value;
    const char* shown;
  };
  // A value of 20 bytes or more is cut to 19, so the first two lose "Z" and ".123+05:00". Shorter
  // ones stay whole, and "Tuesday" shows that the replacement looks at the letter alone, not at
  // its place in a time.
  for (const Case& c : {Case{"2024-05-01T10:20:30Z", "2024-05-01 10:20:30"},
                        Case{"2024-05-01T10:20:30.123+05:00", "2024-05-01 10:20:30"},
                        Case{"2024-05-01T10:20", "2024-05-01 10:20"}, Case{"Tuesday", " uesday"}, Case{"", ""},
                        // 20 bytes whose 19th and 20th are one character.
                        Case{"123456789012345678ё", "123456789012345678"}}) {
    EXPECT_EQ(last_disconnection_text(c.value), c.shown) << c.value;
  }
}

TEST(DeviceTable, ARowClickOpensItsDeviceAnIndexPastTheRowsNothing) {
  // One visible row points at device 1, so click 0 opens "B". Click 1 would be a valid device
  // index but is past the rows, which shows that the check uses the position count and not the
  // device count.
  Table t({bare("A", ServerConnection{1}), bare("B", ServerConnection{2})}, {1});
  t.click(0);
  t.click(1);
  t.click(7);
  EXPECT_EQ(t.opened, (std::vector<Uuid>{t.devices->at(1).id}));
}

}  // namespace
}  // namespace dravik_quorin::pages::devices
