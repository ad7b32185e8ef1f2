#pragma once
// The shell's background tasks, started once the two contexts are provided:
// the saved token's check with the first load, the server ping and the
// periodic refresh. They touch UI state only through posted closures.
#include <chrono>
#include <functional>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "dravik_quorin/auth/auth_ctx.hpp"
#include "dravik_quorin/context/app_ctx.hpp"

namespace dravik_quorin::app {

inline constexpr std::string_view kBackgroundTarget = "dravik_quorin::app";
// A shorter ping interval would ask the server without pause.
inline constexpr std::chrono::seconds kMinPingWait{5};

struct BackgroundOptions {
  // The tasks' clock; tests pass their own.
  std::function<boost::asio::awaitable<void>(std::chrono::nanoseconds)> sleep;
};

// The wait between two pings for the setting.
[[nodiscard]] std::chrono::seconds ping_wait(std::uint64_t ping_interval_secs);

void start_background_tasks(const context::AppCtx& app, const auth::AuthCtx& auth, BackgroundOptions options = {});

}  // namespace dravik_quorin::app
