/*
 * Checks the reading of roles in keyed and positional form, their equality, and the JSON written
 * for the two request bodies. One complete document serves as the base of the field and equality
 * tests; the others spell out small documents of their own. Errors are compared by exact text,
 * because that text also shows which field was looked at first.
 */
#include "quorin_common/models/role.hpp"

#include <gtest/gtest.h>

#include <string>

#include "quorin_common/testing/outcome.hpp"
#include "quorin_common/wire/decode.hpp"

namespace {

using quorin_common::models::CreateRoleRequest;
using quorin_common::models::Permission;
using quorin_common::models::Role;
using quorin_common::models::UpdateRoleRequest;
using quorin_common::wire::DateTime;
using quorin_common::wire::from_body;
using quorin_common::wire::to_json;

// The repeated devices:read, the offset of +03:00 and the half second are there to show that
// duplicates are kept, times are turned into UTC and fractions survive.
constexpr std::string_view kFull =
    R"({"id":"r1","name":"Оператор","description":"Смена","permissions":["devices:read","roles:manage","devices:read"],)"
    R"("is_system":true,"created_at":"2024-01-15T09:00:00+03:00","updated_at":"2024-02-01T10:00:00.5Z"})";

// Fixes the type to Role, so the cases below need to pass only the document.
std::string error_of(std::string_view body) { return quorin_common::testing::error_of<Role>(body); }

Role sample() { return from_body<Role>(kFull).value(); }

TEST(Role, ReadsEveryField) {
  Role r = sample();
  EXPECT_EQ(r.id, "r1");
  EXPECT_EQ(r.name, "Оператор");
  EXPECT_EQ(r.description, "Смена");
  // The list keeps the order and the repetition of the document; nothing is sorted or merged.
  EXPECT_EQ(r.permissions, (std::vector<Permission>{Permission::DevicesRead, Permission::RolesManage,
                                                     Permission::DevicesRead}));
  EXPECT_TRUE(r.is_system);
  EXPECT_EQ(r.created_at.to_rfc3339(), "2024-01-15T06:00:00Z");
  EXPECT_EQ(r.updated_at.to_rfc3339(), "2024-02-01T10:00:00.500Z");
}

// Separates an absent key from a null one: both leave description empty, but permissions and
// is_system accept only absence.
TEST(Role, DefaultedFieldsAndNulls) {
  // The unknown key x is also there to be skipped.
  auto r = from_body<Role>(
      R"({"id":"admin","name":"A","created_at":"2024-01-15T09:00:00Z","updated_at":"2024-01-15T09:00:00Z","x":{}})");
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(r->id, "admin");
  EXPECT_FALSE(r->description);
  EXPECT_TRUE(r->permissions.empty());
  EXPECT_FALSE(r->is_system);

  auto null_description = from_body<Role>(
      R"({"id":"a","name":"A","description":null,"created_at":"2024-01-15T09:00:00Z","updated_at":"2024-01-15T09:00:00Z"})");
  ASSERT_TRUE(null_description);
  EXPECT_FALSE(null_description->description);

  const std::string times = R"("created_at":"2024-01-15T09:00:00Z","updated_at":"2024-01-15T09:00:00Z")";
  // Null isn't taken for an empty list, although leaving the key out gives one.
  EXPECT_EQ(error_of(R"({"id":"a","name":"A","permissions":null,)" + times + "}"),
            "invalid type: null, expected a sequence");
  EXPECT_EQ(error_of(R"({"id":"a","name":"A","is_system":null,)" + times + "}"),
            "invalid type: null, expected a boolean");
  // One unknown permission fails the whole role; it isn't dropped from the list.
  EXPECT_EQ(error_of(R"({"id":"a","name":"A","permissions":["devices:read","x"],)" + times + "}"),
            "unknown permission: x");
  EXPECT_EQ(error_of(R"({"id":1,"name":"A",)" + times + "}"), "invalid type: integer `1`, expected a string");
}

// Each document lacks one more thing further down the table. The second one has updated_at but
// neither name nor created_at, and name is reported as the earlier of the two.
TEST(Role, MissingFieldsInOrder) {
  EXPECT_EQ(error_of("{}"), "missing field `id`");
  EXPECT_EQ(error_of(R"({"id":"a","updated_at":"2024-01-15T09:00:00Z"})"), "missing field `name`");
  EXPECT_EQ(error_of(R"({"id":"a","name":"n","updated_at":"2024-01-15T09:00:00Z"})"), "missing field `created_at`");
  EXPECT_EQ(error_of(R"({"id":"a","name":"n","created_at":"2024-01-15T09:00:00Z"})"), "missing field `updated_at`");
}

// In an array, the defaulted members in the middle can be passed over only in theory, since
// required times follow them.
TEST(Role, PositionalForm) {
  // The length in the message is the position of the first required element that isn't there, not
  // the number given. After ["a","n"] the places 2, 3 and 4 take their defaults, and created_at at
  // place 5 fails, hence "invalid length 5" for a two-element array.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"[]", "invalid length 0, expected struct Role with 7 elements"},
      {R"(["a"])", "invalid length 1, expected struct Role with 7 elements"},
      {R"(["a","n"])", "invalid length 5, expected struct Role with 7 elements"},
      {R"(["a","n",null,[]])", "invalid length 5, expected struct Role with 7 elements"},
      {R"(["a","n",null,[],false])", "invalid length 5, expected struct Role with 7 elements"},
      {R"(["a","n",null,[],false,"2024-01-15T09:00:00Z"])", "invalid length 6, expected struct Role with 7 elements"},
      {R"(["a","n",null,[],false,"2024-01-15T09:00:00Z","2024-01-15T09:00:00Z",1])", "trailing characters"},
      {"true", "invalid type: boolean `true`, expected struct Role"},
  };
  for (auto [json, message] : cases) EXPECT_EQ(error_of(json), message) << json;
  auto r = from_body<Role>(R"(["a","n","d",["journal:read"],true,"2024-01-15T09:00:00Z","2024-01-16T09:00:00Z"])");
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(r->description, "d");
  EXPECT_EQ(r->permissions, std::vector<Permission>{Permission::JournalRead});
}

