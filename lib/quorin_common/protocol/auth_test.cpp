/*
 * Checks the authentication messages against exact JSON texts and exact error messages. Most tests
 * walk a table: a document is read as the record and written again, and the outcome is compared
 * with either the rewritten JSON or the error text. Reading and writing are thus covered by one
 * string. The last test covers the display and debug texts and takes the error codes through their
 * wire names and back.
 */
#include "quorin_common/protocol/auth.hpp"

#include <gtest/gtest.h>

#include "quorin_common/testing/protocol_fixture.hpp"

namespace {

using namespace quorin_common::testing;
namespace w = quorin_common::wire;
using quorin_common::models::Permission;
using quorin_common::protocol::auth::AuthError;
using quorin_common::protocol::auth::AuthErrorCode;
using quorin_common::protocol::auth::AuthResponse;
using quorin_common::protocol::auth::LoginRequest;
using quorin_common::protocol::auth::RegisterRequest;
using quorin_common::protocol::auth::UserInfo;
namespace auth = quorin_common::protocol::auth;

// A document to read, and what must come out: the record written again as JSON, or the message of
// the read error.
struct Case {
  std::string doc;
  std::string expected;
};

// The list of accepted codes as the unknown-variant message prints it, in the order of the enum. A
// new code has to be added here too.
const std::string kCodes =
    "one of `invalid_credentials`, `user_already_exists`, `invalid_token`, `token_expired`, `weak_password`, "
    "`forbidden`, `server_error`";

TEST(AuthRequests, WriteEveryKeyInOrder) {
  EXPECT_EQ(w::to_json(LoginRequest{"admin", "s3cret"}), R"({"username":"admin","password":"s3cret"})");
  EXPECT_EQ(w::to_json(LoginRequest{"", ""}), R"({"username":"","password":""})");
  EXPECT_EQ(w::to_json(LoginRequest{"a\"b\\c", "x\ny\x01"}),
            R"({"username":"a\"b\\c","password":"x\ny\u0001"})");
  EXPECT_EQ(w::to_json(RegisterRequest{"ivan", "pw", std::nullopt}),
            R"({"username":"ivan","password":"pw","display_name":null})");
  EXPECT_EQ(w::to_json(RegisterRequest{"ivan", "pw", "Иван"}),
            R"({"username":"ivan","password":"pw","display_name":"Иван"})");
}

TEST(UserInfo, ReadsDefaultsAndPermissions) {
  // Missing members come back as null or an empty list, unknown keys such as x vanish, and 12:00
  // at +03:00 is rewritten as 09:00 UTC. A null list of permissions is still an error, because the
  // default covers a missing key and not a null. Error columns count from 1: the three-element
  // array fails at its closing bracket, column 19, and the misspelt permission at its closing
  // quote, column 95.
  const Case cases[] = {
      {R"({"id":"u-1","username":"ivan","created_at":"2024-01-15T12:00:00+03:00"})",
       R"({"id":"u-1","username":"ivan","display_name":null,"created_at":"2024-01-15T09:00:00Z","role_id":null,)"
       R"("role_name":null,"permissions":[]})"},
      {R"({"id":"u-1","username":"ivan","display_name":null,"created_at":"2024-01-15T09:00:00Z","role_id":null,"role_name":null,"permissions":["roles:manage","devices:read"],"x":{}})",
       R"({"id":"u-1","username":"ivan","display_name":null,"created_at":"2024-01-15T09:00:00Z","role_id":null,)"
       R"("role_name":null,"permissions":["roles:manage","devices:read"]})"},
      // Positional: four to seven elements.
      {R"(["u-1","ivan","Иван","2024-01-15T09:00:00Z"])",
       R"({"id":"u-1","username":"ivan","display_name":"Иван","created_at":"2024-01-15T09:00:00Z","role_id":null,)"
       R"("role_name":null,"permissions":[]})"},
      {R"(["u-1","ivan","Иван","2024-01-15T09:00:00Z","r","Оператор",["users:read"]])",
       R"({"id":"u-1","username":"ivan","display_name":"Иван","created_at":"2024-01-15T09:00:00Z","role_id":"r",)"
       R"("role_name":"Оператор","permissions":["users:read"]})"},
      {R"(["u-1","ivan",null])", "invalid length 3, expected struct UserInfo with 7 elements at line 1 column 19"},
      {R"({"id":"u-1","username":"ivan","created_at":"2024-01-15T09:00:00Z","permissions":["roles:Manage"]})",
       "unknown permission: roles:Manage at line 1 column 95"},
      {R"({"id":"u-1","username":"ivan","created_at":"2024-01-15T09:00:00Z","permissions":null})",
       "invalid type: null, expected a sequence at line 1 column 84"},
      {R"({"username":"ivan"})", "missing field `id` at line 1 column 19"},
      {R"({"id":"u-1","username":"ivan"})", "missing field `created_at` at line 1 column 30"},
  };
  // The document is printed on failure, since the loop goes on and the line number alone would not
  // tell which case broke.
  for (const auto& c : cases) EXPECT_EQ(written_or_error<UserInfo>(c.doc), c.expected) << c.doc;
}

