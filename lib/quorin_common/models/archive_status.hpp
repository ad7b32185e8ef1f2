#pragma once
// Which days and hours of one month the server holds archive records for,
// for one device and one kind of data.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "quorin_common/protocol/api.hpp"
#include "quorin_common/wire/record.hpp"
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
wire::Status deserialize_day_hours_map(wire::Deserializer& d, DayHoursMap& out);
// Reads `updated_at`: strict RFC 3339 text, or {"$date": millis | text |
// {"$numberLong": text}}.
wire::Status deserialize_flexible_datetime(wire::Deserializer& d, wire::DateTime& out);

// Days in ascending order, each as its decimal text.
void write_day_hours_map(wire::JsonWriter& w, const DayHoursMap& days);

}  // namespace quorin_common::models

// The day map travels only in this record; its reader is the one above.
template <>
struct quorin_common::wire::Serde<quorin_common::models::DayHoursMap> {
  static Status read(Deserializer& d, quorin_common::models::DayHoursMap& out) {
    return quorin_common::models::deserialize_day_hours_map(d, out);
  }
  static void write(JsonWriter& w, const quorin_common::models::DayHoursMap& v) {
    quorin_common::models::write_day_hours_map(w, v);
  }
};

template <>
struct quorin_common::wire::RecordTraits<quorin_common::models::ArchiveStatus> {
  using T = quorin_common::models::ArchiveStatus;
  static constexpr std::string_view name = "ArchiveStatus";
  static constexpr auto fields = std::make_tuple(
      required("device_id", &T::device_id), required("year", &T::year), required("month", &T::month),
      required("data_type", &T::data_type),
      defaulted("days", &T::days),
      defaulted("updated_at", &T::updated_at)
          .read_with(&quorin_common::models::deserialize_flexible_datetime)
          .default_with(&quorin_common::wire::DateTime::now));
};
