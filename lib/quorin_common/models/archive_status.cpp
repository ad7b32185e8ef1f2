/*
 * Reads and writes ArchiveStatus, with hand-written readers for its day map and its time. The day
 * map passes through three stages: DayMapVisitor collects raw entries, keys and counts are checked
 * against the limits, and only then are counts expanded into hours. The time is buffered first and
 * then taken either as text or as a "$date" object, whose value may itself have three shapes. Both
 * readers assign their output only on success.
 */
#include "quorin_common/models/archive_status.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "quorin_common/models/wire_tables.hpp"
#include "quorin_common/wire/content.hpp"
#include "quorin_common/wire/untagged.hpp"

namespace quorin_common::models {

namespace {

using wire::Content;
using wire::ContentDeserializer;
using wire::Deserializer;
using wire::Status;

// ---- decimal texts, as the server's integer parser reports them ------------

constexpr std::string_view kEmpty = "cannot parse integer from empty string";
constexpr std::string_view kInvalidDigit = "invalid digit found in string";
constexpr std::string_view kTooLarge = "number too large to fit in target type";
// Only parse_i64 reports this one; in parse_u32 a minus is simply an invalid digit.
constexpr std::string_view kTooSmall = "number too small to fit in target type";

[[nodiscard]] std::unexpected<std::string> fail(std::string_view text) { return std::unexpected(std::string(text)); }

// An optional "+", then ASCII digits only.
[[nodiscard]] std::expected<std::uint32_t, std::string> parse_u32(std::string_view s) {
  if (s.empty()) return fail(kEmpty);
  if (s[0] == '+') {
    s.remove_prefix(1);
    // A lone sign is a bad digit, not an empty text, so emptiness is tested again once the sign is
    // gone.
    if (s.empty()) return fail(kInvalidDigit);
  }
  std::uint32_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return fail(kInvalidDigit);
    auto digit = static_cast<std::uint32_t>(c - '0');
    // Tested before multiplying, because the product could wrap. With n = 429496729, digit 5 gives
    // a bound of 429496729 and passes as 4294967295; digit 6 lowers the bound to 429496728 and
    // fails. Leading zeros do no harm: "007" is 7.
    if (n > (UINT32_MAX - digit) / 10) return fail(kTooLarge);
    n = n * 10 + digit;
  }
  return n;
}

// An optional "+" or "-", then ASCII digits only.
[[nodiscard]] std::expected<std::int64_t, std::string> parse_i64(std::string_view s) {
  if (s.empty()) return fail(kEmpty);
  bool negative = false;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    s.remove_prefix(1);
    if (s.empty()) return fail(kInvalidDigit);
  }
  std::int64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return fail(kInvalidDigit);
    int digit = c - '0';
    if (negative) {
      // Negative numbers are built downwards, since INT64_MIN has no positive counterpart to
      // negate. The division rounds toward zero, so with n = -922337203685477580 a last digit 8
      // still fits and 9 does not.
      if (n < (INT64_MIN + digit) / 10) return fail(kTooSmall);
      n = n * 10 - digit;
    } else {
      if (n > (INT64_MAX - digit) / 10) return fail(kTooLarge);
      n = n * 10 + digit;
    }
  }
  return n;
}

[[nodiscard]] Status fail_status(std::string text) { return std::unexpected(wire::custom_error(std::move(text))); }

// ---- the value of one day ----------------------------------------------------

// A list of hours, or a count N standing for the hours 0..N-1.
using DayValue = std::variant<std::vector<std::uint32_t>, std::uint32_t>;

// The name ends up in the message when the value is neither a list nor a count.
[[nodiscard]] Status read_day_value(Deserializer& d, DayValue& out) { return wire::read_untagged(d, out, "DayValue"); }

// Collects the entries with their keys still as text. The target is a sorted std::map because
// deserialize_day_hours_map relies on going through the keys in byte order. It is held by
// reference and must outlive the visitor.
class DayMapVisitor final : public wire::Visitor {
 public:
  explicit DayMapVisitor(std::map<std::string, DayValue>& out) : out_(out) {}
  std::string expecting() const override { return "a map"; }
  Status visit_map(wire::MapAccess& map) override {
    while (true) {
      std::string key;
      // Three outcomes: an error, false at the end of the map, or true with the key filled in.
      auto more = map.next_key([&](Deserializer& d) { return wire::Serde<std::string>::read(d, key); });
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) return {};
      DayValue value;
      WIRE_TRY(map.next_value([&](Deserializer& d) { return read_day_value(d, value); }));
      // A key given twice keeps its last value.
      out_.insert_or_assign(std::move(key), std::move(value));
    }
  }

 private:
  std::map<std::string, DayValue>& out_;
};

