#pragma once
// A manual correction of one value of one stored reading. The client only
// reads it; corrections are sent as their own request.
#include <optional>
#include <string>

#include "quorin_common/models/serde_decl.hpp"
#include "quorin_common/protocol/api.hpp"
#include "quorin_common/wire/time.hpp"
#include "quorin_common/wire/uuid.hpp"

namespace quorin_common::models {

struct ReadingOverride {
  wire::Uuid id;
  wire::Uuid device_id;
  wire::DateTime timestamp;
  protocol::api::PollDataType data_type = protocol::api::PollDataType::Current;
  std::string param_name;
  double original_value = 0;
  double override_value = 0;
  std::optional<std::string> original_text;
  std::optional<std::string> override_text;
  std::optional<std::string> comment;
  wire::Uuid user_id;
  std::optional<std::string> user_name;
  wire::DateTime created_at;
  wire::DateTime updated_at;

  friend bool operator==(const ReadingOverride&, const ReadingOverride&) = default;
};

}  // namespace quorin_common::models

QUORIN_DECLARE_SERDE(quorin_common::models::ReadingOverride);
