#pragma once
// Roles as the server sends them, and the bodies that create and change one.
#include <optional>
#include <string>
#include <vector>

#include "quorin_common/models/permission.hpp"
#include "quorin_common/models/serde_decl.hpp"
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

QUORIN_DECLARE_SERDE(quorin_common::models::Role);
QUORIN_DECLARE_SERDE(quorin_common::models::CreateRoleRequest);
QUORIN_DECLARE_SERDE(quorin_common::models::UpdateRoleRequest);
