/*
 * Pins down how JSON strings and literals are read and written, including the exact error text and
 * position. Each input goes through outcome<T>, which yields either "ok: " followed by the value
 * written back as JSON, or the error message. Columns count bytes from 1, so a two-byte character
 * moves the position by two. Long inputs are read both as std::string and as w::Value, and both
 * must give the same result.
 */
#include <gtest/gtest.h>

#include "quorin_common/testing/wire_fixture.hpp"

namespace wire_test {
namespace {

using namespace quorin_common::testing;
namespace w = quorin_common::wire;

struct Case {
  const char* doc;
  const char* expected;
};

TEST(Text, EscapesAreDecoded) {
  const Case cases[] = {
      {R"("a\"b\\c\/d\b\f\n\r\t")", R"(ok: "a\"b\\c/d\b\f\n\r\t")"},
      {R"("\u00e9\u0416")", "ok: \"éЖ\""},
      {R"("\ud83d\ude00")", "ok: \"\xF0\x9F\x98\x80\""},
      {R"("\ude00")", "lone leading surrogate in hex escape at line 1 column 7"},
      {R"("\ud83dx")", "unexpected end of hex escape at line 1 column 8"},
      {R"("\x")", "invalid escape at line 1 column 3"},
      {R"("\u12")", "EOF while parsing a string at line 1 column 6"},
      {R"("\u12zz")", "invalid escape at line 1 column 6"},
      {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {R"("abc)", "EOF while parsing a string at line 1 column 4"},
      {"\"\xFF\"", "invalid unicode code point at line 1 column 3"},
      {"\"\xC3\"", "invalid unicode code point at line 1 column 3"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome<std::string>(c.doc), c.expected) << c.doc;
  EXPECT_EQ(outcome<std::string>("5"), "invalid type: integer `5`, expected a string at line 1 column 1");
}

TEST(Text, LongTextsAreCheckedLikeShortOnes) {
  // Past the first sixteen bytes, text is scanned a block at a time; every
  // error keeps its byte position, and a control character still wins over
  // bad UTF-8 seen before it.
  const std::string a(20, 'a');
  const std::string b(20, 'b');
  const std::string cyrillic = "ЖЖЖЖЖЖЖЖ";
  // In the second row 0xFF is byte 22 and the control byte is 43, yet 43 is reported. The third
  // row fails at the closing quote: 1 + 16 + 20 + 1 + 20 + 1 = 59, the eight Cyrillic letters
  // taking 16 bytes.
  struct LongCase {
    std::string doc;
    std::string expected;
  } cases[] = {
      {"\"" + a + "\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 22"},
      {"\"" + a + "\xFF" + b + "\x01\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 43"},
      {"\"" + cyrillic + a + "\xC3" + b + "\"", "invalid unicode code point at line 1 column 59"},
      {"\"" + cyrillic + a + "\\n" + b + "\"", "ok: \"" + cyrillic + a + "\\n" + b + "\""},
      {"\"" + a + b, "EOF while parsing a string at line 1 column 41"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome<std::string>(c.doc), c.expected) << c.doc;
    EXPECT_EQ(outcome<w::Value>(c.doc), c.expected) << c.doc;
  }
}

TEST(Text, BadUtf8IsFoundAcrossEscapes) {
  // A text read in runs between escapes: bad UTF-8 in an early run still
  // fails at the closing quote, and a character cut by an escape is bad.
  const std::string b(20, 'b');
  const std::string zh = "\xD0\x96";
  // In the second row 0xD0 and 0x96 would form one letter if they were adjacent; the escape
  // between them makes both invalid. The last row shows that 0x7F is accepted unescaped.
  struct LongCase {
    std::string doc;
    std::string expected;
  } cases[] = {
      {"\"\xFF\\n" + b + "\"", "invalid unicode code point at line 1 column 25"},
      {"\"a\xD0\\n\x96" + b + b + "\"", "invalid unicode code point at line 1 column 47"},
      {"\"" + zh + "\\n" + zh + " " + zh + zh + zh + zh + zh + zh + zh + zh + "\x7F\"",
       "ok: \"" + zh + "\\n" + zh + " " + zh + zh + zh + zh + zh + zh + zh + zh + "\x7F\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome<std::string>(c.doc), c.expected) << c.doc;
    EXPECT_EQ(outcome<w::Value>(c.doc), c.expected) << c.doc;
  }
}

TEST(Text, Utf8OfEveryLengthInLongTexts) {
  // Runs of ASCII and two-byte characters are checked in blocks; a lead at
  // a block's end, and longer or bad characters amid them, are found alike.
  const std::string zh = "\xD0\x96";
  auto times = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  // Fifteen ASCII bytes put the first two-byte lead on the sixteenth byte of the text, so each
  // 16-byte boundary splits a character.
  const std::string a15(15, 'a');
  // The last three rows hold sequences that look well formed but are not UTF-8: an overlong form,
  // an encoded surrogate and a code point above U+10FFFF.
  struct LongCase {
    std::string doc;
    std::string expected;
  } cases[] = {
      {"\"" + a15 + times(zh, 10) + "\"", "ok: \"" + a15 + times(zh, 10) + "\""},
      {"\"" + a15 + "\xD0" + std::string(20, 'b') + "\"", "invalid unicode code point at line 1 column 38"},
      {"\"" + times(zh, 5) + "\x96" + times(zh, 10) + "\"", "invalid unicode code point at line 1 column 33"},
      {"\"" + times(zh, 5) + "€" + times(zh, 10) + "😀\"", "ok: \"" + times(zh, 5) + "€" + times(zh, 10) + "😀\""},
      {"\"" + times(zh, 8) + "\xC0\x80" + times(zh, 8) + "\"", "invalid unicode code point at line 1 column 36"},
      {"\"" + times(zh, 8) + "\xED\xA0\x80" + times(zh, 8) + "\"", "invalid unicode code point at line 1 column 37"},
      {"\"" + times(zh, 8) + "\xF4\x90\x80\x80" + times(zh, 8) + "\"", "invalid unicode code point at line 1 column 38"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome<std::string>(c.doc), c.expected) << c.doc;
    EXPECT_EQ(outcome<w::Value>(c.doc), c.expected) << c.doc;
  }
}

TEST(Text, WriterEscapesOnlyWhatItMust) {
  std::string text = "line\nfeed\ttab\x01 caf\xC3\xA9 /\"\\";
  EXPECT_EQ(w::to_json(text), R"("line\nfeed\ttab\u0001 café /\"\\")");
  // 0x1F is the last control character that needs an escape; 0x7F is written as it is.
  EXPECT_EQ(w::to_json(std::string("\x1f\x7f")), "\"\\u001f\x7f\"");
}

TEST(Text, FoundStringsAreQuotedInErrors) {
  // The string is decoded first and escaped again for the message. Column 9 is its closing quote.
  EXPECT_EQ(outcome<std::uint8_t>(R"("a\"b\nc")"), R"(invalid type: string "a\"b\nc", expected u8 at line 1 column 9)");
}

TEST(Text, Literals) {
  EXPECT_EQ(outcome<bool>("true"), "ok: true");
  // Input that ends inside a literal is told apart from a wrong letter, which is reported at that
  // letter, and from a byte that starts no value.
  EXPECT_EQ(outcome<bool>("tru"), "EOF while parsing a value at line 1 column 3");
  EXPECT_EQ(outcome<bool>("trux"), "expected ident at line 1 column 4");
  EXPECT_EQ(outcome<bool>("1"), "invalid type: integer `1`, expected a boolean at line 1 column 1");
  EXPECT_EQ(outcome<bool>("x"), "expected value at line 1 column 1");
}

}  // namespace
}  // namespace wire_test
