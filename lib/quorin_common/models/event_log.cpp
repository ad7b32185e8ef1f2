/*
 * Defines the JSON form of a journal entry, its action and its entity kind. Two tables pair
 * enumerators with their wire text; to_string looks rows up there, and the name arrays drawn from
 * the same tables feed the enum macros at the end, so printed and JSON names can't differ.
 */
#include "quorin_common/models/event_log.hpp"

#include "quorin_common/models/wire_tables.hpp"

namespace quorin_common::models {

namespace {

using A = EventAction;

constexpr std::array<WireRow<EventAction>, 10> kActions = {{
    {A::Create, "create"},
    {A::Update, "update"},
    {A::Delete, "delete"},
    {A::Login, "login"},
    {A::LoginFailed, "login_failed"},
    {A::Logout, "logout"},
    {A::AccessDenied, "access_denied"},
    {A::RuleStart, "rule_start"},
    {A::RuleStop, "rule_stop"},
    {A::RoleAssign, "role_assign"},
}};
// Breaks the build if the table leaves enum order. RoleAssign stands for the last enumerator, so
// one appended after it must be named here and added as a row.
static_assert(rows_in_order(kActions, A::RoleAssign));

using E = EntityType;

constexpr std::array<WireRow<EntityType>, 7> kEntities = {{
    {E::Device, "device"},
    {E::Facility, "facility"},
    {E::Schedule, "schedule"},
    {E::User, "user"},
    {E::Archive, "archive"},
    {E::Role, "role"},
    {E::Auth, "auth"},
}};
static_assert(rows_in_order(kEntities, E::Auth));

}  // namespace

constexpr auto kActionNames = wire_names(kActions);
constexpr auto kEntityNames = wire_names(kEntities);

std::string_view to_string(EventAction a) { return row_of(kActions, a).wire; }

std::string_view to_string(EntityType t) { return row_of(kEntities, t).wire; }

}  // namespace quorin_common::models

template <>
struct quorin_common::wire::RecordTraits<quorin_common::models::EventLog> {
  using T = quorin_common::models::EventLog;
  static constexpr std::string_view name = "EventLog";
  // The order is also that of the positional array form, and it decides which missing field is
  // reported first.
  static constexpr auto fields = std::make_tuple(
      required("id", &T::id), required("user_id", &T::user_id), required("username", &T::username),
      required("action", &T::action), required("entity_type", &T::entity_type), required("entity_id", &T::entity_id),
      optional("entity_name", &T::entity_name), defaulted("details", &T::details),
      required("timestamp", &T::timestamp));
};

// Must stay below the RecordTraits specialization, which has to be declared before its first use.
QUORIN_DEFINE_RECORD_SERDE(quorin_common::models::EventLog)
QUORIN_DEFINE_UNIT_ENUM_SERDE(quorin_common::models::EventAction, quorin_common::models::kActionNames,
                              "enum EventAction")
QUORIN_DEFINE_UNIT_ENUM_SERDE(quorin_common::models::EntityType, quorin_common::models::kEntityNames,
                              "enum EntityType")
