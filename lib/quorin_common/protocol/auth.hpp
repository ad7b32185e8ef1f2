#pragma once
// The bodies of the authentication endpoints: login and registration
// requests, the token with its user, and the server's refusals.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorin_common/models/permission.hpp"
#include "quorin_common/models/serde_decl.hpp"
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
std::string_view debug_string(AuthErrorCode code);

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
std::string debug_string(const AuthError& e);
// The pretty debug text: one field per line, indented by four spaces.
std::string debug_string_pretty(const AuthError& e);

}  // namespace quorin_common::protocol::auth

QUORIN_DECLARE_SERDE(quorin_common::protocol::auth::LoginRequest);
QUORIN_DECLARE_SERDE(quorin_common::protocol::auth::RegisterRequest);
QUORIN_DECLARE_SERDE(quorin_common::protocol::auth::UserInfo);
QUORIN_DECLARE_SERDE(quorin_common::protocol::auth::AuthResponse);

QUORIN_DECLARE_SERDE(quorin_common::protocol::auth::AuthErrorCode);
QUORIN_DECLARE_SERDE(quorin_common::protocol::auth::AuthError);
