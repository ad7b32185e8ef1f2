/*
 * Checks the character properties and the case mapping with tables of characters and short texts.
 * The properties are tested together for each character, so an unwanted overlap shows up as well
 * as a missing one. The mapping tests go on to context rules, malformed bytes and a long text.
 */
#include "support/unicode.hpp"

#include <gtest/gtest.h>

namespace {

namespace unicode = support::unicode;

TEST(Unicode, Properties) {
  struct Case {
    char32_t c;
    bool whitespace, alphabetic, numeric;
  };
  // The last entry is one past the largest code point and must be false for all three properties.
  const Case cases[] = {
      {U' ', true, false, false},     {U'\t', true, false, false},   {U'\n', true, false, false},
      {0x0B, true, false, false},     {0x0C, true, false, false},    {U'\r', true, false, false},
      {0x85, true, false, false},     {0xA0, true, false, false},    {0x1680, true, false, false},
      {0x2000, true, false, false},   {0x200A, true, false, false},  {0x2028, true, false, false},
      {0x2029, true, false, false},   {0x202F, true, false, false},  {0x205F, true, false, false},
      {0x3000, true, false, false},
      {0x200B, false, false, false},  // zero-width space is not White_Space
      {0xFEFF, false, false, false},
      {U'a', false, true, false},     {U'Ж', false, true, false},    {U'ё', false, true, false},
      {U'ә', false, true, false},     {U'中', false, true, false},   {0x0301, false, false, false},
      {0x2160, false, true, true},    // Roman numeral one: Nl and Alphabetic
      {U'5', false, false, true},     {0x0663, false, false, true},  // Arabic-Indic three
      {U'½', false, false, true},     {U'²', false, false, true},    // No
      {U'_', false, false, false},    {U'€', false, false, false},   {U'😀', false, false, false},
      {0x110000, false, false, false},
  };
  for (const auto& c : cases) {
    // Cast to an integer so that a failure prints the code point in hex; streams do not accept
    // char32_t since C++20.
    auto cp = static_cast<std::uint32_t>(c.c);
    EXPECT_EQ(unicode::is_whitespace(c.c), c.whitespace) << std::hex << cp;
    EXPECT_EQ(unicode::is_alphabetic(c.c), c.alphabetic) << std::hex << cp;
    EXPECT_EQ(unicode::is_numeric(c.c), c.numeric) << std::hex << cp;
  }
}

TEST(Unicode, FullCaseMapping) {
  struct Case {
    const char* text;
    const char* upper;
    const char* lower;
  };
  // Each text is mapped both ways from the same source, so "Straße" grows in upper case but keeps
  // its ß in lower case. In the sigma case the Σ ending the first word becomes ς, while the one
  // starting the second becomes σ.
  const Case cases[] = {
      {"", "", ""},
      {"Hello, World 42", "HELLO, WORLD 42", "hello, world 42"},
      {"Straße", "STRASSE", "straße"},
      {"Привет, Ёлка", "ПРИВЕТ, ЁЛКА", "привет, ёлка"},
      {"Қазақ әліпбиі", "ҚАЗАҚ ӘЛІПБИІ", "қазақ әліпбиі"},
      {"ﬁ", "FI", "ﬁ"},
      // Language-neutral: no dotless i for I, and İ lowers to i + combining dot.
      {"Iı", "II", "iı"},
      {"İ", "İ", "i\xCC\x87"},
      // Final sigma depends on context.
      {"ΟΔΟΣ ΣΑ", "ΟΔΟΣ ΣΑ", "οδο\xCF\x82 σα"},
      {"Ǆ", "Ǆ", "ǆ"},
      {"😀 €", "😀 €", "😀 €"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(unicode::to_upper(c.text), c.upper) << c.text;
    EXPECT_EQ(unicode::to_lower(c.text), c.lower) << c.text;
  }
}

TEST(Unicode, CaseMappingKeepsNulAndLongTexts) {
  // The explicit length carries the text past the NUL, where a plain literal would end.
  EXPECT_EQ(unicode::to_upper(std::string_view("a\0b", 3)), std::string("A\0B", 3));
  // The literals are split because b is a hex digit and would join the \xFF escape. The lone 0xFF
  // and the cut-off sequence at the end must come through unchanged.
  EXPECT_EQ(unicode::to_upper("a\xFF" "b\xE2\x82"), "A\xFF" "B\xE2\x82");
  EXPECT_EQ(unicode::to_lower("\xC0\x80Ж"), "\xC0\x80ж");
  std::string long_text;
  for (int i = 0; i < 10000; ++i) long_text += "ßж";
  std::string upper = unicode::to_upper(long_text);
  // ß and ж take two bytes each, and so do "SS" and Ж, so each repeat stays at 4 bytes and the
  // first 8 hold two repeats.
  EXPECT_EQ(upper.size(), 10000u * 4);
  EXPECT_EQ(upper.substr(0, 8), "SSЖSSЖ");
}

}  // namespace
