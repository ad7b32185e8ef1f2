#pragma once
// Kinds of data the server polls from a device and stores.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorin_common/models/serde_decl.hpp"
#include "quorin_common/wire/time.hpp"
#include "quorin_common/wire/uuid.hpp"

namespace quorin_common::protocol::api {

enum class PollDataType : std::uint8_t {
  Current,
  Hourly,
  Daily,
  Monthly,
  Archive,
  Integral,
  EmergencyDaily,
  Events,
  ProtectedJournal,
};

inline constexpr std::array<PollDataType, 9> kAllPollDataTypes = {
    PollDataType::Current,  PollDataType::Hourly,         PollDataType::Daily,
    PollDataType::Monthly,  PollDataType::Archive,        PollDataType::Integral,
    PollDataType::EmergencyDaily, PollDataType::Events,   PollDataType::ProtectedJournal,
};

// The wire string, e.g. "emergency_daily".
std::string_view to_string(PollDataType t);
[[nodiscard]] std::optional<PollDataType> parse_poll_data_type(std::string_view wire);
// The lower-case Russian name used in poll log lines, e.g. "часовые".
std::string_view lower_name(PollDataType t);
// The translation key of the manual poll panel's chip, e.g. "poll.hourly".
std::string_view label_key(PollDataType t);
// The value of the `data_type` query parameter: the bare wire string.
std::string query_value(PollDataType t);

}  // namespace quorin_common::protocol::api

QUORIN_DECLARE_SERDE(quorin_common::protocol::api::PollDataType);

template <>
struct std::hash<quorin_common::protocol::api::PollDataType> {
  std::size_t operator()(quorin_common::protocol::api::PollDataType t) const noexcept {
    return static_cast<std::size_t>(t);
  }
};

// ---- manual poll of one device ---------------------------------------------

namespace quorin_common::protocol::api {

// The body that starts a poll; every key is always written, an absent value
// as null.
struct StartPollRequest {
  std::vector<PollDataType> data_types;
  bool hex_data = false;
  std::optional<wire::DateTime> from;
  std::optional<wire::DateTime> to;
  std::optional<std::uint16_t> from_index;
  // None: all records.
  std::optional<std::uint16_t> max_records;
};

struct StartPollResponse {
  wire::Uuid session_id;
};

struct StopPollResponse {
  bool stopped = false;
};

}  // namespace quorin_common::protocol::api

QUORIN_DECLARE_SERDE(quorin_common::protocol::api::StartPollRequest);
QUORIN_DECLARE_SERDE(quorin_common::protocol::api::StartPollResponse);
QUORIN_DECLARE_SERDE(quorin_common::protocol::api::StopPollResponse);