TEST(AuthResponse, ReadsTokenUserAndExpiry) {
  // This text is 64 characters long, and the error columns further down depend on it. After the 8
  // characters of {"user": it ends at column 72, so the closing brace is at 73; after the 5
  // characters of ["t", it ends at 69, so the bracket is at 70. Changing the text moves both
  // numbers.
  const std::string user = R"({"id":"7","username":"ivan","created_at":"2024-01-15T09:00:00Z"})";
  auto r = w::from_body<AuthResponse>(R"({"token":"t.k.n","user":)" + user +
                                      R"(,"expires_at":"2024-01-16T09:00:00.250Z"})");
  // Stops the test on a failed read, because the lines below dereference the result.
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(r->token, "t.k.n");
  EXPECT_EQ(r->user.id, "7");
  EXPECT_TRUE(r->user.permissions.empty());
  // The fraction keeps its three digits, including the trailing zero.
  EXPECT_EQ(w::to_json(r->expires_at), R"("2024-01-16T09:00:00.250Z")");

  // A bad permission inside the nested user is reported with its column in the whole document, not
  // within the user object.
  const Case cases[] = {
      {R"({"user":)" + user + "}", "missing field `token` at line 1 column 73"},
      {R"({"token":"t","expires_at":"2024-01-16T09:00:00Z"})", "missing field `user` at line 1 column 49"},
      {R"({"token":"t","user":{"id":"7","username":"ivan","created_at":"2024-01-15T09:00:00Z","permissions":["nope"]},"expires_at":"2024-01-16T09:00:00Z"})",
       "unknown permission: nope at line 1 column 105"},
      {R"(["t",)" + user + "]", "invalid length 2, expected struct AuthResponse with 3 elements at line 1 column 70"},
  };
  for (const auto& c : cases) EXPECT_EQ(written_or_error<AuthResponse>(c.doc), c.expected) << c.doc;
}

TEST(AuthError, ReadsTheServersRefusal) {
  // A code may also come as a one-key object with a null value, and it is written back as a plain
  // string. Names are case-sensitive, so "Forbidden" is unknown and fails at its closing quote,
  // column 31. A null or a number cannot begin a code at all and fails at its first character,
  // column 21.
  const Case cases[] = {
      {R"({"error":"Неверный пароль","code":"invalid_credentials"})",
       R"({"error":"Неверный пароль","code":"invalid_credentials","missing_permission":null})"},
      {R"({"error":"x","code":"forbidden","missing_permission":null})",
       R"({"error":"x","code":"forbidden","missing_permission":null})"},
      {R"({"error":"x","code":{"forbidden":null},"missing_permission":"roles:manage"})",
       R"({"error":"x","code":"forbidden","missing_permission":"roles:manage"})"},
      {R"(["x","token_expired"])", R"({"error":"x","code":"token_expired","missing_permission":null})"},
      {R"(["x"])", "invalid length 1, expected struct AuthError with 3 elements at line 1 column 5"},
      {R"({"error":"x","code":"Forbidden"})", "unknown variant `Forbidden`, expected " + kCodes + " at line 1 column 31"},
      {R"({"error":"x","code":null})", "expected value at line 1 column 21"},
      {R"({"error":"x","code":2})", "expected value at line 1 column 21"},
      {R"({"error":"x","code":"forbidden","missing_permission":"roles"})",
       "unknown permission: roles at line 1 column 60"},
      {R"({"code":"forbidden"})", "missing field `error` at line 1 column 20"},
      {R"({"error":"x"})", "missing field `code` at line 1 column 13"},
  };
  for (const auto& c : cases) EXPECT_EQ(written_or_error<AuthError>(c.doc), c.expected) << c.doc;

  auto e = w::from_body<AuthError>(R"({"error":"x","code":"forbidden","missing_permission":"roles:manage"})");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->code, AuthErrorCode::Forbidden);
  // The comparison holds only if the optional has a value and that value is equal, so a lost
  // permission fails here too.
  EXPECT_EQ(e->missing_permission, Permission::RolesManage);
}

