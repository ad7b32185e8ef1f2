#include "quorin_common/protocol/auth.hpp"

#include <fmt/format.h>

#include "support/debug_text.hpp"

namespace quorin_common::protocol::auth {

std::string_view to_string(AuthErrorCode code) { return wire::to_string(code); }

std::string_view debug_text(AuthErrorCode code) {
  static constexpr std::array<std::string_view, 7> kNames = {
      "InvalidCredentials", "UserAlreadyExists", "InvalidToken", "TokenExpired",
      "WeakPassword",       "Forbidden",         "ServerError",
  };
  return kNames[static_cast<std::size_t>(code)];
}

AuthError AuthError::make(std::string error, AuthErrorCode code) {
  return AuthError{std::move(error), code, std::nullopt};
}

const std::string& display_text(const AuthError& e) { return e.error; }

std::string debug_text(const AuthError& e) {
  std::string permission = "None";
  if (e.missing_permission) permission = fmt::format("Some({})", models::debug_text(*e.missing_permission));
  return fmt::format("AuthError {{ error: {}, code: {}, missing_permission: {} }}", support::debug_quote(e.error),
                     debug_text(e.code), permission);
}

std::string debug_text_pretty(const AuthError& e) {
  std::string permission = "None";
  if (e.missing_permission) {
    permission = fmt::format("Some(\n        {},\n    )", models::debug_text(*e.missing_permission));
  }
  return fmt::format("AuthError {{\n    error: {},\n    code: {},\n    missing_permission: {},\n}}",
                     support::debug_quote(e.error), debug_text(e.code), permission);
}

}  // namespace quorin_common::protocol::auth
