/*
 * Pins down how PollDataType is read, written and looked up. The type can arrive as a plain string
 * or as a map with one key and a null value, and it is read either straight from the text or from
 * a buffered value. The two ways differ in what they accept and in the column they report, so each
 * has its own table of failures. The lookups and the hash are checked last.
 */
#include "quorin_common/protocol/api.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

#include "quorin_common/testing/outcome.hpp"
#include "quorin_common/testing/protocol_fixture.hpp"
#include "quorin_common/wire/decode.hpp"

namespace {

using namespace quorin_common::testing;
namespace w = quorin_common::wire;
using quorin_common::protocol::api::PollDataType;

// Lists the wire names in the order of the library's table, so a new or moved row changes this
// text too.
constexpr const char* kNine =
    "one of `current`, `hourly`, `daily`, `monthly`, `archive`, `integral`, `emergency_daily`, `events`, "
    "`protected_journal`";

// "unknown variant `name`, expected one of ..." at the column.
std::string unknown(std::string_view name, int column) {
  std::string out = "unknown variant `";
  out.append(name).append("`, expected ").append(kNine).append(" at line 1 column ").append(std::to_string(column));
  return out;
}

// Returns the rewritten JSON on success and the error text on failure, so one table can hold both.
std::string read(std::string_view doc, bool buffered) {
  return written_or_error<PollDataType>(doc, buffered ? Path::Buffered : Path::Body);
}

TEST(PollDataType, EveryValueRoundTripsOnEveryPath) {
  for (auto t : quorin_common::protocol::api::kAllPollDataTypes) {
    std::string text = w::to_json(t);
    // The value is read as a plain string here and as {"hourly":null} in the next check; both must
    // come back as the same value.
    EXPECT_EQ(on_every_path<PollDataType>(text), "ok: " + text);
    EXPECT_EQ(on_every_path<PollDataType>("{" + text + ":null}"), "ok: " + text);
    EXPECT_EQ("\"" + quorin_common::protocol::api::query_value(t) + "\"", text);
  }
}

TEST(PollDataType, StreamFailures) {
  struct Case {
    const char* doc;
    std::string expected;
  };
  const Case cases[] = {
      {R"("Hourly")", unknown("Hourly", 8)},
      {R"("weekly")", unknown("weekly", 8)},
      {R"(" daily")", unknown(" daily", 8)},
      {R"("3")", unknown("3", 3)},
      {R"({"daily":{}})", "invalid type: map, expected unit at line 1 column 9"},
      {R"({})", "expected value at line 1 column 2"},
      {R"({"daily":null,"hourly":null})", "expected value at line 1 column 13"},
      {R"({"zz":null})", unknown("zz", 5)},
      {R"({3:null})", "invalid type: integer `3`, expected variant identifier at line 1 column 2"},
      {R"({"daily"})", "expected `:` at line 1 column 9"},
      {R"({"daily")", "EOF while parsing an object at line 1 column 8"},
      {"3", "expected value at line 1 column 1"},
      {"true", "expected value at line 1 column 1"},
      {"null", "expected value at line 1 column 1"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"\"\\u0064aily\"", R"("daily")"},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.doc, false), c.expected) << c.doc;
}

TEST(PollDataType, BufferedFailures) {
  struct Case {
    const char* doc;
    std::string expected;
  };
  // Here the column is that of the document's last character, since the whole value has been
  // consumed before it is interpreted: the unknown zz is reported at 11, not at 5. An empty map
  // passes as the unit content, which the direct reader refuses, while the number 1 does not.
  const Case cases[] = {
      {R"({"daily":{}})", R"("daily")"},
      {R"({})", "invalid value: map, expected map with a single key at line 1 column 2"},
      {R"({"daily":null,"hourly":null})", "invalid value: map, expected map with a single key at line 1 column 28"},
      {R"({"daily":1})", "invalid type: integer `1`, expected unit at line 1 column 11"},
      {R"({"zz":null})", unknown("zz", 11)},
      {"3", "invalid type: integer `3`, expected string or map at line 1 column 1"},
      {"true", "invalid type: boolean `true`, expected string or map at line 1 column 4"},
      {"null", "invalid type: null, expected string or map at line 1 column 4"},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.doc, true), c.expected) << c.doc;
}

TEST(PollDataType, NamesKeysAndHashing) {
  using namespace quorin_common::protocol::api;
  EXPECT_EQ(lower_name(PollDataType::EmergencyDaily), "аварийные посуточные");
  EXPECT_EQ(lower_name(PollDataType::ProtectedJournal), "защищённый журнал");
  EXPECT_EQ(label_key(PollDataType::EmergencyDaily), "poll.emergency");
  EXPECT_EQ(label_key(PollDataType::Current), "poll.current");
  EXPECT_EQ(query_value(PollDataType::EmergencyDaily), "emergency_daily");
  EXPECT_EQ(parse_poll_data_type("hourly"), PollDataType::Hourly);
  EXPECT_FALSE(parse_poll_data_type("HOURLY"));
  // Nine entries in the set mean that the nine listed values are distinct under the hash and
  // equality.
  std::unordered_set<PollDataType> set(kAllPollDataTypes.begin(), kAllPollDataTypes.end());
  EXPECT_EQ(set.size(), 9u);
  EXPECT_EQ(w::to_json(std::vector<PollDataType>{PollDataType::Daily, PollDataType::Events}), R"(["daily","events"])");
}

}  // namespace
