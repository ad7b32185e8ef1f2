/*
 * Keeps one token per pair of server id and account id, either in a map in memory or in the
 * desktop's Secret Service through libsecret. Both stores tell three outcomes of a lookup apart: a
 * token, an empty optional when there is no entry, and a StoreError when the store failed. The
 * libsecret calls report through a GError, which take_error turns into a StoreError and frees
 * before anything else is looked at.
 */
#include "dravik_quorin/config/token_store.hpp"

#include <libsecret/secret.h>

namespace dravik_quorin::config {

namespace {

constexpr std::string_view kUnavailable = "the credential store is unavailable";

// Copies both ids, so the key does not depend on the caller's views staying alive.
MemoryTokenStore::Key key_of(std::string_view server_id, std::string_view account_id) {
  return {std::string(server_id), std::string(account_id)};
}

// A function-local static, so each call hands libsecret the same schema at a stable address. The
// attribute names must match the ones spelled out in the lookup, store and clear calls below, and
// the null name ends the list.
const SecretSchema* token_schema() {
  static const SecretSchema schema = {
      "com.dravik.quorin.Token",
      SECRET_SCHEMA_NONE,
      {
          {"server_id", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"account_id", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

// Takes the GError libsecret reported, if any.
std::optional<StoreError> take_error(GError* error) {
  if (!error) return std::nullopt;
  // The message is copied before g_error_free releases the memory it lives in.
  StoreError e{error->message ? error->message : "credential store error"};
  g_error_free(error);
  return e;
}

}  // namespace

std::expected<std::optional<std::string>, StoreError> MemoryTokenStore::get(std::string_view server_id,
                                                                            std::string_view account_id) {
  // Counted before the availability check, so failed calls show up in calls() as well.
  ++calls_;
  if (unavailable_) return std::unexpected(StoreError{std::string(kUnavailable)});
  auto it = entries_.find(key_of(server_id, account_id));
  if (it == entries_.end()) return std::optional<std::string>();
  return std::optional<std::string>(it->second);
}

std::expected<void, StoreError> MemoryTokenStore::set(std::string_view server_id, std::string_view account_id,
                                                      std::string_view token) {
  ++calls_;
  if (unavailable_) return std::unexpected(StoreError{std::string(kUnavailable)});
  entries_.insert_or_assign(key_of(server_id, account_id), std::string(token));
  return {};
}

std::expected<void, StoreError> MemoryTokenStore::remove(std::string_view server_id, std::string_view account_id) {
  ++calls_;
  if (unavailable_) return std::unexpected(StoreError{std::string(kUnavailable)});
  entries_.erase(key_of(server_id, account_id));
  return {};
}

std::expected<std::optional<std::string>, StoreError> SecretTokenStore::get(std::string_view server_id,
                                                                            std::string_view account_id) {
  // libsecret takes null-terminated strings, which a string_view does not promise, hence the
  // copies.
  const std::string server(server_id), account(account_id);
  GError* error = nullptr;
  gchar* secret = secret_password_lookup_sync(token_schema(), nullptr, &error, "server_id", server.c_str(),
                                              "account_id", account.c_str(), nullptr);
  if (auto e = take_error(error)) return std::unexpected(std::move(*e));
  // Null without an error means no entry matched, which is a successful answer and not a failure.
  if (!secret) return std::optional<std::string>();
  std::optional<std::string> token(secret);
  // The token has been copied by now; libsecret's own free also clears the buffer.
  secret_password_free(secret);
  return token;
}

std::expected<void, StoreError> SecretTokenStore::set(std::string_view server_id, std::string_view account_id,
                                                      std::string_view token) {
  const std::string server(server_id), account(account_id), value(token);
  // Only the name a keyring viewer displays, such as "Dravik Quorin s1 a1"; lookups go by the
  // attributes.
  const std::string label = "Dravik Quorin " + server + " " + account;
  GError* error = nullptr;
  const gboolean stored = secret_password_store_sync(token_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                     value.c_str(), nullptr, &error, "server_id", server.c_str(),
                                                     "account_id", account.c_str(), nullptr);
  if (auto e = take_error(error)) return std::unexpected(std::move(*e));
  // Covers a false result that came without a GError.
  if (!stored) return std::unexpected(StoreError{"the credential store refused the token"});
  return {};
}

std::expected<void, StoreError> SecretTokenStore::remove(std::string_view server_id, std::string_view account_id) {
  const std::string server(server_id), account(account_id);
  GError* error = nullptr;
  // The returned flag is ignored on purpose: false without an error only means nothing matched,
  // and removing a missing entry counts as success.
  secret_password_clear_sync(token_schema(), nullptr, &error, "server_id", server.c_str(), "account_id",
                             account.c_str(), nullptr);
  if (auto e = take_error(error)) return std::unexpected(std::move(*e));
  return {};
}

std::shared_ptr<TokenStore> default_token_store() { return std::make_shared<SecretTokenStore>(); }

}  // namespace dravik_quorin::config
