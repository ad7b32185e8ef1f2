/*
 * Runs documents for DeviceReadingStatus through the input paths and compares the result, either
 * the value written back as JSON or the error text, with one expected string. The variants are
 * made by editing a single base document.
 */
#include "quorin_common/models/reading_status.hpp"

#include <gtest/gtest.h>

#include "quorin_common/testing/doc.hpp"

namespace {

using namespace quorin_common::testing;
namespace w = quorin_common::wire;

using quorin_common::models::DeviceReadingStatus;

// The values sit on edges: 744 read of 720 expected shows that a count may exceed its expected
// number, and 4294967295 is the largest u32. The time has a space instead of T and a fraction of
// .5, which is written back as T and .500.
const Doc kStatus = {
    {"device_id", kUuid},        {"hourly_count", "744"},  {"hourly_expected", "720"}, {"daily_count", "0"},
    {"daily_expected", "31"},    {"monthly_count", "1"},   {"error_count", "4294967295"},
    {"last_reading_at", R"("2024-01-31 23:00:00.5Z")"},
};

constexpr const char* kOut =
    R"(ok: {"device_id":"6f1c8a2e-3b4d-4e5f-8a9b-0c1d2e3f4a5b","hourly_count":744,"hourly_expected":720,)"
    R"("daily_count":0,"daily_expected":31,"monthly_count":1,"error_count":4294967295,)"
    R"("last_reading_at":"2024-01-31T23:00:00.500Z"})";
// An absent last_reading_at and an explicit null both end here: the key is still written, as null.
constexpr const char* kOutNone =
    R"(ok: {"device_id":"6f1c8a2e-3b4d-4e5f-8a9b-0c1d2e3f4a5b","hourly_count":744,"hourly_expected":720,)"
    R"("daily_count":0,"daily_expected":31,"monthly_count":1,"error_count":4294967295,"last_reading_at":null})";

TEST(DeviceReadingStatusRecord, ReadsTheSameOnEveryPath) {
  struct Case {
    std::string doc;
    const char* expected;
  };
  // Numbers for the u32 members are judged by form as well as by range: 1e1 equals 10 but counts
  // as floating point and is refused, while 4294967296 is an integer one past the maximum.
  const Case cases[] = {
      {kStatus.text(), kOut},
      {kStatus.array(), kOut},
      {kStatus.without("last_reading_at").text(), kOutNone},
      {kStatus.set("last_reading_at", "null").text(), kOutNone},
      {kStatus.set("last_reading_at", "null").array(), kOutNone},
      // Keys in another order; unknown keys of any kind skipped.
      {kStatus.without("device_id").prepend("x", R"([{"y":null}])").add("z", "null").add("device_id", kUuid).text(), kOut},
      {kStatus.without("error_count").without("daily_count").text(), "missing field `daily_count`"},
      {kStatus.set("hourly_count", "-1").text(), "invalid value: integer `-1`, expected u32"},
      {kStatus.set("hourly_count", "4294967296").text(), "invalid value: integer `4294967296`, expected u32"},
      {kStatus.set("hourly_count", "1e1").text(), "invalid type: floating point `10.0`, expected u32"},
      {kStatus.set("last_reading_at", "5").text(),
       "invalid type: integer `5`, expected an RFC 3339 formatted date and time string"},
      {kStatus.add("device_id", kUuid).text(), "duplicate field `device_id`"},
      {kStatus.array(7), "invalid length 7, expected struct DeviceReadingStatus with 8 elements"},
  };
  for (const auto& c : cases) EXPECT_EQ(on_every_path<DeviceReadingStatus>(c.doc), c.expected) << c.doc;
  // Takes the brackets off the eight-element array and closes it again with an extra 0, giving
  // nine elements.
  const std::string nine = "[" + kStatus.array().substr(1, kStatus.array().size() - 2) + ",0]";
  // Checked on the text path alone, because the wording for surplus elements depends on the path.
  EXPECT_EQ(error_of<DeviceReadingStatus>(nine), "trailing characters");
}

}  // namespace
