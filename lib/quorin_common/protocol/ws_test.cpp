/*
 * Checks the WebSocket messages mostly by a round trip: a document is read into its type, written
 * again, and compared with the canonical JSON or with the exact error text and column. The cases
 * follow the layers of the format, from the envelope through the struct contents and nested events
 * down to the small enums. Many run twice, since content held until its tag is known is read by
 * slightly different rules than content read straight from the text. The last test covers the
 * opposite direction, comparing written client messages with their full text.
 */
#include "quorin_common/protocol/ws.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "quorin_common/testing/protocol_fixture.hpp"

namespace {

using namespace quorin_common::testing;
namespace w = quorin_common::wire;
using quorin_common::protocol::ws::NotificationLevel;
using quorin_common::protocol::ws::PollProgressEvent;
using quorin_common::protocol::ws::PollStep;
using quorin_common::protocol::ws::SchedulerState;
using quorin_common::protocol::ws::WsClientMessage;
using quorin_common::protocol::ws::WsServerMessage;
namespace ws = quorin_common::protocol::ws;

// `expected` is either the rewritten JSON or the whole error message. With one string for both, a
// document that should fail but is accepted shows up as a plain mismatch.
struct Case {
  std::string doc;
  std::string expected;
};

// Unless a case names another path, the document is read the way WebSocket text is. The result is
// always in the writer's form, with "type" first and fields in table order, so inputs that differ
// only in layout can share one expected string.
std::string msg(std::string_view doc, Path path = Path::Ws) { return written_or_error<WsServerMessage>(doc, path); }
// The same round trip for a poll event without a server message around it. Passing Path::Buffered
// makes the whole event come from held content, which a lone event in text form would not do.
std::string event(std::string_view doc, Path path = Path::Ws) { return written_or_error<PollProgressEvent>(doc, path); }

// Error messages list the accepted names in the order of kServerMessageTypes, so adding or moving
// a message type changes this text as well.
const std::string kVariants =
    "one of `new_reading`, `device_status`, `poll_event`, `poll_progress`, `notification`, `scheduler_status`, "
    "`scheduler_log`, `reading_status_updated`";
// This is already in canonical form, so it serves as an input and as the expected output of the
// envelope cases.
const std::string kNote = R"({"type":"notification","data":{"level":"warning","message":"m"}})";

// The timestamp has an offset on purpose. Reading and writing it again turns 10:00 at +03:00 into
// 07:00 UTC, which shows that the value was parsed and not copied through as text.
const std::string kReading = std::string(R"({"device_id":")") + std::string(kId) +
                             R"(","timestamp":"2024-03-01T10:00:00+03:00","data_type":"hourly","values":[],)"
                             R"("status":"ok"})";
const std::string kReadingOut = std::string(R"({"device_id":")") + std::string(kId) +
                                R"(","timestamp":"2024-03-01T07:00:00Z","data_type":"hourly","values":[],)"
                                R"("status":"ok"})";

// All the documents here describe one message in different layouts, and all must come out as
// kNote. Cases with "data" first matter most: the content has to be kept until the type is known
// and then read as if it had come second.
TEST(WsServerMessage, EnvelopeReadsInEitherKeyOrder) {
  const Case cases[] = {
      {R"({"type":"notification","data":{"level":"warning","message":"m"}})", kNote},
      {R"({"data":{"level":"warning","message":"m"},"type":"notification"})", kNote},
      // Unknown keys before, between and after the envelope keys, and inside the content.
      {R"({"a":[1,{"b":null}],"type":"notification","x":"y","data":{"z":{},"level":"warning","message":"m"},"w":true})",
       kNote},
      {R"({"a":1,"data":{"message":"m","q":[],"level":"warning"},"b":{"type":1},"type":"notification","c":null})",
       kNote},
      // The name as a one-key object whose value is null.
      {R"({"type":{"notification":null},"data":{"level":"warning","message":"m"}})", kNote},
      {R"({"data":{"level":"warning","message":"m"},"type":{"notification":null}})", kNote},
      // The array form: name, then content.
      {R"(["notification",{"level":"warning","message":"m"}])", kNote},
      {" \n[ \"notification\" , {\"level\":\"warning\",\"message\":\"m\"} ] \n", kNote},
  };
  // Streaming the document into the assertion makes a failure name the case that caused it, which
  // the loop alone would not show.
  for (const auto& c : cases) EXPECT_EQ(msg(c.doc), c.expected) << c.doc;

  // The round trip compares text only, so this part looks at the typed value. It puts the data
  // first and uses non-ASCII text, so the message string must also survive being held.
  auto typed = w::from_ws_text<WsServerMessage>(R"({"data":{"level":"error","message":"Сбой"},"type":"notification"})");
  // The assertion has to stop the test here, because the lines below dereference the result.
  ASSERT_TRUE(typed);
  ASSERT_EQ(typed->kind(), WsServerMessage::Kind::Notification);
  const auto* note = typed->get_if<WsServerMessage::Notification>();
  ASSERT_NE(note, nullptr);
  // The level must really have been read: a default Notification has the level Info, so Error
  // cannot be left over from construction.
  EXPECT_EQ(note->level, NotificationLevel::Error);
  EXPECT_EQ(note->message, "Сбой");
}