// ---- the flexible time ---------------------------------------------------------

struct BsonNumberLong {
  // Kept as text, so that bad digits are reported by parse_i64 and not as a wrong shape.
  std::string number_long;
};

struct BsonDateValue {
  std::variant<std::int64_t, std::string, BsonNumberLong> value;
};

struct BsonDateRepr {
  BsonDateValue date;
};

// Declared here for the Serde specialization to call, but defined after the record traits: a
// specialization must be declared before code that would instantiate it, and the variant contains
// BsonNumberLong.
[[nodiscard]] Status read_bson_date_value(Deserializer& d, BsonDateValue& out);

// Only reading needs these shapes; the record machinery asks for a writer too.
void write_bson_date_value(wire::JsonWriter& w, const BsonDateValue& v) {
  if (auto* millis = std::get_if<std::int64_t>(&v.value)) {
    w.i64(*millis);
  } else if (auto* text = std::get_if<std::string>(&v.value)) {
    w.string(*text);
  } else {
    w.begin_object();
    w.key("$numberLong");
    w.string(std::get<BsonNumberLong>(v.value).number_long);
    w.end_object();
  }
}

}  // namespace

}  // namespace quorin_common::models

template <>
struct quorin_common::wire::RecordTraits<quorin_common::models::BsonNumberLong> {
  using T = quorin_common::models::BsonNumberLong;
  static constexpr std::string_view name = "BsonNumberLong";
  static constexpr auto fields = std::make_tuple(required("$numberLong", &T::number_long));
};

template <>
struct quorin_common::wire::RecordTraits<quorin_common::models::BsonDateRepr> {
  using T = quorin_common::models::BsonDateRepr;
  static constexpr std::string_view name = "BsonDateRepr";
  // Being required, this key makes an object without it fail to read, which
  // deserialize_flexible_datetime turns into its single shape error.
  static constexpr auto fields = std::make_tuple(required("$date", &T::date));
};

template <>
struct quorin_common::wire::Serde<quorin_common::models::BsonDateValue> {
  static Status read(Deserializer& d, quorin_common::models::BsonDateValue& out) {
    return quorin_common::models::read_bson_date_value(d, out);
  }
  static void write(JsonWriter& w, const quorin_common::models::BsonDateValue& v) {
    quorin_common::models::write_bson_date_value(w, v);
  }
};

