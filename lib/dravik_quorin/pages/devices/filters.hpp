#pragma once
// The device list's filters and sort order, kept in the settings file under
// `ui_state.device_filters`, and the matching and ordering of the list.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "quorin_common/models/device.hpp"
#include "quorin_common/models/reading_status.hpp"
#include "quorin_common/models/serde_decl.hpp"

namespace dravik_quorin::pages::devices {

// Which role the device plays: Client keeps the devices that dial in to the
// server (server mode), Server those the server dials (client mode).
enum class ConnectionFilter : std::uint8_t { Client, Server };
enum class ReadingStatusFilter : std::uint8_t { NoData, Partial, Complete, WithErrors };
enum class DeviceSortOrder : std::uint8_t { NameAsc, ReadingComplete, ReadingIncomplete, ErrorsDesc };

// One enumerator: its settings value, the translation key of its label and
// its debug text.
template <class E>
struct FilterRow {
  E value;
  std::string_view wire;
  std::string_view label_key;
  std::string_view debug;
};

// In enumerator order (checked where the enumerations are read).
inline constexpr std::array<FilterRow<ConnectionFilter>, 2> kConnectionFilters = {{
    {ConnectionFilter::Client, "client", "filter.client", "Client"},
    {ConnectionFilter::Server, "server", "filter.server", "Server"},
}};
inline constexpr std::array<FilterRow<ReadingStatusFilter>, 4> kReadingStatusFilters = {{
    {ReadingStatusFilter::NoData, "no_data", "filter.no_data", "NoData"},
    {ReadingStatusFilter::Partial, "partial", "filter.partial_data", "Partial"},
    {ReadingStatusFilter::Complete, "complete", "filter.complete_data", "Complete"},
    {ReadingStatusFilter::WithErrors, "with_errors", "filter.with_errors", "WithErrors"},
}};
inline constexpr std::array<FilterRow<DeviceSortOrder>, 4> kDeviceSortOrders = {{
    {DeviceSortOrder::NameAsc, "name_asc", "sort.name_asc", "NameAsc"},
    {DeviceSortOrder::ReadingComplete, "reading_complete", "sort.reading_complete", "ReadingComplete"},
    {DeviceSortOrder::ReadingIncomplete, "reading_incomplete", "sort.reading_incomplete", "ReadingIncomplete"},
    {DeviceSortOrder::ErrorsDesc, "errors_desc", "sort.errors_desc", "ErrorsDesc"},
}};

[[nodiscard]] std::string_view to_string(ConnectionFilter f);
[[nodiscard]] std::string_view to_string(ReadingStatusFilter f);
[[nodiscard]] std::string_view to_string(DeviceSortOrder o);
[[nodiscard]] std::optional<ConnectionFilter> parse_connection_filter(std::string_view text);
[[nodiscard]] std::optional<ReadingStatusFilter> parse_reading_status_filter(std::string_view text);
[[nodiscard]] std::optional<DeviceSortOrder> parse_device_sort_order(std::string_view text);
// The translation key of the label the toolbar shows.
[[nodiscard]] std::string_view label_key(ConnectionFilter f);
[[nodiscard]] std::string_view label_key(ReadingStatusFilter f);
[[nodiscard]] std::string_view label_key(DeviceSortOrder o);

// Reading counters by device; a device without an entry has no record.
using ReadingStatusMap = std::unordered_map<quorin_common::wire::Uuid, quorin_common::models::DeviceReadingStatus>;

struct DeviceFilters {
  std::optional<quorin_common::models::ResourceType> resource_type;
  std::optional<quorin_common::models::DeviceType> device_type;
  std::optional<ConnectionFilter> connection_filter;
  std::optional<std::string> host;
  std::optional<std::uint16_t> port;
  std::optional<ReadingStatusFilter> reading_status_filter;
  DeviceSortOrder sort_order = DeviceSortOrder::NameAsc;

  // Whether the device passes every filter that is set (the reading status
  // is matches_reading_status's).
  [[nodiscard]] bool matches(const quorin_common::models::Device& device) const;

  friend bool operator==(const DeviceFilters&, const DeviceFilters&) = default;
};

// Whether the search is empty or, lower-cased, found in the lower-cased
// name, serial number, location, or metadata "device_number", "consumer",
// "address", "city", "street" or "ip_address".
[[nodiscard]] bool matches_search(const quorin_common::models::Device& device, std::string_view search);

// Whether the device's reading state fits the filter; none passes all.
[[nodiscard]] bool matches_reading_status(const quorin_common::models::Device& device,
                                          std::optional<ReadingStatusFilter> filter, const ReadingStatusMap& statuses);

// 0.7 of the hourly share plus 0.3 of the daily share, at most 1; 0 without
// a record.
[[nodiscard]] double reading_completeness(const quorin_common::wire::Uuid& device_id, const ReadingStatusMap& statuses);

// 0 without a record.
[[nodiscard]] std::uint32_t reading_error_count(const quorin_common::wire::Uuid& device_id,
                                                const ReadingStatusMap& statuses);

// Orders positions into `devices` by one key, stably: equal keys keep the
// positions' order.
void sort_device_indices(std::vector<std::size_t>& indices, std::span<const quorin_common::models::Device> devices,
                         DeviceSortOrder order, const ReadingStatusMap& statuses);

// The distinct non-empty device_ip texts, in ascending byte order.
[[nodiscard]] std::vector<std::string> collect_unique_ips(std::span<const quorin_common::models::Device> devices);

// The distinct device ports (listen port in server mode), ascending.
[[nodiscard]] std::vector<std::uint16_t> collect_unique_ports(std::span<const quorin_common::models::Device> devices);

}  // namespace dravik_quorin::pages::devices

QUORIN_DECLARE_SERDE(dravik_quorin::pages::devices::ConnectionFilter);
QUORIN_DECLARE_SERDE(dravik_quorin::pages::devices::ReadingStatusFilter);
QUORIN_DECLARE_SERDE(dravik_quorin::pages::devices::DeviceSortOrder);
// Read member by member: a value outside its list, a null sort order, a port
// out of range or a host that is no text reads as not set, with a warning.
QUORIN_DECLARE_SERDE(dravik_quorin::pages::devices::DeviceFilters);
