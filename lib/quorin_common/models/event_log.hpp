#pragma once
// The server's audit journal: entries, their actions and entity kinds, and
// the filter of a journal request.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "quorin_common/wire/record.hpp"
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
std::string_view as_str(EventAction a);
std::string_view as_str(EntityType t);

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

template <>
struct quorin_common::wire::UnitEnumTraits<quorin_common::models::EventAction> {
  static constexpr std::string_view name = "EventAction";
  static constexpr std::array<std::string_view, 10> names = {
      "create", "update", "delete", "login", "login_failed", "logout", "access_denied", "rule_start", "rule_stop",
      "role_assign",
  };
};

template <>
struct quorin_common::wire::UnitEnumTraits<quorin_common::models::EntityType> {
  static constexpr std::string_view name = "EntityType";
  static constexpr std::array<std::string_view, 7> names = {
      "device", "facility", "schedule", "user", "archive", "role", "auth",
  };
};

template <>
struct quorin_common::wire::RecordTraits<quorin_common::models::EventLog> {
  using T = quorin_common::models::EventLog;
  static constexpr std::string_view name = "EventLog";
  static constexpr auto fields = std::make_tuple(
      required("id", &T::id), required("user_id", &T::user_id), required("username", &T::username),
      required("action", &T::action), required("entity_type", &T::entity_type), required("entity_id", &T::entity_id),
      optional("entity_name", &T::entity_name), defaulted("details", &T::details),
      required("timestamp", &T::timestamp));
};
