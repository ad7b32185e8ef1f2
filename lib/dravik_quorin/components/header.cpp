/*
 * Builds the application's top bar: the breadcrumb trail with its history, and the search,
 * account, language, full-screen and theme controls. A Header bundles both contexts with the bar's
 * own signals, and the reactive parts capture copies of it, so a button and its menu share one
 * open flag and anchor. A signal read with get() while a part is built makes that part rebuild
 * when the signal changes. Choices in the history and account menus come back as string ids, which
 * select_history and select_account turn into actions. Search, language and full-screen changes
 * are also written to the saved settings.
 */
#include "dravik_quorin/components/header.hpp"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "dravik_quorin/auth/session_ops.hpp"
#include "dravik_quorin/components/sidebar.hpp"
#include "dravik_quorin/components/theme_menu.hpp"
#include "dravik_quorin/config/changes.hpp"
#include "dravik_quorin/config/mutate.hpp"
#include "dravik_quorin/pages/devices/field_groups.hpp"
#include "lumbra2/context_provider/context_provider.hpp"
#include "lumbra2/signal/redraw.hpp"
#include "lumbra2/widget/basic.hpp"
#include "lumbra2/widgets/containers/column.hpp"
#include "lumbra2/widgets/containers/decorated_box.hpp"
#include "lumbra2/widgets/containers/gesture_detector.hpp"
#include "lumbra2/widgets/containers/padding.hpp"
#include "lumbra2/widgets/containers/reactive.hpp"
#include "lumbra2/widgets/containers/row.hpp"
#include "lumbra2/widgets/input/text_field.hpp"
#include "lumbra2/widgets/navigation/breadcrumb.hpp"
#include "lumbra2/widgets/visual/icon.hpp"
#include "support/log.hpp"

