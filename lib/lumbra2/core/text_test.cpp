/*
 * Checks the word splitter and the comma splitter on tables of inputs. The word splitter trims its
 * pieces and drops empty ones, while the comma splitter keeps every piece as written, spaces
 * included. Both tables hold unbalanced parentheses: a stray ")" leaves the depth at 0, and an
 * unclosed "(" shields the rest of the text from splitting.
 */
#include "lumbra2/core/text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace lumbra2::core;
using Words = std::vector<std::string_view>;

TEST(WordsTopLevel, SplitsOnlyAtTheGivenBytesOutsideParentheses) {
  struct Case {
    const char* text;
    const char* separators;
    Words want;
  };
  // Separators from each quarter of the byte range, and bytes next to them
  // that must not split.
  const Case cases[] = {
      {" 0 0\t4px\nrgba(0, 0, 0, 0.2) ", " \t\n", {"0", "0", "4px", "rgba(0, 0, 0, 0.2)"}},
      {"a,b;c", ",", {"a", "b;c"}},
      {"a|b}c~d", "|~", {"a", "b}c", "d"}},
      {"x\xC2\xA0y\x7F", "\xC2\xA0\x7F", {"x", "y"}},
      {"f(a b) g", " ", {"f(a b)", "g"}},
      {"a)) b (c d", " ", {"a))", "b", "(c d"}},
      {"  ", " ", {}},
      {"a@b`c", "@", {"a", "b`c"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(split_words_top_level(c.text, c.separators), c.want) << c.text;
  }
  Words first_two;
  // The callback returns false on its second word, so the walk ends at "b", reports false and does
  // not hand over "c".
  EXPECT_FALSE(for_each_word_top_level("a b c", " ", [&](std::string_view w) {
    first_two.push_back(w);
    return first_two.size() < 2;
  }));
  EXPECT_EQ(first_two, (Words{"a", "b"}));
}

TEST(SplitTopLevel, KeepsEveryPieceAndNestedSeparators) {
  struct Case {
    const char* text;
    Words want;
  };
  // Two commas give three empty pieces, and an empty text still gives one.
  const Case cases[] = {
      {"15, 23, 42, 0.85", {"15", " 23", " 42", " 0.85"}},
      {"a(b,c),d", {"a(b,c)", "d"}},
      {",,", {"", "", ""}},
      {"", {""}},
      {"a),b", {"a)", "b"}},
      {"f(g(1,2),3),(4,5),6", {"f(g(1,2),3)", "(4,5)", "6"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_top_level(c.text, ','), c.want) << c.text;
}

}  // namespace