// Columns are part of the expected text, and they show when a problem is noticed. A missing key is
// known only at the closing brace: {"type":"notification"} has 23 characters and fails at column
// 23. A repeated key is noticed as soon as the key itself has been read: in {"data":1,"data":2}
// the second "data" ends at column 16, before its value. A third array element is reported as
// trailing characters at its first character, column 48.
TEST(WsServerMessage, EnvelopeFailures) {
  const Case cases[] = {
      {R"({"type":"notification"})", "missing field `data` at line 1 column 23"},
      {R"({"data":{"level":"info","message":"m"}})", "missing field `type` at line 1 column 39"},
      {R"({})", "missing field `type` at line 1 column 2"},
      {R"({"kind":"notification","payload":{}})", "missing field `type` at line 1 column 36"},
      {R"({"type":"notification","data":{"level":"info","message":"m"},"type":"x"})",
       "duplicate field `type` at line 1 column 67"},
      {R"({"type":"notification","type":"notification","data":{}})", "duplicate field `type` at line 1 column 29"},
      {R"({"type":"notification","data":{"level":"info","message":"m"},"data":{}})",
       "duplicate field `data` at line 1 column 67"},
      {R"({"data":1,"data":2})", "duplicate field `data` at line 1 column 16"},
      {R"({"data":{"level":"info","message":"m"},"type":"notification","type":"notification"})",
       "duplicate field `type` at line 1 column 67"},
      {R"({"data":{"level":"info","message":"m"},"type":"notification","data":{}})",
       "duplicate field `data` at line 1 column 67"},
      // Names are case-sensitive.
      {R"({"type":"Notification","data":{}})", "unknown variant `Notification`, expected " + kVariants +
                                                   " at line 1 column 22"},
      {R"({"data":{},"type":"notify"})", "unknown variant `notify`, expected " + kVariants + " at line 1 column 26"},
      {R"({"type":null,"data":{}})", "expected value at line 1 column 9"},
      {R"({"type":5,"data":{}})", "expected value at line 1 column 9"},
      {R"({"type":{"notification":1},"data":{}})", "invalid type: integer `1`, expected unit at line 1 column 25"},
      {R"({"type":{"notification":null,"x":null},"data":{}})", "expected value at line 1 column 28"},
      {"[]", "invalid length 0, expected adjacently tagged enum WsServerMessage at line 1 column 2"},
      {R"(["notification"])", "invalid length 1, expected adjacently tagged enum WsServerMessage at line 1 column 16"},
      {R"(["notification",{"level":"info","message":"m"},1])", "trailing characters at line 1 column 48"},
      {R"([{"notification":null},{"level":"info","message":"m"}])",
       "invalid type: map, expected variant identifier at line 1 column 1"},
      {R"([4,{"level":"info","message":"m"}])", "invalid type: integer `4`, expected variant identifier at line 1 column 2"},
      {"5", "invalid type: integer `5`, expected adjacently tagged enum WsServerMessage at line 1 column 1"},
      {R"("notification")",
       "invalid type: string \"notification\", expected adjacently tagged enum WsServerMessage at line 1 column 14"},
      {"null", "invalid type: null, expected adjacently tagged enum WsServerMessage at line 1 column 4"},
      {R"({"type":"notification","data":{"level":"info","message":"m"}} x)", "trailing characters at line 1 column 63"},
      {R"({"type":"notification","data":{"level":"info","message":"m"})", "EOF while parsing an object at line 1 column 60"},
  };
  // These documents run on the text path only. The poll event failures further down compare both
  // paths side by side.
  for (const auto& c : cases) EXPECT_EQ(msg(c.doc), c.expected) << c.doc;
}

