/*
 * Checks the UTF-8 helpers against hand-written byte strings, valid and broken. Several tests
 * share kMixed, whose characters take one to four bytes, and compare what the walkers find with
 * kMixedBoundaries. The others feed in stray, truncated, overlong, surrogate and out-of-range
 * bytes, or encode code points and decode them again. The shared values are constant, so the tests
 * do not depend on their order.
 */
#include "support/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace utf8 = support::utf8;

// "aЖ€😀b": 1 + 2 + 3 + 4 + 1 bytes, boundaries 0 1 3 6 10 11.
const std::string kMixed = "a\xD0\x96\xE2\x82\xAC\xF0\x9F\x98\x80" "b";
// The last entry is the size of the text, not the start of a character, because the end counts as
// a boundary.
const std::vector<std::size_t> kMixedBoundaries = {0, 1, 3, 6, 10, 11};

TEST(Utf8, BoundariesOfMixedWidthText) {
  std::vector<std::size_t> found;
  // The loop includes i == size(), so the end of the text is tested as an index as well.
  for (std::size_t i = 0; i <= kMixed.size(); ++i) {
    if (utf8::is_char_boundary(kMixed, i)) found.push_back(i);
  }
  EXPECT_EQ(found, kMixedBoundaries);
  EXPECT_FALSE(utf8::is_char_boundary(kMixed, kMixed.size() + 1));
  EXPECT_TRUE(utf8::is_char_boundary("", 0));
  EXPECT_EQ(utf8::char_count(kMixed), 5u);
  EXPECT_EQ(utf8::char_count(""), 0u);
}

TEST(Utf8, NextAndPreviousWalkWholeCharacters) {
  std::vector<std::size_t> forward = {0};
  // The assignment inside the call records each boundary and makes it the start of the next step.
  // A next_boundary that failed to advance would keep this loop from ending.
  for (std::size_t i = 0; i < kMixed.size();) forward.push_back(i = utf8::next_boundary(kMixed, i));
  EXPECT_EQ(forward, kMixedBoundaries);

  std::vector<std::size_t> backward = {kMixed.size()};
  // Inserting at the front turns the descending walk into ascending order, so both directions
  // compare with the same table.
  for (std::size_t i = kMixed.size(); i > 0;) backward.insert(backward.begin(), i = utf8::prev_boundary(kMixed, i));
  EXPECT_EQ(backward, kMixedBoundaries);

  // From inside a character: to the start of the next, or of this one.
  EXPECT_EQ(utf8::next_boundary(kMixed, 7), 10u);
  // Offset 8 is inside the emoji, which covers bytes 6 to 9, so the walk back ends at its own lead
  // byte and not at the character before it.
  EXPECT_EQ(utf8::prev_boundary(kMixed, 8), 6u);
  // At and beyond the ends.
  EXPECT_EQ(utf8::next_boundary(kMixed, 11), 11u);
  EXPECT_EQ(utf8::next_boundary(kMixed, 50), 11u);
  EXPECT_EQ(utf8::prev_boundary(kMixed, 0), 0u);
  EXPECT_EQ(utf8::prev_boundary(kMixed, 50), 10u);
  EXPECT_EQ(utf8::next_boundary("", 0), 0u);
  EXPECT_EQ(utf8::prev_boundary("", 0), 0u);
}

TEST(Utf8, FloorCeilAndTruncate) {
  struct Case {
    std::size_t index, floor, ceil;
  };
  const Case cases[] = {
      {0, 0, 0}, {1, 1, 1}, {2, 1, 3}, {4, 3, 6}, {5, 3, 6}, {7, 6, 10}, {9, 6, 10}, {10, 10, 10}, {11, 11, 11}, {99, 11, 11},
  };
  // Offset 4 lies inside the euro sign at bytes 3 to 5, so its floor is 3 and its ceiling 6. On a
  // boundary both equal the index, and 99 is clamped to 11. truncate must cut exactly at the
  // floor.
  for (const auto& c : cases) {
    EXPECT_EQ(utf8::floor_boundary(kMixed, c.index), c.floor) << c.index;
    EXPECT_EQ(utf8::ceil_boundary(kMixed, c.index), c.ceil) << c.index;
    EXPECT_EQ(utf8::truncate(kMixed, c.index), std::string_view(kMixed).substr(0, c.floor)) << c.index;
  }
  // Each of these letters takes two bytes, so a limit of 5 would split the third letter and only 4
  // bytes remain. A limit of 1 cannot hold even the first.
  EXPECT_EQ(utf8::truncate("Привет", 5), "Пр");
  EXPECT_EQ(utf8::truncate("Привет", 100), "Привет");
  EXPECT_EQ(utf8::truncate("Привет", 1), "");
}

// The text is five bytes: two stray continuation bytes, 'a' at 2, and a lead byte at 3 with one
// continuation byte at 4. The literal is split because a hex escape takes in every hex digit after
// it, and 'a' is one.
TEST(Utf8, WalkersStayInBoundsOnBrokenBytes) {
  // Stray continuation bytes and a truncated sequence.
  const std::string broken = "\x80\x80" "a\xE2\x82";
  EXPECT_EQ(utf8::next_boundary(broken, 0), 2u);
  EXPECT_EQ(utf8::next_boundary(broken, 3), 5u);
  EXPECT_EQ(utf8::prev_boundary(broken, 2), 0u);
  EXPECT_EQ(utf8::floor_boundary(broken, 1), 0u);
  EXPECT_EQ(utf8::ceil_boundary(broken, 4), 5u);
  // Only 'a' and the lead byte E2 count; the stray bytes belong to no character, and the truncated
  // sequence still counts as one.
  EXPECT_EQ(utf8::char_count(broken), 2u);
}

