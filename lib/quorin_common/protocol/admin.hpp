#pragma once
// The bodies of the user administration: the user list and a role
// assignment.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quorin_common/wire/record.hpp"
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

template <>
struct quorin_common::wire::RecordTraits<quorin_common::protocol::admin::UserSummary> {
  using T = quorin_common::protocol::admin::UserSummary;
  static constexpr std::string_view name = "UserSummary";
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
  static constexpr auto fields = std::make_tuple(optional("role_id", &T::role_id));
};
