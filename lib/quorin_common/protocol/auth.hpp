#pragma once
// The bodies of the authentication endpoints: login and registration
// requests, the token with its user, and the server's refusals.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorin_common/models/permission.hpp"
#include "quorin_common/wire/record.hpp"
#include "quorin_common/wire/time.hpp"

namespace quorin_common::protocol::auth {

struct LoginRequest {
  std::string username;
  std::string password;
};

struct RegisterRequest {
  std::string username;
  std::string password;
  std::optional<std::string> display_name;
};

// The logged-in user and the permissions it holds.
struct UserInfo {
  std::string id;  // any text; not checked as a UUID
  std::string username;
  std::optional<std::string> display_name;
  wire::DateTime created_at;
  std::optional<std::string> role_id;
  std::optional<std::string> role_name;
  std::vector<models::Permission> permissions;

  friend bool operator==(const UserInfo&, const UserInfo&) = default;
};

struct AuthResponse {
  std::string token;
  UserInfo user;
  wire::DateTime expires_at;

  friend bool operator==(const AuthResponse&, const AuthResponse&) = default;
};

enum class AuthErrorCode : std::uint8_t {
  InvalidCredentials,
  UserAlreadyExists,
  InvalidToken,
  TokenExpired,
  WeakPassword,
  Forbidden,
  ServerError,
};

// The wire text, e.g. "invalid_token".
std::string_view to_string(AuthErrorCode code);
// The variant name, e.g. "InvalidToken".
std::string_view debug_text(AuthErrorCode code);

// A refused login, registration or token check; the API client also makes
// these itself.
struct AuthError {
  std::string error;
  AuthErrorCode code = AuthErrorCode::ServerError;
  std::optional<models::Permission> missing_permission;

  // An error made by the client: a message and a code, no permission.
  static AuthError make(std::string error, AuthErrorCode code);

  friend bool operator==(const AuthError&, const AuthError&) = default;
};

// The display text: the message alone, unchanged.
const std::string& display_text(const AuthError& e);
// The debug text, e.g.
//   AuthError { error: "Нет токена", code: InvalidToken, missing_permission: None }
std::string debug_text(const AuthError& e);
// The pretty debug text: one field per line, indented by four spaces.
std::string debug_text_pretty(const AuthError& e);

}  // namespace quorin_common::protocol::auth

template <>
struct quorin_common::wire::RecordTraits<quorin_common::protocol::auth::LoginRequest> {
  using T = quorin_common::protocol::auth::LoginRequest;
  static constexpr std::string_view name = "LoginRequest";
  static constexpr auto fields = std::make_tuple(required("username", &T::username), required("password", &T::password));
};

template <>
struct quorin_common::wire::RecordTraits<quorin_common::protocol::auth::RegisterRequest> {
  using T = quorin_common::protocol::auth::RegisterRequest;
  static constexpr std::string_view name = "RegisterRequest";
  static constexpr auto fields = std::make_tuple(required("username", &T::username), required("password", &T::password),
                                                 optional("display_name", &T::display_name));
};

template <>
struct quorin_common::wire::RecordTraits<quorin_common::protocol::auth::UserInfo> {
  using T = quorin_common::protocol::auth::UserInfo;
  static constexpr std::string_view name = "UserInfo";
  static constexpr auto fields = std::make_tuple(
      required("id", &T::id), required("username", &T::username), optional("display_name", &T::display_name),
      required("created_at", &T::created_at), defaulted("role_id", &T::role_id),
      defaulted("role_name", &T::role_name), defaulted("permissions", &T::permissions));
};

template <>
struct quorin_common::wire::RecordTraits<quorin_common::protocol::auth::AuthResponse> {
  using T = quorin_common::protocol::auth::AuthResponse;
  static constexpr std::string_view name = "AuthResponse";
  static constexpr auto fields = std::make_tuple(required("token", &T::token), required("user", &T::user),
                                                 required("expires_at", &T::expires_at));
};

template <>
struct quorin_common::wire::UnitEnumTraits<quorin_common::protocol::auth::AuthErrorCode> {
  static constexpr std::string_view name = "AuthErrorCode";
  static constexpr std::array<std::string_view, 7> names = {
      "invalid_credentials", "user_already_exists", "invalid_token", "token_expired",
      "weak_password",       "forbidden",           "server_error",
  };
};

template <>
struct quorin_common::wire::RecordTraits<quorin_common::protocol::auth::AuthError> {
  using T = quorin_common::protocol::auth::AuthError;
  static constexpr std::string_view name = "AuthError";
  static constexpr auto fields = std::make_tuple(required("error", &T::error), required("code", &T::code),
                                                 defaulted("missing_permission", &T::missing_permission));
};
