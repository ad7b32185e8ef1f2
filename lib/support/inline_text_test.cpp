#include "support/inline_text.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>

namespace {

using support::InlineText;

static_assert(sizeof(InlineText) == 32);
static_assert(std::is_nothrow_move_constructible_v<InlineText>);
static_assert(std::is_nothrow_move_assignable_v<InlineText>);

// A text of n bytes that differs at every place, so a short or shifted
// copy shows.
std::string text_of(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += static_cast<char>('a' + i % 26);
  return out;
}

// Around the in-place limit, and well past it.
const std::size_t lengths[] = {0, 1, 15, 16, 30, 31, 32, 33, 200};

void expect_text(const InlineText& t, const std::string& want) {
  EXPECT_EQ(t.size(), want.size()) << want;
  EXPECT_EQ(t.empty(), want.empty()) << want;
  EXPECT_EQ(std::string_view(t), want);
  EXPECT_EQ(std::strlen(t.c_str()), want.size()) << want;  // NUL right after the text
  EXPECT_EQ(t.data(), t.c_str());
}

TEST(InlineText, HoldsEachLength) {
  for (std::size_t n : lengths) {
    const std::string want = text_of(n);
    expect_text(InlineText(want), want);
    expect_text(InlineText(std::string_view(want)), want);
    InlineText assigned;
    assigned = want.c_str();
    expect_text(assigned, want);
    InlineText by_assign;
    by_assign.assign(want);
    expect_text(by_assign, want);
  }
  expect_text(InlineText(), "");
}

TEST(InlineText, CopiesAndMovesBetweenEveryPairOfLengths) {
  for (std::size_t from : lengths) {
    for (std::size_t to : lengths) {
      const std::string a = text_of(from);
      const std::string b = text_of(to) + "!";  // never equal to a
      SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));

      InlineText source(a);
      InlineText copy(source);
      expect_text(copy, a);
      expect_text(source, a);

      InlineText target(b);
      target = source;
      expect_text(target, a);
      expect_text(source, a);

      InlineText moved(std::move(copy));
      expect_text(moved, a);
      expect_text(copy, "");  // NOLINT(bugprone-use-after-move): left empty

      InlineText move_target(b);
      move_target = std::move(moved);
      expect_text(move_target, a);
      expect_text(moved, "");  // NOLINT(bugprone-use-after-move)

      // Assigning over a text of another size grows or shrinks it in
      // place or across the limit.
      InlineText over(b);
      over = std::string_view(a);
      expect_text(over, a);
      over = b;
      expect_text(over, b);

      // Written by the caller after sizing, over a text of either kind.
      InlineText written(b);
      std::memcpy(written.assign_for_overwrite(a.size()), a.data(), a.size());
      expect_text(written, a);
    }
  }
}

TEST(InlineText, AssignsToItselfAndFromItsOwnBytes) {
  for (std::size_t n : lengths) {
    const std::string want = text_of(n);
    InlineText t(want);
    InlineText& same = t;
    t = same;
    expect_text(t, want);
    t = std::move(same);
    expect_text(t, want);

    // A part of its own text: the source bytes lie in its own storage.
    t.assign(std::string_view(t).substr(n / 2));
    expect_text(t, want.substr(n / 2));
    InlineText whole(want);
    whole.assign(whole);
    expect_text(whole, want);
  }
}

TEST(InlineText, ComparesWithEveryTextType) {
  for (std::size_t n : lengths) {
    const std::string s = text_of(n);
    const std::string other = s + "x";
    const InlineText t(s);
    EXPECT_TRUE(t == InlineText(s));
    EXPECT_TRUE(t == s);
    EXPECT_TRUE(s == t);
    EXPECT_TRUE(t == std::string_view(s));
    EXPECT_TRUE(std::string_view(s) == t);
    EXPECT_TRUE(t == s.c_str());
    EXPECT_TRUE(t != InlineText(other));
    EXPECT_TRUE(t != other);
    EXPECT_TRUE(other != t);
    EXPECT_TRUE(t != std::string_view(other));
    EXPECT_TRUE(t != other.c_str());
  }
  // A prefix is not equal either way.
  EXPECT_NE(InlineText("abc"), InlineText("ab"));
  EXPECT_NE(InlineText("ab"), "abc");
}

TEST(InlineText, JoinsAndConvertsToStrings) {
  const InlineText shortt(text_of(3));
  const InlineText longt(text_of(40));
  EXPECT_EQ("<" + shortt + ">", "<abc>");
  EXPECT_EQ(std::string("<") + longt, "<" + text_of(40));
  EXPECT_EQ(longt + std::string(">"), text_of(40) + ">");
  EXPECT_EQ(std::string(longt), text_of(40));
  const std::string implicit = shortt;
  EXPECT_EQ(implicit, "abc");
  std::ostringstream os;
  PrintTo(shortt, &os);
  EXPECT_EQ(os.str(), "\"abc\"");
}

// Aggregates that hold one take a string as they did.
TEST(InlineText, TakesAStringInAnAggregate) {
  struct Holder {
    InlineText text;
    int n = 0;
  };
  const std::string s = text_of(33);
  const Holder h{s, 1};
  EXPECT_EQ(h.text, s);
}

}  // namespace
