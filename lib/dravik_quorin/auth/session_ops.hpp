#pragma once
// What the header's account menu does with the session: log out, switch to
// a saved account (with the lists reloaded), and the listener's restart once
// a session is in place.
#include <cstdint>
#include <string_view>
#include <vector>

#include "dravik_quorin/auth/auth_ctx.hpp"
#include "dravik_quorin/context/app_ctx.hpp"

namespace dravik_quorin {
class PreparedListener;
}

namespace dravik_quorin::auth {

// Stops the listener, drops the client's token and the session, and clears
// the active account's saved token.
void log_out(const context::AppCtx& app, const AuthCtx& auth);

// "SERVER_ID:ACCOUNT_ID" of a saved account: switches to it, records it as
// active and reloads the shared lists. Anything else does nothing.
void choose_account(const context::AppCtx& app, const AuthCtx& auth, std::string_view item_id);

// The devices' ids in list order, as the listener subscribes to them.
[[nodiscard]] std::vector<quorin_common::wire::Uuid> device_ids_of(
    const std::vector<quorin_common::models::Device>& devices);

// UI thread: starts the listener with the loaded devices, only while
// `generation` is current and holds a session.
void resume_live_updates(const context::AppCtx& app, const AuthCtx& auth, std::uint64_t generation);
// The same with the listener that the task which loaded the devices made
// (prepare_ws_listener): begun, or else dropped and so ended. The UI thread
// neither walks a list it has not touched nor wakes another thread.
void resume_live_updates(const AuthCtx& auth, std::uint64_t generation, PreparedListener listener);

}  // namespace dravik_quorin::auth
