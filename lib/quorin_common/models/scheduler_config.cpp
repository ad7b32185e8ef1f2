#include "quorin_common/models/scheduler_config.hpp"

#include "quorin_common/models/wire_tables.hpp"

namespace quorin_common::models {

SchedulerConfig SchedulerConfig::default_() {
  SchedulerConfig c;
  c.id = wire::Uuid::new_v4();
  c.updated_at = wire::DateTime::now();
  return c;
}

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

QUORIN_DEFINE_RECORD_SERDE(quorin_common::models::SchedulerConfig)
