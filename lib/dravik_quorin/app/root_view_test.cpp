/*
 * Drives the root view through logins, route changes, a language change and filter changes, and
 * compares the result as text. frame() draws the tree and returns its outline, indented two spaces
 * a level; shallow() cuts that down to the frame and content() cuts out the routed page. The tests
 * change state through the shared contexts and then draw again or run the effects, so that the
 * tree and the settings file catch up.
 */
#include "dravik_quorin/app/root_view.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <string>

#include "dravik_quorin/auth/auth_ctx.hpp"
#include "dravik_quorin/context/app_ctx.hpp"
#include "dravik_quorin/testing/config_home.hpp"
#include "dravik_quorin/testing/element_outline.hpp"
#include "lumbra2/context_provider/context_provider.hpp"
#include "lumbra2/signal/effect.hpp"
#include "lumbra2/testing/reactive.hpp"
#include "lumbra2/testing/widget_fixtures.hpp"

namespace dravik_quorin::app {
namespace {

using lumbra2::signal::use_signal;
using lumbra2::testing::WidgetRig;
using ::testing::HasSubstr;
using ::testing::Not;

// The time by which frame() advances the animations between its two passes; 16 ms is about one
// frame at 60 Hz.
constexpr lumbra2::widget::TickDuration kFrame = std::chrono::milliseconds(16);

using testing::outline;

// The root view under both contexts, with no session at the start. A test logs in first if it
// needs the frame.
class RootViewTest : public lumbra2::testing::ReactiveTest {
 protected:
  void SetUp() override {
    ReactiveTest::SetUp();
    config::Settings s;
    app_.emplace(context::AppCtx::make(s, use_signal<std::string>(""), home_.root() / "tiles"));
    auth_.emplace(auth::AuthCtx::make(s));
    lumbra2::context_provider::provide_context(*app_);
    lumbra2::context_provider::provide_context(*auth_);
    root_ = build_root_view();
    rig_.emplace(*root_);
  }
  // Draws twice with an animation step in between, so that the outline shows the tree as it stands
  // after that step. The size is the one configure_builder gives the window.
  std::string frame() {
    rig_->frame(1280, 800);
    (void)rig_->tree.animate(kFrame);
    rig_->frame(1280, 800);
    std::string out;
    outline(rig_->tree, rig_->root, 0, out);
    return out;
  }
  // Sets the session signal directly, so the login form takes no part.
  void log_in() {
    quorin_common::protocol::auth::UserInfo user;
    user.username = "admin";
    auth_->session.set(auth::revalidated_session("t", user));
  }
  // The lock ends with this function, so it is not held when the next frame() draws the new page.
  void go(const std::string& page) {
    std::lock_guard lock(app_->router->mutex);
    app_->router->router.navigate(page);
  }

