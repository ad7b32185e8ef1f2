#include "quorin_common/protocol/api.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

#include "quorin_common/wire/decode.hpp"

namespace {

namespace w = quorin_common::wire;
using quorin_common::protocol::api::PollDataType;

constexpr const char* kNine =
    "one of `current`, `hourly`, `daily`, `monthly`, `archive`, `integral`, `emergency_daily`, `events`, "
    "`protected_journal`";

std::string read(std::string_view doc, bool buffered) {
  auto r = buffered ? w::from_buffered<PollDataType>(doc) : w::from_body<PollDataType>(doc);
  return r ? w::to_json(*r) : r.error().to_string();
}

TEST(PollDataType, EveryValueRoundTripsOnEveryPath) {
  for (auto t : quorin_common::protocol::api::kAllPollDataTypes) {
    std::string text = w::to_json(t);
    std::string object = "{" + text + ":null}";
    for (bool buffered : {false, true}) {
      EXPECT_EQ(read(text, buffered), text);
      EXPECT_EQ(read(object, buffered), text);
    }
    EXPECT_EQ(w::from_ws_text<PollDataType>(text), t);
    EXPECT_EQ("\"" + quorin_common::protocol::api::query_value(t) + "\"", text);
  }
}

TEST(PollDataType, StreamFailures) {
  struct Case {
    const char* doc;
    std::string expected;
  } cases[] = {
      {R"("Hourly")", std::string("unknown variant `Hourly`, expected ") + kNine + " at line 1 column 8"},
      {R"("weekly")", std::string("unknown variant `weekly`, expected ") + kNine + " at line 1 column 8"},
      {R"(" daily")", std::string("unknown variant ` daily`, expected ") + kNine + " at line 1 column 8"},
      {R"("3")", std::string("unknown variant `3`, expected ") + kNine + " at line 1 column 3"},
      {R"({"daily":{}})", "invalid type: map, expected unit at line 1 column 9"},
      {R"({})", "expected value at line 1 column 2"},
      {R"({"daily":null,"hourly":null})", "expected value at line 1 column 13"},
      {R"({"zz":null})", std::string("unknown variant `zz`, expected ") + kNine + " at line 1 column 5"},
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
  } cases[] = {
      {R"({"daily":{}})", R"("daily")"},
      {R"({})", "invalid value: map, expected map with a single key at line 1 column 2"},
      {R"({"daily":null,"hourly":null})", "invalid value: map, expected map with a single key at line 1 column 28"},
      {R"({"daily":1})", "invalid type: integer `1`, expected unit at line 1 column 11"},
      {R"({"zz":null})", std::string("unknown variant `zz`, expected ") + kNine + " at line 1 column 11"},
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
  std::unordered_set<PollDataType> set(kAllPollDataTypes.begin(), kAllPollDataTypes.end());
  EXPECT_EQ(set.size(), 9u);
  EXPECT_EQ(w::to_json(std::vector<PollDataType>{PollDataType::Daily, PollDataType::Events}), R"(["daily","events"])");
}

}  // namespace
