/*
 * Exercises the context through its signals, its router and its breadcrumb list. Most tests build
 * a fresh AppCtx from hand-made settings, call the navigation methods and read the signals back
 * with get_untracked. The table-driven ones build a new context for each case, so no selection or
 * history leaks from one case to the next. The tile folder test needs no context; it changes
 * environment variables of the process and restores them at the end.
 */
#include "dravik_quorin/context/app_ctx.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lumbra2/testing/reactive.hpp"

namespace dravik_quorin::context {
namespace {

using config::SavedAccount;
using config::SavedServer;
using config::Settings;
using i18n::Lang;
using lumbra2::signal::use_signal;
using quorin_common::wire::Uuid;

// Two ids used as devices and one as a facility; they differ, so a selection landing in the wrong
// signal shows up.
const Uuid kA = *Uuid::parse("de000000-0000-4000-8000-00000000000a");
const Uuid kB = *Uuid::parse("de000000-0000-4000-8000-00000000000b");
const Uuid kF = *Uuid::parse("fa000000-0000-4000-8000-000000000001");

// The reactive fixture is the base because make() creates signals.
class AppCtxTest : public lumbra2::testing::ReactiveTest {
 protected:
  AppCtx make(const Settings& settings = {}) {
    // Passing a folder explicitly keeps the tests off the default one, which depends on the
    // environment.
    return AppCtx::make(settings, use_signal<std::string>("sheet"), std::filesystem::temp_directory_path() / "unused");
  }
};

// Reduces crumbs to their labels so that a whole history can be compared at once.
std::vector<std::string> labels(const std::vector<BreadcrumbCrumb>& crumbs) {
  std::vector<std::string> out;
  for (const auto& c : crumbs) out.push_back(c.label);
  return out;
}

TEST_F(AppCtxTest, InitialValuesComeFromTheSettings) {
  Settings s;
  s.ui_state.search_query = "котёл";
  s.ui_state.devices_view_mode = 2;
  s.logo_variant = "dravik";
  auto ctx = make(s);
  EXPECT_EQ(ctx.current_page.get_untracked(), "dashboard");
  EXPECT_EQ(ctx.search_query.get_untracked(), "котёл");
  EXPECT_EQ(ctx.devices_view_mode.get_untracked(), 2u);
  EXPECT_EQ(ctx.logo_variant.get_untracked(), "dravik");
  EXPECT_EQ(ctx.theme_css.get_untracked(), "sheet");
  // Neither online nor offline: the state is unknown at the start.
  EXPECT_EQ(ctx.server_online.get_untracked(), std::nullopt);
  EXPECT_EQ(ctx.router->router.current_path(), "dashboard");
  // "admin" is expected among the routes even though it has no label or icon of its own.
  EXPECT_EQ(ctx.router->router.route_names(), (std::vector<std::string>{"dashboard", "facilities", "devices", "readings",
                                                                         "schedules", "admin", "settings"}));
  EXPECT_EQ(ctx.tile_cache->max_tiles, 65'536u);
  EXPECT_EQ(ctx.tile_cache->max_bytes, std::optional<std::uint64_t>(1'073'741'824));
  EXPECT_EQ(ctx.settings->lock()->logo_variant, "dravik");
}

TEST_F(AppCtxTest, LanguageCodes) {
  // Codes match in all-lower or all-upper case only: the mixed "Kz", the unlisted "kk" and the
  // empty string all fall back to Russian.
  const std::pair<const char*, Lang> cases[] = {{"kz", Lang::Kz}, {"KZ", Lang::Kz}, {"en", Lang::En}, {"EN", Lang::En},
                                                {"kk", Lang::Ru}, {"ru", Lang::Ru}, {"Kz", Lang::Ru}, {"", Lang::Ru}};
  for (const auto& [code, want] : cases) {
    Settings s;
    s.language = code;
    EXPECT_EQ(make(s).lang.get_untracked(), want) << code;
  }
}

TEST_F(AppCtxTest, DarkFlagFollowsTheThemeAndACustomThemesBase) {
  struct Case {
    const char* theme;
    std::optional<std::string> custom_base;
    bool dark;
  };
  // The capitalised "Light" rows pin the exact comparison, both for the theme name and for the
  // base. The last row shows that a stored light base is ignored while the theme is "dark".
  const Case cases[] = {
      {"light", {}, false},         {"Light", {}, true},           {"dark", {}, true},
      {"custom", {}, true},         {"custom", "light", false},    {"custom", "dark", true},
      {"custom", "Light", true},    {"dark", "light", true},
  };
  for (const auto& c : cases) {
    Settings s;
    s.theme = c.theme;
    // A missing base means no custom theme is stored at all, which is how the bare "custom" row
    // comes to be dark.
    if (c.custom_base) s.custom_theme = theme_data::CustomTheme{*c.custom_base, {}};
    EXPECT_EQ(make(s).is_dark.get_untracked(), c.dark) << c.theme << " " << c.custom_base.value_or("-");
  }
}

TEST_F(AppCtxTest, ActiveAccountOnlyOfTheActiveServer) {
  SavedServer one{"s1", "One", "http://h:1", {SavedAccount{"a1", "admin", {}, {}}}, "a1"};
  SavedServer bare{"s2", "Two", "http://h:2", {}, std::nullopt};
  struct Case {
    std::optional<std::string> active;
    std::optional<std::string> account;
  };
  // Covers a server with an active account, one without, an id that matches no server, and no
  // active server.
  const Case cases[] = {{"s1", "a1"}, {"s2", std::nullopt}, {"nope", std::nullopt}, {std::nullopt, std::nullopt}};
  for (const auto& c : cases) {
    Settings s;
    s.servers = {one, bare};
    s.active_server_id = c.active;
    auto ctx = make(s);
    // The server id is passed on as stored, even "nope"; only the account lookup checks that the
    // server exists.
    EXPECT_EQ(ctx.active_server_id.get_untracked(), c.active);
    EXPECT_EQ(ctx.active_account_id.get_untracked(), c.account) << c.active.value_or("-");
  }
}

TEST_F(AppCtxTest, PageLabelsAndIcons) {
  EXPECT_EQ(page_label("devices", Lang::Ru), std::string(i18n::t("page.devices", Lang::Ru)));
  EXPECT_EQ(page_label("devices", Lang::En), std::string(i18n::t("page.devices", Lang::En)));
  EXPECT_EQ(page_label("admin", Lang::En), "admin");
  EXPECT_EQ(page_label("whatever", Lang::Kz), "whatever");
  EXPECT_EQ(page_icon("dashboard"), "\uE871");
  EXPECT_EQ(page_icon("settings"), "\uE8B8");
  // Ids are case-sensitive, so "Dashboard" gets the fallback glyph, as "admin" does for want of a
  // row.
  EXPECT_EQ(page_icon("Dashboard"), "\uE88E");
  EXPECT_EQ(page_icon("admin"), "\uE88E");
}

TEST_F(AppCtxTest, ReadingsOfTwoDevicesAreTwoCrumbsAndTheFacilityStays) {
  auto ctx = make();
  ctx.selected_facility.set(kF);
  ctx.navigate_to_readings_for_device(kA, "A");
  ctx.navigate_to_readings_for_device(kB, "B");
  // The repeat for the same device must refresh the last crumb and not add a third.
  ctx.navigate_to_readings_for_device(kB, "B");
  const std::string readings(i18n::t("btn.readings", Lang::Ru));
  EXPECT_EQ(labels(ctx.breadcrumbs.get_untracked()),
            (std::vector<std::string>{readings + " — A", readings + " — B"}));
  EXPECT_EQ(ctx.selected_device.get_untracked(), kB);
  // Set before the navigation and still there, unlike after navigate_to_page, which clears it.
  EXPECT_EQ(ctx.selected_facility.get_untracked(), kF);
  EXPECT_EQ(ctx.current_page.get_untracked(), "readings");
  EXPECT_EQ(ctx.sidebar_index.get_untracked(), 3u);
  EXPECT_EQ(ctx.breadcrumbs.get_untracked().back().entity, kB);
}

TEST_F(AppCtxTest, APageTwiceLeavesTheRouterHistoryAndRefreshesItsCrumb) {
  auto ctx = make();
  ctx.selected_device.set(kA);
  ctx.navigate_to_page("devices", 2);
  // Switching the language between two visits makes the refreshed label visible in the single
  // crumb.
  ctx.lang.set(Lang::En);
  ctx.navigate_to_page("devices", 2);
  // The second visit adds nothing to the router's own history, which begins with the starting
  // page.
  EXPECT_EQ(ctx.router->router.history(), (std::vector<std::string>{"dashboard", "devices"}));
  ASSERT_EQ(ctx.breadcrumbs.get_untracked().size(), 1u);
  EXPECT_EQ(ctx.breadcrumbs.get_untracked()[0].label, std::string(i18n::t("page.devices", Lang::En)));
  EXPECT_EQ(ctx.selected_device.get_untracked(), std::nullopt);
}

TEST_F(AppCtxTest, HistoryKeepsTheLastThirty) {
  auto ctx = make();
  // Each page name is different, because equal neighbours would be merged. The 31 pushes run from
  // p0 to p30, and p0 is the one dropped.
  for (int i = 0; i < 31; ++i) ctx.push_history(BreadcrumbCrumb{"p" + std::to_string(i), "L", "\uE88E", 0, {}});
  const auto crumbs = ctx.breadcrumbs.get_untracked();
  ASSERT_EQ(crumbs.size(), 30u);
  EXPECT_EQ(crumbs.front().page, "p1");
  EXPECT_EQ(crumbs.back().page, "p30");
  ctx.clear_history();
  EXPECT_TRUE(ctx.breadcrumbs.get_untracked().empty());
}

TEST_F(AppCtxTest, ACrumbSelectsItsEntityOnItsOwnPage) {
  struct Case {
    const char* page;
    std::optional<Uuid> entity;
    std::optional<Uuid> device, facility;
  };
  // The "readings" row holds a device id and still expects no selection; the last row is a plain
  // page crumb without an entity.
  const Case cases[] = {
      {"facilities", kF, std::nullopt, kF},
      {"devices", kA, kA, std::nullopt},
      {"readings", kA, std::nullopt, std::nullopt},
      {"devices", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto ctx = make();
    // Both selections start out filled, so a case that expects nullopt proves the value was
    // cleared and not merely never set.
    ctx.selected_device.set(kB);
    ctx.selected_facility.set(kB);
    ctx.navigate_crumb(BreadcrumbCrumb{c.page, "x", "\uE88E", 1, c.entity});
    EXPECT_EQ(ctx.selected_device.get_untracked(), c.device) << c.page;
    EXPECT_EQ(ctx.selected_facility.get_untracked(), c.facility) << c.page;
    EXPECT_EQ(ctx.current_page.get_untracked(), c.page);
    // Returning to a crumb must not record a new one.
    EXPECT_TRUE(ctx.breadcrumbs.get_untracked().empty());
  }
}

TEST(TileCacheFolder, CacheHomeThenHomeThenTheWorkingFolder) {
  const char* saved_cache = std::getenv("XDG_CACHE_HOME");
  const char* saved_home = std::getenv("HOME");
  // Copied before the first setenv, which may invalidate what getenv returned; afterwards the two
  // pointers only tell whether a variable was set.
  const std::string cache = saved_cache ? saved_cache : "", home = saved_home ? saved_home : "";
  ::setenv("XDG_CACHE_HOME", "/c", 1);
  ::setenv("HOME", "/h", 1);
  EXPECT_EQ(tile_cache_folder(), std::filesystem::path("/c/dravik_quorin/tiles"));
  ::setenv("XDG_CACHE_HOME", "", 1);
  // An empty XDG_CACHE_HOME is treated as missing, so HOME decides.
  EXPECT_EQ(tile_cache_folder(), std::filesystem::path("/h/.cache/dravik_quorin/tiles"));
  ::unsetenv("HOME");
  EXPECT_EQ(tile_cache_folder(), std::filesystem::path("./cache/tiles"));
  if (saved_cache) ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  else ::unsetenv("XDG_CACHE_HOME");
  // No else branch is needed, as HOME is already unset at this point.
  if (saved_home) ::setenv("HOME", home.c_str(), 1);
}

}  // namespace
}  // namespace dravik_quorin::context
