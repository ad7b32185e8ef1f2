#pragma once
// The server's summary of the communication with one device over a period.
#include <cstdint>
#include <string>

#include "quorin_common/models/serde_decl.hpp"
#include "quorin_common/wire/time.hpp"
#include "quorin_common/wire/uuid.hpp"

namespace quorin_common::models {

struct DeviceTrafficDto {
  wire::Uuid device_id;
  std::string device_name;
  std::uint64_t bytes_tx_ok = 0;
  std::uint64_t bytes_rx_ok = 0;
  std::uint64_t bytes_tx_err = 0;
  std::uint64_t bytes_rx_err = 0;
  std::uint32_t exchanges_ok = 0;
  std::uint32_t exchanges_err = 0;
  float success_rate = 0;  // 1.0 means all; taken as sent
  std::uint32_t period_hours = 0;
  wire::DateTime since;

  friend bool operator==(const DeviceTrafficDto&, const DeviceTrafficDto&) = default;
};

}  // namespace quorin_common::models

QUORIN_DECLARE_SERDE(quorin_common::models::DeviceTrafficDto);
