/*
 * Checks the global scheduler settings in two ways: what reading fills in for missing parts of a
 * document, and what default_() builds without one. The reading cases compare whole outputs or
 * errors, position included, so they also depend on the key order in which the test documents are
 * built.
 */
#include "quorin_common/models/scheduler_config.hpp"

#include <gtest/gtest.h>

#include "quorin_common/testing/doc.hpp"

namespace {

using namespace quorin_common::testing;
namespace w = quorin_common::wire;

using quorin_common::models::SchedulerConfig;

// Expected for both the two-key object and the array that spells out the same defaults, so the two
// forms have to agree.
constexpr const char* kDefaultsOut =
    R"(ok: {"id":"6f1c8a2e-3b4d-4e5f-8a9b-0c1d2e3f4a5b","max_concurrent_connections":5,)"
    R"("daily_traffic_limit_mb":null,"retry_on_failure":true,"retry_delay_secs":30,"quiet_hours_start":null,)"
    R"("quiet_hours_end":null,"updated_at":"2024-01-15T09:00:00Z"})";

TEST(SchedulerConfigRecord, DefaultsAndForms) {
  // The two keys without a default; the other six may be missing from an object.
  const Doc minimal = {{"id", kUuid}, {"updated_at", kTime}};
  struct Case {
    std::string doc;
    std::string expected;
  };
  // kept as std::string so that "[" + u below joins strings.
  const std::string u = kUuid, t = kTime;
  // An array holding only the id reports length 7, not 1: positions 1 to 6 take their defaults and
  // updated_at at position 7 is the first that can't. Giving those six explicitly ends in the same
  // message. Values are not checked for sense: 0 connections and a quiet hour of "6" are read as
  // sent. A bad value is reported before missing keys, so "x" as the time fails although the id is
  // absent as well.
  const Case cases[] = {
      {minimal.text(), kDefaultsOut},
      {"[" + u + ",5,null,true,30,null,null," + t + "]", kDefaultsOut},
      {minimal.set("retry_on_failure", "false").set("daily_traffic_limit_mb", "18446744073709551615")
           .set("quiet_hours_start", R"("22:00")").set("quiet_hours_end", R"("6")").set("max_concurrent_connections", "0").text(),
       R"(ok: {"id":"6f1c8a2e-3b4d-4e5f-8a9b-0c1d2e3f4a5b","max_concurrent_connections":0,)"
       R"("daily_traffic_limit_mb":18446744073709551615,"retry_on_failure":false,"retry_delay_secs":30,)"
       R"("quiet_hours_start":"22:00","quiet_hours_end":"6","updated_at":"2024-01-15T09:00:00Z"})"},
      {minimal.set("max_concurrent_connections", "null").text(),
       "invalid type: null, expected u32 at line 1 column 114"},
      {minimal.set("retry_on_failure", "null").text(), "invalid type: null, expected a boolean at line 1 column 104"},
      {R"({"updated_at":"x"})", "input contains invalid characters at line 1 column 17"},
      {"{}", "missing field `id` at line 1 column 2"},
      {minimal.without("updated_at").text(), "missing field `updated_at` at line 1 column 45"},
      {"[]", "invalid length 0, expected struct SchedulerConfig with 8 elements at line 1 column 2"},
      {"[" + u + "]", "invalid length 7, expected struct SchedulerConfig with 8 elements at line 1 column 40"},
      {"[" + u + ",5,null,true,30,null,null]",
       "invalid length 7, expected struct SchedulerConfig with 8 elements at line 1 column 65"},
      {R"("cfg")", "invalid type: string \"cfg\", expected struct SchedulerConfig at line 1 column 5"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome<SchedulerConfig>(c.doc), c.expected) << c.doc;
}

TEST(SchedulerConfigRecord, DefaultValue) {
  SchedulerConfig a = SchedulerConfig::default_();
  SchedulerConfig b = SchedulerConfig::default_();
  EXPECT_NE(a.id, b.id);
  // The version is the high half of byte 6: a byte of 0x4e shifted right by 4 gives 4.
  EXPECT_EQ(a.id.bytes()[6] >> 4, 4);  // version 4
  EXPECT_EQ(a.max_concurrent_connections, 5u);
  EXPECT_EQ(a.daily_traffic_limit_mb, std::nullopt);
  EXPECT_TRUE(a.retry_on_failure);
  EXPECT_EQ(a.retry_delay_secs, 30u);
  EXPECT_EQ(a.quiet_hours_start, std::nullopt);
  EXPECT_EQ(a.quiet_hours_end, std::nullopt);
  // The clock is read again here, so a few seconds of difference are allowed.
  EXPECT_LE(std::abs(a.updated_at.unix_seconds() - w::DateTime::now().unix_seconds()), 5);
}

}  // namespace