namespace dravik_quorin::components {
namespace {

using context::BreadcrumbCrumb;
using lumbra2::core::Rect;
using lumbra2::signal::RwSignal;
using lumbra2::signal::use_signal;
using lumbra2::widget::styled;
using lumbra2::widget::Text;
using lumbra2::widgets::containers::BoxedWidget;
using lumbra2::widgets::containers::DecoratedBox;
using lumbra2::widgets::containers::GestureDetector;
using lumbra2::widgets::containers::Padding;
using lumbra2::widgets::containers::Row;
using lumbra2::widgets::overlay::MenuItem;
using lumbra2::widgets::overlay::PopupMenu;
using lumbra2::widgets::visual::Icon;

constexpr std::string_view kTarget = "dravik_quorin::components::header";
constexpr std::string_view kHistoryPrefix = "hist:";
// Marks a server's heading row. With server id s1 the row is "__srv__s1", which has no colon, so
// choose_account would ignore it.
constexpr std::string_view kServerPrefix = "__srv__";

// The six menu signals and the full-screen flag of one header.
struct Header {
  context::AppCtx app;
  auth::AuthCtx auth;
  // The initializers run for a newly built Header but not for a copy, so copies share these
  // signals, while a second one built from scratch would have separate menus.
  RwSignal<bool> account_menu_open = use_signal(false);
  RwSignal<Rect> account_menu_anchor = use_signal(Rect{});
  RwSignal<bool> theme_menu_open = use_signal(false);
  RwSignal<Rect> theme_menu_anchor = use_signal(Rect{});
  RwSignal<bool> history_menu_open = use_signal(false);
  RwSignal<Rect> history_menu_anchor = use_signal(Rect{});
  RwSignal<bool> fullscreen_on = use_signal(false);
};

template <class W>
BoxedWidget boxed(W&& widget) {
  return lumbra2::widget::into_widget(std::forward<W>(widget));
}

// Records the control's bounds and flips its menu.
auto menu_opener(RwSignal<bool> open, RwSignal<Rect> anchor) {
  // The bounds are stored before the flag flips, so a menu that opens finds its anchor up to date.
  return [open, anchor](lumbra2::input::Point, Rect bounds) {
    anchor.set(bounds);
    open.set(!open.get_untracked());
  };
}

// The shape the language, full-screen and theme buttons share.
template <class W, class F>
BoxedWidget header_icon_button(std::string_view cls, W&& content, F on_click) {
  return boxed(GestureDetector()
                   .child(styled(DecoratedBox().child(
                                     Padding().left(8).right(8).top(4).bottom(4).child(std::forward<W>(content))))
                              .class_(cls))
                   .on_click(std::move(on_click)));
}

template <class F>
BoxedWidget header_icon_button_with_bounds(std::string_view cls, std::string glyph, F on_click) {
  return boxed(GestureDetector()
                   .child(styled(DecoratedBox().child(Padding().left(8).right(8).top(4).bottom(4).child(
                                     styled(Icon(std::move(glyph))).class_("t-secondary"))))
                              .class_(cls))
                   .on_click_with_bounds(std::move(on_click)));
}

// Position of a page in the side rail, stored in a crumb for navigation. Settings is handled
// separately because its position depends on whether the admin entry is shown. Other pages are
// looked up in the rail without that entry, and an unknown one falls back to 0, the index the
// dashboard crumb uses.
std::size_t crumb_index(std::string_view page, bool admin) {
  if (page == "settings") return settings_index(admin);
  if (page == "admin") return 5;
  const std::vector<std::string> pages = rail_pages(false);
  for (std::size_t i = 0; i < pages.size(); ++i)
    if (pages[i] == page) return i;
  return 0;
}

BoxedWidget trail_row(const Header& h) {
  const std::vector<BreadcrumbCrumb> trail = build_trail(h.app, h.auth);
  auto crumbs = lumbra2::widgets::navigation::Breadcrumb().separator_icon("\ue5cc");
  for (const BreadcrumbCrumb& crumb : trail) crumbs = std::move(crumbs).icon_item(crumb.icon, crumb.label);
  // The handler keeps the trail it was drawn with, so index i means the crumb the user saw; the
  // check covers an index past its end.
  crumbs = std::move(crumbs).on_click([app = h.app, trail](std::size_t i) {
    if (i < trail.size()) app.navigate_crumb(trail[i]);
  });
  // Reading the history here redraws the icon when it fills or empties. The disabled class is a
  // matter of looks: a click still opens the menu, with its one placeholder entry.
  const bool empty = h.app.breadcrumbs.get().empty();
  auto history = GestureDetector()
                     .child(styled(DecoratedBox().child(Padding::all(4).child(
                                styled(Icon("\ue8b3"))
                                    .class_(empty ? "breadcrumb-history-icon disabled" : "breadcrumb-history-icon"))))
                                .class_("breadcrumb-history-btn"))
                     .on_click_with_bounds(menu_opener(h.history_menu_open, h.history_menu_anchor));
  return boxed(Row().gap(6).child(styled(std::move(crumbs)).class_("app-breadcrumb")).child(std::move(history)));
}

BoxedWidget history_menu(const Header& h) {
  const i18n::Lang lang = h.app.lang.get();
  (void)h.history_menu_open.get();
  return boxed(PopupMenu()
                   .items(history_menu_items(h.app.breadcrumbs.get(), lang))
                   .open(h.history_menu_open)
                   .anchor(h.history_menu_anchor)
                   .min_width(240)
                   .placement(lumbra2::widgets::overlay::MenuPlacement::BelowLeft)
                   .on_select([app = h.app, open = h.history_menu_open](std::string_view id) {
                     open.set(false);
                     select_history(app, id);
                   }));
}

BoxedWidget search_field(const Header& h) {
  const i18n::Lang lang = h.app.lang.get();
  return boxed(styled(lumbra2::widgets::input::TextField::with_text(h.app.search_query.get())
                          .prefix_icon("\ue8b6")
                          .placeholder(std::string(i18n::t("search.placeholder", lang)))
                          .on_change([app = h.app](std::string_view text) {
                            app.search_query.set(std::string(text));
                            config::mutate_settings(app.settings, [text = std::string(text)](config::Settings& s) {
                              config::set_search_query(s, text);
                            });
                          }))
                   .class_("search-field"));
}

// Gives an empty string when the settings lock is poisoned, no server is active, or the active id
// matches no saved server. The name is copied out while the lock is held.
std::string active_server_name(const context::AppCtx& app) {
  auto guard = app.settings->lock();
  if (guard.poisoned() || !guard->active_server_id) return {};
  for (const config::SavedServer& s : guard->servers)
    if (s.id == *guard->active_server_id) return s.name;
  return {};
}

// The settings are not a signal, so the server name is looked up afresh when the language or the
// session changes. Without a session the user name is empty, and the chip still opens its menu.
BoxedWidget account_chip(const Header& h) {
  (void)h.app.lang.get();
  const std::optional<auth::AuthSession> session = h.auth.session.get();
  std::string user = session ? session->user.username : std::string();
  auto names = lumbra2::widgets::containers::Column()
                   .child(styled(Text(std::move(user)).weight(500)).style("font-size", 11).class_("account-chip-text"))
                   .child(styled(Text(active_server_name(h.app))).style("font-size", 9).class_("t-muted"));
  auto row = Row()
                 .gap(6)
                 .child(styled(Icon("\ue7fd")).style("icon-size", 16).class_("t-secondary"))
                 .child(std::move(names))
                 .child(styled(Icon("\ue5cf")).style("icon-size", 16).class_("t-secondary"));
  return boxed(GestureDetector()
                   .child(styled(DecoratedBox().child(Padding().left(10).right(8).top(3).bottom(3).child(std::move(row))))
                              .class_("account-chip"))
                   .on_click_with_bounds(menu_opener(h.account_menu_open, h.account_menu_anchor)));
}

// Saved accounts live in the settings, which do not notify; reading the open flag rebuilds the
// items when the menu opens, with the accounts saved by then.
BoxedWidget account_menu(const Header& h) {
  const i18n::Lang lang = h.app.lang.get();
  (void)h.account_menu_open.get();
  return boxed(PopupMenu()
                   .items(account_menu_items(h.app, lang))
                   .open(h.account_menu_open)
                   .anchor(h.account_menu_anchor)
                   .min_width(220)
                   .placement(lumbra2::widgets::overlay::MenuPlacement::BelowRight)
                   .on_select([app = h.app, auth = h.auth, open = h.account_menu_open](std::string_view id) {
                     open.set(false);
                     select_account(app, auth, id);
                   }));
}

BoxedWidget language_button(const Header& h) {
  const i18n::Lang lang = h.app.lang.get();
  auto content = Row()
                     .gap(6)
                     .child(styled(Icon("\ue894")).class_("t-secondary"))
                     .child(styled(Text(std::string(i18n::label(lang)))).style("font-size", 12).class_("t-secondary"));
  return header_icon_button("lang-btn", std::move(content), [app = h.app] {
    const i18n::Lang next = i18n::next(app.lang.get_untracked());
    support::log::info(kTarget, "Язык: {}", i18n::label(next));
    app.lang.set(next);
    config::mutate_settings(app.settings,
                            [next](config::Settings& s) { config::set_language(s, std::string(i18n::to_string(next))); });
  });
}

// The button shows what the window is, not what it was told: full screen
// may also change by F11 or the window manager.
void flip_fullscreen(const Header& h) {
  const bool wanted = !h.fullscreen_on.get_untracked();
  lumbra2::signal::toggle_fullscreen();
  // Suppose F11 made the window full screen while the flag is still false: wanted is true, the
  // toggle leaves full screen, and the window reports false, which is stored. The wanted value
  // counts when the window gives no answer.
  const bool now = lumbra2::signal::main_window_is_fullscreen().value_or(wanted);
  h.fullscreen_on.set(now);
  config::mutate_settings(h.app.settings, [now](config::Settings& s) { config::set_fullscreen(s, now); });
}

BoxedWidget fullscreen_button(const Header& h) {
  const bool on = h.fullscreen_on.get();
  return header_icon_button("fullscreen-btn", styled(Icon(on ? "\ue5d1" : "\ue5d0")).class_("t-secondary"),
                            [h] { flip_fullscreen(h); });
}

// The window's own state wins, also when it is false; the saved flag counts when there is no
// window state to read, and a poisoned lock gives false.
bool starts_fullscreen(const context::AppCtx& app) {
  if (const std::optional<bool> window = lumbra2::signal::main_window_is_fullscreen()) return *window;
  auto guard = app.settings->lock();
  return !guard.poisoned() && guard->fullscreen;
}

}  // namespace

// Reads its four signals before any branch, so a part built from the trail follows all of them
// whichever page is shown. The trail starts at the dashboard, adds the current page if it is
// another one, and on the devices page the selected device: a device "Pump" with serial 42 ends it
// as "Pump #42".
std::vector<BreadcrumbCrumb> build_trail(const context::AppCtx& app, const auth::AuthCtx& auth) {
  const i18n::Lang lang = app.lang.get();
  const std::string page = app.current_page.get();
  const std::optional<context::Uuid> selected = app.selected_device.get();
  const auto devices = app.devices.get();
  std::vector<BreadcrumbCrumb> trail;
  trail.push_back({"dashboard", context::page_label("dashboard", lang), "\ue88a", 0, std::nullopt});
  if (page != "dashboard") {
    const bool admin = page == "settings" && shows_admin_entry(auth);
    trail.push_back({page, context::page_label(page, lang), context::page_icon(page), crumb_index(page, admin),
                     std::nullopt});
  }
  if (page == "devices" && selected) {
    // A selected id that is not in the list adds no crumb, for example after the lists were
    // reloaded without it.
    for (const quorin_common::models::Device& device : *devices) {
      if (device.id != *selected) continue;
      const std::string serial = pages::devices::device_serial(device);
      trail.push_back(
          {"devices", serial.empty() ? device.name : device.name + " #" + serial, "\ue1b1", 2, device.id});
      break;
    }
  }
  return trail;
}

// Lists the history from its end backwards, but an id keeps the entry's own position: three
// entries give hist:2, hist:1, hist:0. An empty history yields a single placeholder, without the
// separator and the clear entry.
std::vector<MenuItem> history_menu_items(const std::vector<BreadcrumbCrumb>& history, i18n::Lang lang) {
  std::vector<MenuItem> items;
  if (history.empty()) {
    items.push_back({"empty", std::string(i18n::t("breadcrumb.history_empty", lang)), std::nullopt, std::nullopt,
                     true, false});
    return items;
  }
  // The comparison uses the value before the decrement: with size 3 the body runs for 2, 1 and 0,
  // and the unsigned wrap comes after the loop has ended.
  for (std::size_t i = history.size(); i-- > 0;) {
    items.push_back({std::string(kHistoryPrefix) + std::to_string(i), history[i].label, history[i].icon,
                     std::nullopt, false, false});
  }
  items.push_back({"", "", std::nullopt, std::nullopt, false, true});
  items.push_back({"clear", std::string(i18n::t("breadcrumb.clear_history", lang)), "\ue872", std::nullopt, false,
                   false});
  return items;
}

void select_history(const context::AppCtx& app, std::string_view id) {
  if (id == "clear") {
    app.breadcrumbs.set({});
    return;
  }
  if (!id.starts_with(kHistoryPrefix)) return;
  std::string_view digits = id.substr(kHistoryPrefix.size());
  // from_chars accepts no plus sign, so one is removed by hand: "hist:+2" reads as 2, while
  // "hist:++2" is rejected.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  std::size_t index = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  // The digits must reach the very end: "hist:2x" stops early, "hist:-1" fails for an unsigned
  // type, and a number too large sets ec.
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return;
  const std::vector<BreadcrumbCrumb> history = app.breadcrumbs.get_untracked();
  // The history may have shrunk since the menu was drawn, so the index is checked against its
  // present size.
  if (index < history.size()) app.navigate_crumb(history[index]);
}

// Account ids are joined as "s1:a2", the form choose_account splits again. The manage and log-out
// entries are added after the lock is released and appear even when it is poisoned.
std::vector<MenuItem> account_menu_items(const context::AppCtx& app, i18n::Lang lang) {
  std::vector<MenuItem> items;
  {
    auto guard = app.settings->lock();
    if (!guard.poisoned()) {
      for (const config::SavedServer& server : guard->servers) {
        items.push_back({std::string(kServerPrefix) + server.id, "\u2b21 " + server.name, std::nullopt, std::nullopt,
                         true, false});
        const bool active_server = guard->active_server_id == server.id;
        for (const config::SavedAccount& account : server.accounts) {
          // A server remembers an active account of its own, so the dot needs the active server
          // too; otherwise one account per server could be marked.
          const bool active = active_server && server.active_account_id == account.id;
          items.push_back({server.id + ":" + account.id, active ? "\u25cf " + account.username : account.username,
                           "\ue7fd", std::nullopt, false, false});
        }
      }
    }
  }
  items.push_back({"", "", std::nullopt, std::nullopt, false, true});
  items.push_back({"manage", std::string(i18n::t("header.manage_accounts", lang)), "\ue8b8", std::nullopt, false,
                   false});
  items.push_back({"logout", std::string(i18n::t("auth.logout", lang)), "\ue9ba", std::nullopt, false, false});
  return items;
}

// The two fixed ids are tested first; the rest go to choose_account, which ignores ids that name
// no saved account.
void select_account(const context::AppCtx& app, const auth::AuthCtx& auth, std::string_view id) {
  if (id == "logout") {
    auth::log_out(app, auth);
  } else if (id == "manage") {
    app.navigate_to_page("settings", settings_index(shows_admin_entry(auth)));
  } else {
    auth::choose_account(app, auth, id);
  }
}

// Needs both contexts provided beforehand. Each control sits in a Reactive of its own, so a
// changed signal rebuilds the parts that read it and leaves the other parts in place.
lumbra2::widget::StyledWidget<lumbra2::widgets::navigation::TopAppBar> build_header() {
  const Header h{lumbra2::context_provider::use_context<context::AppCtx>(),
                 lumbra2::context_provider::use_context<auth::AuthCtx>()};
  h.fullscreen_on.set(starts_fullscreen(h.app));
  using lumbra2::widgets::containers::Reactive;
  auto bar = lumbra2::widgets::navigation::TopAppBar()
                 .height(lumbra2::zss::Dimension::px(56))
                 .spacing(12)
                 .leading(Reactive([h] { return trail_row(h); }))
                 .action(Reactive([h] { return history_menu(h); }))
                 .action(Reactive([h] { return search_field(h); }))
                 .action(Reactive([h] { return account_chip(h); }))
                 .action(Reactive([h] { return account_menu(h); }))
                 .action(Reactive([h] { return language_button(h); }))
                 .action(Reactive([h] { return fullscreen_button(h); }))
                 .action(Reactive([h] {
                   return header_icon_button_with_bounds("theme-menu-btn", "\ue40a",
                                                         menu_opener(h.theme_menu_open, h.theme_menu_anchor));
                 }))
                 .action(Reactive([h] { return build_theme_menu(h.app, h.theme_menu_open, h.theme_menu_anchor); }));
  return styled(std::move(bar)).class_("app-header");
}

}  // namespace dravik_quorin::components
