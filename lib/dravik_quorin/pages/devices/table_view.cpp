/*
 * Builds the device table as a virtual list: the view gets a row count and a callback that turns a
 * row number into cell texts on request. Drawing and clicking both go through the position list to
 * reach a device, so a filtered or sorted view needs no second copy of the devices. Both callbacks
 * hold their own handles to the two lists, because they run after build_table_view has returned.
 */
#include "dravik_quorin/pages/devices/table_view.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "dravik_quorin/pages/devices/field_groups.hpp"
#include "support/utf8.hpp"

namespace dravik_quorin::pages::devices {
namespace {

using lumbra2::widgets::data::CellTexts;
using lumbra2::widgets::data::TableColumn;
using quorin_common::models::Device;

struct ColumnSpec {
  std::string_view title_key;
  float weight;
};
// Titles and cell texts are paired only by position, so this order must match the order in which
// row_texts returns its seven cells.
constexpr ColumnSpec kColumns[] = {
    {"col.name", 2.0f},        {"meta.device_number", 1.0f}, {"col.location", 1.5f},
    {"meta.consumer", 1.2f},   {"meta.ip_address", 1.0f},    {"col.status", 0.7f},
    {"meta.last_disconnection", 1.0f},
};

CellTexts row_texts(const Device& device) {
  std::string status = get_meta(device, "device_status");
  if (status.empty()) status = "\u2014";
  return {device.name,
          device_serial(device),
          device_location(device),
          get_meta(device, "consumer"),
          device_ip(device),
          std::move(status),
          last_disconnection_text(get_meta(device, "last_disconnection"))};
}

}  // namespace

std::string last_disconnection_text(std::string_view value) {
  constexpr std::size_t kTimeBytes = 19;
  std::string out(value.size() >= kTimeBytes + 1 ? support::utf8::truncate(value, kTimeBytes) : value);
  std::replace(out.begin(), out.end(), 'T', ' ');
  return out;
}

lumbra2::widgets::data::TableView build_table_view(DeviceList devices, VisiblePositions positions, i18n::Lang lang,
                                                   OpenAction open) {
  std::vector<TableColumn> columns;
  for (const ColumnSpec& c : kColumns) {
    columns.push_back(TableColumn::flex(std::string(i18n::t(c.title_key, lang)), c.weight).min_width(50).resizable(true));
  }
  const std::size_t count = positions->size();
  // Copies both handles, since the click callback below moves the originals away. Every position
  // must be a valid index into the device list.
  auto rows = [devices, positions](std::size_t r) { return row_texts((*devices)[(*positions)[r]]); };
  return lumbra2::widgets::data::TableView::virtual_new(std::move(columns), count, std::move(rows))
      .overscan(kTableOverscan)
      .on_row_click([devices = std::move(devices), positions = std::move(positions), open = std::move(open)](
                        std::size_t r) {
        if (r < positions->size()) open((*devices)[(*positions)[r]].id);
      });
}

}  // namespace dravik_quorin::pages::devices
