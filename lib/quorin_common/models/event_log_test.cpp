/*
 * Checks how journal entries are read from JSON: values, defaults, accepted spellings and exact
 * failure texts. entry_with builds a valid entry as text, and the tests vary it by adding members,
 * swapping the action or editing substrings. error_of then returns the decoding error as text, or
 * "no error" when reading succeeds.
 */
#include "quorin_common/models/event_log.hpp"

#include <gtest/gtest.h>

#include <string>

#include "quorin_common/testing/outcome.hpp"
#include "quorin_common/wire/decode.hpp"

namespace {

using quorin_common::models::to_string;
using quorin_common::models::EntityType;
using quorin_common::models::EventAction;
using quorin_common::models::EventLog;
using quorin_common::wire::DateTime;
using quorin_common::wire::from_body;
using quorin_common::wire::Value;

// The quotes belong to the constant, so it can be spliced in, or found and replaced, as a whole
// JSON string.
constexpr std::string_view kId = "\"3b8e1f7a-2c4d-4e5f-8a9b-0c1d2e3f4a5b\"";

// An entry with the required keys and `extra` members after them.
std::string entry_with(std::string_view extra, std::string_view action = "\"login_failed\"") {
  // The action goes in raw, so callers pass JSON with its quotes; that lets a test put null, 3 or
  // an object there.
  std::string s = "{\"id\":" + std::string(kId) + R"(,"user_id":"u-17","username":"ivanov","action":)" +
                  std::string(action) +
                  R"(,"entity_type":"auth","entity_id":"42","timestamp":"2024-05-01T08:00:00.125+02:00")";
  // The comma comes only with extra members, since JSON allows none before the closing brace.
  if (!extra.empty()) s.append(",").append(extra);
  return s + "}";
}

std::string error_of(std::string_view body) { return quorin_common::testing::error_of<EventLog>(body); }

TEST(EventLog, ReadsEntryWithoutOptionalFields) {
  auto r = from_body<EventLog>(entry_with(""));
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(r->id.to_string(), "3b8e1f7a-2c4d-4e5f-8a9b-0c1d2e3f4a5b");
  EXPECT_EQ(r->user_id, "u-17");
  EXPECT_EQ(r->username, "ivanov");
  EXPECT_EQ(r->action, EventAction::LoginFailed);
  EXPECT_EQ(static_cast<int>(r->action), 4);
  EXPECT_EQ(r->entity_type, EntityType::Auth);
  EXPECT_EQ(r->entity_id, "42");
  EXPECT_FALSE(r->entity_name);
  EXPECT_FALSE(r->details);
  // 08:00 at offset +02:00 is 06:00 in UTC; the milliseconds survive the conversion.
  EXPECT_EQ(r->timestamp.to_rfc3339(), "2024-05-01T06:00:00.125Z");

  // Explicit nulls must give the same entry as absent keys.
  auto nulls = from_body<EventLog>(entry_with(R"("entity_name":null,"details":null)"));
  ASSERT_TRUE(nulls);
  EXPECT_EQ(*nulls, *r);
}

TEST(EventLog, DetailsKeptAsJsonValue) {
  // Shows what is normalised: object keys come out sorted, and of a repeated key the last value,
  // here 2, wins. Array order stays.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"b":1,"a":[true,null]})", R"({"a":[true,null],"b":1})"},
      {R"([1,"x",{}])", R"([1,"x",{}])"},
      {R"("text")", R"("text")"},
      {"-2.5", "-2.5"},
      {"true", "true"},
      {R"({"k":1,"k":2})", R"({"k":2})"},
  };
  for (auto [details, written] : cases) {
    auto r = from_body<EventLog>(entry_with("\"details\":" + std::string(details)));
    ASSERT_TRUE(r) << details;
    ASSERT_TRUE(r->details) << details;
    EXPECT_EQ(quorin_common::wire::to_json(*r->details), written) << details;
  }
  // An empty name is a present value, unlike null.
  auto named = from_body<EventLog>(entry_with(R"("entity_name":"")"));
  ASSERT_TRUE(named);
  EXPECT_EQ(named->entity_name, "");
}

