/*
 * Checks the server and account methods of Settings on records built in memory, with no file or
 * token store involved. Most tests start from two_servers(), call one method and compare fields or
 * the whole record. Comparing whole records shows that a call with an unknown id changed nothing.
 * The cases lean on the edges: ids that match nothing, doubled ids, and removal of the last entry.
 */
#include <gtest/gtest.h>

#include "dravik_quorin/config/settings.hpp"

namespace dravik_quorin::config {
namespace {

using Connection = std::pair<std::string, std::optional<std::string>>;

// "s1" is active with two accounts, "a1" being the active one; "s2" has no accounts. "olga" has no
// display name.
Settings two_servers() {
  Settings s;
  s.servers = {
      SavedServer{"s1", "One", "http://h", {SavedAccount{"a1", "ivan", "Иван", "T1"}, SavedAccount{"a2", "olga", std::nullopt, "T2"}}, "a1"},
      SavedServer{"s2", "Two", "http://two", {}, std::nullopt},
  };
  s.active_server_id = "s1";
  return s;
}

TEST(ActiveConnection, FallsBackStepByStep) {
  struct Case {
    std::string_view what;
    std::optional<std::string> active_server;
    std::optional<std::string> active_account;
    Connection expected;
  };
  // Each row swaps the two active ids of the same record. The fourth shows that an account id is
  // no help once the server id matches nothing: "a1" exists, but the default URL comes back
  // without a token.
  const Case cases[] = {
      {"server and account", "s1", "a2", {"http://h", "T2"}},
      {"account id names nothing", "s1", "zz", {"http://h", std::nullopt}},
      {"no active account", "s1", std::nullopt, {"http://h", std::nullopt}},
      {"server id names nothing", "gone", "a1", {"http://localhost:20070", std::nullopt}},
      {"no active server", std::nullopt, "a1", {"http://localhost:20070", std::nullopt}},
  };
  for (const Case& c : cases) {
    Settings s = two_servers();
    s.active_server_id = c.active_server;
    s.servers[0].active_account_id = c.active_account;
    EXPECT_EQ(s.active_connection(), c.expected) << c.what;
  }
  // With no servers at all the lookups give null and none, and the connection is the default one.
  Settings none;
  EXPECT_EQ(none.active_connection(), (Connection{default_server_url(), std::nullopt}));
  EXPECT_EQ(none.active_server(), nullptr);
  EXPECT_FALSE(none.active_account());
}

TEST(AddAccount, UpdatesByUsernameAndBecomesActive) {
  Settings s = two_servers();
  // Another account is made active first, so that the update below can be seen to switch back to
  // "a1".
  s.servers[0].active_account_id = "a2";
  EXPECT_EQ(s.add_account("s1", "ivan", std::nullopt, std::nullopt), "a1");
  EXPECT_EQ(s.servers[0].accounts[0], (SavedAccount{"a1", "ivan", "Иван", std::nullopt})) << "token cleared, name kept";
  EXPECT_EQ(s.servers[0].active_account_id, "a1");

  // A given display name replaces the old one; the id stays, so this is the same account.
  EXPECT_EQ(s.add_account("s1", "ivan", "Ваня", "N"), "a1");
  EXPECT_EQ(s.servers[0].accounts[0], (SavedAccount{"a1", "ivan", "Ваня", "N"}));

  auto added = s.add_account("s2", "petr", std::nullopt, "P");
  ASSERT_TRUE(added);
  // The length of a UUID in text: 32 hex digits and 4 hyphens.
  EXPECT_EQ(added->size(), 36u);
  EXPECT_EQ(s.servers[1].active_account_id, added);
  EXPECT_EQ(s.active_server_id, "s1") << "the active server is the caller's business";

  const Settings before = s;
  EXPECT_EQ(s.add_account("nope", "x", std::nullopt, "T"), std::nullopt);
  EXPECT_EQ(s, before);
}

TEST(RemoveServer, MovesTheActiveIdToTheFirstRemaining) {
  Settings s = two_servers();
  // A second entry with the id "s1", to show later that removal is not limited to the first match.
  s.servers.push_back(SavedServer{"s1", "dup", "http://dup", {}, std::nullopt});
  s.remove_server("s2");
  EXPECT_EQ(s.active_server_id, "s1") << "another server removed";
  s.active_server_id = "s1";
  // The list is now s1, s3, s1. Removing "s1" takes both ends away and leaves "s3", which becomes
  // active.
  s.servers.insert(s.servers.begin() + 1, SavedServer{"s3", "Three", "http://3", {}, std::nullopt});
  s.remove_server("s1");
  ASSERT_EQ(s.servers.size(), 1u) << "every server with the id goes";
  EXPECT_EQ(s.active_server_id, "s3");
  s.remove_server("s3");
  EXPECT_EQ(s.active_server_id, std::nullopt);
}

TEST(RemoveAccount, MovesTheServersActiveAccount) {
  Settings s = two_servers();
  // "a1" was active, so the first account left, "a2", takes its place; removing that one too
  // leaves none.
  s.remove_account("s1", "a1");
  EXPECT_EQ(s.servers[0].active_account_id, "a2");
  s.remove_account("s1", "a2");
  EXPECT_EQ(s.servers[0].active_account_id, std::nullopt);
  const Settings before = s;
  s.remove_account("nope", "a1");
  EXPECT_EQ(s, before);
}

TEST(ClearAccountToken, ChangesOnlyTheToken) {
  Settings s = two_servers();
  s.clear_account_token("s1", "a1");
  // A fresh record with just the token reset; equality shows that the account, its name and the
  // active ids stayed.
  Settings expected = two_servers();
  expected.servers[0].accounts[0].auth_token.reset();
  EXPECT_EQ(s, expected);
}

TEST(FindOrCreateServer, MatchesTheExactUrl) {
  Settings s = two_servers();
  EXPECT_EQ(s.find_or_create_server("http://h"), "s1");
  // One extra slash, or one capital letter below, is enough to make a new server.
  const std::string slash = s.find_or_create_server("http://h/");
  const std::string upper = s.find_or_create_server("http://H", "Named");
  EXPECT_NE(slash, "s1");
  EXPECT_NE(upper, slash);
  // Two from the start and two created. The active server is still "s1", since creating one does
  // not select it.
  ASSERT_EQ(s.servers.size(), 4u);
  EXPECT_EQ(s.servers[2].name, "http://h/");
  EXPECT_EQ(s.servers[3].name, "Named");
  EXPECT_EQ(s.active_server_id, "s1");
}

}  // namespace
}  // namespace dravik_quorin::config