// Covers what lies inside "data". The first cases show how position depends on key order: with the
// type first, the refused array [] is reported at column 32, where it ends, but with the data
// first the error appears at column 43, the end of the whole document, because held content has no
// position of its own.
TEST(WsServerMessage, ContentOfStructVariants) {
  // Two different ids are used so that a mix-up between rule_id, device_id and progress_id would
  // change the output.
  const std::string id(kId);
  const std::string id2(kId2);
  const Case cases[] = {
      // Only the object form: no positional content, no null.
      {R"({"type":"notification","data":[]})",
       "invalid type: sequence, expected struct variant WsServerMessage::Notification at line 1 column 32"},
      {R"({"data":["info","m"],"type":"notification"})",
       "invalid type: sequence, expected struct variant WsServerMessage::Notification at line 1 column 43"},
      {R"({"type":"notification","data":null})",
       "invalid type: null, expected struct variant WsServerMessage::Notification at line 1 column 34"},
      {R"({"type":"scheduler_status","data":"running"})",
       "invalid type: string \"running\", expected struct variant WsServerMessage::SchedulerStatus at line 1 column 43"},
      {R"({"type":"notification","data":{"level":"info","level":"info","message":"m"}})",
       "duplicate field `level` at line 1 column 53"},
      {R"({"type":"notification","data":{"level":"fatal","message":"m"}})",
       "unknown variant `fatal`, expected one of `info`, `warning`, `error` at line 1 column 46"},
      {R"({"type":"notification","data":{"message":"m"}})", "missing field `level` at line 1 column 45"},
      {R"({"type":"scheduler_status","data":{"state":{"paused":null},"active_rules":3,"running_polls":0}})",
       R"({"type":"scheduler_status","data":{"state":"paused","active_rules":3,"running_polls":0}})"},
      {R"({"type":"scheduler_status","data":{"state":"paused","active_rules":-1,"running_polls":0}})",
       "invalid value: integer `-1`, expected u64 at line 1 column 69"},
      {R"({"type":"scheduler_status","data":{"state":"paused","active_rules":1,"running_polls":1.5}})",
       "invalid type: floating point `1.5`, expected u64 at line 1 column 88"},
      {R"({"type":"scheduler_status","data":{"state":"paused","active_rules":18446744073709551615,"running_polls":0}})",
       R"({"type":"scheduler_status","data":{"state":"paused","active_rules":18446744073709551615,"running_polls":0}})"},
      // Only the three required keys: the six optional ones are none.
      {R"({"type":"scheduler_log","data":{"timestamp":"2024-05-01T12:00:00+02:00","message":"Опрос","level":"info","progress":null}})",
       R"({"type":"scheduler_log","data":{"timestamp":"2024-05-01T10:00:00Z","rule_id":null,"rule_name":null,)"
       R"("device_id":null,"device_name":null,"message":"Опрос","level":"info","progress":null,"progress_id":null}})"},
      {R"({"type":"scheduler_log","data":{"level":"info"}})", "missing field `timestamp` at line 1 column 47"},
      {"{\"type\":\"scheduler_log\",\"data\":{\"timestamp\":\"2024-05-01T12:00:00Z\",\"rule_id\":\"" + id +
           "\",\"rule_name\":\"R\",\"device_id\":\"" + id2 +
           "\",\"device_name\":\"D\",\"message\":\"m\",\"level\":\"error\",\"progress\":{\"phase\":\"p\",\"current\":1,"
           "\"total\":4},\"progress_id\":\"" + id + "\"}}",
       "{\"type\":\"scheduler_log\",\"data\":{\"timestamp\":\"2024-05-01T12:00:00Z\",\"rule_id\":\"" + id +
           "\",\"rule_name\":\"R\",\"device_id\":\"" + id2 +
           "\",\"device_name\":\"D\",\"message\":\"m\",\"level\":\"error\",\"progress\":{\"phase\":\"p\",\"current\":1,"
           "\"total\":4},\"progress_id\":\"" + id + "\"}}"},
      {"{\"type\":\"device_status\",\"data\":{\"online\":true,\"device_id\":\"" + id + "\"}}",
       "{\"type\":\"device_status\",\"data\":{\"device_id\":\"" + id + "\",\"online\":true,\"last_error\":null}}"},
      {"{\"type\":\"device_status\",\"data\":{\"device_id\":\"" + id + "\",\"online\":1}}",
       "invalid type: integer `1`, expected a boolean at line 1 column 93"},
      {"{\"data\":{\"device_id\":\"" + id + "\",\"status\":{\"device_error\":\"E1\"}},\"type\":\"poll_event\"}",
       "{\"type\":\"poll_event\",\"data\":{\"device_id\":\"" + id + "\",\"status\":{\"device_error\":\"E1\"}}}"},
      {"{\"type\":\"reading_status_updated\",\"data\":{\"device_id\":\"" + id + "\",\"status\":{\"device_id\":\"" + id +
           "\",\"hourly_count\":1,\"hourly_expected\":2,\"daily_count\":3,\"daily_expected\":4,\"monthly_count\":5,"
           "\"error_count\":6}}}",
       "{\"type\":\"reading_status_updated\",\"data\":{\"device_id\":\"" + id + "\",\"status\":{\"device_id\":\"" + id +
           "\",\"hourly_count\":1,\"hourly_expected\":2,\"daily_count\":3,\"daily_expected\":4,\"monthly_count\":5,"
           "\"error_count\":6,\"last_reading_at\":null}}}"},
  };
  // Several rows list keys out of table order or leave optional ones out. The expected text has
  // them back in order with explicit nulls, so this loop checks the writer's tables along with the
  // reader's.
  for (const auto& c : cases) EXPECT_EQ(msg(c.doc), c.expected) << c.doc;
  // Beyond the 64-bit range a number is a float.
  EXPECT_EQ(
      msg(R"({"type":"scheduler_status","data":{"state":"paused","active_rules":18446744073709551616,"running_polls":0}})"),
      "invalid type: floating point `1.8446744073709552e+19`, expected u64 at line 1 column 87");
}

