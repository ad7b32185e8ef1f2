#pragma once
// The global scheduler settings that apply to every polling rule.
#include <cstdint>
#include <optional>
#include <string>

#include "quorin_common/models/serde_decl.hpp"
#include "quorin_common/wire/time.hpp"
#include "quorin_common/wire/uuid.hpp"

namespace quorin_common::models {

struct SchedulerConfig {
  wire::Uuid id;
  std::uint32_t max_concurrent_connections = 5;
  // None: no limit.
  std::optional<std::uint64_t> daily_traffic_limit_mb;
  bool retry_on_failure = true;
  std::uint64_t retry_delay_secs = 30;
  // "HH:MM"; not checked on reading.
  std::optional<std::string> quiet_hours_start;
  std::optional<std::string> quiet_hours_end;
  wire::DateTime updated_at;

  // The value held before the server's settings arrive: a new random id and
  // the current time.
  static SchedulerConfig default_();

  friend bool operator==(const SchedulerConfig&, const SchedulerConfig&) = default;
};

}  // namespace quorin_common::models

QUORIN_DECLARE_SERDE(quorin_common::models::SchedulerConfig);
