/*
 * Converts between length units and their text, and reads numbers. A unit is written by indexing a
 * table with its enum value and read by comparing against the texts of the same length. Short
 * plain decimals are computed here, and other text goes to support::parse_f32_text.
 */
#include "lumbra2/zss/style_value.hpp"

#include <iterator>
#include <optional>
#include <string_view>

#include "support/number_text.hpp"

namespace lumbra2::zss {

namespace {

struct UnitInfo {
  LengthUnit unit;
  std::string_view text;
};
// Indexed by the enum value, so the rows must keep the order of LengthUnit; the assertion below
// checks their number, not their order.
constexpr UnitInfo kUnits[] = {
    {LengthUnit::Px, "px"}, {LengthUnit::Percent, "%"}, {LengthUnit::Em, "em"},
    {LengthUnit::Rem, "rem"}, {LengthUnit::Vw, "vw"},     {LengthUnit::Vh, "vh"},
};
static_assert(std::size(kUnits) == kLengthUnitCount);

}  // namespace

std::string_view to_string(LengthUnit unit) { return kUnits[static_cast<std::size_t>(unit)].text; }

std::optional<LengthUnit> parse_length_unit(std::string_view text) {
  switch (text.size()) {
    case 1:
      if (text[0] == '%') return LengthUnit::Percent;
      break;
    case 2:
      if (text == "px") return LengthUnit::Px;
      if (text == "em") return LengthUnit::Em;
      if (text == "vw") return LengthUnit::Vw;
      if (text == "vh") return LengthUnit::Vh;
      break;
    case 3:
      if (text == "rem") return LengthUnit::Rem;
      break;
    default:
      break;
  }
  return std::nullopt;
}

std::optional<float> parse_number(std::string_view text) {
  // Up to 2^24 as the digits' integer and at most ten fraction digits,
  // both operands are exact floats, so the one division rounds the exact
  // decimal correctly, as the general reader does.
  static constexpr float kTens[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
  const char* p = text.data();
  const char* const end = p + text.size();
  const bool negative = p != end && *p == '-';
  if (negative) ++p;
  std::uint32_t m = 0;
  std::size_t digits = 0;
  std::size_t fraction = 0;
  bool point = false;
  for (; p != end; ++p) {
    const char c = *p;
    if (c >= '0' && c <= '9') {
      // m is below 2^24 before this step, so m * 10 + 9 stays under 2^28 and cannot wrap.
      m = m * 10 + static_cast<std::uint32_t>(c - '0');
      if (m >= (1u << 24)) return support::parse_f32_text(text);
      ++digits;
      fraction += point;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return support::parse_f32_text(text);
    }
  }
  // Empty text, "-" and "." get here without a digit.
  if (digits == 0 || fraction >= std::size(kTens)) return support::parse_f32_text(text);
  // "-2.50" gives m = 250 and fraction = 2, so 250 / 100 = 2.5, then -2.5. Negating last makes
  // "-0" a negative zero.
  const float v = static_cast<float>(m) / kTens[fraction];
  return negative ? -v : v;
}

}  // namespace lumbra2::zss
