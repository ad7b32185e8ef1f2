#pragma once
// The application context: the router, the shared settings, the tile cache
// and the app-wide signals every page and shell part reads and writes. One
// value is provided once; copies share everything.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dravik_quorin/config/mutate.hpp"
#include "dravik_quorin/config/settings.hpp"
#include "dravik_quorin/context/journal_entry.hpp"
#include "dravik_quorin/i18n/translations.hpp"
#include "dravik_quorin/live_updates.hpp"
#include "dravik_quorin/pages/devices/filters.hpp"
#include "dravik_quorin/theme_data/palette.hpp"
#include "lumbra2/signal/signal.hpp"
#include "lumbra2/widgets/navigation/router.hpp"
#include "lumbra2/widgets/visual/map_view/tile_cache.hpp"
#include "quorin_common/models/device.hpp"
#include "quorin_common/models/facility.hpp"
#include "quorin_common/models/reading.hpp"
#include "quorin_common/models/reading_status.hpp"
#include "quorin_common/models/schedule.hpp"
#include "quorin_common/models/scheduler_config.hpp"
#include "quorin_common/models/traffic_stats.hpp"
#include "quorin_common/protocol/ws.hpp"
#include "quorin_common/wire/uuid.hpp"

namespace dravik_quorin::context {

inline constexpr std::string_view kAppCtxTarget = "dravik_quorin::context";
inline constexpr std::size_t kHistoryLimit = 30;
inline constexpr std::uint64_t kTileCacheMaxTiles = 65'536;
inline constexpr std::uint64_t kTileCacheMaxBytes = 1'073'741'824;

// One navigation history entry.
struct BreadcrumbCrumb {
  std::string page;
  std::string label;
  std::string icon;
  std::size_t sidebar_index = 0;
  std::optional<quorin_common::wire::Uuid> entity;

  // Same page and same entity; label, icon and index may differ.
  [[nodiscard]] bool same_place(const BreadcrumbCrumb& other) const {
    return page == other.page && entity == other.entity;
  }
  friend bool operator==(const BreadcrumbCrumb&, const BreadcrumbCrumb&) = default;
};

// The routes in the router's order.
[[nodiscard]] const std::vector<std::string>& page_ids();
// The translated label; an unknown id is itself.
[[nodiscard]] std::string page_label(std::string_view page, i18n::Lang lang);
// One icon-font glyph; exact, case-sensitive ids.
[[nodiscard]] std::string page_icon(std::string_view page);

// $XDG_CACHE_HOME, else $HOME/.cache, then "dravik_quorin/tiles"; without
// either, "./cache/tiles".
[[nodiscard]] std::filesystem::path tile_cache_folder();

template <class T>
using Signal = lumbra2::signal::RwSignal<T>;
using Uuid = quorin_common::wire::Uuid;
using FacilitiesSignal =
    Signal<lumbra2::signal::SharedValue<std::vector<quorin_common::models::Facility>>>;

struct AppCtx {
  std::shared_ptr<lumbra2::widgets::navigation::SharedRouter> router;
  std::shared_ptr<config::SharedSettings> settings;
  std::shared_ptr<lumbra2::widgets::visual::map_view::TileCache> tile_cache;
  Signal<std::size_t> sidebar_index;
  Signal<std::string> current_page;
  Signal<std::optional<Uuid>> selected_device;
  Signal<std::optional<Uuid>> selected_facility;
  Signal<std::vector<BreadcrumbCrumb>> breadcrumbs;
  DevicesSignal devices;
  RecentReadingsSignal recent_readings;
  Signal<std::vector<quorin_common::models::PollSchedule>> schedules;
  Signal<std::string> theme_css;
  Signal<bool> is_dark;
  Signal<i18n::Lang> lang;
  Signal<std::string> search_query;
  FacilitiesSignal facilities;
  Signal<bool> show_add_device;
  Signal<bool> show_add_facility;
  Signal<quorin_common::models::SchedulerConfig> scheduler_config;
  Signal<std::optional<bool>> server_online;
  Signal<std::optional<theme_data::CustomTheme>> custom_theme;
  Signal<theme_data::ZssOverrides> zss_overrides;
  Signal<std::vector<theme_data::NamedTheme>> saved_themes;
  Signal<std::optional<std::string>> active_theme_id;
  Signal<pages::devices::DeviceFilters> device_filters;
  Signal<std::size_t> devices_view_mode;
  Signal<std::size_t> facilities_view_mode;
  Signal<std::optional<std::string>> active_server_id;
  Signal<std::optional<std::string>> active_account_id;
  Signal<quorin_common::protocol::ws::SchedulerState> scheduler_state;
  JournalSignal scheduler_journal;
  Signal<std::vector<quorin_common::models::DeviceTrafficDto>> traffic;
  Signal<bool> scheduler_panel_open;
  ReadingStatusesSignal reading_statuses;
  Signal<std::string> logo_variant;

  // UI thread: every signal made from `settings`; `theme_css` is the
  // start-up's own sheet signal. The tile cache opens in `tiles`.
  [[nodiscard]] static AppCtx make(const config::Settings& settings, Signal<std::string> theme_css,
                                   const std::filesystem::path& tiles = tile_cache_folder());

  // Page and sidebar only: selections and history stay.
  void navigate_with_sidebar(std::string_view page, std::size_t index) const;
  // Clears the selections and records the page in the history.
  void navigate_to_page(std::string_view page, std::size_t index) const;
  // Back to a history entry; selects its entity on its own page.
  void navigate_crumb(const BreadcrumbCrumb& crumb) const;
  // Keeps the selected facility.
  void navigate_to_readings_for_device(const Uuid& device_id, std::string_view device_name) const;
  // The same place as the last entry refreshes it; at most kHistoryLimit.
  void push_history(BreadcrumbCrumb crumb) const;
  void clear_history() const;
};

// The theme flag start-up gives: light for "light", and for "custom" when
// its stored base is exactly "light".
[[nodiscard]] bool starts_dark(const config::Settings& settings);
// The active server's active account id, when the active server exists.
[[nodiscard]] std::optional<std::string> initial_account_id(const config::Settings& settings);

}  // namespace dravik_quorin::context
