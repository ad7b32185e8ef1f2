#pragma once
// The settings of the server's link to the driver server of the automatic
// device type.
#include <cstdint>
#include <string>
#include <string_view>

#include "quorin_common/models/serde_decl.hpp"

// The default WebSocket address of the driver server, set at build time:
// "ws://" + host + ":9344", no path.
#ifndef QUORIN_DEFAULT_DRIVER_ADDRESS
#define QUORIN_DEFAULT_DRIVER_ADDRESS "ws://localhost:9344"
#endif

namespace quorin_common::config {

inline constexpr std::string_view kDefaultDravikConnection = QUORIN_DEFAULT_DRIVER_ADDRESS;

static_assert(kDefaultDravikConnection.starts_with("ws://") && kDefaultDravikConnection.ends_with(":9344") &&
                  kDefaultDravikConnection.size() > std::string_view("ws://:9344").size() &&
                  kDefaultDravikConnection.find('/', 5) == std::string_view::npos,
              "QUORIN_DEFAULT_DRIVER_ADDRESS must have the form ws://HOST:9344");

// A new text holding the default connection.
std::string default_dravik_connection();

struct DravikDriverConfig {
  std::string connection = default_dravik_connection();
  bool enabled = false;
  std::uint64_t reconnect_interval_secs = 10;
  bool time_correction_enabled = false;
  std::int64_t time_correction_threshold_secs = 300;  // may be negative

  friend bool operator==(const DravikDriverConfig&, const DravikDriverConfig&) = default;
};

}  // namespace quorin_common::config

QUORIN_DECLARE_SERDE(quorin_common::config::DravikDriverConfig);
