/*
 * Converts a poll's outcome and its readings between C++ values and JSON. One table, kKinds,
 * supplies the wire and debug names of the status kinds, and both read overloads turn a matched
 * name back into a Kind by its position. The two record types need only field tables, while
 * ReadingStatus has handwritten code because its JSON shape depends on the kind.
 */
#include "quorin_common/models/reading.hpp"

#include <array>

#include "quorin_common/models/wire_tables.hpp"
#include "support/debug_text.hpp"

namespace quorin_common::models {

namespace {

struct KindRow {
  ReadingStatus::Kind value;
  std::string_view wire;
  std::string_view debug;
};

using K = ReadingStatus::Kind;

constexpr std::array<KindRow, 5> kKinds = {{
    {K::Ok, "ok", "Ok"},
    {K::Timeout, "timeout", "Timeout"},
    {K::CrcError, "crc_error", "CrcError"},
    {K::ConnectionError, "connection_error", "ConnectionError"},
    {K::DeviceError, "device_error", "DeviceError"},
}};
// The readers cast a matched position straight to Kind, so row order has to equal enumerator
// order: "crc_error" stands in row 2 and CrcError has the value 2. A kind added or moved without
// its row should stop the build here.
static_assert(rows_in_order(kKinds, K::DeviceError));

}  // namespace

constexpr auto kKindNames = wire_names(kKinds);

std::string_view to_string(ReadingStatus::Kind kind) { return row_of(kKinds, kind).wire; }

// Only DeviceError gets parentheses and its quoted text; for the other kinds the result is the
// bare variant name.
std::string debug_string(const ReadingStatus& status) {
  std::string out(row_of(kKinds, status.kind()).debug);
  if (status.kind() == K::DeviceError) {
    out += '(';
    out += support::debug_quote(status.text());
    out += ')';
  }
  return out;
}

}  // namespace quorin_common::models

namespace quorin_common::wire {

// Reads into locals first and assigns out afterwards, from the matched position. Text is kept for
// a device error alone; the other kinds go through of(), which leaves it empty.
Status Serde<models::ReadingStatus>::read(Deserializer& d, models::ReadingStatus& out) {
  using Kind = models::ReadingStatus::Kind;
  constexpr int kDeviceError = static_cast<int>(Kind::DeviceError);
  int id = 0;
  std::string text;
  WIRE_TRY(read_text_variant_enum(d, models::kKindNames, kDeviceError, "enum ReadingStatus", id, text));
  out = id == kDeviceError ? models::ReadingStatus::device_error(std::move(text))
                           : models::ReadingStatus::of(static_cast<Kind>(id));
  return {};
}

// The same mapping as the overload above, but reading directly from a JsonReader; a change to one
// has to be made in the other as well.
Status Serde<models::ReadingStatus>::read(JsonReader& r, models::ReadingStatus& out) {
  using Kind = models::ReadingStatus::Kind;
  constexpr int kDeviceError = static_cast<int>(Kind::DeviceError);
  int id = 0;
  std::string text;
  WIRE_TRY(r.read_enum(models::kKindNames, kDeviceError, id, &text));
  out = id == kDeviceError ? models::ReadingStatus::device_error(std::move(text))
                           : models::ReadingStatus::of(static_cast<Kind>(id));
  return {};
}

void Serde<models::ReadingStatus>::write(JsonWriter& w, const models::ReadingStatus& v) {
  // Kinds without content are written as a plain string such as "timeout". A device error becomes
  // an object, for example {"device_error":"E5"}.
  if (v.kind() != models::ReadingStatus::Kind::DeviceError) {
    w.string(models::to_string(v.kind()));
    return;
  }
  w.begin_object();
  // Repeats the wire name from kKinds, which the readers match against, so the two spellings have
  // to stay equal.
  w.key("device_error");
  w.string(v.text());
  w.end_object();
}

}  // namespace quorin_common::wire

template <>
struct quorin_common::wire::RecordTraits<quorin_common::models::RegisterValue> {
  using T = quorin_common::models::RegisterValue;
  static constexpr std::string_view name = "RegisterValue";
  // The last two keys may be absent, which leaves std::nullopt in the member. That keeps a missing
  // raw value distinct from a raw value of 0.
  static constexpr auto fields =
      std::make_tuple(required("name", &T::name), required("value", &T::value), required("unit", &T::unit),
                      defaulted("raw_value", &T::raw_value), defaulted("text_value", &T::text_value));
};

template <>
struct quorin_common::wire::RecordTraits<quorin_common::models::Reading> {
  using T = quorin_common::models::Reading;
  static constexpr std::string_view name = "Reading";
  // Each key is required, so the Current and Ok initializers in the struct never stand in for a
  // missing data_type or status.
  static constexpr auto fields =
      std::make_tuple(required("device_id", &T::device_id), required("timestamp", &T::timestamp),
                      required("data_type", &T::data_type), required("values", &T::values),
                      required("status", &T::status));
};

QUORIN_DEFINE_RECORD_SERDE(quorin_common::models::RegisterValue)
QUORIN_DEFINE_RECORD_SERDE(quorin_common::models::Reading)
