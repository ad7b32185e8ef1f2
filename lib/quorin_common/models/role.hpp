#pragma once
// Roles as the server sends them, and the bodies that create and change one.
#include <optional>
#include <string>
#include <vector>

#include "quorin_common/models/permission.hpp"
#include "quorin_common/wire/record.hpp"
#include "quorin_common/wire/time.hpp"

namespace quorin_common::models {

struct Role {
  std::string id;  // the server's identifier, any text
  std::string name;
  std::optional<std::string> description;
  std::vector<Permission> permissions;
  bool is_system = false;
  wire::DateTime created_at;
  wire::DateTime updated_at;

  // Compares is_system, id, name, description, permissions, created_at,
  // updated_at, in that order.
  friend bool operator==(const Role& a, const Role& b);
};

struct CreateRoleRequest {
  std::string name;
  std::optional<std::string> description;
  std::vector<Permission> permissions;
};

struct UpdateRoleRequest {
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::vector<Permission>> permissions;
};

}  // namespace quorin_common::models

template <>
struct quorin_common::wire::RecordTraits<quorin_common::models::Role> {
  using T = quorin_common::models::Role;
  static constexpr std::string_view name = "Role";
  static constexpr auto fields = std::make_tuple(
      required("id", &T::id), required("name", &T::name), defaulted("description", &T::description),
      defaulted("permissions", &T::permissions), defaulted("is_system", &T::is_system),
      required("created_at", &T::created_at), required("updated_at", &T::updated_at));
};

template <>
struct quorin_common::wire::RecordTraits<quorin_common::models::CreateRoleRequest> {
  using T = quorin_common::models::CreateRoleRequest;
  static constexpr std::string_view name = "CreateRoleRequest";
  static constexpr auto fields = std::make_tuple(required("name", &T::name), optional("description", &T::description),
                                                 required("permissions", &T::permissions));
};

template <>
struct quorin_common::wire::RecordTraits<quorin_common::models::UpdateRoleRequest> {
  using T = quorin_common::models::UpdateRoleRequest;
  static constexpr std::string_view name = "UpdateRoleRequest";
  static constexpr auto fields = std::make_tuple(optional("name", &T::name), optional("description", &T::description),
                                                 optional("permissions", &T::permissions));
};
