/*
 * Pins the readers and writers down by exact text. A document goes through `outcome`, which yields
 * one string: "ok: " and the value written back as JSON, or the error message with its line and
 * column. Since positions are part of the expected strings, moving a check within a reader can
 * break a case even if the message stays the same. Path::Buffered sends the document through
 * buffered content, where positions and some messages differ, and on_every_path compares a result
 * that carries no position.
 */
#include <gtest/gtest.h>

#include "quorin_common/testing/wire_fixture.hpp"

namespace wire_test {
namespace {

using namespace quorin_common::testing;
namespace w = quorin_common::wire;

// One row of a table: the document, and the complete outcome text expected for it, not just a part
// of it.
struct Case {
  const char* doc;
  const char* expected;
};

// Shows all three treatments of an absent field: `note` is written as null, `hidden` is left out,
// and `retries` and `values` take their defaults. The input 5 for `ratio` comes back as 5.0.
constexpr const char* kSampleOut = R"(ok: {"id":"a","level":1,"ratio":5.0,"note":null,"retries":3,"values":[]})";

// Checks which byte each error points at. In the first duplicate case the second `"id"` ends at
// column 14, before its colon. The `note` case shows that a null counts as seen, so a second
// `note` fails although the first gave no value.
TEST(RecordReading, ObjectForm) {
  const Case cases[] = {
      {R"({"id":"a","level":1,"ratio":5})", kSampleOut},
      // Unknown keys are skipped whatever their value.
      {R"({"zzz":[1,{"a":null}],"id":"a","level":1,"ratio":5,"q":{"r":[true,"s"]}})", kSampleOut},
      // A null optional and an absent one read the same.
      {R"({"id":"a","level":1,"ratio":5,"note":null,"hidden":null})", kSampleOut},
      {R"({"id":"a","level":1,"ratio":5,"note":"n","hidden":"h","retries":7,"values":[-1,2]})",
       R"(ok: {"id":"a","level":1,"ratio":5.0,"note":"n","hidden":"h","retries":7,"values":[-1,2]})"},
      {R"({"id":"a","id":"a","level":1,"ratio":5})", "duplicate field `id` at line 1 column 14"},
      {R"({"id":"a","level":1,"ratio":5,"note":null,"note":"x"})", "duplicate field `note` at line 1 column 48"},
      {R"({"id":"a","level":1})", "missing field `ratio` at line 1 column 20"},
      {R"({})", "missing field `id` at line 1 column 2"},
      {R"({"id":null,"level":1,"ratio":5})", "invalid type: null, expected a string at line 1 column 10"},
      {R"({"id":"a","level":1,"ratio":5,"retries":null})", "invalid type: null, expected u32 at line 1 column 44"},
      {R"("x")", "invalid type: string \"x\", expected struct Sample at line 1 column 3"},
      {R"(null)", "invalid type: null, expected struct Sample at line 1 column 4"},
      {R"(7)", "invalid type: integer `7`, expected struct Sample at line 1 column 1"},
      {"{\n\"id\":\"a\",\n\"level\":300,\"ratio\":1}", "invalid value: integer `300`, expected u8 at line 3 column 11"},
      {R"({"id":"a","level":1,"ratio":5} x)", "trailing characters at line 1 column 32"},
      {R"({"id":"a")", "EOF while parsing an object at line 1 column 9"},
      {R"({"id":"a",})", "trailing comma at line 1 column 11"},
      {R"({"id" "a"})", "expected `:` at line 1 column 7"},
      {R"({"id":"a" "level":1})", "expected `,` or `}` at line 1 column 11"},
      {R"({1:2})", "key must be a string at line 1 column 2"},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  // Streaming the document names the failing row, and EXPECT_EQ lets the remaining rows run.
  for (const auto& c : cases) EXPECT_EQ(outcome<Sample>(c.doc), c.expected) << c.doc;
}

// Separates a wrong kind from a wrong range. 256 is an integer outside u8, so its value is
// invalid; 1.0 and 1e2 are floating point whatever their value, so their type is. `-0` also counts
// as floating point, since an integer cannot hold a negative zero, and so does
// 18446744073709551616, one more than the largest u64.
TEST(RecordReading, IntegerRanges) {
  const Case cases[] = {
      {"0", "ok: 0"},
      {"255", "ok: 255"},
      {"256", "invalid value: integer `256`, expected u8 at line 1 column 3"},
      {"-1", "invalid value: integer `-1`, expected u8 at line 1 column 2"},
      {"1.0", "invalid type: floating point `1.0`, expected u8 at line 1 column 3"},
      {"1e2", "invalid type: floating point `100.0`, expected u8 at line 1 column 3"},
      {R"("1")", "invalid type: string \"1\", expected u8 at line 1 column 3"},
      {"true", "invalid type: boolean `true`, expected u8 at line 1 column 4"},
      {"[1]", "invalid type: sequence, expected u8 at line 1 column 0"},
      {"-0", "invalid type: floating point `-0.0`, expected u8 at line 1 column 2"},
      {"18446744073709551616", "invalid type: floating point `1.8446744073709552e+19`, expected u8 at line 1 column 20"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome<std::uint8_t>(c.doc), c.expected) << c.doc;

  // The exact edges of the wider types. 9223372036854775808 is one above the i64 maximum but still
  // fits u64, so it is reported as an integer out of range and not as floating point.
  EXPECT_EQ(outcome<std::int64_t>("-9223372036854775808"), "ok: -9223372036854775808");
  EXPECT_EQ(outcome<std::int64_t>("9223372036854775808"),
            "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 19");
  EXPECT_EQ(outcome<std::uint64_t>("18446744073709551615"), "ok: 18446744073709551615");
  EXPECT_EQ(outcome<std::int32_t>("-2147483649"), "invalid value: integer `-2147483649`, expected i32 at line 1 column 11");
  EXPECT_EQ(outcome<std::uint16_t>("65536"), "invalid value: integer `65536`, expected u16 at line 1 column 5");
}

// Overflow and underflow are treated differently: 1e400 is an error, while 1e-400 quietly becomes
// 0.0. An input that stops too early, such as `1.`, reports the end of input, and one with a wrong
// byte, such as `1.x`, an invalid number.
TEST(RecordReading, FloatsReadAnyNumber) {
  const Case cases[] = {
      {"5", "ok: 5.0"},
      {"5.0", "ok: 5.0"},
      {"5e0", "ok: 5.0"},
      {"-5", "ok: -5.0"},
      {"0.1", "ok: 0.1"},
      {"1e400", "number out of range at line 1 column 5"},
      {"-1e400", "number out of range at line 1 column 6"},
      {"1e-400", "ok: 0.0"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.x", "invalid number at line 1 column 3"},
      {"01", "invalid number at line 1 column 2"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-x", "invalid number at line 1 column 2"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"null", "invalid type: null, expected f64 at line 1 column 4"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome<double>(c.doc), c.expected) << c.doc;
}

// The limit is applied after rounding. 3.4028235e38 lies above the largest f32,
// 3.4028234663852886e38, by less than half a step and rounds down to it; 3.4028236e38 lies more
// than half a step above and fails.
TEST(RecordReading, FloatsOutsideTheF32RangeFail) {
  // An f32 that read as infinity would be written as null and no longer
  // read back.
  const Case cases[] = {
      {"1e300", "invalid value: floating point `1e+300`, expected f32 at line 1 column 5"},
      {"-1e300", "invalid value: floating point `-1e+300`, expected f32 at line 1 column 6"},
      {"3.4028236e38", "invalid value: floating point `3.4028236e+38`, expected f32 at line 1 column 12"},
      // Still rounds to the largest finite f32.
      {"3.4028235e38", "ok: 3.4028234663852886e+38"},
      {"-3.4028235e38", "ok: -3.4028234663852886e+38"},
      {"18446744073709551615", "ok: 1.8446744073709552e+19"},
      {"1e-300", "ok: 0.0"},
      {"0.5", "ok: 0.5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome<float>(c.doc), c.expected) << c.doc;
    // Both paths can share one expected string because the number is the whole document, so the
    // end of the value is also the end of the input.
    EXPECT_EQ(outcome<float>(c.doc, Path::Buffered), c.expected) << c.doc;
  }
  // Within a list the position is that of the element: `1e39` ends at column 7, before the closing
  // bracket.
  EXPECT_EQ(outcome<std::vector<float>>("[1,1e39]"),
            "invalid value: floating point `1e+39`, expected f32 at line 1 column 7");
}

// The reported length is the number of elements present, so `["a",1,5,null]` gives 4 although
// `note` was there as null; it is `hidden` that is missing. With all seven fields read, a further
// element is reported as trailing characters at its own column, 25.
TEST(RecordReading, PositionalForm) {
  const Case cases[] = {
      {R"(["a",1,5,null,null])", kSampleOut},
      {R"(["a",1,5,"n","h",7,[2]])", R"(ok: {"id":"a","level":1,"ratio":5.0,"note":"n","hidden":"h","retries":7,"values":[2]})"},
      // Optional fields must be present; defaulted ones may be missing.
      {R"(["a",1,5,null])", "invalid length 4, expected struct Sample with 7 elements at line 1 column 14"},
      {R"(["a"])", "invalid length 1, expected struct Sample with 7 elements at line 1 column 5"},
      {R"([])", "invalid length 0, expected struct Sample with 7 elements at line 1 column 2"},
      {R"(["a",1,5,null,null,3,[],9])", "trailing characters at line 1 column 25"},
      {R"(["a",1,5,null,null,3,[],])", "trailing comma at line 1 column 25"},
      {R"(["a",1,5,null,null,3,[],)", "trailing characters at line 1 column 24"},
      {R"([)", "EOF while parsing a list at line 1 column 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome<Sample>(c.doc), c.expected) << c.doc;
  // The count of one takes the singular, "1 element".
  EXPECT_EQ(outcome<One>("[]"), "invalid length 0, expected struct One with 1 element at line 1 column 2");
}

// Content is buffered before the record is read from it, so record errors carry the position of
// the document's end. The repeated `id` is reported here at column 39, the closing brace, and in
// the direct read at column 14.
TEST(RecordReading, BufferedContentPath) {
  const Case cases[] = {
      {R"({"zzz":[1],"id":"a","level":1,"ratio":5})", kSampleOut},
      {R"(["a",1,5,null,null])", kSampleOut},
      {R"({"id":"a","id":"a","level":1,"ratio":5})", "duplicate field `id` at line 1 column 39"},
      {R"({"id":"a","level":1})", "missing field `ratio` at line 1 column 20"},
      {R"({"id":"a","level":256,"ratio":5})", "invalid value: integer `256`, expected u8 at line 1 column 32"},
      // Surplus elements have their own text on this path.
      {R"(["a",1,5,null,null,3,[],9])", "invalid length 8, expected 7 elements in sequence at line 1 column 26"},
      {R"("x")", "invalid type: string \"x\", expected struct Sample at line 1 column 3"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome<Sample>(c.doc, Path::Buffered), c.expected) << c.doc;
}

TEST(RecordReading, ListFailsAsAWhole) {
  // Column 52 is the closing brace of the second record. The first record was complete, yet the
  // outcome is the error alone.
  EXPECT_EQ(outcome<std::vector<Sample>>(R"([{"id":"a","level":1,"ratio":5},{"id":"b","ratio":5}])"),
            "missing field `level` at line 1 column 52");
  EXPECT_EQ(outcome<std::vector<Sample>>(R"([{"id":"a","level":1,"ratio":5},])"), "trailing comma at line 1 column 33");
  EXPECT_EQ(outcome<std::vector<std::uint8_t>>("[1,2,3]"), "ok: [1,2,3]");
  EXPECT_EQ(outcome<std::vector<std::uint8_t>>("[1 2]"), "expected `,` or `]` at line 1 column 4");
  EXPECT_EQ(outcome<std::vector<std::uint8_t>>("{}"), "invalid type: map, expected a sequence at line 1 column 0");
}

// Unlike a record, a map accepts a repeated key and the later value replaces the earlier: `b` ends
// as 3. The keys come out sorted because std::map orders them.
TEST(RecordReading, TextMapsKeepTheLastValue) {
  EXPECT_EQ((outcome<std::map<std::string, std::uint8_t>>(R"({"b":1,"a":2,"b":3})")), R"(ok: {"a":2,"b":3})");
  EXPECT_EQ((outcome<std::map<std::string, std::uint8_t>>("[]")), "invalid type: sequence, expected a map at line 1 column 0");
}

TEST(RecordReading, NestingLimitAlsoInSkippedValues) {
  // Builds `depth` opening brackets followed by as many closing ones, so the result is a valid
  // document apart from the limit.
  auto nested = [](int depth) { return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']'); };
  // Only the prefix is compared, which is enough to show that exactly 128 levels are accepted.
  EXPECT_EQ(outcome<w::Value>(nested(128)).substr(0, 4), "ok: ");
  EXPECT_EQ(outcome<w::Value>(nested(129)), "recursion limit exceeded at line 1 column 129");
  // The record itself is one level.
  std::string ok = R"({"x":)" + nested(127) + R"(,"id":"a","level":1,"ratio":5})";
  // The record takes one level and the skipped value 127, which makes exactly 128.
  EXPECT_EQ(outcome<Sample>(ok), kSampleOut);
  std::string deep = R"({"x":)" + nested(128) + R"(,"id":"a","level":1,"ratio":5})";
  // One level more. The prefix `{"x":` has 5 bytes, so the 128th bracket, which opens level 129,
  // stands at column 133.
  EXPECT_EQ(outcome<Sample>(deep), "recursion limit exceeded at line 1 column 133");
  // A million open brackets fail quickly without deep recursion.
  EXPECT_EQ(outcome<Sample>(R"({"x":)" + std::string(1'000'000, '[')), "recursion limit exceeded at line 1 column 133");
  // An object needs a quoted key first, so the second brace is already an error and the nesting
  // limit is not reached.
  EXPECT_EQ(outcome<w::Value>(std::string(1'000'000, '{')), "key must be a string at line 1 column 2");
}

TEST(Writing, RecordsOmitOrWriteNull) {
  Sample s;
  s.id = "x";
  // JSON has no infinity, so the writer puts null in its place. Reading null as a plain double
  // fails, so such a value does not survive a round trip.
  s.ratio = std::numeric_limits<double>::infinity();
  EXPECT_EQ(w::to_json(s), R"({"id":"x","level":0,"ratio":null,"note":null,"retries":3,"values":[]})");
  // Once it has a value, `hidden` appears at its place in the field table, between `note` and
  // `retries`, not at the end.
  s.hidden = "h";
  s.ratio = 1e16;
  EXPECT_EQ(w::to_json(s), R"({"id":"x","level":0,"ratio":1e+16,"note":null,"hidden":"h","retries":3,"values":[]})");
  EXPECT_EQ(w::to_pretty_json(One{5}), "{\n  \"n\": 5\n}");
  // An empty list stays on one line even in the pretty form.
  EXPECT_EQ(w::to_pretty_json(std::vector<One>{}), "[]");
}

TEST(UnitEnums, NamesAndOneKeyObjects) {
  const Case cases[] = {
      {R"("heating")", R"(ok: "heating")"},
      {R"({"heating":null})", R"(ok: "heating")"},
      {R"( { "water" : null } )", R"(ok: "water")"},
      {R"({"heating":1})", "invalid type: integer `1`, expected unit at line 1 column 12"},
      {R"({"heating":{}})", "invalid type: map, expected unit at line 1 column 11"},
      {R"({"heating":null,"other":1})", "expected value at line 1 column 15"},
      {R"({"heating":null)", "EOF while parsing an object at line 1 column 15"},
      {R"({"heating" null})", "expected `:` at line 1 column 12"},
      {R"({})", "expected value at line 1 column 2"},
      {R"({1:null})", "invalid type: integer `1`, expected variant identifier at line 1 column 2"},
      {R"("Heating")", "unknown variant `Heating`, expected `heating` or `water` at line 1 column 9"},
      {R"({"steam":null})", "unknown variant `steam`, expected `heating` or `water` at line 1 column 8"},
      {"1", "expected value at line 1 column 1"},
      {"null", "expected value at line 1 column 1"},
      {"[]", "expected value at line 1 column 1"},
      {"\"\\u0068eating\"", R"(ok: "heating")"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome<Resource>(c.doc), c.expected) << c.doc;
  // The null belongs to the optional; the enumeration alone rejects it, as the table shows.
  EXPECT_EQ(outcome<std::optional<Resource>>("null"), "ok: null");
}

TEST(UnitEnumsDeathTest, AValueWithoutANameStops) {
  // In this style the death test starts the test program anew for the child process, which avoids
  // trouble from forking while other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Resource has two names, at indexes 0 and 1, so 2 is the first value that the check in
  // to_string refuses.
  EXPECT_DEATH((void)w::to_string(static_cast<Resource>(2)), "check failed: an enumeration value without a wire name");
}

// Buffered content is judged by other rules than text: `{"heating":{}}` is accepted here but is an
// error when read directly, and an object with no key or two keys fails for its number of keys. A
// plain 3 is not taken as a variant index.
TEST(UnitEnums, BufferedContentPath) {
  const Case cases[] = {
      {R"("heating")", R"(ok: "heating")"},
      {R"({"heating":null})", R"(ok: "heating")"},
      {R"({"heating":{}})", R"(ok: "heating")"},
      {R"({"heating":1})", "invalid type: integer `1`, expected unit at line 1 column 13"},
      {R"({})", "invalid value: map, expected map with a single key at line 1 column 2"},
      {R"({"heating":null,"water":null})", "invalid value: map, expected map with a single key at line 1 column 29"},
      {"3", "invalid type: integer `3`, expected string or map at line 1 column 1"},
      {"true", "invalid type: boolean `true`, expected string or map at line 1 column 4"},
      {"null", "invalid type: null, expected string or map at line 1 column 4"},
      {R"("3")", "unknown variant `3`, expected `heating` or `water` at line 1 column 3"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome<Resource>(c.doc, Path::Buffered), c.expected) << c.doc;
}

// The alternatives share a single error, so -1 and `[1,"a"]` do not tell which of them came
// closest. Broken JSON is different: `[1,` keeps its own syntax error.
TEST(Choices, UntaggedAlternativesInOrder) {
  const Case cases[] = {
      {"[1,2]", "ok: [1,2]"},
      {"7", "ok: 7"},
      {R"("x")", R"(ok: "x")"},
      {"-1", "data did not match any variant of untagged enum Choice at line 1 column 2"},
      {R"([1,"a"])", "data did not match any variant of untagged enum Choice at line 1 column 7"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome<Choice>(c.doc), c.expected) << c.doc;
  EXPECT_EQ(on_every_path<std::vector<Choice>>(R"([[0],3,"y"])"), R"(ok: [[0],3,"y"])");
  // The null in third place fits no alternative and fails the whole list.
  EXPECT_EQ(on_every_path<std::vector<Choice>>("[[0],3,null]"), "data did not match any variant of untagged enum Choice");
}

// Here one variant needs content and the others forbid it. `"custom"` alone therefore fails, as
// does `{"km5":"x"}`, while `{"tv7":null}` is read and written back as the bare name. Text outside
// ASCII is written unescaped.
TEST(Choices, OneVariantCarriesText) {
  const Case cases[] = {
      {R"("km5")", R"(ok: "km5")"},
      {R"({"tv7":null})", R"(ok: "tv7")"},
      {R"({"custom":"Логика"})", R"(ok: {"custom":"Логика"})"},
      {R"("custom")", "invalid type: unit variant, expected newtype variant at line 1 column 8"},
      {R"({"custom":1})", "invalid type: integer `1`, expected a string at line 1 column 11"},
      {R"({"custom":"x","a":1})", "expected value at line 1 column 13"},
      {R"({"km5":"x"})", "invalid type: string \"x\", expected unit at line 1 column 10"},
      {R"("tv9")", "unknown variant `tv9`, expected one of `km5`, `tv7`, `custom` at line 1 column 5"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome<Model>(c.doc), c.expected) << c.doc;
  EXPECT_EQ(on_every_path<Model>(R"({"custom":"x"})"), R"(ok: {"custom":"x"})");
}

TEST(Errors, ExpectedNameLists) {
  // The length of the array picks the wording: one name stands alone, two are joined by "or", and
  // three become a "one of" list.
  std::string_view one[] = {"a"};
  std::string_view two[] = {"a", "b"};
  std::string_view three[] = {"a", "b", "c"};
  EXPECT_EQ(w::unknown_variant("x", one).message, "unknown variant `x`, expected `a`");
  EXPECT_EQ(w::unknown_variant("x", two).message, "unknown variant `x`, expected `a` or `b`");
  EXPECT_EQ(w::unknown_variant("x", three).message, "unknown variant `x`, expected one of `a`, `b`, `c`");
  // Unpositioned errors print their message alone.
  EXPECT_EQ(w::missing_field("id").to_string(), "missing field `id`");
}

}  // namespace
}  // namespace wire_test