namespace quorin_common::models {

namespace {

// An integer in the signed 64-bit range, text, or {"$numberLong": text}.
[[nodiscard]] Status read_bson_date_value(Deserializer& d, BsonDateValue& out) {
  return wire::read_untagged(d, out.value, "BsonDateValue");
}

// Not every 64-bit count is a valid time: 9223372036854775807 is refused, and out then keeps its
// old value.
[[nodiscard]] Status from_millis(std::int64_t millis, wire::DateTime& out) {
  auto t = wire::DateTime::from_unix_millis(millis);
  if (!t) return fail_status(t.error());
  out = *t;
  return {};
}

// Days in ascending order, as one map entry.
class DayOrder {
 public:
  // Sorts pointers rather than copies of the hour lists, so the map must stay alive and unchanged
  // while this is in use. Days compare as numbers, which puts 2 before 10.
  explicit DayOrder(const DayHoursMap& days) {
    entries_.reserve(days.size());
    for (const auto& e : days) entries_.push_back(&e);
    std::sort(entries_.begin(), entries_.end(), [](auto* a, auto* b) { return a->first < b->first; });
  }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  std::vector<const DayHoursMap::value_type*> entries_;
};

}  // namespace

Status deserialize_day_hours_map(Deserializer& d, DayHoursMap& out) {
  // Every value is read before any key is converted, so a bad value is
  // reported before a bad key.
  std::map<std::string, DayValue> raw;
  DayMapVisitor visitor(raw);
  WIRE_TRY(d.deserialize_map(visitor));
  // Keys and counts are checked first, in byte order of the keys (so of two
  // spellings of one day, the one that sorts last keeps its list); then the
  // hours over all days are bounded before any count is expanded.
  std::vector<std::pair<std::uint32_t, DayValue*>> parsed;
  parsed.reserve(raw.size());
  std::uint64_t total = 0;
  for (auto& [key, value] : raw) {
    auto day = parse_u32(key);
    if (!day) return fail_status(std::move(day.error()));
    if (const auto* list = std::get_if<std::vector<std::uint32_t>>(&value)) {
      // A list has no limit of its own, as its hours are already spelled out in the input; it only
      // adds to the total.
      total += list->size();
    } else {
      const std::uint32_t count = std::get<std::uint32_t>(value);
      // The count comes from outside: expand only what a device can hold.
      if (count > kMaxDayRecordCount) {
        return fail_status(
            fmt::format("day {} record count {} exceeds the limit of {}", *day, count, kMaxDayRecordCount));
      }
      total += count;
    }
    // Points into raw, whose nodes stay in place as long as no entry is removed.
    parsed.emplace_back(*day, &value);
  }
  // Two spellings of one day both count here, because they merge only later. Exactly 1000000
  // passes.
  if (total > kMaxTotalRecordCount) {
    return fail_status(fmt::format("total record count {} exceeds the limit of {}", total, kMaxTotalRecordCount));
  }
  DayHoursMap days;
  days.reserve(parsed.size());
  for (auto& [day, value] : parsed) {
    std::vector<std::uint32_t> hours;
    if (auto* list = std::get_if<std::vector<std::uint32_t>>(value)) {
      hours = std::move(*list);
    } else {
      // A count of 3 becomes 0, 1, 2. A count of 0 keeps the day with an empty list.
      const std::uint32_t count = std::get<std::uint32_t>(*value);
      hours.resize(count);
      for (std::uint32_t i = 0; i < count; ++i) hours[i] = i;
    }
    days.insert_or_assign(day, std::move(hours));
  }
  out = std::move(days);
  return {};
}

Status deserialize_flexible_datetime(Deserializer& d, wire::DateTime& out) {
  // The kind of the value decides how it is read, so it is buffered before either way is tried.
  Content content;
  WIRE_TRY(wire::read_content(d, content));
  if (content.kind == Content::Kind::String) {
    // Plain text keeps its fractions below a millisecond, unlike text inside "$date".
    auto t = wire::DateTime::parse_strict(content.string);
    if (!t) return fail_status(t.error());
    out = *t;
    return {};
  }
  BsonDateRepr repr;
  ContentDeserializer cd(content);
  // The inner error is dropped: a bare 1000 and {"$date":true} give the same message.
  if (!wire::Serde<BsonDateRepr>::read(cd, repr)) {
    return fail_status("data did not match any variant of untagged enum FlexDateTime");
  }
  if (auto* millis = std::get_if<std::int64_t>(&repr.date.value)) return from_millis(*millis, out);
  if (auto* text = std::get_if<std::string>(&repr.date.value)) {
    auto t = wire::DateTime::parse_strict(*text);
    if (!t) return fail_status(t.error());
    // Whole milliseconds, rounded down.
    return from_millis(t->unix_millis(), out);
  }
  // The shape is right by now, so a failure here names the digits: "12a" gives the invalid digit
  // message.
  auto millis = parse_i64(std::get<BsonNumberLong>(repr.date.value).number_long);
  if (!millis) return fail_status(std::move(millis.error()));
  return from_millis(*millis, out);
}

// The original spelling is not restored: a day read as "+7":2 is written as "7":[0,1].
void write_day_hours_map(wire::JsonWriter& w, const DayHoursMap& days) {
  w.begin_object();
  // The temporary lives until the loop ends, as the range expression is bound to a reference.
  for (const auto* e : DayOrder(days)) {
    w.key(std::to_string(e->first));
    wire::Serde<std::vector<std::uint32_t>>::write(w, e->second);
  }
  w.end_object();
}

}  // namespace quorin_common::models

// The day map travels only in this record; its reader is the one above.
template <>
struct quorin_common::wire::Serde<quorin_common::models::DayHoursMap> {
  // DayHoursMap is an alias, so this applies to any std::unordered_map with the same key and value
  // types.
  static Status read(Deserializer& d, quorin_common::models::DayHoursMap& out) {
    return quorin_common::models::deserialize_day_hours_map(d, out);
  }
  static void write(JsonWriter& w, const quorin_common::models::DayHoursMap& v) {
    quorin_common::models::write_day_hours_map(w, v);
  }
};

template <>
struct quorin_common::wire::RecordTraits<quorin_common::models::ArchiveStatus> {
  using T = quorin_common::models::ArchiveStatus;
  static constexpr std::string_view name = "ArchiveStatus";
  // The order also serves the array form, where the first four elements must be present and the
  // last two may be left off. The time falls back to the clock at the moment of reading.
  static constexpr auto fields = std::make_tuple(
      required("device_id", &T::device_id), required("year", &T::year), required("month", &T::month),
      required("data_type", &T::data_type),
      defaulted("days", &T::days),
      defaulted("updated_at", &T::updated_at)
          .read_with(&quorin_common::models::deserialize_flexible_datetime)
          .default_with(&quorin_common::wire::DateTime::now));
};

QUORIN_DEFINE_RECORD_SERDE(quorin_common::models::ArchiveStatus)
