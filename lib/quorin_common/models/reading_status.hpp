#pragma once
// How completely the archives of one device have been read for one month.
// The client only reads it.
#include <cstdint>
#include <optional>

#include "quorin_common/wire/record.hpp"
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

template <>
struct quorin_common::wire::RecordTraits<quorin_common::models::DeviceReadingStatus> {
  using T = quorin_common::models::DeviceReadingStatus;
  static constexpr std::string_view name = "DeviceReadingStatus";
  static constexpr auto fields = std::make_tuple(
      required("device_id", &T::device_id), required("hourly_count", &T::hourly_count),
      required("hourly_expected", &T::hourly_expected), required("daily_count", &T::daily_count),
      required("daily_expected", &T::daily_expected), required("monthly_count", &T::monthly_count),
      required("error_count", &T::error_count), optional("last_reading_at", &T::last_reading_at));
};
