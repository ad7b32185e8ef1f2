/*
 * Binds the eight JSON keys of a device's monthly counts to their members, in wire order, and
 * makes the reading and writing code from that table.
 */
#include "quorin_common/models/reading_status.hpp"

#include "quorin_common/models/wire_tables.hpp"

template <>
struct quorin_common::wire::RecordTraits<quorin_common::models::DeviceReadingStatus> {
  using T = quorin_common::models::DeviceReadingStatus;
  static constexpr std::string_view name = "DeviceReadingStatus";
  // Only last_reading_at may be absent or null. A missing count is an error, so it can't be
  // mistaken for a count of 0.
  static constexpr auto fields = std::make_tuple(
      required("device_id", &T::device_id), required("hourly_count", &T::hourly_count),
      required("hourly_expected", &T::hourly_expected), required("daily_count", &T::daily_count),
      required("daily_expected", &T::daily_expected), required("monthly_count", &T::monthly_count),
      required("error_count", &T::error_count), optional("last_reading_at", &T::last_reading_at));
};

QUORIN_DEFINE_RECORD_SERDE(quorin_common::models::DeviceReadingStatus)
