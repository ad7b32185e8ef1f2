#pragma once
// A manual correction of one value of one stored reading. The client only
// reads it; corrections are sent as their own request.
#include <optional>
#include <string>

#include "quorin_common/protocol/api.hpp"
#include "quorin_common/wire/record.hpp"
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

template <>
struct quorin_common::wire::RecordTraits<quorin_common::models::ReadingOverride> {
  using T = quorin_common::models::ReadingOverride;
  static constexpr std::string_view name = "ReadingOverride";
  static constexpr auto fields = std::make_tuple(
      required("id", &T::id), required("device_id", &T::device_id), required("timestamp", &T::timestamp),
      required("data_type", &T::data_type), required("param_name", &T::param_name),
      required("original_value", &T::original_value), required("override_value", &T::override_value),
      optional("original_text", &T::original_text), optional("override_text", &T::override_text),
      optional("comment", &T::comment), required("user_id", &T::user_id), optional("user_name", &T::user_name),
      required("created_at", &T::created_at), required("updated_at", &T::updated_at));
};
