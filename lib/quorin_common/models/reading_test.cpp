/*
 * Pins down how readings, their register values and their status are read and written, including
 * the exact error texts. The same documents go through the text readers and through buffered
 * content, since the two must agree on values but differ in some messages and in a few accepted
 * forms. Where they differ, both results are spelled out side by side. The last test covers the
 * debug text of a status, which follows its own escaping rules and not those of JSON.
 */
#include "quorin_common/models/reading.hpp"

#include <gtest/gtest.h>

#include "quorin_common/testing/doc.hpp"

namespace {

using namespace quorin_common::testing;
namespace w = quorin_common::wire;

using quorin_common::models::debug_string;
using quorin_common::models::PollDataType;
using quorin_common::models::Reading;
using quorin_common::models::ReadingStatus;
using quorin_common::models::RegisterValue;

// The two register values differ on purpose: the first leaves out raw_value and text_value, the
// second has both. The entries follow the field order so that array() gives a valid positional
// form.
const Doc kReading = {
    {"device_id", kUuid},
    {"timestamp", R"("2024-01-15T12:00:00+03:00")"},
    {"data_type", R"("hourly")"},
    {"values", R"([{"name":"t1","value":5,"unit":"°C"},{"name":"q","value":1.25e1,"unit":"Гкал","raw_value":7,"text_value":"н/д"}])"},
    {"status", R"("ok")"},
};

// Every input form must be written back like this: 12:00 at +03:00 becomes 09:00 in UTC, 5 becomes
// 5.0, 1.25e1 becomes 12.5, and the absent raw_value and text_value appear as null.
constexpr const char* kReadingOut =
    R"(ok: {"device_id":"6f1c8a2e-3b4d-4e5f-8a9b-0c1d2e3f4a5b","timestamp":"2024-01-15T09:00:00Z",)"
    R"("data_type":"hourly","values":[{"name":"t1","value":5.0,"unit":"°C","raw_value":null,"text_value":null},)"
    R"({"name":"q","value":12.5,"unit":"Гкал","raw_value":7,"text_value":"н/д"}],"status":"ok"})";

TEST(ReadingRecord, ReadsTheSameOnEveryPath) {
  // The third document puts an unknown key with nested content first, which must be skipped whole,
  // and gives the status as an object with null, which means the same as the bare string.
  for (const auto& doc : {kReading.text(), kReading.array(),
                          kReading.prepend("zzz", R"({"a":[1,null]})").set("status", R"({"ok":null})").text()}) {
    EXPECT_EQ(on_every_path<Reading>(doc), kReadingOut) << doc;
  }
  // An empty list of values with any status.
  EXPECT_EQ(outcome<Reading>(kReading.set("values", "[]").set("status", R"("timeout")").text()),
            R"(ok: {"device_id":"6f1c8a2e-3b4d-4e5f-8a9b-0c1d2e3f4a5b","timestamp":"2024-01-15T09:00:00Z",)"
            R"("data_type":"hourly","values":[],"status":"timeout"})");
}

TEST(ReadingRecord, Failures) {
  struct Case {
    std::string doc;
    const char* expected;
  };
  // Of two missing keys the earlier in the field order is named, so data_type is reported and not
  // status. The timestamp fails because it has no seconds, which the format requires even when an
  // offset follows.
  const Case cases[] = {
      {kReading.without("status").text(), "missing field `status`"},
      {kReading.without("data_type").without("status").text(), "missing field `data_type`"},
      {kReading.set("values", "null").text(), "invalid type: null, expected a sequence"},
      {kReading.set("device_id", R"("nope")").text(),
       "UUID parsing failed: invalid character: found `n` at 1"},
      {kReading.set("timestamp", R"("2024-01-15T12:00+03:00")").text(), "input contains invalid characters"},
      {kReading.add("status", R"("ok")").text(), "duplicate field `status`"},
      {kReading.array(4), "invalid length 4, expected struct Reading with 5 elements"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of<Reading>(c.doc), c.expected) << c.doc;
    // These failures must read the same from buffered content, unlike the surplus elements and the
    // empty object below.
    EXPECT_EQ(error_of<Reading>(c.doc, Path::Buffered), c.expected) << c.doc;
  }
  // Surplus elements: the text reader stops at them, buffered content counts them.
  const std::string six = "[" + kReading.array().substr(1, kReading.array().size() - 2) + ",1]";
  // The text reader has its five elements and then meets a comma where the array should close, so
  // it can't tell how many more there are.
  EXPECT_EQ(error_of<Reading>(six), "trailing characters");
  EXPECT_EQ(error_of<Reading>(six, Path::Buffered), "invalid length 6, expected 5 elements in sequence");
  // The data type in the one-member object form: an empty object only from
  // buffered content.
  const std::string empty_obj = kReading.set("data_type", R"({"hourly":{}})").text();
  // The text reader expects null as the content of a unit variant, so the opening brace is already
  // a type error.
  EXPECT_EQ(error_of<Reading>(empty_obj), "invalid type: map, expected unit");
  // The text "no error" is what error_of gives for a successful read, so this line asserts that
  // the form is accepted.
  EXPECT_EQ(error_of<Reading>(empty_obj, Path::Buffered), "no error");
}

// Compares whole outcomes of single register values, with the position of an error included. The
// position tells whether the reader stopped at the bad value itself or only at the end of the
// object or array.
TEST(RegisterValueRecord, FieldsAndForms) {
  struct Case {
    const char* doc;
    const char* expected;
  };
  // Columns count bytes, not letters. With raw_value -1 the text before the number takes 47 bytes,
  // as the Cyrillic letter in the unit takes two, and the number ends at column 49. A missing
  // field is noticed only at the closing brace, so {"value":1} fails at column 11, its last byte.
  // In the array form raw_value and text_value may be cut off the end, but three elements are the
  // least: two give an invalid length.
  const Case cases[] = {
      {R"({"name":"v","value":5,"unit":"м3"})",
       R"(ok: {"name":"v","value":5.0,"unit":"м3","raw_value":null,"text_value":null})"},
      {R"({"name":"v","value":5,"unit":"м3","raw_value":null,"text_value":null})",
       R"(ok: {"name":"v","value":5.0,"unit":"м3","raw_value":null,"text_value":null})"},
      {R"({"name":"","value":-0.5,"unit":"","raw_value":4294967295,"text_value":""})",
       R"(ok: {"name":"","value":-0.5,"unit":"","raw_value":4294967295,"text_value":""})"},
      {R"({"name":"v","value":5,"unit":"м3","raw_value":0})",
       R"(ok: {"name":"v","value":5.0,"unit":"м3","raw_value":0,"text_value":null})"},
      {R"(["v",5,"м3"])", R"(ok: {"name":"v","value":5.0,"unit":"м3","raw_value":null,"text_value":null})"},
      {R"(["v",5,"м3",9])", R"(ok: {"name":"v","value":5.0,"unit":"м3","raw_value":9,"text_value":null})"},
      {R"(["v",5,"м3",null,"x"])", R"(ok: {"name":"v","value":5.0,"unit":"м3","raw_value":null,"text_value":"x"})"},
      {R"(["v",5])", "invalid length 2, expected struct RegisterValue with 5 elements at line 1 column 7"},
      {R"({"name":"v","value":"5","unit":"м3"})", "invalid type: string \"5\", expected f64 at line 1 column 23"},
      {R"({"name":"v","value":null,"unit":"м3"})", "invalid type: null, expected f64 at line 1 column 24"},
      {R"({"name":"v","value":1,"unit":"м3","raw_value":-1})",
       "invalid value: integer `-1`, expected u32 at line 1 column 49"},
      {R"({"name":"v","value":1,"unit":"м3","raw_value":4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 57"},
      {R"({"name":"v","value":1,"unit":"м3","raw_value":1.5})",
       "invalid type: floating point `1.5`, expected u32 at line 1 column 50"},
      {R"({"name":"v","value":1,"unit":"м3","text_value":2})", "invalid type: integer `2`, expected a string at line 1 column 49"},
      {R"({"value":1})", "missing field `name` at line 1 column 11"},
      {R"({"name":"v","value":1})", "missing field `unit` at line 1 column 22"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome<RegisterValue>(c.doc), c.expected) << c.doc;
  // An empty text form is present, not none.
  EXPECT_EQ(read_ok<RegisterValue>(R"({"name":"v","value":1,"unit":"","text_value":""})").text_value,
            std::optional<std::string>(""));
}

// A status without content may be a bare string or a one-member object with null, while
// device_error must be an object holding a string. Each document is read on three paths against
// two expected texts.
TEST(ReadingStatusEnum, Forms) {
  struct Case {
    const char* doc;
    const char* body;      // HTTP body and WebSocket text
    const char* buffered;  // buffered content
  };
  // The text readers judge a document as they go, so anything but a string or a one-member object
  // ends in a plain "expected value". Buffered content is parsed first and can then name what it
  // found, such as the integer 5. That also explains {5:null}: buffering fails on the key itself,
  // before a variant is looked for.
  const Case cases[] = {
      {R"("ok")", "no error", "no error"},
      {R"("connection_error")", "no error", "no error"},
      {R"({"crc_error":null})", "no error", "no error"},
      {R"({"timeout":{}})", "invalid type: map, expected unit", "no error"},
      {R"({"timeout":1})", "invalid type: integer `1`, expected unit", "invalid type: integer `1`, expected unit"},
      {R"({"device_error":""})", "no error", "no error"},
      {R"({"device_error":"Ошибка 5"})", "no error", "no error"},
      {R"("device_error")", "invalid type: unit variant, expected newtype variant",
       "invalid type: unit variant, expected newtype variant"},
      {R"({"device_error":null})", "invalid type: null, expected a string", "invalid type: null, expected a string"},
      {R"("OK")", "unknown variant `OK`, expected one of `ok`, `timeout`, `crc_error`, `connection_error`, `device_error`",
       "unknown variant `OK`, expected one of `ok`, `timeout`, `crc_error`, `connection_error`, `device_error`"},
      {R"({"ok":null,"timeout":null})", "expected value", "invalid value: map, expected map with a single key"},
      {R"({})", "expected value", "invalid value: map, expected map with a single key"},
      {R"({5:null})", "invalid type: integer `5`, expected variant identifier", "key must be a string"},
      {"5", "expected value", "invalid type: integer `5`, expected string or map"},
      {"null", "expected value", "invalid type: null, expected string or map"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of<ReadingStatus>(c.doc), c.body) << c.doc;
    // A WebSocket text must fail with the same words as an HTTP body, so both use the body column.
    EXPECT_EQ(error_of<ReadingStatus>(c.doc, Path::Ws), c.body) << c.doc;
    EXPECT_EQ(error_of<ReadingStatus>(c.doc, Path::Buffered), c.buffered) << c.doc;
  }
  // Reading without an error isn't enough: these check that the right variant comes out and that
  // device_error keeps its text. The written form is the bare string for a unit variant and the
  // one-member object for device_error.
  EXPECT_EQ(read_ok<ReadingStatus>(R"({"device_error":"Ошибка 5"})"), ReadingStatus::device_error("Ошибка 5"));
  EXPECT_EQ(read_ok<ReadingStatus>(R"("crc_error")"), ReadingStatus::crc_error());
  EXPECT_EQ(w::to_json(ReadingStatus::device_error("a\"b")), R"({"device_error":"a\"b"})");
  EXPECT_EQ(w::to_json(ReadingStatus::connection_error()), R"("connection_error")");
}

// The debug text names the variant in capitalised form, not by its wire name, and quotes and
// escapes the text of a device error.
TEST(ReadingStatusEnum, DebugText) {
  struct Case {
    ReadingStatus status;
    const char* expected;
  };
  const Case cases[] = {
      {ReadingStatus::ok(), "Ok"},
      {ReadingStatus::timeout(), "Timeout"},
      {ReadingStatus::crc_error(), "CrcError"},
      {ReadingStatus::connection_error(), "ConnectionError"},
      {ReadingStatus::device_error(""), R"(DeviceError(""))"},
      {ReadingStatus::device_error("нет ответа"), R"(DeviceError("нет ответа"))"},
      {ReadingStatus::device_error("a\"b\\c"), R"(DeviceError("a\"b\\c"))"},
      {ReadingStatus::device_error(std::string("t\tr\rn\nz\0e", 9)), R"(DeviceError("t\tr\rn\nz\0e"))"},
      {ReadingStatus::device_error("\x01\x7f"), R"(DeviceError("\u{1}\u{7f}"))"},
      // A combining acute accent, a zero-width space, a no-break space, a
      // line separator; the apostrophe and the precomposed é stay.
      {ReadingStatus::device_error("e\u0301 \u200b\u00a0\u2028'\u00e9"),
       R"(DeviceError("e\u{301} \u{200b}\u{a0}\u{2028}'é"))"},
  };
  for (const auto& c : cases) EXPECT_EQ(debug_string(c.status), c.expected);
}

}  // namespace
