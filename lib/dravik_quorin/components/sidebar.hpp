#pragma once
// The icon rail along the window's left edge: the logo, one round button per
// page, the settings button at the bottom, each named in a tooltip.
#include <cstddef>
#include <string>
#include <vector>

#include "dravik_quorin/auth/auth_ctx.hpp"
#include "lumbra2/widgets/navigation/sidebar.hpp"

namespace dravik_quorin::components {

// A session whose user may read users, roles or the audit journal.
[[nodiscard]] bool shows_admin_entry(const auth::AuthCtx& auth);
// The rail's pages in order, "admin" last when it is shown.
[[nodiscard]] std::vector<std::string> rail_pages(bool admin);
// The settings button's index: the number of rail pages.
[[nodiscard]] std::size_t settings_index(bool admin);

// Both contexts must be provided; the administration entry is decided once,
// here, from the session.
[[nodiscard]] lumbra2::widgets::navigation::Sidebar build_sidebar();

}  // namespace dravik_quorin::components
