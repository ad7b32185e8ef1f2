/*
 * Fixes how an archive status is read from JSON, above all its day map and its time. Most tests
 * put one member after a common head through status_with, read the result with from_body and
 * compare either the struct or the error message. Two of them also check the position of an error,
 * which depends on a reader finishing the whole map before it looks at keys and totals. The last
 * test repeats the reading through from_buffered.
 */
#include "quorin_common/models/archive_status.hpp"

#include <gtest/gtest.h>

#include <string>

#include "quorin_common/testing/outcome.hpp"
#include "quorin_common/wire/decode.hpp"

namespace {

using quorin_common::models::ArchiveStatus;
using quorin_common::models::DayHoursMap;
using quorin_common::protocol::api::PollDataType;
using quorin_common::wire::DateTime;
using quorin_common::wire::from_body;
using quorin_common::wire::from_buffered;
using Hours = std::vector<std::uint32_t>;

// Left without its closing brace, which status_with adds. TotalCountOverAllDaysIsBounded uses its
// length to work out a column.
constexpr std::string_view kHead =
    R"({"device_id":"6f1c2a9e-0b7d-4c35-9a51-3e2f8d4b7c10","year":2024,"month":3,"data_type":"hourly")";

// A status with the required keys and `extra` members after them.
std::string status_with(std::string_view extra) {
  std::string s(kHead);
  // No comma is added for an empty extra, as a trailing comma would make the JSON invalid.
  if (!extra.empty()) s.append(",").append(extra);
  return s + "}";
}

// Gives the message without its position; tests that check the position call to_string on the
// error themselves.
std::string error_of(std::string_view body) { return quorin_common::testing::error_of<ArchiveStatus>(body); }

DateTime utc(std::string_view text) { return DateTime::parse(text).value(); }

TEST(ArchiveStatus, ReadsRequiredFieldsAndDayForms) {
  // The count 3 and the list [0,1,2] must give the same hours, while 0 keeps its day with no hours
  // at all. The list [5,5,30] shows that repeats and impossible hours are kept, and days 0 and 40
  // that keys are not held to a calendar.
  auto r = from_body<ArchiveStatus>(status_with(
      R"("days":{"1":3,"2":[0,1,2],"3":0,"4":[5,5,30],"+7":[9],"0":[1],"40":1},"updated_at":"2024-03-10T12:00:00Z")"));
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(r->device_id.to_string(), "6f1c2a9e-0b7d-4c35-9a51-3e2f8d4b7c10");
  EXPECT_EQ(r->year, 2024);
  EXPECT_EQ(r->month, 3u);
  EXPECT_EQ(r->data_type, PollDataType::Hourly);
  DayHoursMap expected = {{1, {0, 1, 2}}, {2, {0, 1, 2}}, {3, {}},  {4, {5, 5, 30}},
                          {7, {9}},       {0, {1}},       {40, {0}}};
  EXPECT_EQ(r->days, expected);
  EXPECT_EQ(r->updated_at, utc("2024-03-10T12:00:00Z"));
}

TEST(ArchiveStatus, DaysAbsentOrEmptyGiveEmptyMapNullFails) {
  auto absent = from_body<ArchiveStatus>(status_with(""));
  ASSERT_TRUE(absent);
  EXPECT_TRUE(absent->days.empty());
  auto empty = from_body<ArchiveStatus>(status_with(R"("days":{})"));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->days.empty());
  // Only a missing key gives the empty map; null is a value of the wrong type, and so is an array.
  EXPECT_EQ(error_of(status_with(R"("days":null)")), "invalid type: null, expected a map");
  EXPECT_EQ(error_of(status_with(R"("days":[1])")), "invalid type: sequence, expected a map");
}