// Unlike the other server messages, this one hands its content to the reading's own reader. That
// is why an array is accepted here, while the struct contents tested above refuse it.
TEST(WsServerMessage, NewReadingCarriesAWholeReading) {
  const std::string out = R"({"type":"new_reading","data":)" + kReadingOut + "}";
  // The array form gives the five values without keys, in the order the object form writes them:
  // device id, timestamp, data type, values, status.
  const std::string positional = std::string(R"([")") + std::string(kId) +
                                 R"(","2024-03-01T10:00:00+03:00","hourly",[],"ok"])";
  // All three layouts must give the same output: the object after its type, the object before its
  // type, and the positional array.
  EXPECT_EQ(msg(R"({"type":"new_reading","data":)" + kReading + "}"), out);
  EXPECT_EQ(msg(R"({"data":)" + kReading + R"(,"type":"new_reading"})"), out);
  EXPECT_EQ(msg(R"({"type":"new_reading","data":)" + positional + "}"), out);
  // The message says "struct Reading" and not "struct variant WsServerMessage::NewReading", which
  // proves that null got as far as the reading's own reader. The column is that of the last letter
  // of null: "data" has its value in columns 30 to 33.
  EXPECT_EQ(msg(R"({"type":"new_reading","data":null})"),
            "invalid type: null, expected struct Reading at line 1 column 33");

  // A content-less value given as {"daily":{}} is accepted only from held content.
  std::string daily = kReading;
  // The 8 is the length of "hourly" with both quotes, so the whole JSON string is swapped for an
  // object. Leaving out the quotes in the search would produce broken JSON.
  daily.replace(daily.find(R"("hourly")"), 8, R"({"daily":{}})");
  std::string daily_out = out;
  daily_out.replace(daily_out.find(R"("hourly")"), 8, R"("daily")");
  // The written form is the plain string "daily" again, so the object spelling is an input form
  // only.
  EXPECT_EQ(msg(R"({"data":)" + daily + R"(,"type":"new_reading"})"), daily_out);
  // The same reading fails once the type comes first, because it is then read straight from the
  // text, where the value inside {"daily":...} must be null.
  EXPECT_EQ(msg(R"({"type":"new_reading","data":)" + daily + "}"),
            "invalid type: map, expected unit at line 1 column 142");

  // Reads the data-first layout into the typed message, so the checks below cover a reading that
  // had to be held before it could be decoded.
  auto m = w::from_ws_text<WsServerMessage>(R"({"data":)" + kReading + R"(,"type":"new_reading"})");
  ASSERT_TRUE(m);
  const auto* reading = m->get_if<WsServerMessage::NewReading>();
  ASSERT_NE(reading, nullptr);
  EXPECT_EQ(reading->reading.device_id.to_string(), kId);
  // Confirms that the name "hourly" became the right enumerator, which a comparison of written
  // text cannot tell apart from a consistent swap in both directions.
  EXPECT_EQ(reading->reading.data_type, quorin_common::protocol::api::PollDataType::Hourly);
}

