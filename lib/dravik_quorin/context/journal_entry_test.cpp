/*
 * Checks both ways of building a journal entry by comparing the whole result with an expected
 * entry, so a field that lands in the wrong place fails the test. Stored records are built
 * directly as structs, while the live message is decoded from JSON first and so covers the path
 * from the wire text to the entry.
 */
#include "dravik_quorin/context/journal_entry.hpp"

#include <gtest/gtest.h>

#include "quorin_common/wire/decode.hpp"

namespace dravik_quorin::context {
namespace {

namespace ws = quorin_common::protocol::ws;
using quorin_common::wire::DateTime;
using quorin_common::wire::Uuid;

const Uuid kRule = *Uuid::parse("5c000000-0000-4000-8000-000000000001");
const Uuid kDevice = *Uuid::parse("DE000000-0000-4000-8000-000000000002");

TEST(SchedulerJournalEntry, FromTheJournalRecordTheLevelTextPicksTheLevel) {
  const std::pair<std::string, JournalLevel> cases[] = {
      {"error", JournalLevel::Error}, {"warning", JournalLevel::Warning}, {"info", JournalLevel::Info},
      {"Error", JournalLevel::Info},  {"warn", JournalLevel::Info},       {"", JournalLevel::Info},
  };
  // The last three rows differ from the known words in case, in length or by being empty, and must
  // fall back to Info.
  for (const auto& [text, level] : cases) {
    // The record lists its fields in another order than the entry: here the rule name comes second
    // and the message fifth, there the message is third.
    api::SchedulerJournalDto dto{*DateTime::parse("2025-02-28T23:50:00.123456789Z"), "Часовые архивы", kDevice, "ТВ7 №1",
                                 "Опрос завершён", text, quorin_common::models::JournalProgress{"hourly", 72, 72},
                                 "poll-1"};
    const SchedulerJournalEntry expected{dto.timestamp, level,       "Опрос завершён", "Часовые архивы", kDevice,
                                         "ТВ7 №1",      dto.progress, "poll-1"};
    EXPECT_EQ(SchedulerJournalEntry::from_dto(dto), expected) << text;
  }
}

TEST(SchedulerJournalEntry, FromALiveMessageTheRuleIdGoesAndTheProgressIdBecomesText) {
  auto message = quorin_common::wire::from_ws_text<ws::WsServerMessage>(
      R"({"type":"scheduler_log","data":{"timestamp":"2024-05-01T12:00:00.5+02:00","rule_id":"5c000000-0000-4000-8000-000000000001",)"
      R"("rule_name":"R","device_id":null,"device_name":"D","message":"m","level":"warning",)"
      R"("progress":{"phase":"p","current":1,"total":4},"progress_id":"0F8FAD5B-D9CB-469F-A165-70867728950E"}})");
  // Must stop the test here, as the next statement dereferences the decoded message.
  ASSERT_TRUE(message) << message.error().to_string();
  const auto entry = SchedulerJournalEntry::from_ws(*message->get_if<ws::WsServerMessage::SchedulerLog>());
  // 12:00:00.5 at +02:00 is the instant 10:00:00.5 UTC, and the upper-case UUID comes back in
  // lower case.
  const SchedulerJournalEntry expected{*DateTime::parse("2024-05-01T10:00:00.5Z"),
                                       JournalLevel::Warning,
                                       "m",
                                       "R",
                                       std::nullopt,
                                       "D",
                                       quorin_common::models::JournalProgress{"p", 1, 4},
                                       "0f8fad5b-d9cb-469f-a165-70867728950e"};
  EXPECT_EQ(entry, expected);
  // Changing one optional field must break equality, which shows that the comparison above does
  // look at the device name.
  auto other = expected;
  other.device_name = std::nullopt;
  EXPECT_NE(entry, other);
}

}  // namespace
}  // namespace dravik_quorin::context
