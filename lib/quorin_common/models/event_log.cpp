#include "quorin_common/models/event_log.hpp"

namespace quorin_common::models {

std::string_view as_str(EventAction a) { return wire::to_string(a); }

std::string_view as_str(EntityType t) { return wire::to_string(t); }

}  // namespace quorin_common::models
