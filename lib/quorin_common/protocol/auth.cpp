#include "quorin_common/protocol/auth.hpp"

#include <unicode/uchar.h>

#include <fmt/format.h>

#include "support/utf8.hpp"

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

namespace {

// Control, format, private-use, unassigned and separator characters (except
// the blank) are not shown as they are, nor are combining marks.
bool shown_escaped(char32_t c) {
  if (c == U' ') return false;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return true;
    default:
      return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND) != 0;
  }
}

// A text in double quotes with the escapes of a debug view.
std::string debug_quote(std::string_view text) {
  std::string out = "\"";
  std::size_t i = 0;
  while (i < text.size()) {
    auto decoded = support::utf8::decode(text, i);
    if (!decoded) {
      // Not UTF-8: shown as the replacement character.
      out += "\xEF\xBF\xBD";
      i = support::utf8::next_boundary(text, i);
      continue;
    }
    char32_t c = decoded->code_point;
    switch (c) {
      case U'"': out += "\\\""; break;
      case U'\\': out += "\\\\"; break;
      case U'\t': out += "\\t"; break;
      case U'\r': out += "\\r"; break;
      case U'\n': out += "\\n"; break;
      case U'\0': out += "\\0"; break;
      default:
        if (shown_escaped(c)) out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        else out.append(text.substr(i, decoded->length));
    }
    i += decoded->length;
  }
  out += '"';
  return out;
}

}  // namespace

std::string debug_text(const AuthError& e) {
  std::string permission = "None";
  if (e.missing_permission) permission = fmt::format("Some({})", models::debug_text(*e.missing_permission));
  return fmt::format("AuthError {{ error: {}, code: {}, missing_permission: {} }}", debug_quote(e.error),
                     debug_text(e.code), permission);
}

std::string debug_text_pretty(const AuthError& e) {
  std::string permission = "None";
  if (e.missing_permission) {
    permission = fmt::format("Some(\n        {},\n    )", models::debug_text(*e.missing_permission));
  }
  return fmt::format("AuthError {{\n    error: {},\n    code: {},\n    missing_permission: {},\n}}",
                     debug_quote(e.error), debug_text(e.code), permission);
}

}  // namespace quorin_common::protocol::auth
