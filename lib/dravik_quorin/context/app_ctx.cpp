/*
 * Builds the application context from the stored settings and moves the user between pages.
 * AppCtx::make seeds the signals, the router and the tile cache, with "dashboard" as the starting
 * page in both the router and current_page. The navigation methods go through
 * navigate_with_sidebar, which keeps the sidebar index, the page signal and the router in step.
 * Each then adjusts the selections in its own way, and those that open a new place record it with
 * push_history, while returning to a crumb records nothing.
 */
#include "dravik_quorin/context/app_ctx.hpp"

#include <cstdlib>
#include <utility>

#include "lumbra2/signal/signal.hpp"
#include "support/log.hpp"

namespace dravik_quorin::context {

namespace {

using lumbra2::signal::SharedValue;
using lumbra2::signal::use_signal;

// Ties a page id to its translation key and its icon glyph.
struct PageRow {
  std::string_view id;
  std::string_view key;
  std::string_view icon;
};

// "admin" is a route in page_ids() but has no row here, so it shows its bare id and the fallback
// icon. Because of that gap the positions differ after "schedules": "settings" is 5 here and 6
// among the routes, so do not index this table with a route's position.
constexpr PageRow kPages[] = {
    {"dashboard", "page.dashboard", "\uE871"}, {"facilities", "page.facilities", "\uE7F1"},
    {"devices", "page.devices", "\uE1B1"},     {"readings", "page.readings", "\uE6E1"},
    {"schedules", "page.schedules", "\uE8B5"}, {"settings", "page.settings", "\uE8B8"},
};
constexpr std::string_view kOtherIcon = "\uE88E";
constexpr std::string_view kReadingsIcon = "\uE6E1";
// Position of "readings" in page_ids(), counted from zero; it has to change if the routes are
// reordered.
constexpr std::size_t kReadingsIndex = 3;

// Exact match on the id; null when there is no row. The pointer refers to the static table and
// stays valid.
const PageRow* find_page(std::string_view id) {
  for (const auto& row : kPages)
    if (row.id == id) return &row;
  return nullptr;
}

// A variable set to the empty string counts as unset; both give an empty path.
std::filesystem::path env_path(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? std::filesystem::path(value) : std::filesystem::path();
}

}  // namespace

// The order is handed to the router as it stands, and the first id is the page make() starts on.
const std::vector<std::string>& page_ids() {
  static const std::vector<std::string> ids = {"dashboard", "facilities", "devices", "readings",
                                               "schedules", "admin",      "settings"};
  return ids;
}

std::string page_label(std::string_view page, i18n::Lang lang) {
  if (const auto* row = find_page(page)) return std::string(i18n::t(row->key, lang));
  return std::string(page);
}

std::string page_icon(std::string_view page) {
  if (const auto* row = find_page(page)) return std::string(row->icon);
  return std::string(kOtherIcon);
}

// With XDG_CACHE_HOME=/c this gives /c/dravik_quorin/tiles; with only HOME=/h,
// /h/.cache/dravik_quorin/tiles. The relative fallback leaves out the application's own folder
// name.
std::filesystem::path tile_cache_folder() {
  auto base = env_path("XDG_CACHE_HOME");
  if (base.empty()) {
    auto home = env_path("HOME");
    if (!home.empty()) base = home / ".cache";
  }
  if (base.empty()) return std::filesystem::path(".") / "cache" / "tiles";
  return base / "dravik_quorin" / "tiles";
}

// Dark is the default: an unknown name, "Light" with a capital, or "custom" without a stored theme
// all give true. The stored base counts only while the theme is "custom".
bool starts_dark(const config::Settings& settings) {
  if (settings.theme == "light") return false;
  if (settings.theme == "custom" && settings.custom_theme && settings.custom_theme->base == "light") return false;
  return true;
}

// Empty when no server is active, when the active id matches no saved server, or when that server
// has no active account.
std::optional<std::string> initial_account_id(const config::Settings& settings) {
  if (!settings.active_server_id) return std::nullopt;
  for (const auto& server : settings.servers)
    if (server.id == *settings.active_server_id) return server.active_account_id;
  return std::nullopt;
}

AppCtx AppCtx::make(const config::Settings& settings, Signal<std::string> theme_css, const std::filesystem::path& tiles) {
  auto cache = std::make_shared<lumbra2::widgets::visual::map_view::TileCache>(tiles);
  // Both limits are set before the cache is shared through the context.
  cache->max_tiles = kTileCacheMaxTiles;
  cache->max_bytes = kTileCacheMaxBytes;
  const auto& ui = settings.ui_state;
  return AppCtx{
      .router = lumbra2::widgets::navigation::make_router(page_ids(), "dashboard"),
      .settings = config::SharedSettings::make(settings.clone()),
      .tile_cache = std::move(cache),
      .sidebar_index = use_signal<std::size_t>(0),
      .current_page = use_signal<std::string>("dashboard"),
      .selected_device = use_signal<std::optional<Uuid>>(std::nullopt),
      .selected_facility = use_signal<std::optional<Uuid>>(std::nullopt),
      .breadcrumbs = use_signal(std::vector<BreadcrumbCrumb>{}),
      .devices = use_signal(SharedValue<std::vector<quorin_common::models::Device>>{}),
      .recent_readings = use_signal(std::vector<quorin_common::models::Reading>{}),
      .schedules = use_signal(std::vector<quorin_common::models::PollSchedule>{}),
      .theme_css = theme_css,
      .is_dark = use_signal(starts_dark(settings)),
      .lang = use_signal(i18n::parse_lang_code(settings.language)),
      .search_query = use_signal(ui.search_query),
      .facilities = use_signal(SharedValue<std::vector<quorin_common::models::Facility>>{}),
      .show_add_device = use_signal(false),
      .show_add_facility = use_signal(false),
      .scheduler_config = use_signal(quorin_common::models::SchedulerConfig::default_()),
      .server_online = use_signal<std::optional<bool>>(std::nullopt),
      .custom_theme = use_signal(settings.custom_theme),
      .zss_overrides = use_signal(settings.zss_overrides.value_or(theme_data::ZssOverrides{})),
      .saved_themes = use_signal(settings.saved_themes),
      .active_theme_id = use_signal(settings.active_theme_id),
      .device_filters = use_signal(ui.device_filters.value_or(pages::devices::DeviceFilters{})),
      .devices_view_mode = use_signal(static_cast<std::size_t>(ui.devices_view_mode)),
      .facilities_view_mode = use_signal(static_cast<std::size_t>(ui.facilities_view_mode)),
      .active_server_id = use_signal(settings.active_server_id),
      .active_account_id = use_signal(initial_account_id(settings)),
      .scheduler_state = use_signal(quorin_common::protocol::ws::SchedulerState::Stopped),
      .scheduler_journal = use_signal(std::vector<SchedulerJournalEntry>{}),
      .traffic = use_signal(std::vector<quorin_common::models::DeviceTrafficDto>{}),
      .scheduler_panel_open = use_signal(false),
      .reading_statuses =
          use_signal(std::unordered_map<Uuid, quorin_common::models::DeviceReadingStatus>{}),
      .logo_variant = use_signal(settings.logo_variant),
  };
}

// Leaves selections and breadcrumbs alone, so the callers decide about both. The lock is taken
// after the two signals are set and covers just the router call.
void AppCtx::navigate_with_sidebar(std::string_view page, std::size_t index) const {
  support::log::info(kAppCtxTarget, "Навигация: route={}, idx={}", page, index);
  sidebar_index.set(index);
  current_page.set(std::string(page));
  std::lock_guard lock(router->mutex);
  router->router.navigate(std::string(page));
}

void AppCtx::navigate_to_page(std::string_view page, std::size_t index) const {
  selected_device.set(std::nullopt);
  selected_facility.set(std::nullopt);
  navigate_with_sidebar(page, index);
  // The label is translated now and stored as text; a later language change shows in the crumb
  // only when the same place is recorded again.
  const auto language = lang.get_untracked();
  push_history(BreadcrumbCrumb{std::string(page), page_label(page, language), page_icon(page), index, std::nullopt});
}

// Goes back without recording a crumb. An entity is selected only on "devices" or "facilities"; a
// "readings" crumb carries a device id, yet it clears both selections.
void AppCtx::navigate_crumb(const BreadcrumbCrumb& crumb) const {
  navigate_with_sidebar(crumb.page, crumb.sidebar_index);
  if (crumb.entity) {
    selected_device.set(crumb.page == "devices" ? crumb.entity : std::nullopt);
    selected_facility.set(crumb.page == "facilities" ? crumb.entity : std::nullopt);
  } else {
    selected_device.set(std::nullopt);
    selected_facility.set(std::nullopt);
  }
}

// The crumb carries the device id as its entity, so the readings of two devices are two places in
// the history. selected_facility is not touched.
void AppCtx::navigate_to_readings_for_device(const Uuid& device_id, std::string_view device_name) const {
  const auto language = lang.get_untracked();
  selected_device.set(device_id);
  navigate_with_sidebar("readings", kReadingsIndex);
  std::string label(i18n::t("btn.readings", language));
  label += " — ";
  label += device_name;
  push_history(BreadcrumbCrumb{"readings", std::move(label), std::string(kReadingsIcon), kReadingsIndex, device_id});
}

void AppCtx::push_history(BreadcrumbCrumb crumb) const {
  breadcrumbs.update([&](std::vector<BreadcrumbCrumb>& list) {
    // Only the last entry is compared, so going A, B, A leaves three crumbs, while A, A leaves one
    // with the newer label, icon and index.
    if (!list.empty() && list.back().same_place(crumb)) {
      list.back().label = std::move(crumb.label);
      list.back().icon = std::move(crumb.icon);
      list.back().sidebar_index = crumb.sidebar_index;
      return;
    }
    list.push_back(std::move(crumb));
    // Drops the oldest entries from the front: with a limit of 30, the 31st push erases one.
    if (list.size() > kHistoryLimit) list.erase(list.begin(), list.end() - kHistoryLimit);
  });
}

void AppCtx::clear_history() const { breadcrumbs.set({}); }

}  // namespace dravik_quorin::context
