/*
 * Converts between date-time text, calendar fields and a UTC instant kept as whole seconds since
 * 1970 plus nanoseconds. Both readers consume a string_view from the front, one field at a time,
 * and stop at the first error; assemble then checks the date, subtracts the offset and builds the
 * instant. Writing goes the other way, through civil(). A leap second is stored as second 59 with
 * 1,000,000,000 added to the nanoseconds, and assemble, civil() and saturating_ticks all depend on
 * that form.
 */
#include "quorin_common/wire/time.hpp"

#include <chrono>


#include <cstdint>
#include <type_traits>

#include "quorin_common/wire/clock.hpp"
#include "support/utf8.hpp"

namespace quorin_common::wire {

namespace {

// These texts reach callers unchanged as the error value, and the tests compare them literally.
constexpr std::string_view kOutOfRange = "input is out of range";
constexpr std::string_view kInvalid = "input contains invalid characters";
constexpr std::string_view kTooShort = "premature end of input";
constexpr std::string_view kTooLong = "trailing input";

using Fail = std::unexpected<std::string>;
// Returning std::unexpected lets one helper serve functions whose success types differ.
Fail fail(std::string_view text) { return Fail(std::string(text)); }

// Length of the White_Space character at the start of `s`, or 0.
std::size_t whitespace_length(std::string_view s) {
  if (s.empty()) return 0;
  auto c = static_cast<unsigned char>(s[0]);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  if (c < 0x80) return 0;
  // Bytes that do not decode count as no whitespace, so they stay in the input for the next field
  // to reject.
  auto d = support::utf8::decode(s, 0);
  if (!d) return 0;
  switch (d->code_point) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000: return d->length;
    default: return d->code_point >= 0x2000 && d->code_point <= 0x200A ? d->length : 0;
  }
}

std::string_view trim_start(std::string_view s) {
  while (std::size_t n = whitespace_length(s)) s.remove_prefix(n);
  return s;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Between `min` and `max` digits.
std::expected<std::int64_t, std::string> number(std::string_view& s, std::size_t min, std::size_t max) {
  // Length is tested before content, so empty input is "premature end" and not "invalid
  // characters".
  if (s.size() < min) return fail(kTooShort);
  std::int64_t n = 0;
  std::size_t i = 0;
  for (; i < s.size() && i < max; ++i) {
    if (!is_digit(s[i])) {
      // A non-digit is an error only while digits are still required. After that it ends the
      // number and is left in `s` for the caller.
      if (i < min) return fail(kInvalid);
      break;
    }
    // Tests for overflow before multiplying, since signed overflow is undefined. With n =
    // 922337203685477580, a next digit of 7 gives exactly INT64_MAX and passes, while 8 lowers the
    // limit to 922337203685477579 and fails.
    if (n > (INT64_MAX - (s[i] - '0')) / 10) return fail(kOutOfRange);
    n = n * 10 + (s[i] - '0');
  }
  s.remove_prefix(i);
  return n;
}

// Does not skip whitespace itself; the lenient reader trims before calling it, and the strict
// reader does not.
std::expected<void, std::string> literal(std::string_view& s, char c) {
  if (s.empty()) return fail(kTooShort);
  if (s[0] != c) return fail(kInvalid);
  s.remove_prefix(1);
  return {};
}

// Allows whitespace before the number but not after it, so the caller must trim again before the
// next separator.
std::expected<std::int64_t, std::string> field(std::string_view& s, std::int64_t lo, std::int64_t hi,
                                               std::size_t max_digits) {
  s = trim_start(s);
  auto v = number(s, 1, max_digits);
  if (!v) return v;
  if (*v < lo || *v > hi) return fail(kOutOfRange);
  return v;
}

// Scales the digits to nanoseconds and drops those past the ninth without rounding. At least one
// digit must follow the point.
std::expected<std::uint32_t, std::string> fraction(std::string_view& s) {
  std::size_t before = s.size();
  auto v = number(s, 1, 9);
  if (!v) return std::unexpected(v.error());
  // The count of digits read, not the value, sets the scale, which keeps leading zeros meaningful:
  // "05" is 5 from two digits, multiplied by ten seven times to give 50,000,000.
  std::size_t consumed = before - s.size();
  std::int64_t n = *v;
  for (std::size_t i = consumed; i < 9; ++i) n *= 10;
  while (!s.empty() && is_digit(s[0])) s.remove_prefix(1);
  return static_cast<std::uint32_t>(n);
}

// "Z", "z", or a sign, two hour digits, an optional separator and two minute
// digits; in the strict form the separator is one ':'.
std::expected<std::int32_t, std::string> offset(std::string_view& s, bool strict) {
  if (!s.empty() && (s[0] == 'Z' || s[0] == 'z')) {
    s.remove_prefix(1);
    return 0;
  }
  bool negative;
  if (s.empty()) return fail(kTooShort);
  if (s[0] == '+') {
    negative = false;
    s.remove_prefix(1);
  } else if (s[0] == '-') {
    negative = true;
    s.remove_prefix(1);
  } else if (s.starts_with("\xE2\x88\x92")) {
    negative = true;
    s.remove_prefix(3);
  } else {
    return fail(kInvalid);
  }
  if (s.size() < 2) return fail(kTooShort);
  if (!is_digit(s[0]) || !is_digit(s[1])) return fail(kInvalid);
  // Hours may be as high as 99 here; assemble rejects offsets of a day or more.
  std::int32_t hours = (s[0] - '0') * 10 + (s[1] - '0');
  s.remove_prefix(2);
  if (strict) {
    if (s.empty()) return fail(kTooShort);
    if (s[0] != ':') return fail(kInvalid);
    s.remove_prefix(1);
  } else {
    // Takes any mix of colons and whitespace, or nothing, so "+00:00", "+00 00" and "+0000" read
    // alike.
    while (!s.empty()) {
      if (s[0] == ':') {
        s.remove_prefix(1);
      } else if (std::size_t n = whitespace_length(s)) {
        s.remove_prefix(n);
      } else {
        break;
      }
    }
  }
  if (s.size() < 2) return fail(kTooShort);
  // Separates two errors: "60" is a number out of range, whereas "6x" is not a number at all and
  // falls to the next check.
  if (s[0] >= '6' && s[0] <= '9' && is_digit(s[1])) return fail(kOutOfRange);
  if (!(s[0] >= '0' && s[0] <= '5') || !is_digit(s[1])) return fail(kInvalid);
  std::int32_t minutes = (s[0] - '0') * 10 + (s[1] - '0');
  s.remove_prefix(2);
  std::int32_t seconds = hours * 3600 + minutes * 60;
  return negative ? -seconds : seconds;
}

// Shared last step of both readers and from_civil. It checks the date and the offset, but relies
// on the caller for the ranges of hour, minute, second and nanosecond.
std::expected<DateTime, std::string> assemble(const CivilDateTime& local, std::int32_t offset_seconds) {
  if (offset_seconds <= -86400 || offset_seconds >= 86400) return fail(kOutOfRange);
  // The year is bounded before any day arithmetic. valid_date catches days that passed the simple
  // 1 to 31 check, such as February 30.
  if (local.year < DateTime::kMinYear || local.year > DateTime::kMaxYear ||
      !valid_date(local.year, local.month, local.day)) {
    return fail(kOutOfRange);
  }
  std::int64_t days = days_from_civil(local.year, local.month, local.day);
  unsigned second = local.second;
  std::uint32_t nanos = local.nanosecond;
  // 23:59:60.5 becomes second 59 with 1,500,000,000 nanoseconds. The sum stays below two billion,
  // which fits 32 bits.
  if (second == 60) {
    second = 59;
    nanos += 1'000'000'000u;
  }
  // The offset is subtracted because local time with a positive offset is ahead of UTC: 12:00 at
  // +03:00 is 09:00.
  std::int64_t secs = days * 86400 + local.hour * 3600 + local.minute * 60 + second - offset_seconds;
  DateTime t = DateTime::from_unix(secs, nanos);
  // The offset can move a time in the first or last accepted year over the limit, so the year is
  // checked again on the UTC result.
  auto c = t.civil();
  if (c.year < DateTime::kMinYear || c.year > DateTime::kMaxYear) return fail(kOutOfRange);
  return t;
}

}  // namespace

// Counts years from March, so that the leap day comes last and month lengths follow one formula.
// For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 -
// 719468 = 0. The month and day must already be valid.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted first to round down: year -1
  // falls in era -1 with yoe 399, and yoe stays within 0..399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // The five months from March to July have 153 days, and the pattern repeats from August. The
  // formula turns a month index starting at March into the days before that month.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of days_from_civil, using the same March-based years and 400-year eras of 146097 days.
void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Removes the leap days before dividing by 365. The last term matters on the final day of an
  // era: for doe 146096 the dividend is 145999, giving year 399, where 146000 would give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the previous March-based year, so one is added back.
  y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

bool valid_date(std::int64_t y, unsigned m, unsigned d) {
  static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12 || d < 1) return false;
  // Remainders are only compared with zero, so the rule also works for negative years.
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  unsigned limit = kDays[m - 1] + (m == 2 && leap ? 1 : 0);
  return d <= limit;
}

