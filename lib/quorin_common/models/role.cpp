/*
 * Defines when two roles are equal and how a role and the bodies that create and change one map to
 * JSON. Each of the three types has a field table, and the macros at the end make the serde code
 * from those tables.
 */
#include "quorin_common/models/role.hpp"

#include "quorin_common/models/wire_tables.hpp"

namespace quorin_common::models {

// Permissions are compared as a list, so another order or a repeated entry makes two roles differ.
bool operator==(const Role& a, const Role& b) {
  // The cheapest tests first; none differs from an empty description.
  return a.is_system == b.is_system && a.id == b.id && a.name == b.name && a.description == b.description &&
         a.permissions == b.permissions && a.created_at == b.created_at && a.updated_at == b.updated_at;
}

}  // namespace quorin_common::models

template <>
struct quorin_common::wire::RecordTraits<quorin_common::models::Role> {
  using T = quorin_common::models::Role;
  static constexpr std::string_view name = "Role";
  // A defaulted key may be absent and then leaves the member at its default, but null is still
  // read by the member's own type: it is fine for description and an error for permissions and
  // is_system.
  static constexpr auto fields = std::make_tuple(
      required("id", &T::id), required("name", &T::name), defaulted("description", &T::description),
      defaulted("permissions", &T::permissions), defaulted("is_system", &T::is_system),
      required("created_at", &T::created_at), required("updated_at", &T::updated_at));
};

template <>
struct quorin_common::wire::RecordTraits<quorin_common::models::CreateRoleRequest> {
  using T = quorin_common::models::CreateRoleRequest;
  static constexpr std::string_view name = "CreateRoleRequest";
  // Unlike in Role, permissions must be given here. An empty list satisfies that, an absent key
  // doesn't.
  static constexpr auto fields = std::make_tuple(required("name", &T::name), optional("description", &T::description),
                                                 required("permissions", &T::permissions));
};

template <>
struct quorin_common::wire::RecordTraits<quorin_common::models::UpdateRoleRequest> {
  using T = quorin_common::models::UpdateRoleRequest;
  static constexpr std::string_view name = "UpdateRoleRequest";
  // A member that is none is written as null, while an empty text or list is written as such, so
  // the two stay distinct on the wire.
  static constexpr auto fields = std::make_tuple(optional("name", &T::name), optional("description", &T::description),
                                                 optional("permissions", &T::permissions));
};

QUORIN_DEFINE_RECORD_SERDE(quorin_common::models::Role)
QUORIN_DEFINE_RECORD_SERDE(quorin_common::models::CreateRoleRequest)
QUORIN_DEFINE_RECORD_SERDE(quorin_common::models::UpdateRoleRequest)
