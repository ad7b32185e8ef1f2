#pragma once
// Replies that describe the server itself: its status and its device
// drivers (module protocol::api).
#include <cstdint>
#include <string>
#include <vector>

#include "quorin_common/models/capability.hpp"
#include "quorin_common/models/serde_decl.hpp"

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

QUORIN_DECLARE_SERDE(quorin_common::protocol::api::ServerStatus);
QUORIN_DECLARE_SERDE(quorin_common::protocol::api::DriverInfo);