// Stores both numbers unchecked, so it can hold instants outside the accepted years.
DateTime DateTime::from_unix(std::int64_t seconds, std::uint32_t nanos) {
  DateTime t;
  t.seconds_ = seconds;
  t.nanos_ = nanos;
  return t;
}

std::expected<DateTime, std::string> DateTime::from_unix_millis(std::int64_t millis) {
  std::int64_t secs = millis / 1000;
  std::int64_t rem = millis % 1000;
  // The remainder takes the sign of the dividend, but nanoseconds must be non-negative. -1 ms
  // becomes second -1 plus 999 ms.
  if (rem < 0) {
    rem += 1000;
    secs -= 1;
  }
  DateTime t = from_unix(secs, static_cast<std::uint32_t>(rem) * 1'000'000u);
  auto c = t.civil();
  if (c.year < kMinYear || c.year > kMaxYear) return fail("invalid timestamp millis");
  return t;
}

// The fields are taken as UTC, hence the zero offset.
std::expected<DateTime, std::string> DateTime::from_civil(const CivilDateTime& c) { return assemble(c, 0); }

DateTime from_sys(std::chrono::system_clock::time_point tp) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(tp.time_since_epoch()).count();
  std::int64_t secs = ns / 1'000'000'000;
  std::int64_t rem = ns % 1'000'000'000;
  if (rem < 0) {
    rem += 1'000'000'000;
    secs -= 1;
  }
  return DateTime::from_unix(secs, static_cast<std::uint32_t>(rem));
}

