/*
 * Checks reading, writing and clock conversion of DateTime, and parsing and generation of Uuid.
 * Times are mostly compared through their written form, so a row covers reader and writer
 * together, and a failed read shows up as its error text. Rows run through outcome<T> also check
 * the JSON layer, which adds the line and column to the message.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "quorin_common/testing/wire_fixture.hpp"
#include "quorin_common/wire/clock.hpp"

namespace wire_test {
namespace {

using namespace quorin_common::testing;
namespace w = quorin_common::wire;

// Used by both the time and the UUID failure tables; in the latter `expected` is always an error.
struct Case {
  const char* text;
  const char* expected;  // the written time, or the error message
};

// Folds success and failure into one string, so one table can hold rows of both kinds.
std::string parse_time(std::string_view text) {
  auto t = w::DateTime::parse(text);
  return t ? t->to_rfc3339() : t.error();
}

TEST(Time, SameInstantInManyForms) {
  // The row with twelve fraction digits equals the others because digits past the ninth are
  // dropped. The row with the Unicode minus is split into two literals, since "\x92" would
  // otherwise take the following "04" as more hex digits.
  const char* forms[] = {
      "2024-01-15T12:00:00+03:00",
      "2024-01-15 09:00:00Z",
      "2024-01-15t09:00:00UTC",
      "2024-01-15T09:00:00.000000000001Z",
      "2024-01-15T09:00:00 utc",
      "2024-1-15T9:0:0z",
      " 2024 -01 - 15T 09 :00: 00 +00 00",
      ("2024-01-15T04:30:00\xE2\x88\x92"
       "04:30"),
      "2024-01-15T04:30:00-0430",
  };
  for (const char* f : forms) EXPECT_EQ(parse_time(f), "2024-01-15T09:00:00Z") << f;
}

TEST(Time, LenientReaderFailures) {
  // Several rows show where a check happens. "09:00Z" fails because a colon is expected at the
  // 'Z'. "+24:00" reads as an offset and is refused by the one-day limit. Year 262143 is one above
  // the maximum. Day 30 of February passes the field check and fails as a date.
  const Case cases[] = {
      {"2024-01-15T09:00Z", "input contains invalid characters"},
      {"2024-01-15T09:00", "premature end of input"},
      {"2024-01-15T09:00:00", "premature end of input"},
      {"2024-01-15T09:00:00Z x", "trailing input"},
      {"2024-01-15T09:00:00Z  ", "2024-01-15T09:00:00Z"},
      {"2024-02-30T00:00:00Z", "input is out of range"},
      {"2024-13-01T00:00:00Z", "input is out of range"},
      {"2024-01-15T24:00:00Z", "input is out of range"},
      {"2024-01-15T09:00:00+24:00", "input is out of range"},
      {"2024-01-15T09:00:00+05:60", "input is out of range"},
      {"2024-01-15T09:00:00+5:00", "input contains invalid characters"},
      {"2024-01-15X09:00:00Z", "input contains invalid characters"},
      {"", "premature end of input"},
      {"20240-01-15T09:00:00Z", "input contains invalid characters"},
      {"+20240-01-15T09:00:00Z", "+20240-01-15T09:00:00Z"},
      {"-0001-01-01T00:00:00Z", "-0001-01-01T00:00:00Z"},
      {"2016-12-31T23:59:60.5Z", "2016-12-31T23:59:60.500Z"},
      {"+262143-01-01T00:00:00Z", "input is out of range"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_time(c.text), c.expected) << c.text;
}

TEST(Time, WriterFractionsAndYears) {
  // Uses from_unix, so the writer is tested without the readers.
  auto at = [](std::int64_t secs, std::uint32_t nanos) { return w::DateTime::from_unix(secs, nanos).to_rfc3339(); };
  EXPECT_EQ(at(1705309200, 0), "2024-01-15T09:00:00Z");
  EXPECT_EQ(at(1705309200, 250'000'000), "2024-01-15T09:00:00.250Z");
  EXPECT_EQ(at(1705309200, 125'000), "2024-01-15T09:00:00.000125Z");
  EXPECT_EQ(at(1705309200, 1), "2024-01-15T09:00:00.000000001Z");
  EXPECT_EQ(at(-1, 0), "1969-12-31T23:59:59Z");
  // The next rows sit on the edges of the unsigned four-digit form: year 0 is the first without a
  // sign, 10000 gains a plus and a fifth digit, and -1 is padded to four digits.
  EXPECT_EQ(at(-62167219200, 0), "0000-01-01T00:00:00Z");
  EXPECT_EQ(at(253402300800, 0), "+10000-01-01T00:00:00Z");
  EXPECT_EQ(at(-62198755200, 0), "-0001-01-01T00:00:00Z");
}

TEST(Time, ClockConversionsSaturate) {
  using Clock = std::chrono::system_clock;
  // value() throws on a failed read, so a mistyped time fails the test instead of comparing a
  // default.
  auto sys = [](std::string_view text) { return w::to_sys(w::DateTime::parse(text).value()); };
  auto millis = [](std::string_view text) { return w::DateTime::parse(text).value().unix_millis(); };
  // The "never expires" time and both ends of the accepted years.
  EXPECT_EQ(sys("9999-12-31T23:59:59Z"), Clock::time_point::max());
  // The latest time the readers accept, including its leap second, followed by the earliest.
  EXPECT_EQ(sys("+262142-12-31T23:59:60.999999999Z"), Clock::time_point::max());
  EXPECT_EQ(sys("-262143-01-01T00:00:00Z"), Clock::time_point::min());
  EXPECT_EQ(millis("9999-12-31T23:59:59Z"), 253402300799000);
  // These values are exact: milliseconds cover the accepted years without saturating.
  EXPECT_EQ(millis("+262142-12-31T23:59:59.999Z"), 8210266876799999);
  EXPECT_EQ(millis("-262143-01-01T00:00:00Z"), -8334601228800000);
  // The clock's own ends are exact; one nanosecond beyond saturates.
  EXPECT_EQ(sys("2262-04-11T23:47:16.854775807Z").time_since_epoch().count(), INT64_MAX);
  EXPECT_EQ(sys("2262-04-11T23:47:16.854775808Z"), Clock::time_point::max());
  EXPECT_EQ(sys("1677-09-21T00:12:43.145224192Z").time_since_epoch().count(), INT64_MIN);
  EXPECT_EQ(sys("1677-09-21T00:12:43.145224191Z"), Clock::time_point::min());
  // Stored as second -1 plus 500,000,000 ns, this must come out as half a second before zero, not
  // after.
  EXPECT_EQ(sys("1969-12-31T23:59:59.5Z").time_since_epoch().count(), -500'000'000);
  // Inside the range the conversion goes both ways.
  auto t = w::DateTime::parse("2024-01-15T09:00:00.123456789Z").value();
  // Equality holds to the last digit only where the clock ticks in nanoseconds, which the counts
  // above also assume.
  EXPECT_EQ(w::from_sys(w::to_sys(t)), t);
  EXPECT_EQ(t.unix_millis(), 1705309200123);
  // Seconds beyond any accepted year still saturate.
  EXPECT_EQ(w::DateTime::from_unix(INT64_MAX, 999'999'999).unix_millis(), INT64_MAX);
  // With no nanoseconds to add, the multiplication itself overflows and must end at the lower
  // limit.
  EXPECT_EQ(w::DateTime::from_unix(INT64_MIN).unix_millis(), INT64_MIN);
  EXPECT_EQ(w::to_sys(w::DateTime::from_unix(INT64_MIN)), Clock::time_point::min());
}

TEST(Time, AsRecordField) {
  EXPECT_EQ(outcome<w::DateTime>(R"("2024-01-15T12:00:00+03:00")"), R"(ok: "2024-01-15T09:00:00Z")");
  // A bad time is reported at the closing quote: 16 characters and two quotes make column 18.
  EXPECT_EQ(outcome<w::DateTime>(R"("2024-01-15T12:00")"), "premature end of input at line 1 column 18");
  EXPECT_EQ(outcome<w::DateTime>("5"),
            "invalid type: integer `5`, expected an RFC 3339 formatted date and time string at line 1 column 1");
}

TEST(Time, StrictReader) {
  // Same folding as parse_time, but for the strict reader.
  auto strict = [](std::string_view text) {
    auto t = w::DateTime::parse_strict(text);
    return t ? t->to_rfc3339() : t.error();
  };
  EXPECT_EQ(strict("2024-01-15T14:00:00+05:00"), "2024-01-15T09:00:00Z");
  EXPECT_EQ(strict("2024-01-15 09:00:00.123456Z"), "2024-01-15T09:00:00.123456Z");
  EXPECT_EQ(strict("2024-01-15T09:00:00"), "premature end of input");
  // One-digit months, trailing spaces and offsets without a colon are accepted by the lenient
  // reader, yet fail in this one.
  EXPECT_EQ(strict("2024-1-15T09:00:00Z"), "input contains invalid characters");
  EXPECT_EQ(strict("2024-01-15T09:00:00Z "), "trailing input");
  EXPECT_EQ(strict("2024-01-15T09:00:00+0500"), "input contains invalid characters");
  // Each field is checked as it is read.
  EXPECT_EQ(strict("2024-13-01T00:00:00"), "input is out of range");
}

TEST(Uuid, FourFormsReadTheSame) {
  // Upper case, missing hyphens, braces and the URN prefix are accepted on input; output is always
  // lower case with hyphens.
  const char* forms[] = {
      R"("67E55044-10B1-426F-9247-BB680E5FE0C8")",
      R"("67e5504410b1426f9247bb680e5fe0c8")",
      R"("{67e55044-10b1-426f-9247-bb680e5fe0c8}")",
      R"("urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8")",
  };
  for (const char* f : forms) EXPECT_EQ(outcome<w::Uuid>(f), R"(ok: "67e55044-10b1-426f-9247-bb680e5fe0c8")") << f;
}

TEST(Uuid, Failures) {
  // Positions count bytes from 1 over the whole input, so the opening brace moves X from 36 to 37.
  // Group numbers start at 0. A character of two bytes is reported whole, at its first byte.
  const Case cases[] = {
      {"67e5504410b1426f9247bb680e5fe0c", "invalid length: expected length 32 for simple format, found 31"},
      {"67e55044-10b1-426f-9247bb680e5fe0c8", "invalid group count: expected 5, found 4"},
      {"67e5504-410b1-426f-9247-bb680e5fe0c8", "invalid group length in group 0: expected 8, found 7"},
      {"67e55044-10b1-426f-9247-bb680e5fe0c", "invalid group length in group 4: expected 12, found 11"},
      {"67e55044-10b1-426f-9247-bb680e5fe0cX", "invalid character: found `X` at 36"},
      {"{67e55044-10b1-426f-9247-bb680e5fe0cX}", "invalid character: found `X` at 37"},
      {"67e55044-10b1-426f-9247-bb680e5fe0\xC3\xA9", "invalid character: found `\xC3\xA9` at 35"},
      {"", "invalid length: expected length 32 for simple format, found 0"},
  };
  for (const auto& c : cases) {
    auto u = w::Uuid::parse(c.text);
    // Must stop the test on success, because error() may not be called on a result that holds a
    // value.
    ASSERT_FALSE(u) << c.text;
    EXPECT_EQ(u.error(), c.expected) << c.text;
  }
  // The bad character is reported rather than the wrong length. Inside JSON the message gains a
  // prefix and the position of the closing quote.
  EXPECT_EQ(outcome<w::Uuid>(R"("xyz")"),
            "UUID parsing failed: invalid character: found `x` at 1 at line 1 column 5");
  EXPECT_EQ(outcome<w::Uuid>("5"), "invalid type: integer `5`, expected a formatted UUID string at line 1 column 1");
}

TEST(Uuid, RandomVersion4) {
  auto a = w::Uuid::new_v4();
  auto b = w::Uuid::new_v4();
  EXPECT_NE(a, b);
  std::string s = a.to_string();
  // Stops here on a wrong length, so the indexing below stays within the string.
  ASSERT_EQ(s.size(), 36u);
  // Index 14 is the first digit of the third group (8 + 1 + 4 + 1) and holds the version.
  EXPECT_EQ(s[14], '4');
  // Index 19 starts the fourth group. The variant fixes its top two bits to 10, leaving 8, 9, a or
  // b.
  EXPECT_NE(std::string("89ab").find(s[19]), std::string::npos);
  EXPECT_EQ(w::Uuid::parse(s), a);
}

}  // namespace
}  // namespace wire_test