// Two tagged values are nested here, each with its own key order. The event may be read from the
// text or from content held for the outer message, and the outcome must be the same.
TEST(WsServerMessage, PollProgressInBothOrders) {
  const std::string id(kId);
  const std::string id2(kId2);
  const std::string expected = "{\"type\":\"poll_progress\",\"data\":{\"device_id\":\"" + id + "\",\"session_id\":\"" +
                               id2 + "\",\"event\":{\"kind\":\"failed\",\"payload\":{\"error\":\"нет связи\"}}}}";
  // The data object is left open after "event":, so each use must append an event and then the
  // closing braces.
  const std::string head = "{\"device_id\":\"" + id + "\",\"session_id\":\"" + id2 + "\",\"event\":";
  // Each event is tried kind first, payload first and as a two-element array. With two outer key
  // orders, that makes six documents and one expected output.
  for (const std::string ev : {R"({"kind":"failed","payload":{"error":"нет связи"}})",
                               R"({"payload":{"error":"нет связи"},"kind":"failed"})",
                               R"(["failed",{"error":"нет связи"}])"}) {
    EXPECT_EQ(msg(R"({"type":"poll_progress","data":)" + head + ev + "}}"), expected) << ev;
    // Here the outer data comes first, so the whole event sits in held content, even when its own
    // kind precedes its payload.
    EXPECT_EQ(msg(R"({"data":)" + head + ev + R"(},"type":"poll_progress"})"), expected) << ev;
  }
  // The kind as an index is accepted only when the whole content was held.
  const std::string by_index = head + R"([4,{"error":"нет связи"}]})";
  // Kinds count from 0 in the order of kPollProgressKinds, so 4 stands for "failed" and the output
  // shows the name, not the number.
  EXPECT_EQ(msg(R"({"data":)" + by_index + R"(,"type":"poll_progress"})"), expected);
  // With the type first, the array is read straight from the text, where its first element must be
  // a name. The column points at the digit 4 itself.
  EXPECT_EQ(msg(R"({"type":"poll_progress","data":)" + by_index + "}"),
            "invalid type: integer `4`, expected variant identifier at line 1 column 145");

  // Of the three closing braces at the end, the first closes the event, the second the data and
  // the third the message.
  auto m = w::from_ws_text<WsServerMessage>(R"({"type":"poll_progress","data":)" + head +
                                            R"({"kind":"step_changed","payload":"reading"}}})");
  ASSERT_TRUE(m);
  const auto* progress = m->get_if<WsServerMessage::PollProgress>();
  ASSERT_NE(progress, nullptr);
  // The two ids in `head` differ, so this check would catch a session id filled from the device
  // id.
  EXPECT_EQ(progress->session_id.to_string(), kId2);
  const auto* step = progress->event.get_if<PollProgressEvent::StepChanged>();
  ASSERT_NE(step, nullptr);
  // PollStep::Reading is not the default of StepChanged, which starts at Connecting, so the value
  // must have come from the payload.
  EXPECT_EQ(step->step, PollStep::Reading);
}

