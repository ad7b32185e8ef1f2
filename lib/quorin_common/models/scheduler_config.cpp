#include "quorin_common/models/scheduler_config.hpp"

namespace quorin_common::models {

SchedulerConfig SchedulerConfig::default_() {
  SchedulerConfig c;
  c.id = wire::Uuid::new_v4();
  c.updated_at = wire::DateTime::now();
  return c;
}

}  // namespace quorin_common::models