DateTime DateTime::now() { return from_sys(std::chrono::system_clock::now()); }

namespace {

// seconds * per_second + sub, saturated at the limits of std::int64_t. `sub`
// is below 2 * per_second (a leap second's fraction).
std::int64_t saturating_ticks(std::int64_t seconds, std::int64_t per_second, std::int64_t sub) {
  // Borrowing one second keeps the earliest representable second in range.
  std::int64_t s = seconds;
  // For -9223372037 s and 145224192 ns at nanosecond ticks, the plain product would overflow
  // although the sum fits. Borrowing gives -9223372036 s and -854775808 ns, which add up to
  // exactly INT64_MIN.
  if (s < 0) {
    ++s;
    sub -= per_second;
  }
  std::int64_t ticks;
  if (__builtin_mul_overflow(s, per_second, &ticks) || __builtin_add_overflow(ticks, sub, &ticks)) {
    // The sign of the original seconds tells which limit was passed.
    return seconds < 0 ? INT64_MIN : INT64_MAX;
  }
  return ticks;
}

}  // namespace

std::int64_t DateTime::unix_millis() const {
  // Nanoseconds below a millisecond are dropped. A leap second contributes 1000 to 1999 ms, so it
  // shares its values with the second that follows.
  return saturating_ticks(seconds_, 1000, static_cast<std::int64_t>(nanos_ / 1'000'000u));
}

CivilDateTime DateTime::civil() const {
  std::int64_t days = seconds_ / 86400;
  std::int64_t rem = seconds_ % 86400;
  // Rounds down, so that times before 1970 get a time of day in 0..86399 on the earlier day.
  if (rem < 0) {
    rem += 86400;
    days -= 1;
  }
  CivilDateTime c{};
  civil_from_days(days, c.year, c.month, c.day);
  c.hour = static_cast<unsigned>(rem / 3600);
  c.minute = static_cast<unsigned>(rem / 60 % 60);
  c.second = static_cast<unsigned>(rem % 60);
  c.nanosecond = nanos_;
  // Undoes the folding in assemble: second 59 becomes 60 and the nanoseconds drop back below one
  // billion.
  if (nanos_ >= 1'000'000'000u) {
    c.second += 1;
    c.nanosecond -= 1'000'000'000u;
  }
  return c;
}

