#pragma once
// Where the accounts' bearer tokens are kept between runs: one entry per
// account, keyed by the server's and the account's ids. Never in the
// settings file.
#include <cstddef>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace dravik_quorin::config {

// The store could not be reached or refused the request.
struct StoreError {
  std::string message;
  [[nodiscard]] const std::string& to_string() const { return message; }
};

class TokenStore {
 public:
  virtual ~TokenStore() = default;
  [[nodiscard]] virtual std::expected<std::optional<std::string>, StoreError> get(std::string_view server_id,
                                                                                  std::string_view account_id) = 0;
  [[nodiscard]] virtual std::expected<void, StoreError> set(std::string_view server_id, std::string_view account_id,
                                                            std::string_view token) = 0;
  // Removing an entry that does not exist succeeds.
  [[nodiscard]] virtual std::expected<void, StoreError> remove(std::string_view server_id,
                                                               std::string_view account_id) = 0;
};

// Entries in memory, for tests and the inspection tool; `set_unavailable`
// makes every call fail as an unreachable store does.
class MemoryTokenStore final : public TokenStore {
 public:
  using Key = std::pair<std::string, std::string>;

  std::expected<std::optional<std::string>, StoreError> get(std::string_view server_id,
                                                            std::string_view account_id) override;
  std::expected<void, StoreError> set(std::string_view server_id, std::string_view account_id,
                                      std::string_view token) override;
  std::expected<void, StoreError> remove(std::string_view server_id, std::string_view account_id) override;

  void set_unavailable(bool unavailable) { unavailable_ = unavailable; }
  [[nodiscard]] const std::map<Key, std::string>& entries() const { return entries_; }
  // Every call so far, failed ones included.
  [[nodiscard]] std::size_t calls() const { return calls_; }

 private:
  std::map<Key, std::string> entries_;
  std::size_t calls_ = 0;
  bool unavailable_ = false;
};

// The desktop's Secret Service (libsecret), under the schema
// "com.dravik.quorin.Token" with the attributes `server_id` and
// `account_id`. Every call blocks on the session bus.
class SecretTokenStore final : public TokenStore {
 public:
  std::expected<std::optional<std::string>, StoreError> get(std::string_view server_id,
                                                            std::string_view account_id) override;
  std::expected<void, StoreError> set(std::string_view server_id, std::string_view account_id,
                                      std::string_view token) override;
  std::expected<void, StoreError> remove(std::string_view server_id, std::string_view account_id) override;
};

// The store the client uses: the Secret Service.
[[nodiscard]] std::shared_ptr<TokenStore> default_token_store();

}  // namespace dravik_quorin::config
