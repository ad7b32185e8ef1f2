#pragma once
// The bar along the top of the frame: the trail of the current page with
// the history button, then the search field, the account chip and menu,
// the language, full-screen and theme-menu buttons.
#include <string_view>
#include <vector>

#include "dravik_quorin/auth/auth_ctx.hpp"
#include "dravik_quorin/context/app_ctx.hpp"
#include "lumbra2/widget/styled.hpp"
#include "lumbra2/widgets/navigation/top_app_bar.hpp"
#include "lumbra2/widgets/overlay/menu.hpp"

namespace dravik_quorin::components {

// Both contexts must be provided; the header's menus and its full-screen
// flag are made anew by each call.
[[nodiscard]] lumbra2::widget::StyledWidget<lumbra2::widgets::navigation::TopAppBar> build_header();

// The crumbs of the current page: home, the page, the selected device on
// the devices page. Reads its signals subscribing.
[[nodiscard]] std::vector<context::BreadcrumbCrumb> build_trail(const context::AppCtx& app,
                                                                const auth::AuthCtx& auth);

// The history menu: newest first, then "clear"; a disabled "empty" alone
// for no history.
[[nodiscard]] std::vector<lumbra2::widgets::overlay::MenuItem> history_menu_items(
    const std::vector<context::BreadcrumbCrumb>& history, i18n::Lang lang);
// "clear", or "hist:N" of an entry there: goes back to it.
void select_history(const context::AppCtx& app, std::string_view id);

// The saved servers with their accounts, under the settings lock, then
// "manage" and "logout".
[[nodiscard]] std::vector<lumbra2::widgets::overlay::MenuItem> account_menu_items(const context::AppCtx& app,
                                                                                  i18n::Lang lang);
// "logout", "manage", or "SERVER:ACCOUNT" of a saved account.
void select_account(const context::AppCtx& app, const auth::AuthCtx& auth, std::string_view id);

}  // namespace dravik_quorin::components
