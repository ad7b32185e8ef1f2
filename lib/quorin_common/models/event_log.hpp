#pragma once
// The server's audit journal: entries, their actions and entity kinds, and
// the filter of a journal request.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "quorin_common/models/serde_decl.hpp"
#include "quorin_common/wire/time.hpp"
#include "quorin_common/wire/uuid.hpp"
#include "quorin_common/wire/value.hpp"

namespace quorin_common::models {

enum class EventAction : std::uint8_t {
  Create,
  Update,
  Delete,
  Login,
  LoginFailed,
  Logout,
  AccessDenied,
  RuleStart,
  RuleStop,
  RoleAssign,
};

enum class EntityType : std::uint8_t {
  Device,
  Facility,
  Schedule,
  User,
  Archive,
  Role,
  Auth,
};

// The wire text, also shown in the journal and sent as the `action` filter.
std::string_view to_string(EventAction a);
std::string_view to_string(EntityType t);

struct EventLog {
  wire::Uuid id;
  std::string user_id;  // any text
  std::string username;
  EventAction action = EventAction::Create;
  EntityType entity_type = EntityType::Device;
  std::string entity_id;  // any text
  std::optional<std::string> entity_name;
  // Kept as sent; JSON null reads as none.
  std::optional<wire::Value> details;
  wire::DateTime timestamp;

  friend bool operator==(const EventLog&, const EventLog&) = default;
};

// The filter of one journal request; each present field becomes one query
// parameter, in this order.
struct EventLogQuery {
  std::optional<std::string> username;
  std::optional<std::string> action;       // wire text of an EventAction
  std::optional<std::string> entity_type;  // wire text of an EntityType
  std::optional<std::string> actions;
  std::optional<std::int64_t> limit;
  std::optional<std::uint64_t> offset;
};

}  // namespace quorin_common::models

QUORIN_DECLARE_SERDE(quorin_common::models::EventAction);
QUORIN_DECLARE_SERDE(quorin_common::models::EntityType);
QUORIN_DECLARE_SERDE(quorin_common::models::EventLog);