// Besides the plain forms, the cases try the edges of the number types: a sequence of 4294967295
// is the largest 32-bit value, and a duration of 4294967296 is one more than fits in 32 bits, so
// it shows that durations are wider. An absent "error" and an explicit null both come out as null.
TEST(PollProgressEvent, ReadsEveryKind) {
  const Case cases[] = {
      {R"({"kind":"step_changed","payload":"reading"})", R"({"kind":"step_changed","payload":"reading"})"},
      {R"({"kind":"step_changed","payload":{"reading":null}})", R"({"kind":"step_changed","payload":"reading"})"},
      {R"({"payload":"строка","x":1,"kind":{"log_line":null}})", R"({"kind":"log_line","payload":"строка"})"},
      {R"({"kind":"exchange","payload":{"sequence":4294967295,"description":"d","request_hex":"01","response_hex":"02","duration_ms":4294967296}})",
       R"({"kind":"exchange","payload":{"sequence":4294967295,"description":"d","request_hex":"01",)"
       R"("response_hex":"02","duration_ms":4294967296,"error":null}})"},
      {R"({"kind":"exchange","payload":{"sequence":1,"description":"d","request_hex":"01","response_hex":"","duration_ms":5,"error":null}})",
       R"({"kind":"exchange","payload":{"sequence":1,"description":"d","request_hex":"01",)"
       R"("response_hex":"","duration_ms":5,"error":null}})"},
      {R"({"kind":"finished","payload":{"total_duration_ms":9,"readings_count":2}})",
       R"({"kind":"finished","payload":{"readings_count":2,"total_duration_ms":9}})"},
      {R"({"kind":"duplicate_found","payload":{"count":0}})", R"({"kind":"duplicate_found","payload":{"count":0}})"},
      {R"(["log_line","x"])", R"({"kind":"log_line","payload":"x"})"},
  };
  // Valid events must give the same result on both paths, so one expected string serves two
  // checks.
  for (const auto& c : cases) {
    EXPECT_EQ(event(c.doc), c.expected) << c.doc;
    EXPECT_EQ(event(c.doc, Path::Buffered), c.expected) << c.doc;
  }
}

