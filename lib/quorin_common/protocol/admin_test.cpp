/*
 * Checks the user administration bodies by reading a document and comparing the rewritten JSON, or
 * the exact error text with its column, with one expected string. Most of it is tables of such
 * pairs, run through written_or_error, so a success and a failure are stated the same way. The
 * role request is only written, straight from a struct.
 */
#include "quorin_common/protocol/admin.hpp"

#include <gtest/gtest.h>

#include "quorin_common/testing/protocol_fixture.hpp"

namespace {

using namespace quorin_common::testing;
namespace w = quorin_common::wire;
using quorin_common::protocol::admin::AssignRoleRequest;
using quorin_common::protocol::admin::UserListResponse;
using quorin_common::protocol::admin::UserSummary;

struct Case {
  std::string doc;
  std::string expected;
};

// The input leaves out the three optional keys and has a half second as .5; kUserOut below is the
// same user as written back, with the nulls filled in and the fraction padded to .500.
const std::string kUser =
    R"({"id":"u1","username":"ivan","created_at":"2024-01-15T09:00:00Z","updated_at":"2024-02-01T09:00:00.5Z"})";
const std::string kUserOut =
    R"({"id":"u1","username":"ivan","display_name":null,"created_at":"2024-01-15T09:00:00Z",)"
    R"("updated_at":"2024-02-01T09:00:00.500Z","role_id":null,"role_name":null})";

TEST(UserListResponse, ReadsUsersAndTotal) {
  // A missing field is reported at the closing brace of its own object, and the first one in table
  // order is named: the user with only created_at lacks several, and the error names id at column
  // 47. The large total is the greatest 64-bit unsigned value, while -1 and 2e0 are refused, the
  // latter for being a floating point literal although it equals 2.
  const Case cases[] = {
      {R"({"users":[],"total":0})", R"({"users":[],"total":0})"},
      // The total is not checked against the list.
      {R"({"users":[)" + kUser + R"(],"total":18446744073709551615})",
       R"({"users":[)" + kUserOut + R"(],"total":18446744073709551615})"},
      {R"({"users":[{"id":"u1","username":"ivan","display_name":null,"created_at":"2024-01-15T09:00:00Z","updated_at":"2024-02-01T09:00:00.5Z","role_id":null,"role_name":null}],"total":1})",
       R"({"users":[)" + kUserOut + R"(],"total":1})"},
      {R"({"total":0})", "missing field `users` at line 1 column 11"},
      {R"({"users":[]})", "missing field `total` at line 1 column 12"},
      {R"({"users":[],"total":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 22"},
      {R"({"users":[],"total":2e0})", "invalid type: floating point `2.0`, expected u64 at line 1 column 23"},
      {R"({"users":[{"id":"u1","username":"ivan","created_at":"2024-01-15T09:00:00Z"}],"total":1})",
       "missing field `updated_at` at line 1 column 75"},
      {R"({"users":[{"created_at":"2024-01-15T09:00:00Z"}],"total":1})", "missing field `id` at line 1 column 47"},
      {R"([[],3])", R"({"users":[],"total":3})"},
      {R"([[]])", "invalid length 1, expected struct UserListResponse with 2 elements at line 1 column 4"},
  };
  for (const auto& c : cases) EXPECT_EQ(written_or_error<UserListResponse>(c.doc), c.expected) << c.doc;
}

TEST(UserSummary, PositionalFormNeedsAllSeven) {
  // In an array a null has to hold the place of an absent optional; with the last one dropped, the
  // length is 6 and the error points at the closing bracket.
  EXPECT_EQ(written_or_error<UserSummary>(R"(["u1","ivan",null,"2024-01-15T09:00:00Z","2024-02-01T09:00:00.5Z",null,null])"),
            kUserOut);
  EXPECT_EQ(written_or_error<UserSummary>(R"(["u1","ivan",null,"2024-01-15T09:00:00Z","2024-02-01T09:00:00.5Z",null])"),
            "invalid length 6, expected struct UserSummary with 7 elements at line 1 column 71");
}

TEST(AssignRoleRequest, WritesTheRoleOrNull) {
  EXPECT_EQ(w::to_json(AssignRoleRequest{"r-1"}), R"({"role_id":"r-1"})");
  EXPECT_EQ(w::to_json(AssignRoleRequest{}), R"({"role_id":null})");
}

}  // namespace
