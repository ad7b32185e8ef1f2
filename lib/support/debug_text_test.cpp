#include "support/debug_text.hpp"

#include <gtest/gtest.h>

namespace {

TEST(DebugText, QuotesTextsWithTheirEscapes) {
  struct Case {
    // A view carries its own length, so the case with a leading NUL is not cut short there.
    std::string_view text;
    std::string_view want;
  };
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\t\r\n", "\"\\t\\r\\n\""},
      {std::string_view("\0x", 2), "\"\\0x\""},
      {"\x01\x7f", "\"\\u{1}\\u{7f}\""},
      {"Привет, мир", "\"Привет, мир\""},
      {"e\xCC\x81", "\"e\\u{301}\""},              // combining acute
      {"\xE2\x80\x8B", "\"\\u{200b}\""},           // zero-width space (format)
      {"\xC2\xA0", "\"\\u{a0}\""},                 // no-break space (separator)
      {"\xEE\x80\x80", "\"\\u{e000}\""},           // private use
      {"it's", "\"it's\""},
      {"\xFF", "\"\xEF\xBF\xBD\""},                // not UTF-8
  };
  for (const auto& c : cases) EXPECT_EQ(support::debug_quote(c.text), c.want) << c.want;
}

TEST(DebugText, QuotesCharactersWithTheSingleQuoteEscaped) {
  EXPECT_EQ(support::debug_char(U'a'), "'a'");
  // Together with the next line this shows that only the surrounding kind of quote is escaped: the
  // single one here, not the double one.
  EXPECT_EQ(support::debug_char(U'\''), "'\\''");
  EXPECT_EQ(support::debug_char(U'"'), "'\"'");
  EXPECT_EQ(support::debug_char(U'\\'), "'\\\\'");
  EXPECT_EQ(support::debug_char(U'\u00A0'), "'\\u{a0}'");
  EXPECT_EQ(support::debug_char(U'я'), "'я'");
}

}  // namespace
