#pragma once
// Times in UTC with nanosecond precision, read from RFC 3339 text with any
// offset and written as RFC 3339 text ending in "Z".
#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace quorin_common::wire {

struct CivilDateTime {
  std::int64_t year;
  unsigned month, day, hour, minute, second;  // second 60 for a leap second
  std::uint32_t nanosecond;                   // 0..999999999
};

class DateTime {
 public:
  // Years -262143..262142 are representable.
  static constexpr std::int64_t kMinYear = -262143;
  static constexpr std::int64_t kMaxYear = 262142;

  constexpr DateTime() = default;
  // `nanos` above 999999999 marks a leap second (the 60th second of a minute).
  static DateTime from_unix(std::int64_t seconds, std::uint32_t nanos = 0);
  // Fails outside the representable years.
  [[nodiscard]] static std::expected<DateTime, std::string> from_unix_millis(std::int64_t millis);
  [[nodiscard]] static std::expected<DateTime, std::string> from_civil(const CivilDateTime& c);
  // The system clock's time; to and from its time points: clock.hpp.
  static DateTime now();

  // The lenient RFC 3339 reader: one- or two-digit fields, whitespace before
  // numbers, "T", "t" or space, offsets "Z", "UTC", "+hh:mm", "+hh mm",
  // "−hhmm". Errors are the date-time parser's texts.
  [[nodiscard]] static std::expected<DateTime, std::string> parse(std::string_view text);
  // The strict form: fixed-width fields, a required offset, nothing after.
  [[nodiscard]] static std::expected<DateTime, std::string> parse_strict(std::string_view text);

  std::int64_t unix_seconds() const { return seconds_; }
  std::uint32_t nanos() const { return nanos_; }
  // Saturates at the limits of std::int64_t (only reachable through
  // from_unix: every year the readers accept fits).
  std::int64_t unix_millis() const;
  CivilDateTime civil() const;

  // "2024-01-15T09:00:00Z", with 3, 6 or 9 fraction digits when there is a
  // fraction.
  std::string to_rfc3339() const;
  void append_rfc3339(std::string& out) const;
  // Writes the same text at `out` (at most kMaxRfc3339 bytes); returns its end.
  static constexpr std::size_t kMaxRfc3339 = 40;
  char* write_rfc3339(char* out) const;

  friend constexpr bool operator==(const DateTime&, const DateTime&) = default;
  friend constexpr auto operator<=>(const DateTime&, const DateTime&) = default;

 private:
  std::int64_t seconds_ = 0;
  std::uint32_t nanos_ = 0;
};

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d);
void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d);
bool valid_date(std::int64_t y, unsigned m, unsigned d);

}  // namespace quorin_common::wire
