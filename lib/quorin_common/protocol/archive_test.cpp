/*
 * Checks the archive and override bodies. The list responses and the deletion response are read
 * from text and compared with their rewritten JSON or with the exact error, while two replies are
 * also decoded into structs to look at their elements. The override request goes the other way: a
 * struct is filled and only its written JSON is compared. Expected columns depend on the exact
 * length of the documents, so editing a document shifts them.
 */
#include "quorin_common/protocol/archive.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "quorin_common/testing/protocol_fixture.hpp"

namespace {

using namespace quorin_common::testing;
namespace w = quorin_common::wire;
using quorin_common::protocol::api::ArchiveDeleteResponse;
using quorin_common::protocol::api::ArchiveStatusResponse;
using quorin_common::protocol::api::DeviceReadingStatusResponse;
using quorin_common::protocol::api::OverrideListResponse;
using quorin_common::protocol::api::OverrideUpsertRequest;
using quorin_common::protocol::api::PollDataType;

// The six numbers differ, so a value stored in the wrong member can be told apart.
const std::string kStatus = "{\"device_id\":\"" + std::string(kId) +
                            "\",\"hourly_count\":1,\"hourly_expected\":2,\"daily_count\":3,\"daily_expected\":4,"
                            "\"monthly_count\":5,\"error_count\":6}";

TEST(ArchiveResponses, ReadListsAndEmptyLists) {
  // The four documents cover an empty list under each key, an unknown key "x" that is skipped, and
  // the array form, where [[]] is a record whose single field is an empty list.
  EXPECT_EQ(written_or_error<DeviceReadingStatusResponse>(R"({"statuses":[]})"), R"({"statuses":[]})");
  EXPECT_EQ(written_or_error<ArchiveStatusResponse>(R"({"statuses":[],"x":1})"), R"({"statuses":[]})");
  EXPECT_EQ(written_or_error<OverrideListResponse>(R"({"overrides":[]})"), R"({"overrides":[]})");
  EXPECT_EQ(written_or_error<DeviceReadingStatusResponse>(R"([[]])"), R"({"statuses":[]})");

  auto statuses = w::from_body<DeviceReadingStatusResponse>(R"({"statuses":[)" + kStatus + "," + kStatus + "]}");
  // The assertion ends the test here on failure, so the result is not dereferenced without a
  // value.
  ASSERT_TRUE(statuses) << statuses.error().to_string();
  ASSERT_EQ(statuses->statuses.size(), 2u);
  EXPECT_EQ(statuses->statuses[1].error_count, 6u);

  auto archive = w::from_body<ArchiveStatusResponse>(
      "{\"statuses\":[{\"device_id\":\"" + std::string(kId) +
      "\",\"year\":2024,\"month\":3,\"data_type\":\"daily\",\"days\":{\"5\":[1,2]},\"updated_at\":"
      "\"2024-03-05T10:00:00Z\"}]}");
  ASSERT_TRUE(archive) << archive.error().to_string();
  ASSERT_EQ(archive->statuses.size(), 1u);
  EXPECT_EQ(archive->statuses[0].data_type, PollDataType::Daily);
  // JSON object keys are strings, so "5" has to be turned into the number 5 to be found.
  EXPECT_EQ(archive->statuses[0].days.at(5), (std::vector<std::uint32_t>{1, 2}));

  // The second status has only its device_id, so the error names hourly_count, the next required
  // key, at that element's closing brace. A repeated key is refused as soon as it has been read,
  // at column 25, before its value.
  const std::pair<std::string, std::string> failures[] = {
      {R"({})", "missing field `statuses` at line 1 column 2"},
      {R"({"statuses":null})", "invalid type: null, expected a sequence at line 1 column 16"},
      // One bad element fails the whole reply.
      {R"({"statuses":[)" + kStatus + R"(,{"device_id":")" + std::string(kId) + R"("}]})",
       "missing field `hourly_count` at line 1 column 224"},
      {R"({"statuses":[],"statuses":[]})", "duplicate field `statuses` at line 1 column 25"},
  };
  for (const auto& [doc, expected] : failures) EXPECT_EQ(written_or_error<DeviceReadingStatusResponse>(doc), expected) << doc;
  EXPECT_EQ(written_or_error<OverrideListResponse>(R"({"overrides":[{}]})"), "missing field `id` at line 1 column 16");
}

TEST(ArchiveDeleteResponse, ReadsCountScopeAndEntity) {
  // Keys may come in any order but are written in table order. When two are missing, the first in
  // table order is reported, so a body with only entity_id names deleted_readings. The scope is
  // plain text, and a number is not converted to a string for entity_id.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"deleted_readings":0,"scope":"all","entity_id":"x"})",
       R"({"deleted_readings":0,"scope":"all","entity_id":"x"})"},
      {R"({"entity_id":"e","scope":"hour","deleted_readings":18446744073709551615})",
       R"({"deleted_readings":18446744073709551615,"scope":"hour","entity_id":"e"})"},
      {R"([7,"day","e"])", R"({"deleted_readings":7,"scope":"day","entity_id":"e"})"},
      {R"([7,"day"])", "invalid length 2, expected struct ArchiveDeleteResponse with 3 elements at line 1 column 9"},
      {R"({"deleted_readings":1,"scope":"all","entity_id":5})",
       "invalid type: integer `5`, expected a string at line 1 column 49"},
      {R"({"deleted_readings":-1,"scope":"all","entity_id":"e"})",
       "invalid value: integer `-1`, expected u64 at line 1 column 22"},
      {R"({"deleted_readings":1.5,"scope":"all","entity_id":"e"})",
       "invalid type: floating point `1.5`, expected u64 at line 1 column 23"},
      {R"({"entity_id":"e"})", "missing field `deleted_readings` at line 1 column 17"},
      {R"({"deleted_readings":1,"entity_id":"e"})", "missing field `scope` at line 1 column 38"},
  };
  for (const auto& [doc, expected] : cases) EXPECT_EQ(written_or_error<ArchiveDeleteResponse>(doc), expected) << doc;
}