std::chrono::system_clock::time_point to_sys(const DateTime& t) {
  using Duration = std::chrono::system_clock::duration;
  // A tick must be a whole number of nanoseconds, or kNanosPerTick would be inexact. The int64
  // check below it matches the type saturating_ticks returns.
  static_assert(Duration::period::num == 1 && 1'000'000'000 % Duration::period::den == 0);
  static_assert(std::is_same_v<Duration::rep, std::int64_t>);
  constexpr std::int64_t kPerSecond = Duration::period::den;
  constexpr std::uint32_t kNanosPerTick = 1'000'000'000 / kPerSecond;
  const auto sub = static_cast<std::int64_t>(t.nanos() / kNanosPerTick);
  // A time the clock cannot hold becomes its earliest or latest time point instead of wrapping.
  return std::chrono::system_clock::time_point(Duration(saturating_ticks(t.unix_seconds(), kPerSecond, sub)));
}

namespace {

// `width` digits of `v`, zero-padded.
char* put_digits(char* out, std::uint64_t v, int width) {
  // Fills from the right and drops digits that do not fit, so `v` must be below ten to the power
  // `width`.
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  return out + width;
}

}  // namespace

// Writes no terminating zero; the returned pointer is the only mark of the end.
char* DateTime::write_rfc3339(char* out) const {
  CivilDateTime c = civil();
  // Years outside 0..9999 need a sign, because parse reads at most four digits from an unsigned
  // year.
  if (c.year >= 0 && c.year <= 9999) {
    out = put_digits(out, static_cast<std::uint64_t>(c.year), 4);
  } else {
    // The sign, then at least four digits.
    *out++ = c.year < 0 ? '-' : '+';
    const std::uint64_t magnitude = c.year < 0 ? static_cast<std::uint64_t>(-c.year) : static_cast<std::uint64_t>(c.year);
    int width = 4;
    // Adds one digit for each decimal place above four: 262142 leaves 26, then 2, so the width is
    // 6.
    for (std::uint64_t v = magnitude / 10000; v > 0; v /= 10) ++width;
    out = put_digits(out, magnitude, width);
  }
  *out++ = '-';
  out = put_digits(out, c.month, 2);
  *out++ = '-';
  out = put_digits(out, c.day, 2);
  *out++ = 'T';
  out = put_digits(out, c.hour, 2);
  *out++ = ':';
  out = put_digits(out, c.minute, 2);
  *out++ = ':';
  out = put_digits(out, c.second, 2);
  const std::uint32_t n = c.nanosecond;
  // Picks the shortest group that loses nothing. The millisecond test must come first, since its
  // multiples also pass the microsecond test. 250,000,000 gives "250" and 125,000 gives "000125".
  if (n == 0) {
  } else if (n % 1'000'000 == 0) {
    *out++ = '.';
    out = put_digits(out, n / 1'000'000, 3);
  } else if (n % 1'000 == 0) {
    *out++ = '.';
    out = put_digits(out, n / 1'000, 6);
  } else {
    *out++ = '.';
    out = put_digits(out, n, 9);
  }
  *out++ = 'Z';
  return out;
}

void DateTime::append_rfc3339(std::string& out) const {
  // Even the extreme seconds from_unix accepts fit: a sign and 12 year digits, 15 characters up to
  // the seconds, 10 for the fraction and the "Z" make 39.
  char buf[kMaxRfc3339];
  out.append(buf, write_rfc3339(buf));
}

std::string DateTime::to_rfc3339() const {
  std::string s;
  append_rfc3339(s);
  return s;
}

std::expected<DateTime, std::string> DateTime::parse(std::string_view s) {
  CivilDateTime c{};
  // Year: a sign and any number of digits, or up to four digits.
  s = trim_start(s);
  std::int64_t year;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    bool neg = s[0] == '-';
    s.remove_prefix(1);
    auto v = number(s, 1, SIZE_MAX);
    if (!v) return std::unexpected(v.error());
    year = neg ? -*v : *v;
  } else {
    // Stopping after four digits makes "20240-01-15" fail at the fifth digit, where '-' is
    // expected.
    auto v = number(s, 1, 4);
    if (!v) return std::unexpected(v.error());
    year = *v;
  }
  // A coarse limit that stops absurd years at once. Years within it but outside the representable
  // range are only rejected by assemble, after the rest of the text has been read.
  if (year < INT32_MIN || year > INT32_MAX) return fail(kOutOfRange);
  c.year = year;
  s = trim_start(s);
  if (auto r = literal(s, '-'); !r) return std::unexpected(r.error());
  auto month = field(s, 1, 12, 2);
  if (!month) return std::unexpected(month.error());
  s = trim_start(s);
  if (auto r = literal(s, '-'); !r) return std::unexpected(r.error());
  auto day = field(s, 1, 31, 2);
  if (!day) return std::unexpected(day.error());
  if (s.empty()) return fail(kTooShort);
  // There is no trim before this separator, since a space may itself be the separator. Further
  // whitespace is skipped by field.
  if (s[0] != 'T' && s[0] != 't' && s[0] != ' ') return fail(kInvalid);
  s.remove_prefix(1);
  auto hour = field(s, 0, 23, 2);
  if (!hour) return std::unexpected(hour.error());
  s = trim_start(s);
  if (auto r = literal(s, ':'); !r) return std::unexpected(r.error());
  auto minute = field(s, 0, 59, 2);
  if (!minute) return std::unexpected(minute.error());
  s = trim_start(s);
  if (auto r = literal(s, ':'); !r) return std::unexpected(r.error());
  auto second = field(s, 0, 60, 2);
  if (!second) return std::unexpected(second.error());
  // The point must directly follow the seconds, as whitespace is trimmed only afterwards.
  if (!s.empty() && s[0] == '.') {
    s.remove_prefix(1);
    auto f = fraction(s);
    if (!f) return std::unexpected(f.error());
    c.nanosecond = *f;
  }
  s = trim_start(s);
  std::int32_t off = 0;
  // Setting bit 0x20 lowers ASCII letters, so "UTC" matches in any case. It is tried before
  // offset, which would reject the 'u'.
  if (s.size() >= 3 && (s[0] | 0x20) == 'u' && (s[1] | 0x20) == 't' && (s[2] | 0x20) == 'c') {
    s.remove_prefix(3);
  } else {
    auto o = offset(s, false);
    if (!o) return std::unexpected(o.error());
    off = *o;
  }
  // Trailing whitespace is allowed here, unlike in parse_strict.
  if (!trim_start(s).empty()) return fail(kTooLong);
  c.month = static_cast<unsigned>(*month);
  c.day = static_cast<unsigned>(*day);
  c.hour = static_cast<unsigned>(*hour);
  c.minute = static_cast<unsigned>(*minute);
  c.second = static_cast<unsigned>(*second);
  return assemble(c, off);
}

std::expected<DateTime, std::string> DateTime::parse_strict(std::string_view s) {
  // Fixed-width fields, each range-checked as soon as it is read.
  auto digits = [&](std::size_t n, std::int64_t lo = 0, std::int64_t hi = 9999) -> std::expected<std::int64_t, std::string> {
    // Consumes exactly `n` characters. In "2024-1-15" the month field sees "1-" and fails as
    // invalid.
    if (s.size() < n) return fail(kTooShort);
    std::int64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (!is_digit(s[i])) return fail(kInvalid);
      v = v * 10 + (s[i] - '0');
    }
    s.remove_prefix(n);
    // Checking at once means a bad month is reported even when the text also lacks its offset.
    if (v < lo || v > hi) return fail(kOutOfRange);
    return v;
  };
  CivilDateTime c{};
  auto year = digits(4);
  if (!year) return std::unexpected(year.error());
  if (auto r = literal(s, '-'); !r) return std::unexpected(r.error());
  auto month = digits(2, 1, 12);
  if (!month) return std::unexpected(month.error());
  if (auto r = literal(s, '-'); !r) return std::unexpected(r.error());
  auto day = digits(2, 1, 31);
  if (!day) return std::unexpected(day.error());
  if (s.empty()) return fail(kTooShort);
  if (s[0] != 'T' && s[0] != 't' && s[0] != ' ') return fail(kInvalid);
  s.remove_prefix(1);
  auto hour = digits(2, 0, 23);
  if (!hour) return std::unexpected(hour.error());
  if (auto r = literal(s, ':'); !r) return std::unexpected(r.error());
  auto minute = digits(2, 0, 59);
  if (!minute) return std::unexpected(minute.error());
  if (auto r = literal(s, ':'); !r) return std::unexpected(r.error());
  auto second = digits(2, 0, 60);
  if (!second) return std::unexpected(second.error());
  if (!s.empty() && s[0] == '.') {
    s.remove_prefix(1);
    auto f = fraction(s);
    if (!f) return std::unexpected(f.error());
    c.nanosecond = *f;
  }
  // The offset is mandatory: text ending after the seconds fails here as too short.
  auto off = offset(s, true);
  if (!off) return std::unexpected(off.error());
  if (!s.empty()) return fail(kTooLong);
  c.year = *year;
  c.month = static_cast<unsigned>(*month);
  c.day = static_cast<unsigned>(*day);
  c.hour = static_cast<unsigned>(*hour);
  c.minute = static_cast<unsigned>(*minute);
  c.second = static_cast<unsigned>(*second);
  return assemble(c, *off);
}

}  // namespace quorin_common::wire
