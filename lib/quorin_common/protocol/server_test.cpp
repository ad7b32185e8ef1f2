/*
 * Checks how the server status and the driver information are read from JSON. Documents in object
 * and array form are read and written again, then compared with the expected JSON or the exact
 * error text. The cases concentrate on numeric limits, missing keys and defaults, and the end of
 * the second test reads whole lists of drivers.
 */
#include "quorin_common/protocol/server.hpp"

#include <gtest/gtest.h>

#include "quorin_common/testing/protocol_fixture.hpp"

namespace {

using namespace quorin_common::testing;
namespace w = quorin_common::wire;
using quorin_common::models::DriverCapability;
using quorin_common::protocol::api::DriverInfo;
using quorin_common::protocol::api::ServerStatus;

TEST(ServerStatus, ReadsAllFiveCounts) {
  // The largest accepted number is 18446744073709551615, or 2^64 - 1. A negative number fails on
  // its value, while 1e3 fails on its type: it counts as floating point although it is whole. The
  // expected type reads u64 for uptime_secs and usize for the three counts. Four elements fail at
  // the closing bracket, column 11, and a sixth one fails where it starts, column 14.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"version":"1.4.2","uptime_secs":0,"active_connections":0,"devices_total":0,"devices_online":0,"x":[]})",
       R"({"version":"1.4.2","uptime_secs":0,"active_connections":0,"devices_total":0,"devices_online":0})"},
      {R"(["1.0",18446744073709551615,1,2,18446744073709551615])",
       R"({"version":"1.0","uptime_secs":18446744073709551615,"active_connections":1,"devices_total":2,)"
       R"("devices_online":18446744073709551615})"},
      {R"({"version":"1","uptime_secs":1,"active_connections":1,"devices_total":1})",
       "missing field `devices_online` at line 1 column 72"},
      {R"({"devices_online":1})", "missing field `version` at line 1 column 20"},
      {R"({"version":"1","uptime_secs":-1,"active_connections":1,"devices_total":1,"devices_online":1})",
       "invalid value: integer `-1`, expected u64 at line 1 column 31"},
      {R"({"version":"1","uptime_secs":1,"active_connections":-1,"devices_total":1,"devices_online":1})",
       "invalid value: integer `-1`, expected usize at line 1 column 54"},
      {R"({"version":"1","uptime_secs":1,"active_connections":1,"devices_total":1e3,"devices_online":1})",
       "invalid type: floating point `1000.0`, expected usize at line 1 column 73"},
      {R"({"version":"1","uptime_secs":1,"active_connections":1,"devices_total":1,"devices_online":"1"})",
       "invalid type: string \"1\", expected usize at line 1 column 92"},
      {R"(["1",1,1,1])", "invalid length 4, expected struct ServerStatus with 5 elements at line 1 column 11"},
      {R"(["1",1,1,1,1,1])", "trailing characters at line 1 column 14"},
  };
  for (const auto& [doc, expected] : cases) EXPECT_EQ(written_or_error<ServerStatus>(doc), expected) << doc;
}

TEST(DriverInfo, ReadsWithDefaults) {
  // Defaults fill in for missing members, so three elements are enough for an array and two are
  // not. A null for enabled does not count as missing and is refused. The device count has 32
  // bits: 4294967295 passes and 4294967296, one more, is out of range.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"device_type":"custom-x","display_name":"Драйвер","capabilities":[]})",
       R"({"device_type":"custom-x","display_name":"Драйвер","capabilities":[],"enabled":true,"device_count":0})"},
      {R"({"device_type":"t","display_name":"d","capabilities":["current_values","hourly_archive"],"enabled":false,"device_count":4294967295})",
       R"({"device_type":"t","display_name":"d","capabilities":["current_values","hourly_archive"],"enabled":false,)"
       R"("device_count":4294967295})"},
      {R"(["t","d",[]])", R"({"device_type":"t","display_name":"d","capabilities":[],"enabled":true,"device_count":0})"},
      {R"(["t","d"])", "invalid length 2, expected struct DriverInfo with 5 elements at line 1 column 9"},
      {R"({"device_type":"t","display_name":"d","capabilities":[],"enabled":null})",
       "invalid type: null, expected a boolean at line 1 column 70"},
      {R"({"device_type":"t","display_name":"d","capabilities":[],"device_count":4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 81"},
      {R"({"display_name":"d"})", "missing field `device_type` at line 1 column 20"},
      {R"({"device_type":"t","display_name":"d"})", "missing field `capabilities` at line 1 column 38"},
  };
  for (const auto& [doc, expected] : cases) EXPECT_EQ(written_or_error<DriverInfo>(doc), expected) << doc;

  // An empty list is a valid reply and not an error.
  auto list = w::from_body<std::vector<DriverInfo>>("[]");
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->empty());

  auto drivers = w::from_body<std::vector<DriverInfo>>(
      R"([{"device_type":"a","display_name":"A","capabilities":["current_values"]},{"device_type":"b","display_name":"B","capabilities":[]}])");
  ASSERT_TRUE(drivers);
  // Guards the indexing below, which would be out of bounds on a shorter list.
  ASSERT_EQ(drivers->size(), 2u);
  // Elements must keep their order and their own capabilities: the first driver has one, the
  // second none.
  EXPECT_EQ((*drivers)[0].capabilities, std::vector<DriverCapability>{DriverCapability::CurrentValues});
  EXPECT_TRUE((*drivers)[1].capabilities.empty());
}

}  // namespace
