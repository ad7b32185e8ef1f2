#pragma once
// The log-in and registration flow behind the login page: one request to
// the chosen server, then the session, the saved account and the shared
// lists. The password lives only in its signal, the task and the body.
#include <memory>
#include <string>
#include <string_view>

#include "dravik_quorin/api/client.hpp"
#include "dravik_quorin/auth/auth_ctx.hpp"
#include "dravik_quorin/config/mutate.hpp"
#include "lumbra2/signal/signal.hpp"

namespace dravik_quorin::pages::login {

inline constexpr std::string_view kLoginTarget = "dravik_quorin::pages::login";

// The translation key the login page shows for a failed attempt.
[[nodiscard]] std::string error_key(const api::ApiError& error);

// UI thread; the application context must be provided. Empty user name or
// password: a warn line and nothing else.
void do_auth(const auth::AuthCtx& auth, const std::shared_ptr<config::SharedSettings>& settings,
             lumbra2::signal::RwSignal<std::string> username, lumbra2::signal::RwSignal<std::string> password,
             lumbra2::signal::RwSignal<std::string> display_name, lumbra2::signal::RwSignal<std::string> server,
             bool registration);

}  // namespace dravik_quorin::pages::login
