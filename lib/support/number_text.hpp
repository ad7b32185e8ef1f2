#pragma once
// Number text: shortest round-trip float output, strict decimal parsers and
// saturating float-to-integer casts.
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace support {

// The shortest decimal digits that read back to `value` (finite, non-zero
// magnitude or zero): digits without sign or point, and the decimal exponent
// of the first digit (value = 0.d1d2d3... * 10^(exp+1)).
struct ShortestDigits {
  char digits[20];
  int length = 0;
  int exponent = 0;
  bool negative = false;
};
ShortestDigits shortest_digits(double value);

// Appends `value` in plain notation when the exponent of its first digit lies
// in -5..15 (at least one fraction digit, "1.0", "0.00001"), otherwise as
// "1e+16" / "1.5e-7". Not-finite values append "null".
void append_f64(std::string& out, double value);
std::string format_f64(double value);

// Decimal integers: optional '-' (signed only), digits, nothing else.
std::optional<std::uint64_t> parse_u64(std::string_view text);
std::optional<std::int64_t> parse_i64(std::string_view text);
// A decimal float: optional '-', digits, optional fraction and exponent.
// No whitespace, no "inf"/"nan", no leading '+'. Overflow gives nullopt,
// underflow gives zero.
std::optional<double> parse_f64(std::string_view text);

// A decimal number as style and paint text writes it: optional '+' or '-',
// digits with an optional point (".5" and "5." included, "." alone not),
// optional exponent. Only finite f32 values read: "inf", "nan" and
// magnitudes beyond the f32 range give nullopt; underflow reads as zero.
// No whitespace.
std::optional<float> parse_f32_text(std::string_view text);

// Plain decimal with the fewest digits that read back as the same f32
// ("16", "0.5", "-0.25"); never an exponent.
void append_f32(std::string& out, float value);
std::string format_f32(float value);

// Float to integer, truncating toward zero, clamped to the integer's range;
// NaN gives 0.
template <std::integral Int, std::floating_point F>
Int saturating_cast(F value) {
  if (std::isnan(value)) return 0;
  constexpr F lo = static_cast<F>(std::numeric_limits<Int>::min());
  // max() may round up when converted (2^64-1 -> 2^64), so compare with >=.
  constexpr F hi = static_cast<F>(std::numeric_limits<Int>::max());
  if (value <= lo) return std::numeric_limits<Int>::min();
  if (value >= hi) return std::numeric_limits<Int>::max();
  return static_cast<Int>(value);
}

}  // namespace support
