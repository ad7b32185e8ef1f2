#pragma once
// The bodies of the user administration: the user list and a role
// assignment.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quorin_common/models/serde_decl.hpp"
#include "quorin_common/wire/time.hpp"

namespace quorin_common::protocol::admin {

struct UserSummary {
  std::string id;  // any text; not checked as a UUID
  std::string username;
  std::optional<std::string> display_name;
  wire::DateTime created_at;
  wire::DateTime updated_at;
  std::optional<std::string> role_id;
  std::optional<std::string> role_name;

  // All seven fields, times down to the sub-second part.
  friend bool operator==(const UserSummary&, const UserSummary&) = default;
};

struct UserListResponse {
  std::vector<UserSummary> users;
  // As the server counts; not checked against the list.
  std::uint64_t total = 0;

  friend bool operator==(const UserListResponse&, const UserListResponse&) = default;
};

struct AssignRoleRequest {
  std::optional<std::string> role_id;
};

}  // namespace quorin_common::protocol::admin

QUORIN_DECLARE_SERDE(quorin_common::protocol::admin::UserSummary);
QUORIN_DECLARE_SERDE(quorin_common::protocol::admin::UserListResponse);
QUORIN_DECLARE_SERDE(quorin_common::protocol::admin::AssignRoleRequest);
