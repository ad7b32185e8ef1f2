#pragma once
// Which days and hours of one month the server holds archive records for,
// for one device and one kind of data.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "quorin_common/models/serde_decl.hpp"
#include "quorin_common/protocol/api.hpp"
#include "quorin_common/wire/time.hpp"
#include "quorin_common/wire/uuid.hpp"

namespace quorin_common::models {

// Day of the month -> the hours that hold records, as read (unsorted,
// repeats and values above 23 kept).
using DayHoursMap = std::unordered_map<std::uint32_t, std::vector<std::uint32_t>>;

// The largest day count expanded into a list of hours: 24 hours times the
// most records per hour a device stores. A larger count is refused rather
// than allocated.
inline constexpr std::uint32_t kMaxDayRecordCount = 10'000;
// The most hours one status holds over all its days: a short reply of many
// days of large counts would otherwise expand to hundreds of megabytes.
inline constexpr std::uint64_t kMaxTotalRecordCount = 1'000'000;

struct ArchiveStatus {
  wire::Uuid device_id;
  std::int32_t year = 0;
  std::uint32_t month = 0;
  protocol::api::PollDataType data_type = protocol::api::PollDataType::Current;
  DayHoursMap days;
  wire::DateTime updated_at;
};

// Reads `days`: an object from decimal day numbers to a list of hours or a
// count N (standing for the hours 0..N-1).
[[nodiscard]] wire::Status deserialize_day_hours_map(wire::Deserializer& d, DayHoursMap& out);
// Reads `updated_at`: strict RFC 3339 text, or {"$date": millis | text |
// {"$numberLong": text}}.
[[nodiscard]] wire::Status deserialize_flexible_datetime(wire::Deserializer& d, wire::DateTime& out);

// Days in ascending order, each as its decimal text.
void write_day_hours_map(wire::JsonWriter& w, const DayHoursMap& days);

}  // namespace quorin_common::models

QUORIN_DECLARE_SERDE(quorin_common::models::ArchiveStatus);
