/*
 * Keeps one table that ties each driver capability to its wire name and its chip text. Both text
 * lookups take their row from it, and the name list derived from it goes into the JSON reading and
 * writing, so a changed row reaches all of them together.
 */
#include "quorin_common/models/capability.hpp"

#include "quorin_common/models/wire_tables.hpp"

namespace quorin_common::models {

namespace {

struct CapabilityRow {
  DriverCapability value;
  std::string_view wire;
  std::string_view label;
};

using C = DriverCapability;

// Rows stand in enumerator order, which the assertion below checks up to the last one. A
// capability added after ErrorStatus needs a row, a larger array size and a new last enumerator
// there.
constexpr std::array<CapabilityRow, 12> kCapabilities = {{
    {C::CurrentValues, "current_values", "Текущие"},
    {C::HourlyArchive, "hourly_archive", "Часовой"},
    {C::DailyArchive, "daily_archive", "Суточный"},
    {C::MonthlyArchive, "monthly_archive", "Помесячный"},
    {C::IntegralArchive, "integral_archive", "Интегральный"},
    {C::EmergencyArchive, "emergency_archive", "Аварийный"},
    {C::EventsJournal, "events_journal", "События"},
    {C::ProtectedJournal, "protected_journal", "Защ. журнал"},
    {C::DeviceInfo, "device_info", "Инфо"},
    {C::TimeSync, "time_sync", "Время"},
    {C::BatteryVoltage, "battery_voltage", "Батарея"},
    {C::ErrorStatus, "error_status", "Ошибки"},
}};
static_assert(rows_in_order(kCapabilities, C::ErrorStatus));

}  // namespace

constexpr auto kCapabilityNames = wire_names(kCapabilities);

std::string_view to_string(DriverCapability c) { return row_of(kCapabilities, c).wire; }

std::string_view label(DriverCapability c) { return row_of(kCapabilities, c).label; }

}  // namespace quorin_common::models

QUORIN_DEFINE_UNIT_ENUM_SERDE(quorin_common::models::DriverCapability, quorin_common::models::kCapabilityNames,
                              "enum DriverCapability")
