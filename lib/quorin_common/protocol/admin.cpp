/*
 * Gives the user administration bodies their JSON form. Each RecordTraits specialization pairs
 * wire keys with struct members, and the macros at the end turn these tables into the readers and
 * writers that the header declares. The specializations must stay above the macros, whose bodies
 * use RecordTraits<T>::fields.
 */
#include "quorin_common/protocol/admin.hpp"

#include "quorin_common/models/wire_tables.hpp"

template <>
struct quorin_common::wire::RecordTraits<quorin_common::protocol::admin::UserSummary> {
  using T = quorin_common::protocol::admin::UserSummary;
  static constexpr std::string_view name = "UserSummary";
  // The order of the entries is both the order of the written keys and that of the positional
  // array form, so moving one changes both.
  static constexpr auto fields = std::make_tuple(
      required("id", &T::id), required("username", &T::username), optional("display_name", &T::display_name),
      required("created_at", &T::created_at), required("updated_at", &T::updated_at),
      optional("role_id", &T::role_id), optional("role_name", &T::role_name));
};

template <>
struct quorin_common::wire::RecordTraits<quorin_common::protocol::admin::UserListResponse> {
  using T = quorin_common::protocol::admin::UserListResponse;
  static constexpr std::string_view name = "UserListResponse";
  static constexpr auto fields = std::make_tuple(required("users", &T::users), required("total", &T::total));
};

template <>
struct quorin_common::wire::RecordTraits<quorin_common::protocol::admin::AssignRoleRequest> {
  using T = quorin_common::protocol::admin::AssignRoleRequest;
  static constexpr std::string_view name = "AssignRoleRequest";
  // An empty role_id is still written, as null.
  static constexpr auto fields = std::make_tuple(optional("role_id", &T::role_id));
};

QUORIN_DEFINE_RECORD_SERDE(quorin_common::protocol::admin::UserSummary)
QUORIN_DEFINE_RECORD_SERDE(quorin_common::protocol::admin::UserListResponse)
QUORIN_DEFINE_RECORD_SERDE(quorin_common::protocol::admin::AssignRoleRequest)
