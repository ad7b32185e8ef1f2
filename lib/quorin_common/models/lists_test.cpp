// Lists of records, as the server's list replies send them: one bad element
// fails the whole list with that element's own error, and no element of it is
// delivered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quorin_common/models/archive_status.hpp"
#include "quorin_common/models/capability.hpp"
#include "quorin_common/models/device.hpp"
#include "quorin_common/models/event_log.hpp"
#include "quorin_common/models/protocol_log.hpp"
#include "quorin_common/models/reading.hpp"
#include "quorin_common/models/role.hpp"
#include "quorin_common/models/schedule.hpp"
#include "quorin_common/models/traffic_stats.hpp"
#include "quorin_common/testing/doc.hpp"

namespace {

using namespace quorin_common::testing;
namespace m = quorin_common::models;

// Holds one type's documents together with readers for that type. The function pointers hide the
// type, so that unrelated records fit in one array and pass through the same loop.
struct ListCase {
  const char* type;
  std::string good;
  std::string bad;
  const char* error;  // the bad element's own error, and the whole list's
  std::string (*read_one)(std::string_view doc);
  std::string (*read_list)(std::string_view doc);
  std::size_t (*list_size)(std::string_view doc);
};

// Returns the error text for a single element, or "no error" if it reads well.
template <class T>
std::string read_one(std::string_view doc) {
  return error_of<T>(doc);
}

template <class T>
std::string read_list(std::string_view doc) {
  return error_of<std::vector<T>>(doc);
}

// Counts the elements of a list that is expected to read without error.
template <class T>
std::size_t list_size(std::string_view doc) {
  return read_ok<std::vector<T>>(doc).size();
}

// The type is given once, as the template argument, and picks all three readers, so they can't get
// mixed up between records. The name is passed separately and serves only the trace.
template <class T>
ListCase list_case(const char* type, std::string good, std::string bad, const char* error) {
  return {type, std::move(good), std::move(bad), error, &read_one<T>, &read_list<T>, &list_size<T>};
}

const Doc kDevice = {
    {"id", kUuid},          {"name", R"("Узел 1")"},
    {"device_type", R"("karat307")"},
    {"resource_type", R"("heating")"},
    {"connection", R"({"client":{"host":"10.0.0.5","port":502}})"},
    {"modbus_address", "1"}, {"serial_number", "null"},
    {"location", "null"},    {"enabled", "true"},
    {"created_at", kTime},   {"updated_at", kTime},
};
// The days object is keyed by day number as a string, since JSON keys can be nothing else.
const Doc kArchive = {
    {"device_id", kUuid}, {"year", "2024"}, {"month", "3"}, {"data_type", R"("hourly")"}, {"days", R"({"1":[2]})"},
};
// Leaves out `entity_name` and `details`, without which an entry still reads.
const Doc kEvent = {
    {"id", kUuid},         {"user_id", R"("u1")"},    {"username", R"("ivan")"}, {"action", R"("login")"},
    {"entity_type", R"("auth")"}, {"entity_id", R"("x")"}, {"timestamp", kTime},
};
const Doc kLog = {
    {"device_id", kUuid},      {"timestamp", kTime},           {"session_id", kUuid2},
    {"exchanges", "[]"},       {"total_duration_ms", "40"},    {"result_status", R"("ok")"},
};
const Doc kReading = {
    {"device_id", kUuid},   {"timestamp", kTime},   {"data_type", R"("hourly")"},
    {"values", R"([{"name":"t1","value":5,"unit":"°C"}])"}, {"status", R"("ok")"},
};
const Doc kRole = {{"id", R"("admin")"}, {"name", R"("Администратор")"}, {"created_at", kTime}, {"updated_at", kTime}};
const Doc kSchedule = {
    {"id", kUuid},      {"device_ids", "[]"}, {"interval_secs", "3600"}, {"enabled", "true"},
    {"created_at", kTime}, {"updated_at", kTime},
};
const Doc kTraffic = {
    {"device_id", kUuid},     {"device_name", R"("Узел")"}, {"bytes_tx_ok", "1"},   {"bytes_rx_ok", "2"},
    {"bytes_tx_err", "3"},    {"bytes_rx_err", "4"},        {"exchanges_ok", "5"},  {"exchanges_err", "6"},
    {"success_rate", "0.5"},  {"period_hours", "24"},       {"since", kTime},
};

TEST(RecordLists, OneBadElementFailsTheWholeList) {
  // The bad elements fail at different depths. Some lack a key of their own; others break inside a
  // nested value, such as the -1 under `days` or the missing `unit` in `values`, and there the
  // error names just the inner key, with no path to it. The role lacks its name and both times,
  // yet only `name` is reported. The driver capability is no object at all: its good form is a
  // bare string, and 3 has the wrong JSON type.
  const ListCase cases[] = {
      list_case<m::ArchiveStatus>("ArchiveStatus", kArchive.text(), kArchive.set("days", R"({"1":-1})").text(),
                                  "data did not match any variant of untagged enum DayValue"),
      list_case<m::Device>("Device", kDevice.text(), kDevice.without("modbus_address").text(),
                           "missing field `modbus_address`"),
      list_case<m::EventLog>("EventLog", kEvent.text(), kEvent.without("timestamp").text(),
                             "missing field `timestamp`"),
      list_case<m::ProtocolLog>("ProtocolLog", kLog.text(), kLog.without("result_status").text(),
                                "missing field `result_status`"),
      list_case<m::Reading>("Reading", kReading.text(), kReading.set("values", R"([{"name":"t1","value":5}])").text(),
                            "missing field `unit`"),
      list_case<m::Role>("Role", kRole.text(), R"({"id":"x"})", "missing field `name`"),
      list_case<m::PollSchedule>("PollSchedule", kSchedule.text(),
                                 kSchedule.set("poll_period", R"({"type":"last_n_days"})").text(),
                                 "missing field `days`"),
      list_case<m::DeviceTrafficDto>("DeviceTrafficDto", kTraffic.text(), kTraffic.without("since").text(),
                                     "missing field `since`"),
      list_case<m::DriverCapability>("DriverCapability", R"("time_sync")", "3", "expected value"),
  };
  for (const auto& c : cases) {
    // Names the record type in a failure message, which the shared assertions below could not tell
    // otherwise.
    SCOPED_TRACE(c.type);
    // The good document has to pass alone first; otherwise an error from the mixed list could come
    // from it and not from the bad one.
    EXPECT_EQ(c.read_one(c.good), "no error");
    EXPECT_EQ(c.read_one(c.bad), c.error);
    // An empty list is valid and is not taken for a missing one.
    EXPECT_EQ(c.list_size("[]"), 0u);
    // The same element twice counts as two: equal records, even with equal ids, are not merged.
    EXPECT_EQ(c.list_size("[" + c.good + "," + c.good + "]"), 2u);
    // The bad element sits between good ones, so the error must come through after a successful
    // read, and its text carries no index.
    EXPECT_EQ(c.read_list("[" + c.good + "," + c.bad + "," + c.good + "]"), c.error);
    EXPECT_EQ(c.read_list("[" + c.bad + "]"), c.error);
  }
}

}  // namespace
