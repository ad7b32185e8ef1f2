/*
 * Checks the number formatters, parsers and saturating_cast, mostly through tables of input and
 * expected result. The cases cluster around limits: where plain notation turns into exponent form,
 * the ends of the integer and float ranges, and texts that nearly fit the grammar. The f32 tests
 * also feed formatted text back into the parser, so the two directions are held to each other.
 */
#include "support/number_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// 1e15 and 1e16 sit on either side of the upper switch to exponent form, 1e-5 and 1e-6 on either
// side of the lower one. The largest double and 5e-324 cover the ends of the range, and
// 0.30000000000000004 needs all 17 significant digits.
TEST(FormatF64, PlainAndExponentForms) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {5.0, "5.0"},
      {0.1, "0.1"},
      {-0.0, "-0.0"},
      {0.0, "0.0"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e+16"},
      {1e-5, "0.00001"},
      {1e-6, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {123.456, "123.456"},
      {-2.5e20, "-2.5e+20"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {5e-324, "5e-324"},
      {0.30000000000000004, "0.30000000000000004"},
      {123456789012345.6, "123456789012345.6"},
  };
  for (const auto& c : cases) EXPECT_EQ(support::format_f64(c.value), c.text) << c.text;
  // Infinity and NaN must be caught before their digits are taken, as they have none.
  EXPECT_EQ(support::format_f64(std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(support::format_f64(std::nan("")), "null");
}

TEST(ParseNumbers, StrictDecimal) {
  EXPECT_EQ(support::parse_u64("18446744073709551615"), 18446744073709551615ull);
  // One above the largest uint64, so only the last digit's overflow check can refuse it.
  EXPECT_FALSE(support::parse_u64("18446744073709551616"));
  EXPECT_FALSE(support::parse_u64("+1"));
  EXPECT_FALSE(support::parse_u64(" 1"));
  EXPECT_FALSE(support::parse_u64(""));
  EXPECT_EQ(support::parse_i64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
  EXPECT_FALSE(support::parse_i64("9223372036854775808"));
  EXPECT_EQ(support::parse_f64("1e2"), 100.0);
  EXPECT_EQ(support::parse_f64("-0.5"), -0.5);
  EXPECT_FALSE(support::parse_f64("1e400"));
  EXPECT_FALSE(support::parse_f64("1."));
  EXPECT_FALSE(support::parse_f64("inf"));
  EXPECT_EQ(support::parse_f64("1e-400"), 0.0);
  // The exponent -300 alone is within a double's range; the zeros after the point push the value
  // below it. The parser must therefore count those zeros as well as read the exponent.
  EXPECT_EQ(support::parse_f64("0.0000000000000000000000000001e-300"), 0.0);
  EXPECT_EQ(support::parse_f64("5e-324"), 5e-324);
}

// Covers each exit of the cast: below the minimum, NaN, above the maximum, and plain truncation,
// where -3.7 becomes -3 rather than -4. NaN needs its own test in the cast because its comparisons
// with both limits are false.
TEST(SaturatingCast, ClampsAndTruncates) {
  EXPECT_EQ((support::saturating_cast<std::uint32_t>(-1.0)), 0u);
  EXPECT_EQ((support::saturating_cast<std::uint32_t>(std::nan(""))), 0u);
  EXPECT_EQ((support::saturating_cast<std::uint32_t>(4294967296.0)), 4294967295u);
  EXPECT_EQ((support::saturating_cast<std::uint32_t>(299.9f)), 299u);
  EXPECT_EQ((support::saturating_cast<std::int32_t>(-3.7)), -3);
  EXPECT_EQ((support::saturating_cast<std::uint64_t>(1e30)), std::numeric_limits<std::uint64_t>::max());
}

TEST(ParseF32Text, StyleNumbers) {
  struct Case {
    const char* text;
    std::optional<float> value;
  };
  const Case cases[] = {
      {"16", 16.0f},       {"+1.5", 1.5f},     {"-0.5", -0.5f},   {".5", 0.5f},       {"5.", 5.0f},
      {"1e3", 1000.0f},    {"2.5E-1", 0.25f},  {"1e-50", 0.0f},   {"-1e-50", -0.0f},  {"3.4028235e38", 3.4028235e38f},
      {"", std::nullopt},  {".", std::nullopt}, {"-", std::nullopt}, {"1e", std::nullopt}, {"1e+", std::nullopt},
      {"nan", std::nullopt}, {"inf", std::nullopt}, {"-inf", std::nullopt}, {"1e39", std::nullopt},
      {"-1e39", std::nullopt}, {"1e999", std::nullopt}, {" 1", std::nullopt}, {"1 ", std::nullopt},
      {"0x10", std::nullopt}, {"1.2.3", std::nullopt}, {"++1", std::nullopt}, {"1px", std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = support::parse_f32_text(c.text);
    // Asserts rather than expects, so a mismatch ends the test before the values are compared.
    ASSERT_EQ(got.has_value(), c.value.has_value()) << c.text;
    if (got) {
      EXPECT_EQ(*got, *c.value) << c.text;
      // -0.0f equals 0.0f, so only the sign bit shows that "-1e-50" underflowed to a negative
      // zero.
      EXPECT_EQ(std::signbit(*got), std::signbit(*c.value)) << c.text;
    }
  }
}

TEST(FormatF32, FewestDigitsPlain) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {16.0f, "16"},  {0.5f, "0.5"},       {-0.25f, "-0.25"}, {0.1f, "0.1"},
      {0.0f, "0"},    {128.0f / 255.0f, "0.5019608"}, {1e-7f, "0.0000001"},
  };
  for (const auto& c : cases) EXPECT_EQ(support::format_f32(c.value), c.text) << c.text;
  // Every printed value reads back as the same float.
  for (float v : {0.1f, 1.0f / 3.0f, 123456.78f, 3.4028235e38f, 1e-45f}) {
    // The list includes the largest finite float and the smallest subnormal, whose plain forms are
    // long; comparing with == demands the exact value back.
    EXPECT_EQ(support::parse_f32_text(support::format_f32(v)), v);
  }
}

}  // namespace
