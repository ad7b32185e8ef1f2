#pragma once
// Declares Serde<T> for a record or an enumeration whose reading and writing
// are defined in its module's .cpp (see wire_tables.hpp), so that including
// its header costs no field table and no record machinery. It reads from
// any deserializer, and straight from JSON text without visitors.
#include "quorin_common/wire/serde.hpp"

#define QUORIN_DECLARE_SERDE(T)                                \
  template <>                                                  \
  struct quorin_common::wire::Serde<T> {                       \
    [[nodiscard]] static Status read(Deserializer& d, T& out); \
    [[nodiscard]] static Status read(JsonReader& r, T& out);   \
    static void write(JsonWriter& w, const T& v);              \
  }
