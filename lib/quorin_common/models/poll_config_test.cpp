/*
 * Pins the JSON form of PollConfig: defaults for missing keys, array input by position, the
 * numeric limits and the messages for bad values. Results are compared both as structs and as
 * written text, so a wrong default and a wrong key order each show up.
 */
#include "quorin_common/models/poll_config.hpp"

#include <gtest/gtest.h>

#include <string>

#include "quorin_common/testing/outcome.hpp"
#include "quorin_common/wire/decode.hpp"

namespace {

using quorin_common::models::PollConfig;
using quorin_common::wire::from_body;
using quorin_common::wire::to_json;

// Spells out the defaults as literals in field order, so changing a member initializer or moving a
// field breaks the comparison.
constexpr std::string_view kDefaultText =
    R"({"read_retries":3,"connect_retries":3,"connect_timeout_ms":8000,"response_timeout_ms":5000,)"
    R"("assembly_timeout_ms":1500,"overwrite_existing":false,"expected_records_per_day":24,)"
    R"("traffic_stats_period_hours":24})";

std::string error_of(std::string_view body) { return quorin_common::testing::error_of<PollConfig>(body); }

TEST(PollConfig, EmptyObjectAndEmptyArrayGiveTheDefaults) {
  // The last body shows that an unknown key is skipped together with its nested value, null
  // included.
  for (std::string_view body : {"{}", "[]", " { } ", R"({"unknown":[1,{"a":null}]})"}) {
    auto r = from_body<PollConfig>(body);
    ASSERT_TRUE(r) << body;
    EXPECT_EQ(to_json(*r), kDefaultText) << body;
    EXPECT_EQ(*r, PollConfig{});
  }
  EXPECT_EQ(to_json(PollConfig{}), kDefaultText);
}

TEST(PollConfig, ReadsGivenFieldsKeepingDefaultsForTheRest) {
  auto overwrite = from_body<PollConfig>(R"({"overwrite_existing":true})");
  ASSERT_TRUE(overwrite);
  PollConfig expected;
  expected.overwrite_existing = true;
  EXPECT_EQ(*overwrite, expected);

  // Two elements fill the first two fields by position, and the other six keep their defaults.
  auto positional = from_body<PollConfig>("[5,5]");
  ASSERT_TRUE(positional);
  expected = PollConfig{};
  expected.read_retries = 5;
  expected.connect_retries = 5;
  EXPECT_EQ(*positional, expected);

  // All eight positions are given. The sixth has to be a boolean because overwrite_existing stands
  // there, and 0 is accepted for read_retries.
  auto all = from_body<PollConfig>("[0,1,2,3,4,true,6,7]");
  ASSERT_TRUE(all);
  EXPECT_EQ(to_json(*all),
            R"({"read_retries":0,"connect_retries":1,"connect_timeout_ms":2,"response_timeout_ms":3,)"
            R"("assembly_timeout_ms":4,"overwrite_existing":true,"expected_records_per_day":6,)"
            R"("traffic_stats_period_hours":7})");
}

TEST(PollConfig, WidestValuesRoundTrip) {
  const std::string text =
      R"({"read_retries":4294967295,"connect_retries":0,"connect_timeout_ms":18446744073709551615,)"
      R"("response_timeout_ms":0,"assembly_timeout_ms":18446744073709551615,"overwrite_existing":true,)"
      R"("expected_records_per_day":4294967295,"traffic_stats_period_hours":720})";
  // Takes the largest u32 and u64 values through a read and a write; a detour through double would
  // lose the last digits of 18446744073709551615.
  auto r = from_body<PollConfig>(text);
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(r->connect_timeout_ms, 18446744073709551615u);
  EXPECT_EQ(to_json(*r), text);
  auto again = from_body<PollConfig>(to_json(*r));
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *r);
}

TEST(PollConfig, Rejections) {
  // Each field is defaulted, yet an explicit null is an error: only an absent key takes the
  // default. 1e3 is refused although it equals 1000, since exponent notation reads as a float.
  // 4294967296 is one above the u32 limit, and a ninth array element counts as trailing
  // characters.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"read_retries":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"read_retries":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"response_timeout_ms":1.5})", "invalid type: floating point `1.5`, expected u64"},
      {R"({"response_timeout_ms":1e3})", "invalid type: floating point `1000.0`, expected u64"},
      {R"({"read_retries":"3"})", "invalid type: string \"3\", expected u32"},
      {R"({"read_retries":null})", "invalid type: null, expected u32"},
      {R"({"overwrite_existing":null})", "invalid type: null, expected a boolean"},
      {R"({"overwrite_existing":0})", "invalid type: integer `0`, expected a boolean"},
      {R"({"expected_records_per_day":{}})", "invalid type: map, expected u32"},
      {R"({"read_retries":1,"read_retries":1})", "duplicate field `read_retries`"},
      {"[0,1,2,3,4,true,6,7,8]", "trailing characters"},
      {"null", "invalid type: null, expected struct PollConfig"},
  };
  for (auto [json, message] : cases) EXPECT_EQ(error_of(json), message) << json;
  // Beyond the 64-bit range a number reads as a float.
  EXPECT_EQ(error_of(R"({"connect_timeout_ms":18446744073709551616})"),
            "invalid type: floating point `1.8446744073709552e+19`, expected u64");
}

}  // namespace
