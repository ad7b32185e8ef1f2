/*
 * Pins the exact text of parse errors and the movement of the cursor that the parser reads
 * through. Rendered errors are compared as whole strings, so wording, field order and escapes are
 * all fixed here. The cursor tests check the offset along with the line: the offset counts bytes
 * although peek returns whole characters, and the line starts at 1 and rises with each line feed
 * passed.
 */
#include "lumbra2/zss/parser.hpp"

#include <gtest/gtest.h>

#include "lumbra2/zss/parser/utils.hpp"

namespace {

using namespace lumbra2::zss;
using lumbra2::zss::parser::ParserCursor;

TEST(ParseErrorRendering, KindFieldsAndEscapes) {
  struct Case {
    ParseError error;
    const char* text;
  };
  const Case cases[] = {
      {ParseError::unexpected_token("Expected identifier", 4), R"x(UnexpectedToken("Expected identifier", 4))x"},
      {ParseError::missing_semicolon(7), "MissingSemicolon(7)"},
      {ParseError::empty_selector(2), "EmptySelector(2)"},
      {ParseError::invalid_value("var()", "Expected --variable", 1),
       R"x(InvalidValue("var()", "Expected --variable", 1))x"},
      {ParseError::unclosed_block("a \"b\"\\c", 3), R"x(UnclosedBlock("a \"b\"\\c", 3))x"},
      {ParseError::invalid_selector("x\ty\n\r\x01\xe2\x80\x8b", 9),
       R"x(InvalidSelector("x\ty\n\r\u{1}\u{200b}", 9))x"},
      {ParseError::invalid_property("Ошибка 'x'", 5), R"x(InvalidProperty("Ошибка 'x'", 5))x"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.to_string(), c.text);
  // The message is the rendered error, while the line is handed over separately.
  auto w = ParseWarning::from_error(cases[0].error, 4);
  EXPECT_EQ(w.message, cases[0].text);
  EXPECT_EQ(w.line, 4u);
}

// Quoting is the reverse of that in strings: a single quote is escaped and a double quote is not.
TEST(OptionalCharRendering, SomeAndNone) {
  EXPECT_EQ(debug_optional_char(U','), "Some(',')");
  EXPECT_EQ(debug_optional_char(U'\''), R"x(Some('\''))x");
  EXPECT_EQ(debug_optional_char(U'\\'), R"x(Some('\\'))x");
  EXPECT_EQ(debug_optional_char(U'"'), R"x(Some('"'))x");
  EXPECT_EQ(debug_optional_char(U'\0'), R"x(Some('\0'))x");
  EXPECT_EQ(debug_optional_char(std::nullopt), "None");
}

TEST(ParserCursor, MovesByCharactersAndCountsLines) {
  ParserCursor empty("");
  EXPECT_TRUE(empty.at_end());
  EXPECT_EQ(empty.peek(), std::nullopt);
  EXPECT_EQ(empty.peek_next(), std::nullopt);
  // Advancing at the end must change nothing, so a loop cannot push the offset past the text.
  empty.advance();
  EXPECT_EQ(empty.pos, 0u);

  ParserCursor c("\xd0\x96z\n");  // Ж is two bytes
  EXPECT_EQ(c.peek(), U'Ж');
  EXPECT_EQ(c.peek_next(), U'z');
  c.advance();
  EXPECT_EQ(c.pos, 2u);
  c.advance();
  c.advance();
  EXPECT_EQ(c.line, 2u);
  EXPECT_TRUE(c.at_end());

  ParserCursor ws(" \t\r\n\xc2\xa0x");  // stops at a no-break space
  ws.skip_whitespace();
  EXPECT_EQ(ws.pos, 4u);
  EXPECT_EQ(ws.line, 2u);

  // A "/" that opens no comment is left in place for the caller to read.
  ParserCursor slash("/x");
  slash.skip_comment();
  EXPECT_EQ(slash.pos, 0u);
  // Line feeds inside a comment count too, or later errors would name a line that is too low.
  ParserCursor comment("/* a\n\nb */x");
  comment.skip_comment();
  EXPECT_EQ(comment.peek(), U'x');
  EXPECT_EQ(comment.line, 3u);
  // An unclosed comment takes the rest of the text and raises no error here.
  ParserCursor open("/* never closed\n");
  open.skip_comment();
  EXPECT_TRUE(open.at_end());

  ParserCursor k("abc");
  EXPECT_TRUE(k.starts_with("ab"));
  // "a" and "b" each move the cursor by one and "x" by none, which leaves it at 2.
  k.consume("axb");  // x is not current: passed over without moving
  EXPECT_EQ(k.pos, 2u);
}

// Only space, tab, line feed and carriage return are skipped: every other
// control byte, the visible ones and the bytes of other characters stop it.
TEST(ParserCursor, SkipsOnlyTheFourWhiteSpaceBytes) {
  struct Case {
    std::string_view text;
    std::size_t pos;
    std::uint32_t line;
  };
  const Case cases[] = {
      {"", 0, 1},
      {"x", 0, 1},
      {"  \t \r\n\n  ", 9, 3},
      {" \n\vx", 2, 2},
      {"\t\fx", 1, 1},
      {std::string_view(" \0x", 3), 1, 1},
      {" \x1f", 1, 1},
      {"\r !", 2, 1},
      {"\n\x7f", 1, 2},
      {" \x80", 1, 1},
      {"\n\xe3\x80\x80", 1, 2},  // an ideographic space is not skipped
  };
  for (const auto& c : cases) {
    ParserCursor cursor(c.text);
    cursor.skip_whitespace();
    EXPECT_EQ(cursor.pos, c.pos) << ::testing::PrintToString(std::string(c.text));
    EXPECT_EQ(cursor.line, c.line) << ::testing::PrintToString(std::string(c.text));
  }
}

}  // namespace
