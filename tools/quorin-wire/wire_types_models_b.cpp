/*
 * Appends the entries for roles, logs, polling configuration, traffic and the driver configuration
 * to the table wire_types() builds. Each entry ties a name to a reader and writer for one C++
 * type, and the same entry serves a single record or, with `--list`, a vector of them.
 */
#include "quorin_common/config/config.hpp"
#include "quorin_common/models/archive_status.hpp"
#include "quorin_common/models/capability.hpp"
#include "quorin_common/models/event_log.hpp"
#include "quorin_common/models/permission.hpp"
#include "quorin_common/models/poll_config.hpp"
#include "quorin_common/models/protocol_log.hpp"
#include "quorin_common/models/role.hpp"
#include "quorin_common/models/traffic_stats.hpp"
#include "wire_registry.hpp"

namespace quorin_tools {

// The string is what a user types and is compared exactly, case included. decode() stops at the
// first match, so a name used twice would hide the later entry.
void add_model_types_b(std::vector<WireType>& out) {
  using namespace quorin_common;
  out.push_back(wire_type<models::ArchiveStatus>("ArchiveStatus"));
  out.push_back(wire_type<models::DriverCapability>("DriverCapability"));
  out.push_back(wire_type<models::Permission>("Permission"));
  out.push_back(wire_type<models::Role>("Role"));
  out.push_back(wire_type<models::CreateRoleRequest>("CreateRoleRequest"));
  out.push_back(wire_type<models::UpdateRoleRequest>("UpdateRoleRequest"));
  out.push_back(wire_type<models::EventLog>("EventLog"));
  out.push_back(wire_type<models::EventAction>("EventAction"));
  out.push_back(wire_type<models::EntityType>("EntityType"));
  out.push_back(wire_type<models::PollConfig>("PollConfig"));
  out.push_back(wire_type<models::ProtocolLog>("ProtocolLog"));
  out.push_back(wire_type<models::ExchangeEntry>("ExchangeEntry"));
  out.push_back(wire_type<models::LogEntry>("LogEntry"));
  out.push_back(wire_type<models::DeviceTrafficDto>("DeviceTrafficDto"));
  out.push_back(wire_type<config::DravikDriverConfig>("DravikDriverConfig"));
}

}  // namespace quorin_tools