TEST(OverrideUpsertRequest, LeavesOutAbsentTextAndComment) {
  // One request is changed step by step, so each expected text also depends on what the earlier
  // steps left set.
  OverrideUpsertRequest r;
  r.device_id = *w::Uuid::parse(kId);
  r.timestamp = *w::DateTime::parse("2024-03-01T10:00:00+03:00");
  r.data_type = PollDataType::Hourly;
  r.param_name = "Q1";
  r.override_value = 12.5;
  // The time is written in UTC: 10:00 at +03:00 becomes 07:00Z. The text stops just before the
  // value of param_name, so each check can supply its own ending.
  const std::string head = "{\"device_id\":\"" + std::string(kId) +
                           "\",\"timestamp\":\"2024-03-01T07:00:00Z\",\"data_type\":\"hourly\",\"param_name\":";
  EXPECT_EQ(w::to_json(r), head + R"("Q1","override_value":12.5})");

  // A whole number keeps its fraction when written, as 3.0. Only the comment is set, so
  // override_text is still left out.
  r.override_value = 3;
  r.comment = "проверено";
  EXPECT_EQ(w::to_json(r), head + R"("Q1","override_value":3.0,"comment":"проверено"})");

  // An empty string is present and therefore written, unlike an empty optional. Infinity has no
  // JSON number and becomes null, yet its key stays.
  r.override_text = "";
  r.override_value = std::numeric_limits<double>::infinity();
  EXPECT_EQ(w::to_json(r), head + R"("Q1","override_value":null,"override_text":"","comment":"проверено"})");

  // Resetting both optionals removes their keys again. NaN is written as null like infinity, and
  // the quote, backslash and newline in the name come out escaped.
  r.override_text.reset();
  r.comment.reset();
  r.override_value = std::numeric_limits<double>::quiet_NaN();
  r.param_name = "a\"b\\c\nd";
  EXPECT_EQ(w::to_json(r), head + R"("a\"b\\c\nd","override_value":null})");
}

}  // namespace
