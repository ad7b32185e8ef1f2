#pragma once
// The device list's filters and sort order, kept in the settings file under
// `ui_state.device_filters`.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "quorin_common/models/device.hpp"
#include "quorin_common/models/serde_decl.hpp"

namespace dravik_quorin::pages::devices {

enum class ConnectionFilter : std::uint8_t { Client, Server };
enum class ReadingStatusFilter : std::uint8_t { NoData, Partial, Complete, WithErrors };
enum class DeviceSortOrder : std::uint8_t { NameAsc, ReadingComplete, ReadingIncomplete, ErrorsDesc };

[[nodiscard]] std::string_view to_string(ConnectionFilter f);
[[nodiscard]] std::string_view to_string(ReadingStatusFilter f);
[[nodiscard]] std::string_view to_string(DeviceSortOrder o);
[[nodiscard]] std::optional<ConnectionFilter> parse_connection_filter(std::string_view text);
[[nodiscard]] std::optional<ReadingStatusFilter> parse_reading_status_filter(std::string_view text);
[[nodiscard]] std::optional<DeviceSortOrder> parse_device_sort_order(std::string_view text);

struct DeviceFilters {
  std::optional<quorin_common::models::ResourceType> resource_type;
  std::optional<quorin_common::models::DeviceType> device_type;
  std::optional<ConnectionFilter> connection_filter;
  std::optional<std::string> host;
  std::optional<std::uint16_t> port;
  std::optional<ReadingStatusFilter> reading_status_filter;
  DeviceSortOrder sort_order = DeviceSortOrder::NameAsc;

  friend bool operator==(const DeviceFilters&, const DeviceFilters&) = default;
};

}  // namespace dravik_quorin::pages::devices

QUORIN_DECLARE_SERDE(dravik_quorin::pages::devices::ConnectionFilter);
QUORIN_DECLARE_SERDE(dravik_quorin::pages::devices::ReadingStatusFilter);
QUORIN_DECLARE_SERDE(dravik_quorin::pages::devices::DeviceSortOrder);
QUORIN_DECLARE_SERDE(dravik_quorin::pages::devices::DeviceFilters);
