/*
 * Converts between numbers and decimal text without using the locale. On output, shortest_digits
 * splits a double into sign, digits and decimal exponent, and append_f64 places the point from
 * those parts; floats go straight through std::to_chars. On input, the integer parsers accumulate
 * digits with a range check, while the float parsers first scan the text against their own grammar
 * and only then call std::from_chars. A range error there is sorted into overflow, which is
 * refused, and underflow, which becomes a signed zero.
 */
#include "support/number_text.hpp"

#include <charconv>
#include <cstring>

namespace support {

// Prints the magnitude in scientific form and takes that text apart: 123.456 gives "1.23456e+02",
// so digits 123456, length 6, exponent 2. The value must be finite, since "inf" or "nan" has no
// such layout; append_f64 checks this first. The sign comes from signbit, so -0.0 keeps it.
ShortestDigits shortest_digits(double value) {
  ShortestDigits r;
  r.negative = std::signbit(value);
  double mag = std::fabs(value);
  if (mag == 0.0) {
    r.digits[0] = '0';
    r.length = 1;
    r.exponent = 0;
    return r;
  }
  char buf[40];
  auto res = std::to_chars(buf, buf + sizeof buf, mag, std::chars_format::scientific);
  const char* p = buf;
  const char* end = res.ptr;
  // d[.ddd]e(+|-)xx
  r.digits[r.length++] = *p++;
  if (p < end && *p == '.') {
    ++p;
    while (p < end && *p != 'e') r.digits[r.length++] = *p++;
  }
  ++p;  // 'e'
  bool neg_exp = *p == '-';
  ++p;
  int e = 0;
  while (p < end) e = e * 10 + (*p++ - '0');
  r.exponent = neg_exp ? -e : e;
  while (r.length > 1 && r.digits[r.length - 1] == '0') --r.length;
  return r;
}

void append_f64(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  ShortestDigits d = shortest_digits(value);
  if (d.negative) out.push_back('-');
  int e = d.exponent;
  // The first digit stands for 10^e, so e + 1 digits belong before the point. For 1e-5, e is -5
  // and four zeros follow "0."; for 123.456, e is 2 and the digits split as 123 and 456.
  if (e >= -5 && e <= 15) {
    if (e < 0) {
      out += "0.";
      out.append(static_cast<size_t>(-e - 1), '0');
      out.append(d.digits, static_cast<size_t>(d.length));
    } else {
      int int_digits = e + 1;
      // The digits end at or before the units place, so zeros fill the gap: 1e15 has one digit and
      // int_digits 16, which adds 15 zeros before ".0".
      if (d.length <= int_digits) {
        out.append(d.digits, static_cast<size_t>(d.length));
        out.append(static_cast<size_t>(int_digits - d.length), '0');
        out += ".0";
      } else {
        out.append(d.digits, static_cast<size_t>(int_digits));
        out.push_back('.');
        out.append(d.digits + int_digits, static_cast<size_t>(d.length - int_digits));
      }
    }
    return;
  }
  out.push_back(d.digits[0]);
  if (d.length > 1) {
    out.push_back('.');
    out.append(d.digits + 1, static_cast<size_t>(d.length - 1));
  }
  out.push_back('e');
  out.push_back(e < 0 ? '-' : '+');
  out += std::to_string(e < 0 ? -e : e);
}

std::string format_f64(double value) {
  std::string s;
  append_f64(s, value);
  return s;
}

std::optional<std::uint64_t> parse_u64(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, because unsigned arithmetic would wrap silently. With v at
    // 1844674407370955161, a next digit of 5 just fits, while 6 lowers the bound to
    // 1844674407370955160 and is refused.
    if (v > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

std::optional<std::int64_t> parse_i64(std::string_view text) {
  bool neg = !text.empty() && text.front() == '-';
  if (neg) text.remove_prefix(1);
  auto mag = parse_u64(text);
  if (!mag) return std::nullopt;
  constexpr std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (neg) {
    // The negative side reaches one further, to 2^63. Negating in unsigned arithmetic avoids
    // signed overflow, and 2^63 then casts to the minimum int64. A lone "-" has already failed as
    // empty digits.
    if (*mag > limit + 1) return std::nullopt;
    return static_cast<std::int64_t>(0 - *mag);
  }
  if (*mag > limit) return std::nullopt;
  return static_cast<std::int64_t>(*mag);
}

std::optional<double> parse_f64(std::string_view text) {
  const char* b = text.data();
  const char* e = b + text.size();
  const char* p = b;
  if (p < e && *p == '-') ++p;
  const char* int_begin = p;
  while (p < e && *p >= '0' && *p <= '9') ++p;
  // The scan is stricter than from_chars, which would take "inf", "1." or ".5"; here digits are
  // required on both sides of a point.
  if (p == int_begin) return std::nullopt;
  const char* int_end = p;
  if (p < e && *p == '.') {
    ++p;
    const char* f = p;
    while (p < e && *p >= '0' && *p <= '9') ++p;
    if (p == f) return std::nullopt;
  }
  if (p < e && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p < e && (*p == '+' || *p == '-')) ++p;
    const char* x = p;
    while (p < e && *p >= '0' && *p <= '9') ++p;
    if (p == x) return std::nullopt;
  }
  if (p != e) return std::nullopt;
  double v = 0;
  auto r = std::from_chars(b, e, v, std::chars_format::general);
  // k becomes the power of ten of the first non-zero digit: "123e400" gives 2 + 400 = 402 and is
  // refused, "0.001e-400" gives -3 - 400 = -403 and reads as zero. Out-of-range values lie far
  // from 1, so the sign of k decides.
  if (r.ec == std::errc::result_out_of_range) {
    // Tell overflow from underflow by the decimal exponent of the first
    // non-zero digit.
    std::int64_t k = 0;
    const char* q = int_begin;
    while (q < int_end && *q == '0') ++q;
    if (q < int_end) {
      k = int_end - q - 1;
    } else {
      const char* f = int_end < e && *int_end == '.' ? int_end + 1 : int_end;
      std::int64_t zeros = 0;
      while (f < e && *f == '0') ++f, ++zeros;
      k = -(zeros + 1);
    }
    const char* x = int_end;
    while (x < e && *x != 'e' && *x != 'E') ++x;
    if (x < e) {
      ++x;
      bool neg = *x == '-';
      if (*x == '+' || *x == '-') ++x;
      std::int64_t ev = 0;
      // Stops accumulating once past 100000000, so a very long exponent cannot overflow ev.
      for (; x < e; ++x) ev = ev > 100000000 ? ev : ev * 10 + (*x - '0');
      k += neg ? -ev : ev;
    }
    if (k > 0) return std::nullopt;
    return (b < e && *b == '-') ? -0.0 : 0.0;
  }
  if (r.ec != std::errc() || r.ptr != e) return std::nullopt;
  return v;
}

std::optional<float> parse_f32_text(std::string_view text) {
  const char* b = text.data();
  const char* e = b + text.size();
  const char* p = b;
  bool negative = false;
  if (p < e && (*p == '+' || *p == '-')) negative = *p++ == '-';
  const char* number = p;  // from_chars takes no '+'
  std::size_t digits = 0;
  while (p < e && *p >= '0' && *p <= '9') ++p, ++digits;
  if (p < e && *p == '.') {
    ++p;
    while (p < e && *p >= '0' && *p <= '9') ++p, ++digits;
  }
  // One count covers both sides of the point, which lets ".5" and "5." through and stops "." and a
  // bare sign.
  if (digits == 0) return std::nullopt;
  if (p < e && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p < e && (*p == '+' || *p == '-')) ++p;
    const char* x = p;
    while (p < e && *p >= '0' && *p <= '9') ++p;
    if (p == x) return std::nullopt;
  }
  if (p != e) return std::nullopt;
  float v = 0;
  auto r = std::from_chars(number, e, v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // Out of range either way: overflow is refused, underflow reads zero.
    // The double reading tells the two apart (a double overflow is an
    // overflow of the f32 too).
    double d = 0;
    auto rd = std::from_chars(number, e, d, std::chars_format::general);
    // 1e39 and 1e-50 both leave the f32 range but fit a double, so comparing with 1 separates
    // them.
    bool tiny = rd.ec == std::errc() ? std::fabs(d) < 1.0 : false;
    if (rd.ec == std::errc::result_out_of_range) {
      // Tell a double underflow by the exponent's sign ("1e-999").
      const char* x = number;
      while (x < e && *x != 'e' && *x != 'E') ++x;
      tiny = x + 1 < e && x[1] == '-';
    }
    if (!tiny) return std::nullopt;
    return negative ? -0.0f : 0.0f;
  }
  if (r.ec != std::errc() || r.ptr != e || !std::isfinite(v)) return std::nullopt;
  return negative ? -v : v;
}

// The buffer holds the longest fixed forms: the largest float has 39 digits and 1e-45 takes 47
// characters, plus a sign. A non-finite value is written as to_chars spells it, not as "null".
void append_f32(std::string& out, float value) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  out.append(buf, r.ptr);
}

std::string format_f32(float value) {
  std::string s;
  append_f32(s, value);
  return s;
}

}  // namespace support
