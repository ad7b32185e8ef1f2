/*
 * Checks the JSON of the messages that start and stop a poll. The request is tested by writing
 * alone, with its key order and nulls spelt out. The two replies are read from a document and
 * written again, and the result or the error text is compared with the expected string.
 */
#include <gtest/gtest.h>

#include "quorin_common/protocol/api.hpp"
#include "quorin_common/testing/protocol_fixture.hpp"

namespace {

using namespace quorin_common::testing;
namespace w = quorin_common::wire;
using quorin_common::protocol::api::PollDataType;
using quorin_common::protocol::api::StartPollRequest;
using quorin_common::protocol::api::StartPollResponse;
using quorin_common::protocol::api::StopPollResponse;

TEST(StartPollRequest, WritesSixKeysInOrderWithNulls) {
  // Midnight at +03:00 is 21:00 UTC on the day before, which in the leap year 2024 is 29 February.
  // The parse results are dereferenced unchecked, so these literals must stay valid times.
  auto from = *w::DateTime::parse("2024-03-01T00:00:00+03:00");
  auto to = *w::DateTime::parse("2024-03-02T00:00:00.125Z");
  // An index of 0 must be written as 0 and stay distinct from an absent one, which gives null. An
  // empty list of types is written as [].
  const std::pair<StartPollRequest, std::string> cases[] = {
      {{{PollDataType::Hourly}, false, from, to, std::nullopt, std::nullopt},
       R"({"data_types":["hourly"],"hex_data":false,"from":"2024-02-29T21:00:00Z",)"
       R"("to":"2024-03-02T00:00:00.125Z","from_index":null,"max_records":null})"},
      {{{PollDataType::EmergencyDaily, PollDataType::Current}, true, std::nullopt, std::nullopt, 0, 65535},
       R"({"data_types":["emergency_daily","current"],"hex_data":true,"from":null,"to":null,"from_index":0,)"
       R"("max_records":65535})"},
      {{{}, false, std::nullopt, to, std::nullopt, 10},
       R"({"data_types":[],"hex_data":false,"from":null,"to":"2024-03-02T00:00:00.125Z","from_index":null,)"
       R"("max_records":10})"},
  };
  for (const auto& [request, expected] : cases) EXPECT_EQ(w::to_json(request), expected);
}

TEST(PollResponses, ReadSessionAndStopResult) {
  const std::string id(kId);
  // The extra status key is dropped, and the id in capitals must come back spelt as kId. The text
  // "abc" fails at its closing quote, column 19, while the number 1 fails where it stands, column
  // 15.
  const std::pair<std::string, std::string> start[] = {
      {"{\"session_id\":\"" + id + "\",\"status\":\"started\"}", "{\"session_id\":\"" + id + "\"}"},
      {"[\"67E55044-10B1-426F-9247-BB680E5FE0C8\"]", "{\"session_id\":\"" + id + "\"}"},
      {R"({})", "missing field `session_id` at line 1 column 2"},
      {R"({"session_id":"abc"})",
       "UUID parsing failed: invalid length: expected length 32 for simple format, found 3 at line 1 column 19"},
      {R"({"session_id":1})", "invalid type: integer `1`, expected a formatted UUID string at line 1 column 15"},
      {R"([])", "invalid length 0, expected struct StartPollResponse with 1 element at line 1 column 2"},
  };
  for (const auto& [doc, expected] : start) EXPECT_EQ(written_or_error<StartPollResponse>(doc), expected) << doc;

  // A repeated key is an error even with an equal value, and it is found at the end of the second
  // key, column 25, before that value is read. In [true,false] the surplus element starts at
  // column 7. Neither 1 nor "true" is converted to a boolean.
  const std::pair<std::string, std::string> stop[] = {
      {R"({"stopped":false})", R"({"stopped":false})"},
      {R"([true])", R"({"stopped":true})"},
      {R"({"stopped":1})", "invalid type: integer `1`, expected a boolean at line 1 column 12"},
      {R"({"stopped":"true"})", "invalid type: string \"true\", expected a boolean at line 1 column 17"},
      {R"({"stopped":true,"stopped":true})", "duplicate field `stopped` at line 1 column 25"},
      {R"([true,false])", "trailing characters at line 1 column 7"},
  };
  for (const auto& [doc, expected] : stop) EXPECT_EQ(written_or_error<StopPollResponse>(doc), expected) << doc;
}

}  // namespace
