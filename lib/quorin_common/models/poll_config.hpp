/*
 * Holds the polling settings as a plain value type whose member initializers are also what a
 * decoded record gets for keys left out.
 */
#pragma once
// The server-wide settings of device polling.
#include <cstdint>

#include "quorin_common/models/serde_decl.hpp"

namespace quorin_common::models {

struct PollConfig {
  std::uint32_t read_retries = 3;
  std::uint32_t connect_retries = 3;
  std::uint64_t connect_timeout_ms = 8000;
  std::uint64_t response_timeout_ms = 5000;
  std::uint64_t assembly_timeout_ms = 1500;
  bool overwrite_existing = false;
  std::uint32_t expected_records_per_day = 24;
  std::uint32_t traffic_stats_period_hours = 24;

  // Compares member by member, so a field added later joins the comparison by itself.
  friend bool operator==(const PollConfig&, const PollConfig&) = default;
};

}  // namespace quorin_common::models

QUORIN_DECLARE_SERDE(quorin_common::models::PollConfig);
