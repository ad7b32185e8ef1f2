// The saved servers and accounts of Settings: lookups by id (the first
// match wins) and the changes the log-in flow and the settings pages make.
#include <algorithm>

#include "dravik_quorin/config/settings.hpp"
#include "quorin_common/wire/uuid.hpp"

namespace dravik_quorin::config {

namespace {

// A random version 4 UUID in its 36-character text form.
std::string new_id() { return quorin_common::wire::Uuid::new_v4().to_string(); }

// The return type follows the list: a const list gives a pointer to const, any other a pointer
// that can be written through. It points into the vector, so adding or erasing entries can
// invalidate it.
template <class List>
auto find_by_id(List& list, std::string_view id) -> decltype(&list.front()) {
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& item) { return item.id == id; });
  return it == list.end() ? nullptr : &*it;
}

}  // namespace

std::string default_server_url() { return std::string("http://") + QUORIN_DEFAULT_SERVER_HOST + ":20070"; }

// Null both when no server is active and when the active id matches no saved server; callers need
// not tell the two apart.
const SavedServer* Settings::active_server() const {
  if (!active_server_id) return nullptr;
  return find_by_id(servers, *active_server_id);
}

// The account is looked up only among those of the active server. Both pointers go into servers
// and are valid until that list or the account list changes.
std::optional<std::pair<const SavedServer*, const SavedAccount*>> Settings::active_account() const {
  const SavedServer* server = active_server();
  if (!server || !server->active_account_id) return std::nullopt;
  const SavedAccount* account = find_by_id(server->accounts, *server->active_account_id);
  if (!account) return std::nullopt;
  return std::pair(server, account);
}

std::pair<std::string, std::optional<std::string>> Settings::active_connection() const {
  if (auto active = active_account()) return {active->first->url, active->second->auth_token};
  if (const SavedServer* server = active_server()) return {server->url, std::nullopt};
  return {default_server_url(), std::nullopt};
}

// Adds an entry even when the URL is already saved, and leaves active_server_id alone;
// find_or_create_server() is the one that looks for the URL first.
std::string Settings::add_server(std::string name, std::string url) {
  SavedServer server;
  server.id = new_id();
  server.name = std::move(name);
  server.url = std::move(url);
  servers.push_back(std::move(server));
  return servers.back().id;
}

// Username is the key within a server. For a known one the token is always replaced, so none
// clears it, while a display name of none keeps the old name. For an unknown server nothing
// changes and the result is none.
std::optional<std::string> Settings::add_account(std::string_view server_id, std::string username,
                                                 std::optional<std::string> display_name,
                                                 std::optional<std::string> token) {
  SavedServer* server = find_by_id(servers, server_id);
  if (!server) return std::nullopt;
  auto it = std::find_if(server->accounts.begin(), server->accounts.end(),
                         [&](const SavedAccount& a) { return a.username == username; });
  if (it != server->accounts.end()) {
    it->auth_token = std::move(token);
    if (display_name) it->display_name = std::move(display_name);
    server->active_account_id = it->id;
    return it->id;
  }
  SavedAccount account;
  account.id = new_id();
  account.username = std::move(username);
  account.display_name = std::move(display_name);
  account.auth_token = std::move(token);
  // Copied before the account is moved into the list.
  server->active_account_id = account.id;
  server->accounts.push_back(std::move(account));
  return server->accounts.back().id;
}

void Settings::remove_server(std::string_view server_id) {
  std::erase_if(servers, [&](const SavedServer& s) { return s.id == server_id; });
  // The argument is read again after the erase, so it must not be a view of the id inside a
  // removed entry. An active id that names another server is left alone.
  if (active_server_id == server_id) {
    if (servers.empty()) active_server_id.reset();
    else active_server_id = servers.front().id;
  }
}

void Settings::remove_account(std::string_view server_id, std::string_view account_id) {
  SavedServer* server = find_by_id(servers, server_id);
  if (!server) return;
  std::erase_if(server->accounts, [&](const SavedAccount& a) { return a.id == account_id; });
  // As in remove_server(), account_id must not view the erased entry. Only this server's active
  // account can change.
  if (server->active_account_id == account_id) {
    if (server->accounts.empty()) server->active_account_id.reset();
    else server->active_account_id = server->accounts.front().id;
  }
}

void Settings::clear_account_token(std::string_view server_id, std::string_view account_id) {
  SavedServer* server = find_by_id(servers, server_id);
  if (!server) return;
  // Only the record changes here; the token store follows at the next save().
  if (SavedAccount* account = find_by_id(server->accounts, account_id)) account->auth_token.reset();
}

std::string Settings::find_or_create_server(std::string_view url, std::optional<std::string> name) {
  auto it = std::find_if(servers.begin(), servers.end(), [&](const SavedServer& s) { return s.url == url; });
  if (it != servers.end()) return it->id;
  return add_server(name ? std::move(*name) : std::string(url), std::string(url));
}

}  // namespace dravik_quorin::config
