#pragma once
// The global scheduler settings that apply to every polling rule.
#include <cstdint>
#include <optional>
#include <string>

#include "quorin_common/wire/record.hpp"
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

// Every field but the first and the last may be left out at the end of the
// positional form, optional ones included.
template <>
struct quorin_common::wire::RecordTraits<quorin_common::models::SchedulerConfig> {
  using T = quorin_common::models::SchedulerConfig;
  static constexpr std::string_view name = "SchedulerConfig";
  static constexpr auto fields = std::make_tuple(
      required("id", &T::id), defaulted("max_concurrent_connections", &T::max_concurrent_connections),
      defaulted("daily_traffic_limit_mb", &T::daily_traffic_limit_mb),
      defaulted("retry_on_failure", &T::retry_on_failure), defaulted("retry_delay_secs", &T::retry_delay_secs),
      defaulted("quiet_hours_start", &T::quiet_hours_start), defaulted("quiet_hours_end", &T::quiet_hours_end),
      required("updated_at", &T::updated_at));
};
