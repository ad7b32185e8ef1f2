#pragma once
// The kinds of data and service a device driver of the server delivers.
#include <array>
#include <cstdint>
#include <string_view>

#include "quorin_common/wire/record.hpp"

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

// The short text of the capability's chip on a driver card, e.g. "Часовой".
std::string_view label(DriverCapability c);

}  // namespace quorin_common::models

template <>
struct quorin_common::wire::UnitEnumTraits<quorin_common::models::DriverCapability> {
  static constexpr std::string_view name = "DriverCapability";
  static constexpr std::array<std::string_view, 12> names = {
      "current_values",    "hourly_archive", "daily_archive", "monthly_archive", "integral_archive", "emergency_archive",
      "events_journal", "protected_journal", "device_info",   "time_sync",       "battery_voltage",  "error_status",
  };
};