TEST(EventLog, ActionsAndEntityTypes) {
  // Must follow enum order, because the index is cast to the enumerator.
  const std::string_view actions[] = {"create", "update",        "delete",     "login",     "login_failed",
                                      "logout", "access_denied", "rule_start", "rule_stop", "role_assign"};
  for (std::size_t i = 0; i < std::size(actions); ++i) {
    auto a = static_cast<EventAction>(i);
    EXPECT_EQ(to_string(a), actions[i]);
    auto r = from_body<EventLog>(entry_with("", "\"" + std::string(actions[i]) + "\""));
    ASSERT_TRUE(r) << actions[i];
    EXPECT_EQ(r->action, a);
  }
  const std::string_view types[] = {"device", "facility", "schedule", "user", "archive", "role", "auth"};
  for (std::size_t i = 0; i < std::size(types); ++i) EXPECT_EQ(to_string(static_cast<EntityType>(i)), types[i]);
  EXPECT_EQ(sizeof(EventAction), 1u);
  EXPECT_EQ(sizeof(EntityType), 1u);

  // A variant may also come as an object with its name as key and null as value; a 1 in place of
  // null fails below.
  auto object_form = from_body<EventLog>(entry_with("", R"({"rule_stop":null})"));
  ASSERT_TRUE(object_form);
  EXPECT_EQ(object_form->action, EventAction::RuleStop);

  const std::string all_actions =
      "one of `create`, `update`, `delete`, `login`, `login_failed`, `logout`, `access_denied`, `rule_start`, "
      "`rule_stop`, `role_assign`";
  EXPECT_EQ(error_of(entry_with("", "\"LOGIN_FAILED\"")), "unknown variant `LOGIN_FAILED`, expected " + all_actions);
  EXPECT_EQ(error_of(entry_with("", "\"login-failed\"")), "unknown variant `login-failed`, expected " + all_actions);
  EXPECT_EQ(error_of(entry_with("", "null")), "expected value");
  EXPECT_EQ(error_of(entry_with("", "3")), "expected value");
  EXPECT_EQ(error_of(entry_with("", R"({"login":1})")), "invalid type: integer `1`, expected unit");

  std::string bad_type = entry_with("");
  // 6 is the length of "auth" with its quotes.
  bad_type.replace(bad_type.find("\"auth\""), 6, "\"Auth\"");
  EXPECT_EQ(error_of(bad_type),
            "unknown variant `Auth`, expected one of `device`, `facility`, `schedule`, `user`, `archive`, `role`, "
            "`auth`");
}

TEST(EventLog, IdsAndTimes) {
  std::string bad_id = entry_with("");
  bad_id.replace(bad_id.find(kId), kId.size(), "\"u-17\"");
  // The position counts from one: `u` is the first character of u-17.
  EXPECT_EQ(error_of(bad_id), "UUID parsing failed: invalid character: found `u` at 1");
  // The repeated key is reported, not its value, although 1 is no valid time either.
  EXPECT_EQ(error_of(entry_with(R"("timestamp":1)")), "duplicate field `timestamp`");
  std::string no_seconds = entry_with("");
  // Leaves 2024-05-01T08:00+02:00; only the failure is checked, not its text.
  no_seconds.replace(no_seconds.find("08:00:00.125"), 12, "08:00");
  EXPECT_NE(error_of(no_seconds), "no error");
}

TEST(EventLog, MissingFieldsAndPositionalForm) {
  EXPECT_EQ(error_of("{}"), "missing field `id`");
  // The report follows the field list, not the document, so `id` is named first.
  EXPECT_EQ(error_of(R"({"entity_type":"user","timestamp":"2024-05-01T08:00:00Z"})"), "missing field `id`");
  std::string no_entity_id = entry_with("");
  no_entity_id.replace(no_entity_id.find(R"("entity_id":"42",)"), 17, "");
  EXPECT_EQ(error_of(no_entity_id), "missing field `entity_id`");
  std::string no_time = entry_with("");
  // Cuts through to the end, closing brace included, hence the brace added next.
  no_time.erase(no_time.find(R"(,"timestamp")"));
  no_time += "}";
  EXPECT_EQ(error_of(no_time), "missing field `timestamp`");

  const std::string six = std::string("[") + std::string(kId) + R"(,"u","n","create","device","e")";
  // With seven elements the length reported is still 8: `details`, the eighth, may be absent, so
  // the reader gets as far as `timestamp` before it fails. With six it stops at `entity_name`,
  // which the array form does not let the sender leave out. A tenth element counts as trailing
  // characters.
  const std::pair<std::string, std::string_view> cases[] = {
      {"[]", "invalid length 0, expected struct EventLog with 9 elements"},
      {std::string("[") + std::string(kId) + "]", "invalid length 1, expected struct EventLog with 9 elements"},
      {six + "]", "invalid length 6, expected struct EventLog with 9 elements"},
      {six + ",null]", "invalid length 8, expected struct EventLog with 9 elements"},
      {six + ",null,{}]", "invalid length 8, expected struct EventLog with 9 elements"},
      {six + R"(,null,{},"2024-05-01T08:00:00Z",1])", "trailing characters"},
  };
  for (const auto& [json, message] : cases) EXPECT_EQ(error_of(json), message) << json;
  auto r = from_body<EventLog>(six + R"(,"имя",[1],"2024-05-01T08:00:00Z"])");
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(r->entity_name, "имя");
  EXPECT_EQ(r->details, (Value(quorin_common::wire::Array{Value(1)})));
}

}  // namespace
