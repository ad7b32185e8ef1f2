#include "dravik_quorin/pages/devices/filters.hpp"

#include <array>
#include <tuple>

#include "quorin_common/models/wire_tables.hpp"

namespace dravik_quorin::pages::devices {

namespace {

using quorin_common::models::find_wire;
using quorin_common::models::row_of;
using quorin_common::models::rows_in_order;
using quorin_common::models::WireRow;

constexpr std::array<WireRow<ConnectionFilter>, 2> kConnectionRows = {{
    {ConnectionFilter::Client, "client"},
    {ConnectionFilter::Server, "server"},
}};
static_assert(rows_in_order(kConnectionRows, ConnectionFilter::Server));

constexpr std::array<WireRow<ReadingStatusFilter>, 4> kReadingStatusRows = {{
    {ReadingStatusFilter::NoData, "no_data"},
    {ReadingStatusFilter::Partial, "partial"},
    {ReadingStatusFilter::Complete, "complete"},
    {ReadingStatusFilter::WithErrors, "with_errors"},
}};
static_assert(rows_in_order(kReadingStatusRows, ReadingStatusFilter::WithErrors));

constexpr std::array<WireRow<DeviceSortOrder>, 4> kSortRows = {{
    {DeviceSortOrder::NameAsc, "name_asc"},
    {DeviceSortOrder::ReadingComplete, "reading_complete"},
    {DeviceSortOrder::ReadingIncomplete, "reading_incomplete"},
    {DeviceSortOrder::ErrorsDesc, "errors_desc"},
}};
static_assert(rows_in_order(kSortRows, DeviceSortOrder::ErrorsDesc));

}  // namespace

constexpr auto kConnectionNames = quorin_common::models::wire_names(kConnectionRows);
constexpr auto kReadingStatusNames = quorin_common::models::wire_names(kReadingStatusRows);
constexpr auto kSortNames = quorin_common::models::wire_names(kSortRows);

std::string_view to_string(ConnectionFilter f) { return row_of(kConnectionRows, f).wire; }
std::string_view to_string(ReadingStatusFilter f) { return row_of(kReadingStatusRows, f).wire; }
std::string_view to_string(DeviceSortOrder o) { return row_of(kSortRows, o).wire; }
std::optional<ConnectionFilter> parse_connection_filter(std::string_view text) {
  return find_wire(kConnectionRows, text);
}
std::optional<ReadingStatusFilter> parse_reading_status_filter(std::string_view text) {
  return find_wire(kReadingStatusRows, text);
}
std::optional<DeviceSortOrder> parse_device_sort_order(std::string_view text) { return find_wire(kSortRows, text); }

}  // namespace dravik_quorin::pages::devices

namespace dp = dravik_quorin::pages::devices;

QUORIN_DEFINE_UNIT_ENUM_SERDE(dp::ConnectionFilter, dp::kConnectionNames, "enum ConnectionFilter")
QUORIN_DEFINE_UNIT_ENUM_SERDE(dp::ReadingStatusFilter, dp::kReadingStatusNames, "enum ReadingStatusFilter")
QUORIN_DEFINE_UNIT_ENUM_SERDE(dp::DeviceSortOrder, dp::kSortNames, "enum DeviceSortOrder")

template <>
struct quorin_common::wire::RecordTraits<dp::DeviceFilters> {
  static constexpr std::string_view name = "DeviceFilters";
  static constexpr auto fields = std::make_tuple(
      optional("resource_type", &dp::DeviceFilters::resource_type),
      optional("device_type", &dp::DeviceFilters::device_type),
      optional("connection_filter", &dp::DeviceFilters::connection_filter),
      optional("host", &dp::DeviceFilters::host), optional("port", &dp::DeviceFilters::port),
      optional("reading_status_filter", &dp::DeviceFilters::reading_status_filter),
      defaulted("sort_order", &dp::DeviceFilters::sort_order));
};

QUORIN_DEFINE_RECORD_SERDE(dp::DeviceFilters)
