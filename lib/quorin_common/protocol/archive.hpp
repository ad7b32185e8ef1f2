#pragma once
// Archive status, archive deletion and reading override bodies of the HTTP
// API (module protocol::api). Kept apart from api.hpp because the records
// they hold include api.hpp themselves.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quorin_common/models/archive_status.hpp"
#include "quorin_common/models/reading_override.hpp"
#include "quorin_common/models/reading_status.hpp"
#include "quorin_common/protocol/api.hpp"
#include "quorin_common/wire/record.hpp"
#include "quorin_common/wire/time.hpp"
#include "quorin_common/wire/uuid.hpp"

namespace quorin_common::protocol::api {

struct DeviceReadingStatusResponse {
  std::vector<models::DeviceReadingStatus> statuses;
};

struct ArchiveStatusResponse {
  std::vector<models::ArchiveStatus> statuses;
};

struct ArchiveDeleteResponse {
  std::uint64_t deleted_readings = 0;
  std::string scope;
  std::string entity_id;
};

struct OverrideListResponse {
  std::vector<models::ReadingOverride> overrides;
};

// The body that creates or updates the override of one reading's value.
struct OverrideUpsertRequest {
  wire::Uuid device_id;
  wire::DateTime timestamp;
  PollDataType data_type = PollDataType::Current;
  std::string param_name;
  double override_value = 0;  // not finite: written as null
  std::optional<std::string> override_text;
  std::optional<std::string> comment;
};

}  // namespace quorin_common::protocol::api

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
  static constexpr auto fields = std::make_tuple(
      required("device_id", &T::device_id), required("timestamp", &T::timestamp),
      required("data_type", &T::data_type), required("param_name", &T::param_name),
      required("override_value", &T::override_value),
      optional("override_text", &T::override_text, Absent::Omit),
      optional("comment", &T::comment, Absent::Omit));
};
