#pragma once
// Replies that describe the server itself: its status and its device
// drivers (module protocol::api).
#include <cstdint>
#include <string>
#include <vector>

#include "quorin_common/models/capability.hpp"
#include "quorin_common/wire/record.hpp"

namespace quorin_common::protocol::api {

struct ServerStatus {
  std::string version;
  std::uint64_t uptime_secs = 0;
  std::uint64_t active_connections = 0;
  std::uint64_t devices_total = 0;
  std::uint64_t devices_online = 0;

  friend bool operator==(const ServerStatus&, const ServerStatus&) = default;
};

struct DriverInfo {
  // The device-type code the driver serves, any text; it names the driver
  // towards the server.
  std::string device_type;
  std::string display_name;
  std::vector<models::DriverCapability> capabilities;
  bool enabled = true;
  std::uint32_t device_count = 0;

  friend bool operator==(const DriverInfo&, const DriverInfo&) = default;
};

}  // namespace quorin_common::protocol::api

template <>
struct quorin_common::wire::RecordTraits<quorin_common::protocol::api::ServerStatus> {
  using T = quorin_common::protocol::api::ServerStatus;
  static constexpr std::string_view name = "ServerStatus";
  static constexpr auto fields = std::make_tuple(
      required("version", &T::version), required("uptime_secs", &T::uptime_secs),
      required("active_connections", &T::active_connections).read_with(&read_usize),
      required("devices_total", &T::devices_total).read_with(&read_usize),
      required("devices_online", &T::devices_online).read_with(&read_usize));
};

template <>
struct quorin_common::wire::RecordTraits<quorin_common::protocol::api::DriverInfo> {
  using T = quorin_common::protocol::api::DriverInfo;
  static constexpr std::string_view name = "DriverInfo";
  static constexpr auto fields =
      std::make_tuple(required("device_type", &T::device_type), required("display_name", &T::display_name),
                      required("capabilities", &T::capabilities), defaulted("enabled", &T::enabled),
                      defaulted("device_count", &T::device_count));
};
