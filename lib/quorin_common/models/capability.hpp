#pragma once
// The kinds of data and service a device driver of the server delivers.
#include <cstdint>
#include <string_view>

#include "quorin_common/models/serde_decl.hpp"

namespace quorin_common::models {

enum class DriverCapability : std::uint8_t {
  CurrentValues,
  HourlyArchive,
  DailyArchive,
  MonthlyArchive,
  IntegralArchive,
  EmergencyArchive,
  EventsJournal,
  ProtectedJournal,
  DeviceInfo,
  TimeSync,
  BatteryVoltage,
  ErrorStatus,
};

// The wire name, e.g. "hourly_archive".
std::string_view to_string(DriverCapability c);
// The short text of the capability's chip on a driver card, e.g. "Часовой".
std::string_view label(DriverCapability c);

}  // namespace quorin_common::models

QUORIN_DECLARE_SERDE(quorin_common::models::DriverCapability);
