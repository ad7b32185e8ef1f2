/*
 * Fixes the JSON form of the driver settings from both sides. Bodies are read with from_body and
 * compared with a struct or written back with to_json, and refused bodies are compared by their
 * message. Since the written text is compared byte for byte, key order and spacing are part of
 * what is checked.
 */
#include "quorin_common/config/config.hpp"

#include <gtest/gtest.h>

#include <string>

#include "quorin_common/testing/outcome.hpp"
#include "quorin_common/wire/decode.hpp"

namespace {

using quorin_common::config::default_dravik_connection;
using quorin_common::config::DravikDriverConfig;
using quorin_common::config::kDefaultDravikConnection;
using quorin_common::wire::from_body;
using quorin_common::wire::to_json;

std::string error_of(std::string_view body) { return quorin_common::testing::error_of<DravikDriverConfig>(body); }

TEST(DravikDriverConfig, DefaultConnectionHasTheFixedForm) {
  std::string c = default_dravik_connection();
  EXPECT_EQ(c, kDefaultDravikConnection);
  EXPECT_TRUE(c.starts_with("ws://"));
  EXPECT_TRUE(c.ends_with(":9344"));
  EXPECT_EQ(c.find('/', 5), std::string::npos);
  EXPECT_EQ(DravikDriverConfig{}.connection, c);
}

TEST(DravikDriverConfig, EmptyObjectAndEmptyArrayGiveTheDefaults) {
  const std::string expected = R"({"connection":")" + default_dravik_connection() +
                               R"(","enabled":false,"reconnect_interval_secs":10,"time_correction_enabled":false,)"
                               R"("time_correction_threshold_secs":300})";
  EXPECT_EQ(to_json(DravikDriverConfig{}), expected);
  // An unknown key is skipped together with its nested value, and an empty array leaves each field
  // at its default.
  for (std::string_view body : {"{}", "[]", R"({"other":{"x":[null]}})"}) {
    auto r = from_body<DravikDriverConfig>(body);
    ASSERT_TRUE(r) << body;
    EXPECT_EQ(*r, DravikDriverConfig{});
    EXPECT_EQ(to_json(*r), expected);
  }
  auto enabled = from_body<DravikDriverConfig>(R"({"enabled":true})");
  ASSERT_TRUE(enabled);
  DravikDriverConfig with_link;
  with_link.enabled = true;
  EXPECT_EQ(*enabled, with_link);
}

TEST(DravikDriverConfig, ValuesRoundTrip) {
  // The numbers are the ends of the unsigned and signed 64-bit ranges. The second connection mixes
  // characters that need escaping with a slash and an é that must come back unescaped.
  const std::string_view texts[] = {
      R"({"connection":"","enabled":true,"reconnect_interval_secs":18446744073709551615,)"
      R"("time_correction_enabled":true,"time_correction_threshold_secs":-1})",
      R"({"connection":"ws://a\"b\\c\n/é:1","enabled":false,"reconnect_interval_secs":0,)"
      R"("time_correction_enabled":false,"time_correction_threshold_secs":-9223372036854775808})",
      R"({"connection":"x","enabled":false,"reconnect_interval_secs":5,)"
      R"("time_correction_enabled":true,"time_correction_threshold_secs":9223372036854775807})",
  };
  for (std::string_view text : texts) {
    auto r = from_body<DravikDriverConfig>(text);
    ASSERT_TRUE(r) << text;
    EXPECT_EQ(to_json(*r), text);
    EXPECT_EQ(from_body<DravikDriverConfig>(to_json(*r)).value(), *r);
  }
  // A key that is present with empty text counts as given, so the default address is not put in
  // its place.
  auto empty = from_body<DravikDriverConfig>(R"({"connection":""})");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->connection, "");

  // Three elements fill the first three fields; the two missing at the end take their defaults.
  auto positional = from_body<DravikDriverConfig>(R"(["ws://h:1",true,7])");
  ASSERT_TRUE(positional);
  EXPECT_EQ(positional->connection, "ws://h:1");
  EXPECT_TRUE(positional->enabled);
  EXPECT_EQ(positional->reconnect_interval_secs, 7u);
  EXPECT_EQ(positional->time_correction_threshold_secs, 300);
}

TEST(DravikDriverConfig, Rejections) {
  // 9223372036854775808 is one past the signed maximum. 1e2 is a whole number but is written as
  // floating point, which is enough to refuse it. A null is not treated as an absent key. The last
  // case has six elements for five fields.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"reconnect_interval_secs":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"reconnect_interval_secs":1.5})", "invalid type: floating point `1.5`, expected u64"},
      {R"({"time_correction_threshold_secs":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"time_correction_threshold_secs":1e2})", "invalid type: floating point `100.0`, expected i64"},
      {R"({"connection":5})", "invalid type: integer `5`, expected a string"},
      {R"({"connection":null})", "invalid type: null, expected a string"},
      {R"({"enabled":"true"})", "invalid type: string \"true\", expected a boolean"},
      {R"({"time_correction_enabled":null})", "invalid type: null, expected a boolean"},
      {R"({"enabled":true,"enabled":true})", "duplicate field `enabled`"},
      {R"(["",false,1,false,2,3])", "trailing characters"},
  };
  for (auto [json, message] : cases) EXPECT_EQ(error_of(json), message) << json;
}

}  // namespace
