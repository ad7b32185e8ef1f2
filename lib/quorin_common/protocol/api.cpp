/*
 * Holds the wire form of the poll data types and of the bodies that start and stop a manual poll.
 * One table, kDataTypes, feeds everything about the enumeration: the lookups by enumerator index
 * it, parsing searches it, and its wire column becomes kDataTypeNames for the JSON readers and
 * writer. The bodies are described by RecordTraits tables, from which the macros at the end define
 * their Serde.
 */
#include "quorin_common/protocol/api.hpp"

#include <algorithm>

#include "quorin_common/models/wire_tables.hpp"
#include "quorin_common/wire/decode.hpp"

namespace quorin_common::protocol::api {

namespace {

struct DataTypeRow {
  PollDataType value;
  std::string_view wire;
  std::string_view lower_name;  // in poll log lines
  std::string_view label_key;   // the manual poll panel's chip
};

using T = PollDataType;

// row_of uses the enumerator's number as the index, so a row's place matters: EmergencyDaily is
// number 6 and must be the seventh row. The label key need not repeat the wire name, as
// poll.emergency shows.
constexpr std::array<DataTypeRow, 9> kDataTypes = {{
    {T::Current, "current", "текущие", "poll.current"},
    {T::Hourly, "hourly", "часовые", "poll.hourly"},
    {T::Daily, "daily", "суточные", "poll.daily"},
    {T::Monthly, "monthly", "помесячные", "poll.monthly"},
    {T::Archive, "archive", "архивные", "poll.archive"},
    {T::Integral, "integral", "интегральные", "poll.integral"},
    {T::EmergencyDaily, "emergency_daily", "аварийные посуточные", "poll.emergency"},
    {T::Events, "events", "журнал событий", "poll.events"},
    {T::ProtectedJournal, "protected_journal", "защищённый журнал", "poll.protected"},
}};
// The last enumerator is named by hand, so one appended to the enumeration must replace it here,
// along with its new row.
static_assert(models::rows_in_order(kDataTypes, T::ProtectedJournal));
// The form of std::equal with both ends also compares the lengths, so kAllPollDataTypes can
// neither miss a value nor list them in another order.
static_assert(std::equal(kAllPollDataTypes.begin(), kAllPollDataTypes.end(), kDataTypes.begin(), kDataTypes.end(),
                         [](PollDataType t, const DataTypeRow& row) { return t == row.value; }));

}  // namespace

constexpr auto kDataTypeNames = models::wire_names(kDataTypes);

// A number outside the table fails the check in row_of instead of reading past the end.
std::string_view to_string(PollDataType t) { return models::row_of(kDataTypes, t).wire; }

// The match is exact and case-sensitive: "hourly" gives Hourly, "HOURLY" gives nullopt.
std::optional<PollDataType> parse_poll_data_type(std::string_view wire) { return models::find_wire(kDataTypes, wire); }

std::string_view lower_name(PollDataType t) { return models::row_of(kDataTypes, t).lower_name; }

std::string_view label_key(PollDataType t) { return models::row_of(kDataTypes, t).label_key; }

std::string query_value(PollDataType t) {
  // The JSON text of the value with its quotes stripped.
  std::string json = wire::to_json(t);
  // For "emergency_daily" the JSON text has 17 characters, and 15 are kept from index 1. This
  // works because the wire names hold nothing that JSON would escape.
  return json.substr(1, json.size() - 2);
}

}  // namespace quorin_common::protocol::api

template <>
struct quorin_common::wire::RecordTraits<quorin_common::protocol::api::StartPollRequest> {
  using T = quorin_common::protocol::api::StartPollRequest;
  static constexpr std::string_view name = "StartPollRequest";
  // hex_data must be present when read, although the struct has a default for it.
  static constexpr auto fields =
      std::make_tuple(required("data_types", &T::data_types), required("hex_data", &T::hex_data),
                      optional("from", &T::from), optional("to", &T::to), optional("from_index", &T::from_index),
                      optional("max_records", &T::max_records));
};

template <>
struct quorin_common::wire::RecordTraits<quorin_common::protocol::api::StartPollResponse> {
  using T = quorin_common::protocol::api::StartPollResponse;
  static constexpr std::string_view name = "StartPollResponse";
  static constexpr auto fields = std::make_tuple(required("session_id", &T::session_id));
};

template <>
struct quorin_common::wire::RecordTraits<quorin_common::protocol::api::StopPollResponse> {
  using T = quorin_common::protocol::api::StopPollResponse;
  static constexpr std::string_view name = "StopPollResponse";
  static constexpr auto fields = std::make_tuple(required("stopped", &T::stopped));
};

QUORIN_DEFINE_RECORD_SERDE(quorin_common::protocol::api::StartPollRequest)
QUORIN_DEFINE_RECORD_SERDE(quorin_common::protocol::api::StartPollResponse)
QUORIN_DEFINE_RECORD_SERDE(quorin_common::protocol::api::StopPollResponse)

QUORIN_DEFINE_UNIT_ENUM_SERDE(quorin_common::protocol::api::PollDataType, quorin_common::protocol::api::kDataTypeNames,
                              "enum PollDataType")
