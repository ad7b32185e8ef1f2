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
#include "quorin_common/models/serde_decl.hpp"
#include "quorin_common/protocol/api.hpp"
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

QUORIN_DECLARE_SERDE(quorin_common::protocol::api::DeviceReadingStatusResponse);
QUORIN_DECLARE_SERDE(quorin_common::protocol::api::ArchiveStatusResponse);
QUORIN_DECLARE_SERDE(quorin_common::protocol::api::ArchiveDeleteResponse);
QUORIN_DECLARE_SERDE(quorin_common::protocol::api::OverrideListResponse);
QUORIN_DECLARE_SERDE(quorin_common::protocol::api::OverrideUpsertRequest);
