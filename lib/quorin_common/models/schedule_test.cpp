/*
 * Checks how PollSchedule and PollPeriod are read from JSON and written back, with exact expected
 * text. Documents are built from the constant Docs kRequiredOnly and kFull, whose set, without and
 * add calls yield changed documents and leave the constants as they are. outcome gives "ok: " and
 * the value written again as JSON, or the error with its position; error_of gives the error
 * without the position. A change to a message, a default or the field order therefore shows up
 * here as a text difference.
 */
#include "quorin_common/models/schedule.hpp"

#include <gtest/gtest.h>

#include "quorin_common/testing/doc.hpp"

namespace {

using namespace quorin_common::testing;
namespace w = quorin_common::wire;

using quorin_common::models::DeviceType;
using quorin_common::protocol::api::PollDataType;
using quorin_common::models::PollPeriod;
using quorin_common::models::PollSchedule;

// The smallest object that reads without an error. The array form asks for one more: cron_expr may
// be missing as a key but not as a position.
const Doc kRequiredOnly = {
    {"id", kUuid},        {"device_ids", std::string("[") + kUuid2 + "]"},
    {"interval_secs", "3600"}, {"enabled", "true"},
    {"created_at", kTime}, {"updated_at", kTime},
};

// Writing leaves no key out: an empty optional becomes null, while name, priority and poll_period
// show their defaults "", 0 and current_month.
constexpr const char* kMinimalOut =
    R"(ok: {"id":"6f1c8a2e-3b4d-4e5f-8a9b-0c1d2e3f4a5b","name":"","device_ids":["0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"],)"
    R"("interval_secs":3600,"cron_expr":null,"time_of_day":null,"days_of_week":null,"batch_size":null,)"
    R"("batch_pause_secs":null,"priority":0,"color":null,"estimated_duration_secs":null,"enabled":true,)"
    R"("device_type_filter":null,"data_types":null,"poll_period":{"type":"current_month"},"retry_delay_mins":null,)"
    R"("max_devices_per_poll":null,"created_at":"2024-01-15T09:00:00Z","updated_at":"2024-01-15T09:00:00Z"})";

// Every field, in declaration order.
const Doc kFull = {
    {"id", kUuid},
    {"name", R"("Ночной опрос")"},
    {"device_ids", std::string("[") + kUuid2 + "," + kUuid2 + "]"},
    {"interval_secs", "86400"},
    {"cron_expr", R"("0 3 * * *")"},
    {"time_of_day", R"("03:00")"},
    {"days_of_week", "[0,6,6]"},
    {"batch_size", "10"},
    {"batch_pause_secs", "0"},
    {"priority", "255"},
    {"color", R"("#12ab9f")"},
    {"estimated_duration_secs", "18446744073709551615"},
    {"enabled", "false"},
    {"device_type_filter", R"(["tv7",{"custom":"Пульсар"}])"},
    {"data_types", R"(["hourly","protected_journal"])"},
    {"poll_period", R"({"type":"last_n_days","days":7})"},
    {"retry_delay_mins", "15"},
    {"max_devices_per_poll", "4294967295"},
    {"created_at", kTime},
    {"updated_at", R"("2024-01-15T09:00:00.000125Z")"},
};

// Repeated devices and days are kept in the order sent, as in [0,6,6], and the largest u8, u32 and
// u64 values come back unchanged. The fraction .000125 keeps six digits, while a whole second is
// written with none.
constexpr const char* kFullOut =
    R"(ok: {"id":"6f1c8a2e-3b4d-4e5f-8a9b-0c1d2e3f4a5b","name":"Ночной опрос","device_ids":)"
    R"(["0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d","0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"],"interval_secs":86400,)"
    R"("cron_expr":"0 3 * * *","time_of_day":"03:00","days_of_week":[0,6,6],"batch_size":10,"batch_pause_secs":0,)"
    R"("priority":255,"color":"#12ab9f","estimated_duration_secs":18446744073709551615,"enabled":false,)"
    R"("device_type_filter":["tv7",{"custom":"Пульсар"}],"data_types":["hourly","protected_journal"],)"
    R"("poll_period":{"type":"last_n_days","days":7},"retry_delay_mins":15,"max_devices_per_poll":4294967295,)"
    R"("created_at":"2024-01-15T09:00:00Z","updated_at":"2024-01-15T09:00:00.000125Z"})";

// The output has to equal kMinimalOut for both documents, which shows that null and a missing key
// can't be told apart after reading.
TEST(PollScheduleRecord, RequiredFieldsOnly) {
  EXPECT_EQ(outcome<PollSchedule>(kRequiredOnly.text()), kMinimalOut);
  // Absent and null optional fields read the same; unknown keys are dropped.
  EXPECT_EQ(outcome<PollSchedule>(
                kRequiredOnly.set("cron_expr", "null").set("color", "null").prepend("extra", R"({"a":[1,2]})").text()),
            kMinimalOut);
  // The text comparison sees only the written form, so the defaults are checked in the value
  // itself too.
  PollSchedule s = read_ok<PollSchedule>(kRequiredOnly.text());
  EXPECT_EQ(s.name, "");
  EXPECT_EQ(s.priority, 0);
  EXPECT_TRUE(s.poll_period.is<PollPeriod::CurrentMonth>());
}

// The same values are read once as an object and once as an array in declaration order, and both
// have to give the same output.
TEST(PollScheduleRecord, EveryField) {
  EXPECT_EQ(outcome<PollSchedule>(kFull.text()), kFullOut);
  EXPECT_EQ(outcome<PollSchedule>(kFull.array()), kFullOut);
  PollSchedule s = read_ok<PollSchedule>(kFull.text());
  // Stops the test here if the list is missing, since the next line dereferences the optional.
  ASSERT_TRUE(s.device_type_filter.has_value());
  EXPECT_EQ(*s.device_type_filter, (std::vector<DeviceType>{DeviceType::Kind::Tv7, DeviceType::custom("Пульсар")}));
  EXPECT_EQ(*s.data_types, (std::vector<PollDataType>{PollDataType::Hourly, PollDataType::ProtectedJournal}));
  EXPECT_EQ(s.poll_period, PollPeriod(PollPeriod::LastNDays{7}));
  // An empty list of days is a list, not none.
  EXPECT_NE(outcome<PollSchedule>(kRequiredOnly.set("days_of_week", "[]").text()).find(R"("days_of_week":[],)"),
            std::string::npos);
}

// When several fields are missing, the error names the first in declaration order: without
// updated_at and enabled it is `enabled`, which stands earlier in the record.
TEST(PollScheduleRecord, Failures) {
  struct Case {
    std::string doc;
    const char* expected;
  };
  // A default covers only a missing key, so null for name, priority or poll_period is a type
  // error. The limit of u8 holds for list elements as well: 256 fails in days_of_week just as in
  // priority. A repeated key is an error even though its second value, 1, would be valid alone.
  // "custom" needs its payload, so the bare string fails where "tv7" is accepted.
  const Case cases[] = {
      {kRequiredOnly.without("id").without("enabled").text(), "missing field `id`"},
      {kRequiredOnly.without("updated_at").without("enabled").text(), "missing field `enabled`"},
      {kRequiredOnly.set("name", "null").text(), "invalid type: null, expected a string"},
      {kRequiredOnly.set("priority", "null").text(), "invalid type: null, expected u8"},
      {kRequiredOnly.set("poll_period", "null").text(),
       "invalid type: null, expected internally tagged enum PollPeriod"},
      {kRequiredOnly.set("priority", "256").text(), "invalid value: integer `256`, expected u8"},
      {kRequiredOnly.set("days_of_week", "[1,256]").text(), "invalid value: integer `256`, expected u8"},
      {kRequiredOnly.set("device_type_filter", R"(["custom"])").text(),
       "invalid type: unit variant, expected newtype variant"},
      {kRequiredOnly.set("data_types", R"(["weekly"])").text(),
       "unknown variant `weekly`, expected one of `current`, `hourly`, `daily`, `monthly`, `archive`, `integral`, "
       "`emergency_daily`, `events`, `protected_journal`"},
      {kRequiredOnly.add("interval_secs", "1").text(), "duplicate field `interval_secs`"},
      {R"("rule")", "invalid type: string \"rule\", expected struct PollSchedule"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of<PollSchedule>(c.doc), c.expected) << c.doc;
}

// The array form is stricter than the object form for cron_expr: it has to be present at position
// 4, if only as null. The optional fields after it may be left out together with the defaulted
// ones, but only up to the next required position.
TEST(PollScheduleRecord, PositionalLengths) {
  // Every shorter array fails at the next required position.
  const std::pair<std::size_t, std::size_t> cases[] = {
      {0, 0}, {1, 2}, {2, 2}, {3, 3}, {4, 4}, {5, 12}, {12, 12}, {13, 18}, {18, 18}, {19, 19},
  };
  // The reported length is the position that could not be filled, not the number of elements
  // given. With 1 element, name at position 1 takes its default and device_ids at position 2
  // fails, so 2 is reported. With 5 elements, positions 5 to 11 are filled by default and enabled
  // at 12 fails. With 13, the next required position is created_at at 18.
  for (auto [n, length] : cases) {
    EXPECT_EQ(error_of<PollSchedule>(kFull.array(n)),
              "invalid length " + std::to_string(length) + ", expected struct PollSchedule with 20 elements")
        << n;
  }
  // Takes the full array without its brackets and appends a null, which makes 21 elements. The
  // reader has all it needs after 20 and finds a comma where the closing bracket should be.
  const std::string more = "[" + kFull.array().substr(1, kFull.array().size() - 2) + ",null]";
  EXPECT_EQ(error_of<PollSchedule>(more), "trailing characters");
}

// The tag may stand anywhere in the object, so keys met before it have to be kept until the
// alternative is known.
TEST(PollPeriodEnum, ObjectForm) {
  struct Case {
    const char* doc;
    const char* expected;
  };
  // The columns show when each check runs. The tag is checked on the spot: the second `type` fails
  // at column 25, right after that key. The other keys are read once the object has closed: the
  // repeated `days` is reported at column 40, the closing brace, and -1 at column 32, also the
  // end. Alternatives without fields ignore extra keys whatever their values, as with "from":1.
  // Offsets are converted to UTC, so midnight on 1 January at +03:00 becomes 21:00 on 31 December
  // 2023. A missing `to` reads as null, but a missing `from` is an error.
  const Case cases[] = {
      {R"({"type":"current_month"})", R"(ok: {"type":"current_month"})"},
      {R"({"type":"current_month","days":5})", R"(ok: {"type":"current_month"})"},
      {R"({"days":30,"type":"last_n_days"})", R"(ok: {"type":"last_n_days","days":30})"},
      {R"({"x":[{}],"days":0,"type":"last_n_days","y":null})", R"(ok: {"type":"last_n_days","days":0})"},
      {R"({"type":"all_data"})", R"(ok: {"type":"all_data"})"},
      {R"({"type":"since_commissioning","from":1})", R"(ok: {"type":"since_commissioning"})"},
      {R"({"from":"2024-01-01T00:00:00+03:00","type":"date_range"})",
       R"(ok: {"type":"date_range","from":"2023-12-31T21:00:00Z","to":null})"},
      {R"({"to":"2024-01-31T23:59:59Z","type":"date_range","from":"2024-01-01T00:00:00Z"})",
       R"(ok: {"type":"date_range","from":"2024-01-01T00:00:00Z","to":"2024-01-31T23:59:59Z"})"},
      {R"({"type":"last_n_days"})", "missing field `days` at line 1 column 22"},
      {R"({})", "missing field `type` at line 1 column 2"},
      {R"({"days":1})", "missing field `type` at line 1 column 10"},
      {R"({"type":"date_range","to":null})", "missing field `from` at line 1 column 31"},
      {R"({"type":"monthly","days":1})",
       "unknown variant `monthly`, expected one of `current_month`, `last_n_days`, `all_data`, "
       "`since_commissioning`, `date_range` at line 1 column 17"},
      {R"({"type":3})", "invalid type: integer `3`, expected variant identifier at line 1 column 9"},
      {R"({"type":"all_data","type":"all_data"})", "duplicate field `type` at line 1 column 25"},
      {R"({"type":"last_n_days","days":1,"days":2})", "duplicate field `days` at line 1 column 40"},
      {R"({"type":"date_range","from":"2024-01-01T00:00:00Z","from":"2024-01-01T00:00:00Z"})",
       "duplicate field `from` at line 1 column 81"},
      {R"({"days":-1,"type":"last_n_days"})", "invalid value: integer `-1`, expected u32 at line 1 column 32"},
      {R"({"days":4294967296,"type":"last_n_days"})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 40"},
      {R"({"days":1.5,"type":"last_n_days"})", "invalid type: floating point `1.5`, expected u32 at line 1 column 33"},
      {R"({"type":"date_range","from":"2024-01-01"})", "premature end of input at line 1 column 41"},
      {R"("current_month")", "invalid type: string \"current_month\", expected internally tagged enum PollPeriod at line 1 column 15"},
      {"null", "invalid type: null, expected internally tagged enum PollPeriod at line 1 column 4"},
      {R"({"type":"all_data")", "EOF while parsing an object at line 1 column 18"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome<PollPeriod>(c.doc), c.expected) << c.doc;
}

// In an array the tag comes first and the fields follow in declaration order, with no other place
// for the tag.
TEST(PollPeriodEnum, ArrayForm) {
  struct Case {
    const char* doc;
    const char* expected;
  };
  // Lengths in the errors leave out the tag: ["all_data",1] is reported as length 1 and
  // ["last_n_days"] as length 0. Extra elements, ignored as keys in an object, are errors here.
  // `to` can't be left out either: ["date_range", from] fails with length 1, so an open end has to
  // be sent as null.
  const Case cases[] = {
      {R"(["last_n_days",7])", R"(ok: {"type":"last_n_days","days":7})"},
      {R"(["all_data"])", R"(ok: {"type":"all_data"})"},
      {R"(["date_range","2024-01-01T00:00:00Z",null])",
       R"(ok: {"type":"date_range","from":"2024-01-01T00:00:00Z","to":null})"},
      {"[]", "missing field `type`"},
      {R"([5])", "invalid type: integer `5`, expected variant identifier"},
      {R"(["all_data",1])", "invalid length 1, expected 0 elements in sequence"},
      {R"(["current_month",1,2])", "invalid length 2, expected 0 elements in sequence"},
      {R"(["last_n_days"])", "invalid length 0, expected struct variant PollPeriod::LastNDays with 1 element"},
      {R"(["last_n_days",1,2])", "invalid length 2, expected 1 element in sequence"},
      {R"(["last_n_days","7"])", "invalid type: string \"7\", expected u32"},
      {R"(["date_range"])", "invalid length 0, expected struct variant PollPeriod::DateRange with 2 elements"},
      {R"(["date_range","2024-01-01T00:00:00Z"])",
       "invalid length 1, expected struct variant PollPeriod::DateRange with 2 elements"},
      {R"(["date_range","2024-01-01T00:00:00Z",null,null])", "invalid length 3, expected 2 elements in sequence"},
      {R"(["weekly"])",
       "unknown variant `weekly`, expected one of `current_month`, `last_n_days`, `all_data`, `since_commissioning`, "
       "`date_range`"},
  };
  for (const auto& c : cases) {
    // Cuts the position off an error before comparing. A successful result has no " at line ", so
    // find returns npos and substr keeps the whole text.
    const std::string got = outcome<PollPeriod>(c.doc);
    EXPECT_EQ(got.substr(0, got.find(" at line ")), c.expected) << c.doc;
    // Buffered content gives the same result.
    const std::string buffered = outcome<PollPeriod>(c.doc, Path::Buffered);
    EXPECT_EQ(buffered.substr(0, buffered.find(" at line ")), c.expected) << c.doc;
  }
}

// Values built in code, not read from JSON, have to put the tag before the fields too.
TEST(PollPeriodEnum, WritesTypeFirst) {
  EXPECT_EQ(w::to_json(PollPeriod()), R"({"type":"current_month"})");
  EXPECT_EQ(w::to_json(PollPeriod(PollPeriod::SinceCommissioning{})), R"({"type":"since_commissioning"})");
  EXPECT_EQ(w::to_json(PollPeriod(PollPeriod::LastNDays{4294967295u})), R"({"type":"last_n_days","days":4294967295})");
  // The second argument counts nanoseconds: 250000000 is a quarter of a second and is written as
  // .250, with three digits. The empty end is written as null, not dropped.
  EXPECT_EQ(w::to_json(PollPeriod(PollPeriod::DateRange{w::DateTime::from_unix(0, 250000000), std::nullopt})),
            R"({"type":"date_range","from":"1970-01-01T00:00:00.250Z","to":null})");
  // AllData{} turns into a PollPeriod through the implicit constructor.
  EXPECT_EQ(quorin_common::models::type_name(PollPeriod::AllData{}), "all_data");
}

}  // namespace
