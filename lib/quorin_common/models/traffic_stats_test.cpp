/*
 * Checks how DeviceTrafficDto is read, starting from one complete record. with() edits that
 * record's text, replacing or dropping one member, so each failing document differs from a
 * readable one in a single place. error_of gives the message without its position.
 */
#include "quorin_common/models/traffic_stats.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "quorin_common/testing/outcome.hpp"
#include "quorin_common/wire/decode.hpp"

namespace {

using quorin_common::models::DeviceTrafficDto;
using quorin_common::wire::from_body;

constexpr std::string_view kRecord =
    R"({"device_id":"9d2f4c1a-7e3b-4a6d-b8c9-1f2e3d4c5b6a","device_name":"ТВ7 №3","bytes_tx_ok":100,)"
    R"("bytes_rx_ok":2000,"bytes_tx_err":3,"bytes_rx_err":18446744073709551615,"exchanges_ok":40,)"
    R"("exchanges_err":5,"success_rate":0.6999,"period_hours":24,"since":"2024-06-01T00:00:00+03:00"})";

// Drives the missing-key test, so a new required field is covered only once it is listed here.
const char* const kKeys[] = {"device_id",    "device_name",   "bytes_tx_ok",  "bytes_rx_ok",
                             "bytes_tx_err", "bytes_rx_err",  "exchanges_ok", "exchanges_err",
                             "success_rate", "period_hours",  "since"};

// The record with one member's value replaced, or the member dropped.
std::string with(std::string_view key, std::string_view value, bool drop = false) {
  std::string s(kRecord);
  // The quotes and colon are part of the search, so only a key can match, not a value with the
  // same text.
  std::string k = "\"" + std::string(key) + "\":";
  auto start = s.find(k);
  // Finds the comma or brace that ends the member. For a quoted value the search starts at its
  // closing quote, so punctuation inside the string can't end it early. This relies on a flat
  // record whose strings hold no escaped quotes.
  auto end = s.find_first_of(",}", s[start + k.size()] == '"' ? s.find('"', start + k.size() + 1) : start);
  if (drop) {
    bool last = s[end] == '}';
    // One comma has to go with the member to keep the JSON valid. For the last member, since, it
    // is the one before it, leaving "period_hours":24}; for the others it is the one after.
    s.erase(last ? start - 1 : start, last ? end - start + 1 : end - start + 1);
  } else {
    s.replace(start + k.size(), end - start - k.size(), value);
  }
  return s;
}

std::string error_of(std::string_view body) { return quorin_common::testing::error_of<DeviceTrafficDto>(body); }

TEST(DeviceTrafficDto, ReadsEveryField) {
  auto r = from_body<DeviceTrafficDto>(kRecord);
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(r->device_id.to_string(), "9d2f4c1a-7e3b-4a6d-b8c9-1f2e3d4c5b6a");
  EXPECT_EQ(r->device_name, "ТВ7 №3");
  EXPECT_EQ(r->bytes_tx_ok, 100u);
  EXPECT_EQ(r->bytes_rx_ok, 2000u);
  EXPECT_EQ(r->bytes_tx_err, 3u);
  EXPECT_EQ(r->bytes_rx_err, 18446744073709551615u);
  EXPECT_EQ(r->exchanges_ok, 40u);
  EXPECT_EQ(r->exchanges_err, 5u);
  // Exact equality works because the text and the literal both round to the same nearest float.
  EXPECT_EQ(r->success_rate, 0.6999f);
  EXPECT_EQ(r->period_hours, 24u);
  // Midnight at +03:00 is 21:00 UTC on the day before.
  EXPECT_EQ(r->since.to_rfc3339(), "2024-05-31T21:00:00Z");
}

// The second record gives `since` in UTC and the first with an offset; they compare equal because
// both name the same instant.
TEST(DeviceTrafficDto, KeyOrderAndUnknownKeysDoNotMatter) {
  auto a = from_body<DeviceTrafficDto>(kRecord).value();
  auto b = from_body<DeviceTrafficDto>(
      R"({"since":"2024-05-31T21:00:00Z","success_rate":0.6999,"period_hours":24,"exchanges_err":5,)"
      R"("device_type":"karat307","exchanges_ok":40,"bytes_rx_err":18446744073709551615,"bytes_tx_err":3,)"
      R"("bytes_rx_ok":2000,"bytes_tx_ok":100,"device_name":"ТВ7 №3",)"
      R"("device_id":"9d2f4c1a-7e3b-4a6d-b8c9-1f2e3d4c5b6a"})");
  ASSERT_TRUE(b) << b.error().to_string();
  EXPECT_EQ(a, *b);
  DeviceTrafficDto copy = a;
  copy.success_rate = 0.7f;
  EXPECT_NE(copy, a);
}

// Integers, negatives and exponents are all accepted and the range 0 to 1 is not enforced, but a
// quoted number is not converted.
TEST(DeviceTrafficDto, SuccessRateIsAnyNumber) {
  const std::pair<std::string_view, float> cases[] = {{"1", 1.0f}, {"0", 0.0f}, {"-3", -3.0f}, {"2.5e0", 2.5f},
                                                      {"0.1", 0.1f}};
  for (auto [value, expected] : cases) {
    auto r = from_body<DeviceTrafficDto>(with("success_rate", value));
    ASSERT_TRUE(r) << value;
    EXPECT_EQ(r->success_rate, expected) << value;
  }
  EXPECT_EQ(error_of(with("success_rate", "\"1\"")), "invalid type: string \"1\", expected f32");
  EXPECT_EQ(error_of(with("success_rate", "null")), "invalid type: null, expected f32");
}

// Integer fields are stricter than success_rate: 1.0 is refused for u64 although it has no
// fraction.
TEST(DeviceTrafficDto, EveryFieldIsRequired) {
  for (const char* key : kKeys) {
    EXPECT_EQ(error_of(with(key, "", true)), std::string("missing field `") + key + "`") << key;
  }
  EXPECT_EQ(error_of("{}"), "missing field `device_id`");
  EXPECT_EQ(error_of(with("exchanges_err", "-1")), "invalid value: integer `-1`, expected u32");
  EXPECT_EQ(error_of(with("exchanges_ok", "4294967296")), "invalid value: integer `4294967296`, expected u32");
  EXPECT_EQ(error_of(with("bytes_tx_ok", "1.0")), "invalid type: floating point `1.0`, expected u64");
  EXPECT_EQ(error_of(with("period_hours", "null")), "invalid type: null, expected u32");
  EXPECT_EQ(error_of(with("since", "\"2024-06-01\"")), "premature end of input");
  EXPECT_EQ(error_of(with("device_id", "\"x\"")), "UUID parsing failed: invalid character: found `x` at 1");
}

TEST(DeviceTrafficDto, PositionalForm) {
  const std::string ten =
      R"(["9d2f4c1a-7e3b-4a6d-b8c9-1f2e3d4c5b6a","n",1,2,3,4,5,6,0.5,24)";
  // Ten elements stop just before since, the last position, and 10 is the position reported.
  EXPECT_EQ(error_of(ten + "]"), "invalid length 10, expected struct DeviceTrafficDto with 11 elements");
  auto eleven = from_body<DeviceTrafficDto>(ten + R"(,"2024-06-01T00:00:00Z"])");
  ASSERT_TRUE(eleven) << eleven.error().to_string();
  EXPECT_EQ(eleven->success_rate, 0.5f);
  EXPECT_EQ(error_of(ten + R"(,"2024-06-01T00:00:00Z",0])"), "trailing characters");
}

}  // namespace
