#pragma once
// How completely the archives of one device have been read for one month.
// The client only reads it.
#include <cstdint>
#include <optional>

#include "quorin_common/models/serde_decl.hpp"
#include "quorin_common/wire/time.hpp"
#include "quorin_common/wire/uuid.hpp"

namespace quorin_common::models {

struct DeviceReadingStatus {
  wire::Uuid device_id;
  std::uint32_t hourly_count = 0;
  std::uint32_t hourly_expected = 0;
  std::uint32_t daily_count = 0;
  std::uint32_t daily_expected = 0;
  std::uint32_t monthly_count = 0;
  std::uint32_t error_count = 0;
  std::optional<wire::DateTime> last_reading_at;

  friend bool operator==(const DeviceReadingStatus&, const DeviceReadingStatus&) = default;
};

}  // namespace quorin_common::models

QUORIN_DECLARE_SERDE(quorin_common::models::DeviceReadingStatus);
