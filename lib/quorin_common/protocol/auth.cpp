/*
 * Supplies the texts and the JSON field descriptions for the authentication messages. A table of
 * error codes feeds the wire name, the debug name and the list of names handed to the enum's serde
 * macro, so the three stay in step. Each record gets a traits specialisation that lists its keys
 * with their members, and the macros at the end build the read and write functions. The
 * specialisations must stand before those macros, which depend on them.
 */
#include "quorin_common/protocol/auth.hpp"

#include <fmt/format.h>

#include "quorin_common/models/wire_tables.hpp"
#include "support/debug_text.hpp"

namespace quorin_common::protocol::auth {

namespace {

struct CodeRow {
  AuthErrorCode value;
  std::string_view wire;
  std::string_view debug;
};

using C = AuthErrorCode;

// Rows follow the declaration order of the enum and end with ServerError, the code that the
// assertion below names. A new code needs a row at its own place and a larger array size; one
// added at the end also has to replace ServerError in the assertion.
constexpr std::array<CodeRow, 7> kCodes = {{
    {C::InvalidCredentials, "invalid_credentials", "InvalidCredentials"},
    {C::UserAlreadyExists, "user_already_exists", "UserAlreadyExists"},
    {C::InvalidToken, "invalid_token", "InvalidToken"},
    {C::TokenExpired, "token_expired", "TokenExpired"},
    {C::WeakPassword, "weak_password", "WeakPassword"},
    {C::Forbidden, "forbidden", "Forbidden"},
    {C::ServerError, "server_error", "ServerError"},
}};
static_assert(models::rows_in_order(kCodes, C::ServerError));

}  // namespace

// Derived from the table, so the names used for reading and writing JSON cannot drift from
// to_string.
constexpr auto kCodeNames = models::wire_names(kCodes);

// The view points at a string literal in the table, so it stays valid for the whole run.
// TokenExpired gives "token_expired" here and "TokenExpired" from debug_string.
std::string_view to_string(AuthErrorCode code) { return models::row_of(kCodes, code).wire; }

std::string_view debug_string(AuthErrorCode code) { return models::row_of(kCodes, code).debug; }

AuthError AuthError::make(std::string error, AuthErrorCode code) {
  return AuthError{std::move(error), code, std::nullopt};
}

const std::string& display_text(const AuthError& e) { return e.error; }

std::string debug_string(const AuthError& e) {
  std::string permission = "None";
  // A present permission is wrapped, so RolesManage shows as Some(RolesManage). Doubled braces in
  // the format strings stand for single literal ones.
  if (e.missing_permission) permission = fmt::format("Some({})", models::debug_string(*e.missing_permission));
  return fmt::format("AuthError {{ error: {}, code: {}, missing_permission: {} }}", support::debug_quote(e.error),
                     debug_string(e.code), permission);
}

std::string debug_string_pretty(const AuthError& e) {
  std::string permission = "None";
  if (e.missing_permission) {
    // The value sits one level deeper than its field: eight spaces before it and four before the
    // closing parenthesis.
    permission = fmt::format("Some(\n        {},\n    )", models::debug_string(*e.missing_permission));
  }
  return fmt::format("AuthError {{\n    error: {},\n    code: {},\n    missing_permission: {},\n}}",
                     support::debug_quote(e.error), debug_string(e.code), permission);
}

}  // namespace quorin_common::protocol::auth

template <>
struct quorin_common::wire::RecordTraits<quorin_common::protocol::auth::LoginRequest> {
  using T = quorin_common::protocol::auth::LoginRequest;
  static constexpr std::string_view name = "LoginRequest";
  // The order of the fields is the order in which the keys are written.
  static constexpr auto fields = std::make_tuple(required("username", &T::username), required("password", &T::password));
};

template <>
struct quorin_common::wire::RecordTraits<quorin_common::protocol::auth::RegisterRequest> {
  using T = quorin_common::protocol::auth::RegisterRequest;
  static constexpr std::string_view name = "RegisterRequest";
  // A missing display_name reads as nullopt, and nullopt is written as null, not left out.
  static constexpr auto fields = std::make_tuple(required("username", &T::username), required("password", &T::password),
                                                 optional("display_name", &T::display_name));
};

template <>
struct quorin_common::wire::RecordTraits<quorin_common::protocol::auth::UserInfo> {
  using T = quorin_common::protocol::auth::UserInfo;
  static constexpr std::string_view name = "UserInfo";
  // The order also fixes the positional form. An array must reach created_at, the fourth entry,
  // while the three defaulted fields after it may be absent. Moving a field changes the meaning of
  // such arrays.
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
struct quorin_common::wire::RecordTraits<quorin_common::protocol::auth::AuthError> {
  using T = quorin_common::protocol::auth::AuthError;
  static constexpr std::string_view name = "AuthError";
  // The permission comes last and has a default, so the two-element array ["x","token_expired"] is
  // a complete error without a permission.
  static constexpr auto fields = std::make_tuple(required("error", &T::error), required("code", &T::code),
                                                 defaulted("missing_permission", &T::missing_permission));
};

QUORIN_DEFINE_RECORD_SERDE(quorin_common::protocol::auth::LoginRequest)
QUORIN_DEFINE_RECORD_SERDE(quorin_common::protocol::auth::RegisterRequest)
QUORIN_DEFINE_RECORD_SERDE(quorin_common::protocol::auth::UserInfo)
QUORIN_DEFINE_RECORD_SERDE(quorin_common::protocol::auth::AuthResponse)
QUORIN_DEFINE_RECORD_SERDE(quorin_common::protocol::auth::AuthError)
QUORIN_DEFINE_UNIT_ENUM_SERDE(quorin_common::protocol::auth::AuthErrorCode, quorin_common::protocol::auth::kCodeNames,
                              "enum AuthErrorCode")