TEST(Utf8, DecodeIsStrict) {
  struct Case {
    // Converted to a string_view by its terminating NUL, so a case cannot contain a zero byte;
    // that input is tested separately at the end.
    const char* bytes;
    char32_t code_point;  // 0 with length 0: rejected
    std::size_t length;
  };
  const Case cases[] = {
      {"A", U'A', 1},
      {"\xD0\x96", U'Ж', 2},
      {"\xE2\x82\xAC", U'€', 3},
      {"\xF0\x9F\x98\x80", U'😀', 4},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      {"\xEF\xBF\xBF", 0xFFFF, 3},
      {"\xC0\x80", 0, 0},              // overlong NUL
      {"\xC1\xBF", 0, 0},              // overlong
      {"\xE0\x9F\xBF", 0, 0},          // overlong three-byte
      {"\xF0\x8F\xBF\xBF", 0, 0},      // overlong four-byte
      {"\xED\xA0\x80", 0, 0},          // surrogate
      {"\xF4\x90\x80\x80", 0, 0},      // above U+10FFFF
      {"\xF5\x80\x80\x80", 0, 0},
      {"\x80", 0, 0},                  // continuation first
      {"\xE2\x82", 0, 0},              // truncated
      {"\xE2\x28\xAC", 0, 0},          // bad continuation
  };
  for (const auto& c : cases) {
    auto d = utf8::decode(c.bytes, 0);
    if (c.length == 0) {
      EXPECT_FALSE(d.has_value()) << c.bytes;
      EXPECT_FALSE(utf8::is_valid(c.bytes)) << c.bytes;
    } else {
      // ASSERT leaves the test on failure, since the next lines dereference d.
      ASSERT_TRUE(d.has_value()) << c.bytes;
      EXPECT_EQ(d->code_point, c.code_point);
      EXPECT_EQ(d->length, c.length);
      EXPECT_TRUE(utf8::is_valid(c.bytes));
    }
  }
  auto mid = utf8::decode(kMixed, 3);
  ASSERT_TRUE(mid);
  EXPECT_EQ(mid->code_point, U'€');
  EXPECT_FALSE(utf8::decode(kMixed, 11));
  EXPECT_TRUE(utf8::is_valid(kMixed));
  // The explicit length keeps the NUL in the view; without it the text would end after 'a'.
  EXPECT_TRUE(utf8::is_valid(std::string_view("a\0b", 3)));
}

TEST(Utf8, AppendEncodesAndReplacesNonScalars) {
  std::string out;
  for (char32_t c : {U'a', U'Ж', U'€', U'😀'}) utf8::append(out, c);
  EXPECT_EQ(out, "aЖ€😀");
  out.clear();
  utf8::append(out, 0xD800);
  utf8::append(out, 0x110000);
  EXPECT_EQ(out, "\xEF\xBF\xBD\xEF\xBF\xBD");
  // Every scalar value survives encoding and decoding.
  for (char32_t c = 0; c <= 0x10FFFF; c += (c < 0x800 ? 1 : 97)) {
    // append would turn a surrogate into U+FFFD, which cannot round-trip. The loop tries each code
    // point below 0x800 and every 97th from there on.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string s;
    utf8::append(s, c);
    auto d = utf8::decode(s, 0);
    ASSERT_TRUE(d) << static_cast<std::uint32_t>(c);
    EXPECT_EQ(d->code_point, c);
    // Equal lengths show that the decoder consumed all the bytes append wrote.
    EXPECT_EQ(d->length, s.size());
  }
}

// Each invalid run becomes one U+FFFD: a lead byte with the continuation bytes
// that could still start a valid sequence, or any other single byte.
TEST(Utf8, LossyReadingReplacesEachInvalidRun) {
  struct Case {
    std::string_view bytes;
    std::string_view text;
  };
  const Case cases[] = {
      {"plain Ж€😀", "plain Ж€😀"},
      {"\xff\xfe", "\uFFFD\uFFFD"},
      {"a\xe2\x82.b", "a\uFFFD.b"},                   // truncated sequence: one run
      {"\xe2\x82", "\uFFFD"},                         // ... also at the end
      {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},          // a surrogate is no start
      {"\xe0\x80\x80", "\uFFFD\uFFFD\uFFFD"},          // nor an overlong form
      {"\xf4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // nor past U+10FFFF
      {"\xf0\x9f\x98", "\uFFFD"},
      {"\x80\xbfx", "\uFFFD\uFFFDx"},                  // lone continuation bytes
      {"\xc0\xafx", "\uFFFD\uFFFDx"},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8::to_valid_lossy(c.bytes), c.text) << c.bytes;

  const utf8::LossyStep valid = utf8::decode_lossy("Ж", 0);
  EXPECT_EQ(valid.code_point, U'Ж');
  EXPECT_EQ(valid.length, 2u);
  // The '!' cannot continue the sequence, so the run stops after three bytes and leaves it for the
  // next step.
  const utf8::LossyStep invalid = utf8::decode_lossy("\xf0\x9f\x98!", 0);
  EXPECT_FALSE(invalid.code_point.has_value());
  EXPECT_EQ(invalid.length, 3u);
}

}  // namespace