TEST(ArchiveStatus, DayKeysAreUnsignedDecimalNumbers) {
  struct Case {
    std::string_view key;
    std::string_view error;  // empty: reads as day `day`
    std::uint32_t day = 0;
  };
  // 4294967295 is the largest key that fits, and the next number fails. "-7" fails on its sign as
  // an invalid digit, not as too small. Blanks are not trimmed. The twenty-digit key would
  // overflow 64 bits as well, so the check has to come digit by digit.
  const Case cases[] = {
      {"7", "", 7},
      {"+7", "", 7},
      {"0", "", 0},
      {"007", "", 7},
      {"4294967295", "", 4294967295u},
      {"-7", "invalid digit found in string"},
      {"7.0", "invalid digit found in string"},
      {"seven", "invalid digit found in string"},
      {" 7", "invalid digit found in string"},
      {"7 ", "invalid digit found in string"},
      {"+", "invalid digit found in string"},
      {"-", "invalid digit found in string"},
      {"++7", "invalid digit found in string"},
      {"", "cannot parse integer from empty string"},
      {"4294967296", "number too large to fit in target type"},
      {"99999999999999999999", "number too large to fit in target type"},
  };
  for (const auto& c : cases) {
    // The key is pasted in unescaped, so a case must not contain quotes or backslashes.
    std::string body = status_with(std::string(R"("days":{")") + std::string(c.key) + R"(":[1]})");
    auto r = from_body<ArchiveStatus>(body);
    if (c.error.empty()) {
      ASSERT_TRUE(r) << c.key << ": " << r.error().to_string();
      EXPECT_EQ(r->days, (DayHoursMap{{c.day, {1}}})) << c.key;
    } else {
      ASSERT_FALSE(r) << c.key;
      EXPECT_EQ(r.error().message, c.error) << c.key;
    }
  }
}

TEST(ArchiveStatus, KeyErrorIsPositionedAfterTheDayMap) {
  auto r = from_body<ArchiveStatus>(R"({"days":{"a":1}})");
  ASSERT_FALSE(r);
  // The closing brace of the day map is column 15 and the error is placed one past it. The missing
  // device_id goes unreported, because the bad key ends the reading first.
  EXPECT_EQ(r.error().to_string(), "invalid digit found in string at line 1 column 16");
}

TEST(ArchiveStatus, BadDayValuesFailAsUntaggedMismatch) {
  // One bad element spoils a whole list, as in [1,-1], and 4294967296 is one past the range of a
  // count. All these report the same mismatch, without saying which element was wrong.
  for (std::string_view value : {"-1", "2.5", "4294967296", R"(["1"])", R"([1,-1])", "[4294967296]", R"("3")",
                                 "null", "true", "{}", "[[1]]"}) {
    std::string body = status_with(std::string(R"("days":{"1":)") + std::string(value) + "}");
    EXPECT_EQ(error_of(body), "data did not match any variant of untagged enum DayValue") << value;
  }
  // Values are all read before any key is converted.
  EXPECT_EQ(error_of(status_with(R"("days":{"x":1,"2":-1})")),
            "data did not match any variant of untagged enum DayValue");
}

TEST(ArchiveStatus, RepeatedDayKeyKeepsLaterValue) {
  // The later value replaces the earlier one whole: 2 expands to 0, 1, and the hour from [1] is
  // gone.
  auto r = from_body<ArchiveStatus>(status_with(R"("days":{"5":[1],"5":2})"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->days, (DayHoursMap{{5, {0, 1}}}));
  // Two spellings of one day give that day once: the keys are taken in byte
  // order of their text, so "7" (after "07") keeps its list.
  for (std::string_view days : {R"("days":{"7":[1],"07":[2]})", R"("days":{"07":[2],"7":[1]})"}) {
    auto same = from_body<ArchiveStatus>(status_with(days));
    ASSERT_TRUE(same);
    EXPECT_EQ(same->days, (DayHoursMap{{7, {1}}})) << days;
  }
}

TEST(ArchiveStatus, DayCountIsBounded) {
  auto at_limit = from_body<ArchiveStatus>(status_with(R"("days":{"1":10000})"));
  ASSERT_TRUE(at_limit);
  // Stops here on a wrong size, since front and back need a list that is not empty.
  ASSERT_EQ(at_limit->days.at(1).size(), 10000u);
  EXPECT_EQ(at_limit->days.at(1).front(), 0u);
  EXPECT_EQ(at_limit->days.at(1).back(), 9999u);
  EXPECT_EQ(error_of(status_with(R"("days":{"1":10001})")), "day 1 record count 10001 exceeds the limit of 10000");
  // Expanding this count at four bytes an hour would take about 16 GiB, so it has to be refused
  // before any memory is reserved.
  EXPECT_EQ(error_of(status_with(R"("days":{"1":4294967295})")),
            "day 1 record count 4294967295 exceeds the limit of 10000");
}

// `full` days of `count` records, then day 101 holding the list `last`.
std::string many_days(int full, std::string_view count, std::string_view last) {
  // many_days(2, "5", "[7]") gives {"1":5,"2":5,"101":[7]}. Keep full at 100 or less, or day 101
  // would appear twice and its list would replace the count.
  std::string days = "{";
  for (int day = 1; day <= full; ++day) days += '"' + std::to_string(day) + "\":" + std::string(count) + ",";
  return days + "\"101\":" + std::string(last) + "}";
}

TEST(ArchiveStatus, TotalCountOverAllDaysIsBounded) {
  // 99 days of 10000, one of 9999 and a list of one hour: exactly the limit.
  std::string at_limit_days = many_days(99, "10000", "[7]");
  // Index 1 is just after the opening brace, so this adds day 100 as the first entry. The sum is
  // 99 * 10000 + 9999 + 1 = 1000000.
  at_limit_days.insert(1, "\"100\":9999,");
  auto at_limit = from_body<ArchiveStatus>(status_with("\"days\":" + at_limit_days));
  ASSERT_TRUE(at_limit) << at_limit.error().to_string();
  ASSERT_EQ(at_limit->days.size(), 101u);
  EXPECT_EQ(at_limit->days.at(100).size(), 9999u);
  EXPECT_EQ(at_limit->days.at(101), Hours{7});

  // One more: refused before any count is expanded, positioned after the map.
  const std::string days = many_days(100, "10000", "[7]");
  const std::string body = status_with("\"days\":" + days);
  auto past = from_body<ArchiveStatus>(body);
  ASSERT_FALSE(past);
  // The sum is 100 * 10000 + 1. Columns count from 1, so map_end is the column of the map's
  // closing brace, and the error belongs one further on.
  const std::size_t map_end = kHead.size() + std::string_view(",\"days\":").size() + days.size();
  EXPECT_EQ(past.error().to_string(),
            "total record count 1000001 exceeds the limit of 1000000 at line 1 column " + std::to_string(map_end + 1));
  // A day over its own limit is still named by the day's rule.
  EXPECT_EQ(error_of(status_with("\"days\":" + many_days(100, "10000", "[7]").insert(1, "\"0\":10001,"))),
            "day 0 record count 10001 exceeds the limit of 10000");
}

TEST(ArchiveStatus, UpdatedAtForms) {
  struct Case {
    std::string_view value;
    std::string_view expected;  // RFC 3339 text of the instant, or the error
    bool ok;
  };
  // Plain text keeps nine digits of a second and cuts the rest, while "$date" text is cut to
  // milliseconds, downwards even before 1970: .9999 becomes .999. Offsets are turned into UTC, so
  // 12:00 at +05:00 is 07:00Z, and the Unicode minus sign works like "-". The text ["7"] is the
  // array form of the "$numberLong" record. The lowest 64-bit number passes the digit parser and
  // fails only as a timestamp.
  const Case cases[] = {
      {R"("2024-03-10T12:00:00+05:00")", "2024-03-10T07:00:00Z", true},
      {R"("2024-03-10 12:00:00+05:00")", "2024-03-10T07:00:00Z", true},
      {R"("2024-03-10t12:00:00z")", "2024-03-10T12:00:00Z", true},
      {"\"2024-03-10T12:00:00\xE2\x88\x92" "01:30\"", "2024-03-10T13:30:00Z", true},
      {R"("2024-03-10T12:00:00.123456Z")", "2024-03-10T12:00:00.123456Z", true},
      {R"("2024-03-10T12:00:00.1234567891234Z")", "2024-03-10T12:00:00.123456789Z", true},
      {R"("2016-12-31T23:59:60Z")", "2016-12-31T23:59:60Z", true},
      {R"("2024-03-10T12:00:00")", "premature end of input", false},
      {R"("2024-03-10T12:00:00Z ")", "trailing input", false},
      {R"("2024-03-10T12:00:00 Z")", "input contains invalid characters", false},
      {R"("2024-03-10T12:00Z")", "input contains invalid characters", false},
      {R"("2024-3-10T12:00:00Z")", "input contains invalid characters", false},
      {R"("2024-03-10T12:00:00+0500")", "input contains invalid characters", false},
      {R"("2024-03-10T12:00:00+05")", "premature end of input", false},
      {R"("2024-03-10T12:00:00UTC")", "input contains invalid characters", false},
      {R"("2024-02-30T12:00:00Z")", "input is out of range", false},
      {R"("2024-03-10T24:00:00Z")", "input is out of range", false},
      {R"("2024-03-10T12:00:00+05:60")", "input is out of range", false},
      {R"("")", "premature end of input", false},
      {R"({"$date":1000})", "1970-01-01T00:00:01Z", true},
      {R"({"$date":-1000})", "1969-12-31T23:59:59Z", true},
      {R"({"$date":0})", "1970-01-01T00:00:00Z", true},
      {R"({"$date":1,"other":[true]})", "1970-01-01T00:00:00.001Z", true},
      {R"({"$date":"2024-03-10T12:00:00.123456Z"})", "2024-03-10T12:00:00.123Z", true},
      {R"({"$date":"1969-12-31T23:59:59.9999Z"})", "1969-12-31T23:59:59.999Z", true},
      {R"({"$date":"2024-03-10"})", "premature end of input", false},
      {R"(["2024-03-10T12:00:00.123456Z"])", "2024-03-10T12:00:00.123Z", true},
      {R"({"$date":{"$numberLong":"1000"}})", "1970-01-01T00:00:01Z", true},
      {R"({"$date":{"$numberLong":"-1000","x":1}})", "1969-12-31T23:59:59Z", true},
      {R"({"$date":{"$numberLong":"+5"}})", "1970-01-01T00:00:00.005Z", true},
      {R"({"$date":["7"]})", "1970-01-01T00:00:00.007Z", true},
      {R"({"$date":{"$numberLong":"12a"}})", "invalid digit found in string", false},
      {R"({"$date":{"$numberLong":"-"}})", "invalid digit found in string", false},
      {R"({"$date":{"$numberLong":""}})", "cannot parse integer from empty string", false},
      {R"({"$date":{"$numberLong":"9223372036854775808"}})", "number too large to fit in target type", false},
      {R"({"$date":{"$numberLong":"-9223372036854775809"}})", "number too small to fit in target type", false},
      {R"({"$date":9223372036854775807})", "invalid timestamp millis", false},
      {R"({"$date":{"$numberLong":"-9223372036854775808"}})", "invalid timestamp millis", false},
  };
  for (const auto& c : cases) {
    // The value is pasted in as raw JSON, so text cases carry their own quotes.
    auto r = from_body<ArchiveStatus>(status_with(std::string(R"("updated_at":)") + std::string(c.value)));
    if (c.ok) {
      ASSERT_TRUE(r) << c.value << ": " << r.error().to_string();
      EXPECT_EQ(r->updated_at.to_rfc3339(), c.expected) << c.value;
    } else {
      ASSERT_FALSE(r) << c.value;
      // For a refused value, the expected column holds the message instead of a time.
      EXPECT_EQ(r.error().message, c.expected) << c.value;
    }
  }
}

TEST(ArchiveStatus, UnmatchedTimeFormsReportOnlyTheOuterShape) {
  // Milliseconds count only inside "$date", and "$numberLong" only as text. ["a","b"] has one
  // element too many for a record of one field, and a repeated key is refused in either object.
  // Whatever goes wrong inside, only the outer mismatch is reported.
  for (std::string_view value :
       {"1000", "true", "null", R"(["a","b"])", "[]", R"({"x":1})", "{}", R"({"$date":1.5})", R"({"$date":true})",
        R"({"$date":null})", R"({"$date":9223372036854775808})", R"({"$date":{"$numberLong":1000}})",
        R"({"$date":{"$numberLong":"1","$numberLong":"2"}})", R"({"$date":1,"$date":2})", R"({"$date":[]})"}) {
    EXPECT_EQ(error_of(status_with(std::string(R"("updated_at":)") + std::string(value))),
              "data did not match any variant of untagged enum FlexDateTime")
        << value;
  }
}

TEST(ArchiveStatus, UpdatedAtAbsentIsTheClockTimeOfReading) {
  // The clock is read on both sides of the call, since the exact time cannot be known. Equality is
  // allowed, because two readings may fall on the same instant.
  DateTime before = DateTime::now();
  auto r = from_body<ArchiveStatus>(status_with(""));
  DateTime after = DateTime::now();
  ASSERT_TRUE(r);
  EXPECT_LE(before, r->updated_at);
  EXPECT_LE(r->updated_at, after);
}

TEST(ArchiveStatus, MissingFieldsAndPositionalForm) {
  // The first missing field in the order of the record is named, whatever the order of the keys in
  // the body.
  EXPECT_EQ(error_of("{}"), "missing field `device_id`");
  EXPECT_EQ(error_of(R"({"data_type":"daily","year":1})"), "missing field `device_id`");
  EXPECT_EQ(error_of(R"({"device_id":"6f1c2a9e-0b7d-4c35-9a51-3e2f8d4b7c10","month":1})"), "missing field `year`");
  EXPECT_EQ(error_of(R"({"device_id":"6f1c2a9e-0b7d-4c35-9a51-3e2f8d4b7c10","year":1,"data_type":"daily"})"),
            "missing field `month`");
  EXPECT_EQ(error_of("[]"), "invalid length 0, expected struct ArchiveStatus with 6 elements");
  // In the array form a missing required field is reported by the number of elements found, not by
  // its name.
  EXPECT_EQ(error_of(R"(["6f1c2a9e-0b7d-4c35-9a51-3e2f8d4b7c10",2024,3])"),
            "invalid length 3, expected struct ArchiveStatus with 6 elements");
  EXPECT_EQ(error_of("7"), "invalid type: integer `7`, expected struct ArchiveStatus");

  // Four elements are enough, as days and updated_at have defaults.
  auto four = from_body<ArchiveStatus>(R"(["6f1c2a9e-0b7d-4c35-9a51-3e2f8d4b7c10",2024,3,"daily"])");
  ASSERT_TRUE(four) << four.error().to_string();
  EXPECT_EQ(four->data_type, PollDataType::Daily);
  EXPECT_TRUE(four->days.empty());

  // Year -5 and month 13 are accepted: the reader checks types and integer ranges, not the
  // calendar.
  auto six = from_body<ArchiveStatus>(
      R"(["6f1c2a9e-0b7d-4c35-9a51-3e2f8d4b7c10",-5,13,"monthly",{"2":2},{"$date":1000}])");
  ASSERT_TRUE(six) << six.error().to_string();
  EXPECT_EQ(six->year, -5);
  EXPECT_EQ(six->month, 13u);
  EXPECT_EQ(six->days, (DayHoursMap{{2, {0, 1}}}));
  EXPECT_EQ(six->updated_at, utc("1970-01-01T00:00:01Z"));

  // A seventh element is left over after all six fields are filled.
  EXPECT_EQ(error_of(R"(["6f1c2a9e-0b7d-4c35-9a51-3e2f8d4b7c10",2024,3,"daily",{},{"$date":0},1])"),
            "trailing characters");
  // The head already has a month, so the repeated key is reported and not the -1 it carries.
  EXPECT_EQ(error_of(status_with(R"("month":-1)")), "duplicate field `month`");
}

TEST(ArchiveStatus, BufferedContentReadsTheSame) {
  // Combines a signed day key, a count, a list and the deepest time shape, so that both
  // hand-written readers run on this path too.
  auto r = from_buffered<ArchiveStatus>(
      status_with(R"("days":{"+3":2,"4":[7]},"updated_at":{"$date":{"$numberLong":"1000"}})"));
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(r->days, (DayHoursMap{{3, {0, 1}}, {4, {7}}}));
  EXPECT_EQ(r->updated_at, utc("1970-01-01T00:00:01Z"));
  auto bad = from_buffered<ArchiveStatus>(status_with(R"("days":{"-3":2})"));
  ASSERT_FALSE(bad);
  // The message is the same as from from_body; its position is not compared here.
  EXPECT_EQ(bad.error().message, "invalid digit found in string");
}

}  // namespace
