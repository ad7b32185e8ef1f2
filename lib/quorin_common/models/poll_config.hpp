#pragma once
// The server-wide settings of device polling.
#include <cstdint>

#include "quorin_common/wire/record.hpp"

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

  friend bool operator==(const PollConfig&, const PollConfig&) = default;
};

}  // namespace quorin_common::models

// Every field takes PollConfig{}'s value when its key is absent.
template <>
struct quorin_common::wire::RecordTraits<quorin_common::models::PollConfig> {
  using T = quorin_common::models::PollConfig;
  static constexpr std::string_view name = "PollConfig";
  static constexpr auto fields = std::make_tuple(
      defaulted("read_retries", &T::read_retries), defaulted("connect_retries", &T::connect_retries),
      defaulted("connect_timeout_ms", &T::connect_timeout_ms),
      defaulted("response_timeout_ms", &T::response_timeout_ms),
      defaulted("assembly_timeout_ms", &T::assembly_timeout_ms),
      defaulted("overwrite_existing", &T::overwrite_existing),
      defaulted("expected_records_per_day", &T::expected_records_per_day),
      defaulted("traffic_stats_period_hours", &T::traffic_stats_period_hours));
};