TEST(AuthError, DebugAndDisplayTexts) {
  const AuthError no_token = AuthError::make("Нет токена", AuthErrorCode::InvalidToken);
  EXPECT_EQ(auth::debug_string(no_token),
            R"(AuthError { error: "Нет токена", code: InvalidToken, missing_permission: None })");
  EXPECT_EQ(auth::debug_string_pretty(no_token),
            "AuthError {\n    error: \"Нет токена\",\n    code: InvalidToken,\n    missing_permission: None,\n}");
  EXPECT_EQ(auth::display_text(no_token), "Нет токена");

  // Built member by member, because make leaves the permission empty.
  const AuthError forbidden{"Нет \"прав\"", AuthErrorCode::Forbidden, Permission::RolesManage};
  EXPECT_EQ(auth::debug_string(forbidden),
            R"(AuthError { error: "Нет \"прав\"", code: Forbidden, missing_permission: Some(RolesManage) })");
  EXPECT_EQ(auth::debug_string_pretty(forbidden),
            "AuthError {\n    error: \"Нет \\\"прав\\\"\",\n    code: Forbidden,\n    missing_permission: Some(\n"
            "        RolesManage,\n    ),\n}");
  EXPECT_EQ(auth::display_text(forbidden), "Нет \"прав\"");

  // Escapes of the message; letters of any alphabet and the single quote stay.
  const std::pair<std::string, std::string> texts[] = {
      {"a\\b", R"("a\\b")"},
      {std::string("t\tr\rn\nz\0!", 9), R"("t\tr\rn\nz\0!")"},
      {"bell\x07 del\x7f", R"("bell\u{7} del\u{7f}")"},
      {"it's é ё", R"("it's é ё")"},
      {"nb\u00a0sp\u200bzw\u2028ls", R"("nb\u{a0}sp\u{200b}zw\u{2028}ls")"},
      {"e\u0301", R"("e\u{301}")"},
  };
  // The expected text carries its own surrounding quotes, as the quoting is part of the output.
  // The case with a zero byte passes the length 9 explicitly; without it the string would end
  // before that byte, after 7 characters.
  for (const auto& [text, shown] : texts) {
    EXPECT_EQ(auth::debug_string(AuthError::make(text, AuthErrorCode::ServerError)),
              "AuthError { error: " + shown + ", code: ServerError, missing_permission: None }");
  }

  const std::pair<AuthErrorCode, std::string_view> codes[] = {
      {AuthErrorCode::InvalidCredentials, "InvalidCredentials"}, {AuthErrorCode::UserAlreadyExists, "UserAlreadyExists"},
      {AuthErrorCode::InvalidToken, "InvalidToken"},             {AuthErrorCode::TokenExpired, "TokenExpired"},
      {AuthErrorCode::WeakPassword, "WeakPassword"},             {AuthErrorCode::Forbidden, "Forbidden"},
      {AuthErrorCode::ServerError, "ServerError"},
  };
  // Takes each code to its wire name, puts quotes around it to form a JSON string and reads it
  // back. A row with the wrong wire name fails, as a read that ends in an error compares unequal
  // to any code.
  for (const auto& [code, name] : codes) {
    EXPECT_EQ(auth::debug_string(code), name);
    EXPECT_EQ(w::from_body<AuthErrorCode>("\"" + std::string(auth::to_string(code)) + "\""), code);
  }
}

}  // namespace