// Sets the two paths against each other for the same bad input. Some errors differ only in
// position, others also in wording, and two of the documents fail as text but are accepted from
// held content.
TEST(PollProgressEvent, FailuresOnBothPaths) {
  // The strings differ mainly because the text reader can point at the spot, while an error from
  // held content is placed at the end of the document. For the doubled "kind" in the fourth case
  // these are column 25, where the second key ends, and column 51, the length of the document.
  struct PathCase {
    std::string doc;
    std::string text;      // read straight from the text
    std::string buffered;  // read from held content (no position of its own)
  };
  const std::string kinds =
      "one of `step_changed`, `log_line`, `exchange`, `finished`, `failed`, `duplicate_found`";
  // The names inside an event payload come from PollStep, so a bad step lists these five and not
  // the event kinds above.
  const std::string steps = "one of `connecting`, `identifying`, `reading`, `done`, `error`";
  // The held path accepts a kind given as an index, so [1,"x"] becomes a log line, while [6,"x"]
  // is refused because six kinds allow 0 to 5. It also accepts {"reading":{}} where the text path
  // insists on null. In the array form, a one-key object is not taken as the name on either path.
  const PathCase cases[] = {
      {R"({"kind":"finished"})", "missing field `payload` at line 1 column 19",
       "missing field `payload` at line 1 column 19"},
      {R"({})", "missing field `kind` at line 1 column 2", "missing field `kind` at line 1 column 2"},
      {R"({"payload":"x"})", "missing field `kind` at line 1 column 15", "missing field `kind` at line 1 column 15"},
      {R"({"kind":"log_line","kind":"log_line","payload":"x"})", "duplicate field `kind` at line 1 column 25",
       "duplicate field `kind` at line 1 column 51"},
      {R"({"payload":"x","payload":"y","kind":"log_line"})", "duplicate field `payload` at line 1 column 24",
       "duplicate field `payload` at line 1 column 47"},
      {R"({"kind":"log_line","payload":"x","kind":"log_line"})", "duplicate field `kind` at line 1 column 39",
       "duplicate field `kind` at line 1 column 51"},
      {R"({"kind":"Step_Changed","payload":"reading"})", "unknown variant `Step_Changed`, expected " + kinds +
                                                             " at line 1 column 22",
       "unknown variant `Step_Changed`, expected " + kinds + " at line 1 column 43"},
      {R"({"kind":"step_changed","payload":"Reading"})", "unknown variant `Reading`, expected " + steps +
                                                             " at line 1 column 42",
       "unknown variant `Reading`, expected " + steps + " at line 1 column 43"},
      {R"({"kind":"step_changed","payload":{"reading":{}}})", "invalid type: map, expected unit at line 1 column 44",
       R"({"kind":"step_changed","payload":"reading"})"},
      {R"({"kind":5,"payload":"x"})", "expected value at line 1 column 9",
       "invalid type: integer `5`, expected string or map at line 1 column 24"},
      {R"({"kind":{"log_line":null,"x":null},"payload":"x"})", "expected value at line 1 column 24",
       "invalid value: map, expected map with a single key at line 1 column 49"},
      {R"({"kind":"log_line","payload":7})", "invalid type: integer `7`, expected a string at line 1 column 30",
       "invalid type: integer `7`, expected a string at line 1 column 31"},
      {R"({"kind":"exchange","payload":[1,"d","01","02",5]})",
       "invalid type: sequence, expected struct variant PollProgressEvent::Exchange at line 1 column 30",
       "invalid type: sequence, expected struct variant PollProgressEvent::Exchange at line 1 column 49"},
      {R"({"kind":"failed","payload":null})",
       "invalid type: null, expected struct variant PollProgressEvent::Failed at line 1 column 31",
       "invalid type: null, expected struct variant PollProgressEvent::Failed at line 1 column 32"},
      {R"({"kind":"exchange","payload":{"sequence":1,"description":"d","response_hex":"02","duration_ms":5}})",
       "missing field `request_hex` at line 1 column 97", "missing field `request_hex` at line 1 column 98"},
      {R"({"kind":"exchange","payload":{"description":"d","response_hex":"02","duration_ms":5}})",
       "missing field `sequence` at line 1 column 84", "missing field `sequence` at line 1 column 85"},
      {R"({"kind":"exchange","payload":{"sequence":4294967296,"description":"d","request_hex":"","response_hex":"","duration_ms":5}})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 51",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 122"},
      {R"({"kind":"duplicate_found","payload":{"count":-1}})", "invalid value: integer `-1`, expected usize at line 1 column 47",
       "invalid value: integer `-1`, expected usize at line 1 column 49"},
      {R"({"kind":"finished","payload":{"readings_count":1.0,"total_duration_ms":1}})",
       "invalid type: floating point `1.0`, expected usize at line 1 column 50",
       "invalid type: floating point `1.0`, expected usize at line 1 column 74"},
      {"[]", "invalid length 0, expected adjacently tagged enum PollProgressEvent at line 1 column 2",
       "invalid length 0, expected adjacently tagged enum PollProgressEvent at line 1 column 2"},
      {R"(["log_line"])", "invalid length 1, expected adjacently tagged enum PollProgressEvent at line 1 column 12",
       "invalid length 1, expected adjacently tagged enum PollProgressEvent at line 1 column 12"},
      {R"(["log_line","x","y"])", "trailing characters at line 1 column 17",
       "invalid length 3, expected 2 elements in sequence at line 1 column 20"},
      {R"([1,"x"])", "invalid type: integer `1`, expected variant identifier at line 1 column 2",
       R"({"kind":"log_line","payload":"x"})"},
      {R"([6,"x"])", "invalid type: integer `6`, expected variant identifier at line 1 column 2",
       "invalid value: integer `6`, expected variant index 0 <= i < 6 at line 1 column 7"},
      {R"([{"log_line":null},"x"])", "invalid type: map, expected variant identifier at line 1 column 1",
       "invalid type: map, expected variant identifier at line 1 column 23"},
      {R"("log_line")",
       "invalid type: string \"log_line\", expected adjacently tagged enum PollProgressEvent at line 1 column 10",
       "invalid type: string \"log_line\", expected adjacently tagged enum PollProgressEvent at line 1 column 10"},
  };
  // Both columns are checked even where the strings are equal. Merging the two would hide which
  // path a change in the shared reading code has affected.
  for (const auto& c : cases) {
    EXPECT_EQ(event(c.doc), c.text) << c.doc;
    EXPECT_EQ(event(c.doc, Path::Buffered), c.buffered) << c.doc;
  }
}

// The small enums are tested on their own here, outside any message, so their wording and
// positions can be checked without an envelope around them.
TEST(SchedulerStateAndLevel, ReadFromTextBodiesAndContent) {
  EXPECT_EQ(written_or_error<SchedulerState>(R"("paused")"), R"("paused")");
  // A name may also be the only key of an object with a null value, and it is written back as the
  // plain string.
  EXPECT_EQ(written_or_error<SchedulerState>(R"({"paused":null})"), R"("paused")");
  // The empty object in place of null works here because the value comes from held content.
  EXPECT_EQ(written_or_error<SchedulerState>(R"({"stopped":{}})", Path::Buffered), R"("stopped")");
  // The expected message is built from the input: substr drops the two quotes, and the column
  // equals the length of the document. For "Paused" in quotes, that is 8 characters and column 8.
  // The cases show that names must match in full and in case.
  for (const char* bad : {R"("Paused")", R"("pause")"}) {
    EXPECT_EQ(written_or_error<SchedulerState>(bad),
              std::string("unknown variant `") + std::string(bad).substr(1, std::strlen(bad) - 2) +
                  "`, expected one of `running`, `paused`, `stopped` at line 1 column " +
                  std::to_string(std::strlen(bad)));
  }
  // An empty document is reported at column 0, since no character was read. Numbers and null fail
  // as "expected value", without saying which type was found.
  const Case text[] = {
      {"1", "expected value at line 1 column 1"},
      {"null", "expected value at line 1 column 1"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {R"({"warning":null,"x":1})", "expected value at line 1 column 15"},
      {R"({"warning":0})", "invalid type: integer `0`, expected unit at line 1 column 12"},
      {R"("Info")", "unknown variant `Info`, expected one of `info`, `warning`, `error` at line 1 column 6"},
  };
  for (const auto& c : text) EXPECT_EQ(written_or_error<NotificationLevel>(c.doc, Path::Ws), c.expected) << c.doc;
  // The same kinds of bad input get other messages here than in the list above: 1 is described as
  // an integer where a string or map was expected, and an object must have exactly one key, so
  // both {} and an object with two keys fail.
  const Case buffered[] = {
      {"1", "invalid type: integer `1`, expected string or map at line 1 column 1"},
      {R"({"warning":null,"x":1})", "invalid value: map, expected map with a single key at line 1 column 22"},
      {R"({})", "invalid value: map, expected map with a single key at line 1 column 2"},
      {R"({"warning":{}})", R"("warning")"},
  };
  for (const auto& c : buffered) EXPECT_EQ(written_or_error<NotificationLevel>(c.doc, Path::Buffered), c.expected) << c.doc;
  // to_string must give the same names the JSON uses. It reads the row tables directly, so it is
  // checked apart from the round trips.
  EXPECT_EQ(ws::to_string(SchedulerState::Running), "running");
  EXPECT_EQ(ws::to_string(PollStep::Identifying), "identifying");
}

// Compares complete output, so key order, spacing and the absence of a "data" key for kinds
// without content are all fixed by these strings.
TEST(WsClientMessage, WritesEveryKindExactly) {
  // Parsed from upper-case text, while the expected output uses kId, so this shows that ids are
  // written in one normal form whatever spelling they came from.
  auto a = *w::Uuid::parse("67E55044-10B1-426F-9247-BB680E5FE0C8");
  auto b = *w::Uuid::parse(kId2);
  // An id without hyphens is accepted as well, and the poll_now case expects it back in the usual
  // 8-4-4-4-12 grouping.
  auto ff = *w::Uuid::parse("ffffffffffffffffffffffffffffffff");
  using M = WsClientMessage;
  const std::string id(kId);
  const std::string id2(kId2);
  // The list kinds are tried with one id, two ids and none. An empty list must still appear as
  // "device_ids":[] and must not drop the key or the data object.
  const std::pair<M, std::string> cases[] = {
      {M{M::Subscribe{{a}}}, "{\"type\":\"subscribe\",\"data\":{\"device_ids\":[\"" + id + "\"]}}"},
      {M{M::Subscribe{{a, b}}}, "{\"type\":\"subscribe\",\"data\":{\"device_ids\":[\"" + id + "\",\"" + id2 + "\"]}}"},
      {M{M::Unsubscribe{}}, R"({"type":"unsubscribe","data":{"device_ids":[]}})"},
      {M{M::PollNow{ff}}, R"({"type":"poll_now","data":{"device_id":"ffffffff-ffff-ffff-ffff-ffffffffffff"}})"},
      {M{M::StartScheduler{}}, R"({"type":"start_scheduler"})"},
      {M{M::StopScheduler{}}, R"({"type":"stop_scheduler"})"},
      {M{M::PauseScheduler{}}, R"({"type":"pause_scheduler"})"},
      {M{M::RunRuleNow{b}}, "{\"type\":\"run_rule_now\",\"data\":{\"rule_id\":\"" + id2 + "\"}}"},
      {M{M::GetSchedulerStatus{}}, R"({"type":"get_scheduler_status"})"},
  };
  for (const auto& [message, expected] : cases) {
    // encode is checked next to to_json, so the public function cannot drift from the general
    // writer it forwards to.
    EXPECT_EQ(ws::encode(message), expected);
    EXPECT_EQ(w::to_json(message), expected);
  }
}

}  // namespace
