/*
 * Describes the facility's fields once, as a table from which the macro below defines its JSON
 * reading and writing.
 */
#include "quorin_common/models/facility.hpp"

#include "quorin_common/models/wire_tables.hpp"

template <>
struct quorin_common::wire::RecordTraits<quorin_common::models::Facility> {
  using T = quorin_common::models::Facility;
  static constexpr std::string_view name = "Facility";
  // Order matters: the array form is read in it, and of several missing fields the earliest is
  // reported.
  static constexpr auto fields = std::make_tuple(
      required("id", &T::id), required("name", &T::name), required("city", &T::city),
      required("address", &T::address), optional("lat", &T::lat), optional("lng", &T::lng),
      required("linked_device_ids", &T::linked_device_ids), required("enabled", &T::enabled),
      required("created_at", &T::created_at), required("updated_at", &T::updated_at));
};

QUORIN_DEFINE_RECORD_SERDE(quorin_common::models::Facility)
