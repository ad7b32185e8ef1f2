#pragma once
// The authentication context: the API client, the logged-in session, and the
// error and loading state of a log-in. Provided once next to the application
// context; copies share the client, the signals and the session generation.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dravik_quorin/api/client.hpp"
#include "dravik_quorin/config/settings.hpp"
#include "lumbra2/signal/signal.hpp"
#include "quorin_common/models/permission.hpp"
#include "quorin_common/protocol/auth.hpp"
#include "quorin_common/wire/time.hpp"

namespace dravik_quorin::auth {

inline constexpr std::string_view kAuthTarget = "dravik_quorin::auth";

struct AuthSession {
  std::string token;
  quorin_common::protocol::auth::UserInfo user;
  quorin_common::wire::DateTime expires_at;

  friend bool operator==(const AuthSession&, const AuthSession&) = default;
};

// A re-validated saved token's session: now plus seven days.
[[nodiscard]] AuthSession revalidated_session(std::string token, quorin_common::protocol::auth::UserInfo user);

struct AuthCtx {
  api::ApiClient api;
  lumbra2::signal::RwSignal<std::optional<AuthSession>> session;
  lumbra2::signal::RwSignal<std::optional<std::string>> error;
  lumbra2::signal::RwSignal<bool> loading;
  // Moves on every log-in, switch and log-out: work started before a move
  // finds it changed and leaves the session alone.
  std::shared_ptr<std::atomic<std::uint64_t>> generation = std::make_shared<std::atomic<std::uint64_t>>(0);

  // UI thread: the client of the active connection, its token set when one
  // is saved; no session.
  [[nodiscard]] static AuthCtx make(const config::Settings& settings, api::HttpOptions http = {});

  // Both read the session subscribing; false without one.
  [[nodiscard]] bool has_permission(quorin_common::models::Permission code) const;
  [[nodiscard]] bool has_any_permission(const std::vector<quorin_common::models::Permission>& codes) const;

  // Points the client at the account and checks its token in the
  // background; the caller records the new active ids.
  void switch_account(const config::SavedServer& server, const config::SavedAccount& account) const;

  [[nodiscard]] std::uint64_t current_generation() const { return generation->load(); }
  // Starts a new generation and returns it.
  std::uint64_t advance_generation() const { return generation->fetch_add(1) + 1; }
  [[nodiscard]] bool still(std::uint64_t gen) const { return generation->load() == gen; }
};

}  // namespace dravik_quorin::auth
