/*
 * Describes the JSON form of the archive status, archive deletion and reading override bodies.
 * Each RecordTraits specialization lists a body's keys with its members, and the macros at the end
 * define the readers and writers from these lists. The types live in protocol::api, although their
 * tables are kept here. Elements of the status and override lists are model records with a form of
 * their own, so only the outer object is set out here.
 */
#include "quorin_common/protocol/archive.hpp"

#include "quorin_common/models/wire_tables.hpp"

template <>
struct quorin_common::wire::RecordTraits<quorin_common::protocol::api::DeviceReadingStatusResponse> {
  using T = quorin_common::protocol::api::DeviceReadingStatusResponse;
  static constexpr std::string_view name = "DeviceReadingStatusResponse";
  static constexpr auto fields = std::make_tuple(required("statuses", &T::statuses));
};

template <>
struct quorin_common::wire::RecordTraits<quorin_common::protocol::api::ArchiveStatusResponse> {
  using T = quorin_common::protocol::api::ArchiveStatusResponse;
  static constexpr std::string_view name = "ArchiveStatusResponse";
  static constexpr auto fields = std::make_tuple(required("statuses", &T::statuses));
};

template <>
struct quorin_common::wire::RecordTraits<quorin_common::protocol::api::ArchiveDeleteResponse> {
  using T = quorin_common::protocol::api::ArchiveDeleteResponse;
  static constexpr std::string_view name = "ArchiveDeleteResponse";
  // The order also fixes the array form: [7,"day","e"] is the count, the scope and the entity id.
  static constexpr auto fields = std::make_tuple(required("deleted_readings", &T::deleted_readings),
                                                 required("scope", &T::scope), required("entity_id", &T::entity_id));
};

template <>
struct quorin_common::wire::RecordTraits<quorin_common::protocol::api::OverrideListResponse> {
  using T = quorin_common::protocol::api::OverrideListResponse;
  static constexpr std::string_view name = "OverrideListResponse";
  static constexpr auto fields = std::make_tuple(required("overrides", &T::overrides));
};

template <>
struct quorin_common::wire::RecordTraits<quorin_common::protocol::api::OverrideUpsertRequest> {
  using T = quorin_common::protocol::api::OverrideUpsertRequest;
  static constexpr std::string_view name = "OverrideUpsertRequest";
  // Absent::Omit leaves the key out when the optional is empty, where a plain optional entry would
  // write null. A present but empty string still counts as a value and is written. The first five
  // keys are required when reading, override_value included, although the struct gives it a
  // default.
  static constexpr auto fields = std::make_tuple(
      required("device_id", &T::device_id), required("timestamp", &T::timestamp),
      required("data_type", &T::data_type), required("param_name", &T::param_name),
      required("override_value", &T::override_value),
      optional("override_text", &T::override_text, Absent::Omit),
      optional("comment", &T::comment, Absent::Omit));
};

// These have to follow the specializations, since a specialization must be declared before the
// first use that would instantiate it. They stand at global scope because they define members of
// quorin_common::wire::Serde by qualified name.
QUORIN_DEFINE_RECORD_SERDE(quorin_common::protocol::api::DeviceReadingStatusResponse)
QUORIN_DEFINE_RECORD_SERDE(quorin_common::protocol::api::ArchiveStatusResponse)
QUORIN_DEFINE_RECORD_SERDE(quorin_common::protocol::api::ArchiveDeleteResponse)
QUORIN_DEFINE_RECORD_SERDE(quorin_common::protocol::api::OverrideListResponse)
QUORIN_DEFINE_RECORD_SERDE(quorin_common::protocol::api::OverrideUpsertRequest)