// Changes one member at a time and expects inequality, so a member dropped from the comparison
// would be noticed by its label.
TEST(Role, EqualityComparesEveryField) {
  const Role base = sample();
  EXPECT_EQ(base, sample());
  Role copy = base;
  EXPECT_EQ(copy, base);

  std::vector<std::pair<std::string_view, Role>> changed;
  // Each change starts from a fresh copy of the base, so the changes don't add up and each entry
  // differs in one member only.
  auto with = [&](std::string_view what, auto change) {
    Role r = base;
    change(r);
    changed.emplace_back(what, std::move(r));
  };
  with("is_system", [](Role& r) { r.is_system = false; });
  with("id", [](Role& r) { r.id = "r2"; });
  with("name", [](Role& r) { r.name += " "; });
  with("description none", [](Role& r) { r.description.reset(); });
  with("description empty", [](Role& r) { r.description = ""; });
  // Swapping the first two entries gives roles:manage, devices:read, devices:read: the same
  // contents in another order. Swapping the first and third would change nothing, as they are
  // equal.
  with("permission order", [](Role& r) { std::swap(r.permissions[0], r.permissions[1]); });
  with("permission count", [](Role& r) { r.permissions.pop_back(); });
  with("created_at", [](Role& r) { r.created_at = DateTime::from_unix(r.created_at.unix_seconds() + 1); });
  // Moves the time by one nanosecond within the same second, from 500000000 to 500000001, so a
  // comparison of whole seconds would fail here.
  with("updated_at fraction", [](Role& r) {
    r.updated_at = DateTime::from_unix(r.updated_at.unix_seconds(), r.updated_at.nanos() + 1);
  });
  for (const auto& [what, r] : changed) EXPECT_FALSE(r == base) << what;

  // Compares none with empty directly, as the loop above only sets each of them against a filled
  // description.
  Role none = base, empty = base;
  none.description.reset();
  empty.description = "";
  EXPECT_FALSE(none == empty);
}

// Members without a value must appear as null and not be left out, and the keys follow the table
// order without spaces.
TEST(Role, RequestsAreWrittenCompactWithNulls) {
  EXPECT_EQ(to_json(CreateRoleRequest{"Новая", std::nullopt, {}}),
            R"({"name":"Новая","description":null,"permissions":[]})");
  EXPECT_EQ(to_json(CreateRoleRequest{"R", "a\"b", {Permission::ServerConfigUpdate, Permission::UsersRead}}),
            R"({"name":"R","description":"a\"b","permissions":["server:config:update","users:read"]})");
  EXPECT_EQ(to_json(UpdateRoleRequest{"R", std::nullopt, std::nullopt}),
            R"({"name":"R","description":null,"permissions":null})");
  // An empty name list and an empty description are values of their own and must not turn into
  // null.
  EXPECT_EQ(to_json(UpdateRoleRequest{std::nullopt, "", std::vector<Permission>{}}),
            R"({"name":null,"description":"","permissions":[]})");
  EXPECT_EQ(to_json(UpdateRoleRequest{}), R"({"name":null,"description":null,"permissions":null})");
}

}  // namespace
