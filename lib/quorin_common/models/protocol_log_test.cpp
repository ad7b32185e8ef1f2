/*
 * Tests how a ProtocolLog and its nested entries are read from JSON, as objects and as arrays.
 * log_with builds object bodies from a fixed set of required keys, so most rejection cases add
 * just the one fragment under test. Positional cases build on a shared array prefix in the same
 * way. The expected error texts are compared whole, which also shows which field or rule was the
 * first to fail.
 */
#include "quorin_common/models/protocol_log.hpp"

#include <gtest/gtest.h>

#include <string>

#include "quorin_common/testing/outcome.hpp"
#include "quorin_common/wire/decode.hpp"

namespace {

using quorin_common::models::ExchangeEntry;
using quorin_common::models::LogEntry;
using quorin_common::models::ProtocolLog;
using quorin_common::models::ReadingStatus;
using quorin_common::wire::from_body;

// Holds the six required members without the enclosing braces, so that log_with can append more.
// result_status stands last, and the missing-status case in Rejections depends on that.
constexpr std::string_view kRequired =
    R"("device_id":"1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d","timestamp":"2024-07-01T10:00:00Z",)"
    R"("session_id":"5d4c3b2a-1f0e-4d9c-8b7a-6f5e4d3c2b1a","exchanges":[],"total_duration_ms":1500,)"
    R"("result_status":"timeout")";

// Adds the comma only when there is something to append, because a trailing comma would make the
// JSON malformed. log_with("") therefore gives the smallest valid log.
std::string log_with(std::string_view extra) {
  std::string s = "{" + std::string(kRequired);
  if (!extra.empty()) s.append(",").append(extra);
  return s + "}";
}

using quorin_common::testing::error_of;

TEST(ProtocolLog, RequiredKeysOnlyGiveZeroCountersAndNoLines) {
  auto r = from_body<ProtocolLog>(log_with(""));
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(r->device_id.to_string(), "1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d");
  EXPECT_EQ(r->session_id.to_string(), "5d4c3b2a-1f0e-4d9c-8b7a-6f5e4d3c2b1a");
  EXPECT_EQ(r->timestamp.to_rfc3339(), "2024-07-01T10:00:00Z");
  EXPECT_TRUE(r->exchanges.empty());
  EXPECT_EQ(r->total_duration_ms, 1500u);
  // The bare string "timeout" reads as a status without text.
  EXPECT_EQ(r->result_status, ReadingStatus::timeout());
  EXPECT_EQ(r->bytes_tx_ok + r->bytes_rx_ok + r->bytes_tx_err + r->bytes_rx_err, 0u);
  EXPECT_EQ(r->exchanges_ok, 0u);
  EXPECT_EQ(r->exchanges_err, 0u);
  EXPECT_TRUE(r->log_lines.empty());
}

TEST(ProtocolLog, ReadsExchangesLinesAndCounters) {
  // The three exchanges differ in their error key: absent, null and an empty text. The two
  // counters at their maximum, 18446744073709551615 and 4294967295, check the full width of u64
  // and u32.
  std::string body =
      R"({"device_id":"1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d","timestamp":"2024-07-01T10:00:00Z",)"
      R"("session_id":"5d4c3b2a-1f0e-4d9c-8b7a-6f5e4d3c2b1a",)"
      R"("exchanges":[{"sequence":0,"request_hex":"01 03","response_hex":"","duration_ms":12,"description":"чтение"},)"
      R"({"sequence":1,"request_hex":"02","response_hex":"ff","duration_ms":3,"description":"d","error":null},)"
      R"({"sequence":2,"request_hex":"03","response_hex":"","duration_ms":0,"description":"d","error":""}],)"
      R"("total_duration_ms":0,"result_status":{"device_error":"E5"},)"
      R"("bytes_tx_ok":18446744073709551615,"bytes_rx_ok":2,"bytes_tx_err":3,"bytes_rx_err":4,"exchanges_ok":5,)"
      R"("exchanges_err":4294967295,"log_lines":[{"after_sequence":0,"text":"старт"},{"after_sequence":3,"text":"t"}]})";
  auto log = from_body<ProtocolLog>(body);
  ASSERT_TRUE(log) << log.error().to_string();
  ASSERT_EQ(log->exchanges.size(), 3u);
  EXPECT_EQ(log->exchanges[0], (ExchangeEntry{0, "01 03", "", 12, "чтение", std::nullopt}));
  EXPECT_FALSE(log->exchanges[1].error);
  // Comparing the optional with "" holds only when a value is present, so this tells an empty
  // error text apart from no error.
  EXPECT_EQ(log->exchanges[2].error, "");
  // A device error arrives as an object with one key, whose value becomes the status text.
  EXPECT_EQ(log->result_status, ReadingStatus::device_error("E5"));
  EXPECT_EQ(log->bytes_tx_ok, 18446744073709551615u);
  EXPECT_EQ(log->exchanges_err, 4294967295u);
  EXPECT_EQ(log->log_lines, (std::vector<LogEntry>{{0, "старт"}, {3, "t"}}));

  // Copies are deep and compare field by field.
  ProtocolLog copy = *log;
  EXPECT_EQ(copy, *log);
  copy.log_lines[1].text = "u";
  EXPECT_NE(copy, *log);
  EXPECT_EQ(log->log_lines[1].text, "t");
  copy = *log;
  // The second exchange had no error, so giving it an empty one has to make the logs unequal.
  copy.exchanges[1].error = "";
  EXPECT_NE(copy, *log);
}

TEST(ProtocolLog, Rejections) {
  // The first member is a std::string because log_with returns a temporary; a string_view to it
  // would dangle once the array is initialized.
  const std::pair<std::string, std::string_view> cases[] = {
      {log_with(R"("log_lines":null)"), "invalid type: null, expected a sequence"},
      {log_with(R"("bytes_tx_ok":null)"), "invalid type: null, expected u64"},
      {log_with(R"("exchanges_ok":4294967296)"), "invalid value: integer `4294967296`, expected u32"},
      {log_with(R"("bytes_rx_err":-1)"), "invalid value: integer `-1`, expected u64"},
      {log_with(R"("exchanges_err":1.0)"), "invalid type: floating point `1.0`, expected u32"},
      {log_with(R"("log_lines":[{"after_sequence":0}])"), "missing field `text`"},
      {log_with(R"("log_lines":[{"text":"x"}])"), "missing field `after_sequence`"},
      {log_with(R"("exchanges":[])"), "duplicate field `exchanges`"},
      {"{}", "missing field `device_id`"},
      {R"({"device_id":"1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d","exchanges":[]})", "missing field `timestamp`"},
  };
  // Counters and log_lines may be absent but not null, and 1.0 is no integer even though its
  // fraction is zero. A second exchanges key fails although both values are the same empty list.
  // When several keys are missing, the first in field order is named, as "{}" shows with
  // device_id.
  for (const auto& [json, message] : cases) EXPECT_EQ(error_of<ProtocolLog>(json), message) << json;

  std::string no_status(log_with(""));
  // Erases from the comma before result_status to the end of the string, closing brace included,
  // so the brace is added again in the check below.
  no_status.erase(no_status.find(R"(,"result_status")"));
  EXPECT_EQ(error_of<ProtocolLog>(no_status + "}"), "missing field `result_status`");
  std::string bad_status = log_with("");
  // The 9 is the length of "timeout" with its two quotes.
  bad_status.replace(bad_status.find("\"timeout\""), 9, "\"late\"");
  // The wording of the message is left open here; the check only rules out the text "no error".
  EXPECT_NE(error_of<ProtocolLog>(bad_status), "no error");

  EXPECT_EQ(error_of<ExchangeEntry>(R"({"request_hex":"","response_hex":"","duration_ms":1,"description":""})"),
            "missing field `sequence`");
  EXPECT_EQ(error_of<ExchangeEntry>(R"({"sequence":1,"request_hex":"","response_hex":"","description":""})"),
            "missing field `duration_ms`");
  EXPECT_EQ(error_of<ExchangeEntry>(R"({"sequence":1,"request_hex":7,"response_hex":"","duration_ms":1,"description":""})"),
            "invalid type: integer `7`, expected a string");
}

TEST(ProtocolLog, PositionalForms) {
  // Left without its closing bracket so that each case can end the array or add elements. The
  // nested exchange is positional too, with null in the place of error.
  const std::string six = R"(["1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d","2024-07-01T10:00:00Z",)"
                          R"("5d4c3b2a-1f0e-4d9c-8b7a-6f5e4d3c2b1a",[[3,"a","b",4,"c",null]],5,"ok")";
  auto r = from_body<ProtocolLog>(six + "]");
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(r->exchanges, (std::vector<ExchangeEntry>{{3, "a", "b", 4, "c", std::nullopt}}));
  EXPECT_TRUE(r->log_lines.empty());
  // Elements seven to twelve are 1 to 6, so exchanges_err, the twelfth field, gets 6. The
  // thirteenth is the list of lines, with a single entry in array form.
  auto thirteen = from_body<ProtocolLog>(six + R"(,1,2,3,4,5,6,[[1,"x"]]])");
  ASSERT_TRUE(thirteen) << thirteen.error().to_string();
  EXPECT_EQ(thirteen->exchanges_err, 6u);
  EXPECT_EQ(thirteen->log_lines, (std::vector<LogEntry>{{1, "x"}}));

  // Five elements end before result_status, which is required. The message still counts all 13
  // fields, not the six that have to be there.
  EXPECT_EQ(error_of<ProtocolLog>(R"(["1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d","2024-07-01T10:00:00Z",)"
                                  R"("5d4c3b2a-1f0e-4d9c-8b7a-6f5e4d3c2b1a",[],5])"),
            "invalid length 5, expected struct ProtocolLog with 13 elements");
  EXPECT_EQ(error_of<ProtocolLog>(six + R"(,1,2,3,4,5,6,[],7])"), "trailing characters");
  EXPECT_EQ(error_of<ExchangeEntry>(R"([3,"a","b",4,"c"])"),
            "invalid length 5, expected struct ExchangeEntry with 6 elements");
  // Both LogEntry fields are required, so one element is too few and a third is left over as
  // trailing characters.
  EXPECT_EQ(error_of<LogEntry>("[1]"), "invalid length 1, expected struct LogEntry with 2 elements");
  EXPECT_EQ(error_of<LogEntry>(R"([1,"a",2])"), "trailing characters");
}

}  // namespace
