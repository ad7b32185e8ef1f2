/*
 * Binds the fourteen JSON keys of a correction to their members in one table, from which the macro
 * at the end makes the reading and writing code.
 */
#include "quorin_common/models/reading_override.hpp"

#include "quorin_common/models/wire_tables.hpp"

template <>
struct quorin_common::wire::RecordTraits<quorin_common::models::ReadingOverride> {
  using T = quorin_common::models::ReadingOverride;
  static constexpr std::string_view name = "ReadingOverride";
  // The order here is also the element order of the array form and the order in which missing keys
  // are reported, so moving an entry changes the wire format.
  static constexpr auto fields = std::make_tuple(
      required("id", &T::id), required("device_id", &T::device_id), required("timestamp", &T::timestamp),
      required("data_type", &T::data_type), required("param_name", &T::param_name),
      required("original_value", &T::original_value), required("override_value", &T::override_value),
      optional("original_text", &T::original_text), optional("override_text", &T::override_text),
      optional("comment", &T::comment), required("user_id", &T::user_id), optional("user_name", &T::user_name),
      required("created_at", &T::created_at), required("updated_at", &T::updated_at));
};

QUORIN_DEFINE_RECORD_SERDE(quorin_common::models::ReadingOverride)