  // Members are destroyed in reverse order: the rig before the root it was made from, then the
  // contexts, then the config home.
  testing::ConfigHome home_;
  std::optional<context::AppCtx> app_;
  std::optional<auth::AuthCtx> auth_;
  std::unique_ptr<lumbra2::widget::Widget> root_;
  std::optional<WidgetRig> rig_;
};

// The frame's outline down to its slots: sidebar, header, content, status bar.
constexpr const char* kFrameOutline =
    "DecoratedBox .grow\n"
    "  Reactive -\n"
    "    DecoratedBox .grow\n"
    "      Row -\n"
    "        Sidebar .icon-rail\n"
    "          Column -\n"
    "            Padding -\n"
    "            Padding -\n"
    "          DecoratedBox .grow\n"
    "            Reactive -\n"
    "          Reactive -\n"
    "            Tooltip .sidebar-tooltip\n"
    "        DecoratedBox .grow\n"
    "          Column -\n"
    "            TopAppBar .app-header\n"
    "            DecoratedBox .grow\n"
    "            DecoratedBox .status-bar\n";

// Counts the leading spaces. A blank line gives npos, which shallow() drops as too deep.
std::size_t indent(std::string_view line) { return line.find_first_not_of(' '); }

// The lines of the outline at most `depth` levels deep.
std::string shallow(const std::string& tree, std::size_t depth) {
  // Depth 6 keeps indents up to 12 spaces. The "grow" box around the content is at 12 and stays;
  // the content area at 14 goes, with the page under it, so the result does not depend on the
  // route.
  std::string out;
  std::istringstream in(tree);
  for (std::string line; std::getline(in, line);)
    if (indent(line) <= 2 * depth) out += line + "\n";
  return out;
}

// The routed page: the content area's subtree, unindented to it.
std::string content(const std::string& tree) {
  std::istringstream in(tree);
  std::string out;
  // npos means that the content area has not been reached yet; a tree without one gives an empty
  // string.
  std::size_t base = std::string::npos;
  for (std::string line; std::getline(in, line);) {
    if (base == std::string::npos) {
      if (line.find("DecoratedBox .content-area") != std::string::npos) base = indent(line);
      continue;
    }
    // A line no deeper than the content area is past its subtree: in the frame that is the status
    // bar at 12, against 14.
    if (indent(line) <= base) break;
    // With the content area at 14, its child at 16 loses 16 characters and starts at column 0.
    out += line.substr(base + 2) + "\n";
  }
  return out;
}

// A title page, inside the reactive element every route's page is built in.
std::string page(const std::string& title) {
  return "RouterView -\n"
         "  Reactive -\n"
         "    Padding -\n"
         "      Reactive -\n"
         "        Text .page-title \"" + title + "\"\n";
}

TEST_F(RootViewTest, TheSessionChoosesBetweenLoginAndFrame) {
  const std::string login = frame();
  EXPECT_THAT(login, HasSubstr("DecoratedBox .grow\n  Reactive -\n    DecoratedBox .grow\n"));
  EXPECT_THAT(login, Not(HasSubstr("RouterView")));

  EXPECT_THAT(login, Not(HasSubstr("status-bar")));
  EXPECT_THAT(login, Not(HasSubstr("TopAppBar")));
  EXPECT_THAT(login, Not(HasSubstr("Sidebar")));

  log_in();
  const std::string dashboard = frame();
  EXPECT_EQ(shallow(dashboard, 6), kFrameOutline);
  // No go() has run yet: the dashboard is the route the router starts on.
  EXPECT_EQ(content(dashboard), page("Dashboard"));
  EXPECT_THAT(dashboard, HasSubstr("\"Версия 0.1.2\""));
  EXPECT_THAT(dashboard, HasSubstr("Text .account-chip-text \"admin\""));

  go("settings");
  const std::string settings = frame();
  EXPECT_EQ(shallow(settings, 6), kFrameOutline) << "the frame stays, the page changes";
  EXPECT_EQ(content(settings), page("Настройки"));

  // Logging out must give exactly the first outline again, with nothing left of the frame.
  auth_->session.set(std::nullopt);
  EXPECT_EQ(frame(), login);
}

// Every route but the devices page has its title page, in the current
// language.
TEST_F(RootViewTest, EveryRouteShowsItsTitle) {
  log_in();
  // An id in page_ids() without a route in build_content fails here, as its content area would
  // hold no page.
  for (const std::string& id : context::page_ids()) {
    if (id == "devices") continue;
    go(id);
    EXPECT_EQ(content(frame()), page(context::page_label(id, i18n::Lang::Ru))) << id;
  }
  // The last id is still the current route, so its title must turn English without any navigation.
  app_->lang.set(i18n::Lang::En);
  EXPECT_EQ(content(frame()), page(context::page_label(context::page_ids().back(), i18n::Lang::En)));
}

TEST_F(RootViewTest, TheDevicesPageWritesItsFiltersOnlyWhileShown) {
  log_in();
  go("devices");
  const std::string devices = frame();
  EXPECT_THAT(content(devices), HasSubstr("RouterView -\n  Reactive -\n    Padding -\n      DecoratedBox .grow\n"));
  EXPECT_THAT(devices, HasSubstr("Text .devices-count \"Приборов: 0\""));
  EXPECT_THAT(home_.read().value_or(""), HasSubstr("\"sort_order\": \"name_asc\""));

  pages::devices::DeviceFilters by_errors;
  by_errors.sort_order = pages::devices::DeviceSortOrder::ErrorsDesc;
  app_->device_filters.set(by_errors);
  // No frame is drawn at this point, so the pending effects are run by hand before the file is
  // read.
  lumbra2::signal::drain_and_run_effects();
  EXPECT_THAT(home_.read().value_or(""), HasSubstr("\"sort_order\": \"errors_desc\""));

  go("dashboard");
  EXPECT_EQ(content(frame()), page("Dashboard"));
  // A live effect would write name_asc again, so errors_desc staying in the file shows that
  // leaving the page ended it.
  app_->device_filters.set(pages::devices::DeviceFilters{});
  lumbra2::signal::drain_and_run_effects();
  EXPECT_THAT(home_.read().value_or(""), HasSubstr("\"sort_order\": \"errors_desc\""))
      << "the page's effect ended with it";
}

TEST_F(RootViewTest, AnUnknownRouteLeavesTheContentAreaEmpty) {
  log_in();
  // The router takes an id that no route matches; the view then has no child and the frame around
  // it is unchanged.
  go("nowhere");
  const std::string tree = frame();
  EXPECT_EQ(shallow(tree, 6), kFrameOutline);
  EXPECT_EQ(content(tree), "RouterView -\n");
}

}  // namespace
}  // namespace dravik_quorin::app
