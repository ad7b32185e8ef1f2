#pragma once
// For the .cpp that defines a record's or an enumeration's reading and
// writing (the header only declares its Serde):
//
// - each enumeration has one constexpr table of rows {value, wire name, ...}
//   in enumerator order, checked at compile time by rows_in_order();
// - QUORIN_DEFINE_RECORD_SERDE(T) defines Serde<T> from RecordTraits<T>;
// - QUORIN_DEFINE_UNIT_ENUM_SERDE(E, names, expecting) defines Serde<E> for an
//   enumeration without content from its wire names;
// - QUORIN_DEFINE_JSON_READ_BY_VISITOR(T) reads a hand-written Serde<T> from
//   JSON text through its visitor reader.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "quorin_common/wire/record.hpp"
#include "support/fatal.hpp"

namespace quorin_common::models {

// The row of an enumeration that has a wire name only.
template <class E>
struct WireRow {
  E value;
  std::string_view wire;
};

// Row i holds the enumerator numbered i, and the last row holds `last`, so
// the table covers the enumeration exactly.
template <class E, class Row, std::size_t N>
constexpr bool rows_in_order(const std::array<Row, N>& rows, E last) {
  for (std::size_t i = 0; i < N; ++i) {
    if (rows[i].value != static_cast<E>(i)) return false;
  }
  return N > 0 && rows[N - 1].value == last;
}

// The wire names of the rows, in enumerator order.
template <class Row, std::size_t N>
constexpr std::array<std::string_view, N> wire_names(const std::array<Row, N>& rows) {
  std::array<std::string_view, N> names{};
  for (std::size_t i = 0; i < N; ++i) names[i] = rows[i].wire;
  return names;
}

// The values of a table's rows, in order.
template <class Row, std::size_t N>
constexpr std::array<decltype(Row::value), N> values_of(const std::array<Row, N>& rows) {
  std::array<decltype(Row::value), N> values{};
  for (std::size_t i = 0; i < N; ++i) values[i] = rows[i].value;
  return values;
}

// The row of an enumerator.
template <class Row, std::size_t N>
const Row& row_of(const std::array<Row, N>& rows, decltype(Row::value) e) {
  const auto i = static_cast<std::size_t>(e);
  QUORIN_CHECK(i < N, "enumerator inside its table");
  return rows[i];
}

// The enumerator whose wire name is exactly `text`.
template <class Row, std::size_t N>
[[nodiscard]] std::optional<decltype(Row::value)> find_wire(const std::array<Row, N>& rows, std::string_view text) {
  for (const Row& row : rows) {
    if (row.wire == text) return row.value;
  }
  return std::nullopt;
}

template <class E, std::size_t N>
[[nodiscard]] wire::Status read_unit_enum_as(wire::Deserializer& d, const std::array<std::string_view, N>& names,
                                             std::string_view expecting, E& out) {
  int id = 0;
  WIRE_TRY(wire::read_unit_enum(d, names, expecting, id));
  out = static_cast<E>(id);
  return {};
}

// "struct " and the record's name, once per record type.
template <class T>
const std::string& record_expecting() {
  static const std::string text = "struct " + std::string(wire::RecordTraits<T>::name);
  return text;
}

}  // namespace quorin_common::models

#define QUORIN_DEFINE_RECORD_SERDE(T)                                                                      \
  ::quorin_common::wire::Status quorin_common::wire::Serde<T>::read(Deserializer& d, T& out) {             \
    return read_struct(d, out, RecordTraits<T>::fields, ::quorin_common::models::record_expecting<T>());   \
  }                                                                                                        \
  ::quorin_common::wire::Status quorin_common::wire::Serde<T>::read(JsonReader& r, T& out) {               \
    return read_struct(r, out, RecordTraits<T>::fields, ::quorin_common::models::record_expecting<T>());   \
  }                                                                                                        \
  void quorin_common::wire::Serde<T>::write(JsonWriter& w, const T& v) { write_struct(w, v, RecordTraits<T>::fields); }

// For a Serde<T> whose reader is written by hand as a visitor: reading from
// JSON text goes through that visitor.
#define QUORIN_DEFINE_JSON_READ_BY_VISITOR(T)                                                              \
  ::quorin_common::wire::Status quorin_common::wire::Serde<T>::read(JsonReader& r, T& out) {               \
    return read(static_cast<Deserializer&>(r), out);                                                       \
  }

#define QUORIN_DEFINE_UNIT_ENUM_SERDE(E, names, expecting)                                                 \
  ::quorin_common::wire::Status quorin_common::wire::Serde<E>::read(Deserializer& d, E& out) {             \
    return ::quorin_common::models::read_unit_enum_as(d, names, expecting, out);                          \
  }                                                                                                        \
  ::quorin_common::wire::Status quorin_common::wire::Serde<E>::read(JsonReader& r, E& out) {               \
    int id = 0;                                                                                            \
    WIRE_TRY(r.read_enum(names, -1, id, nullptr));                                                         \
    out = static_cast<E>(id);                                                                              \
    return {};                                                                                             \
  }                                                                                                        \
  void quorin_common::wire::Serde<E>::write(JsonWriter& w, const E& v) {                                   \
    QUORIN_CHECK(static_cast<std::size_t>(v) < (names).size(), "enumerator inside its table");            \
    w.string((names)[static_cast<std::size_t>(v)]);                                                        \
  }
