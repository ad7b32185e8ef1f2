#include "dravik_quorin/app/root_view.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "dravik_quorin/auth/auth_ctx.hpp"
#include "dravik_quorin/context/app_ctx.hpp"
#include "dravik_quorin/testing/config_home.hpp"
#include "dravik_quorin/testing/element_outline.hpp"
#include "lumbra2/context_provider/context_provider.hpp"
#include "lumbra2/testing/reactive.hpp"
#include "lumbra2/testing/widget_fixtures.hpp"

namespace dravik_quorin::app {
namespace {

using lumbra2::signal::use_signal;
using lumbra2::testing::WidgetRig;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr lumbra2::widget::TickDuration kFrame = std::chrono::milliseconds(16);

using testing::outline;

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
  std::string frame() {
    rig_->frame(1280, 800);
    (void)rig_->tree.animate(kFrame);
    rig_->frame(1280, 800);
    std::string out;
    outline(rig_->tree, rig_->root, 0, out);
    return out;
  }
  void log_in() {
    quorin_common::protocol::auth::UserInfo user;
    user.username = "admin";
    auth_->session.set(auth::revalidated_session("t", user));
  }
  void go(const std::string& page) {
    std::lock_guard lock(app_->router->mutex);
    app_->router->router.navigate(page);
  }

  testing::ConfigHome home_;
  std::optional<context::AppCtx> app_;
  std::optional<auth::AuthCtx> auth_;
  std::unique_ptr<lumbra2::widget::Widget> root_;
  std::optional<WidgetRig> rig_;
};

// The frame around the routed page up to the status bar: sidebar and header
// are empty boxes for now.
std::string frame_tree(const std::string& title) {
  return "DecoratedBox .grow\n"
         "  Reactive -\n"
         "    DecoratedBox .grow\n"
         "      Row -\n"
         "        DecoratedBox -\n"
         "        DecoratedBox .grow\n"
         "          Column -\n"
         "            DecoratedBox -\n"
         "            DecoratedBox .grow\n"
         "              DecoratedBox .content-area\n"
         "                RouterView -\n" +
         (title.empty() ? std::string()
                        : "                  Padding -\n"
                          "                    Reactive -\n"
                          "                      Text .page-title \"" + title + "\"\n") +
         "            DecoratedBox .status-bar\n";
}

// The outline up to the status bar's own line.
std::string cut(const std::string& tree) {
  const std::string bar = "            DecoratedBox .status-bar\n";
  const std::size_t at = tree.find(bar);
  return at == std::string::npos ? tree : tree.substr(0, at + bar.size());
}

TEST_F(RootViewTest, TheSessionChoosesBetweenLoginAndFrame) {
  const std::string login = frame();
  EXPECT_THAT(login, HasSubstr("DecoratedBox .grow\n  Reactive -\n    DecoratedBox .grow\n"));
  EXPECT_THAT(login, Not(HasSubstr("RouterView")));

  log_in();
  const std::string dashboard = frame();
  EXPECT_EQ(cut(dashboard), frame_tree("Dashboard"));
  EXPECT_THAT(dashboard, HasSubstr("\"Версия 0.1.2\""));
  EXPECT_THAT(login, Not(HasSubstr("status-bar")));

  go("settings");
  EXPECT_EQ(cut(frame()), frame_tree("Настройки")) << "the frame stays, the page changes";

  auth_->session.set(std::nullopt);
  EXPECT_EQ(frame(), login);
}

// Every route has its page, each titled in the current language.
TEST_F(RootViewTest, EveryRouteShowsItsTitle) {
  log_in();
  for (const std::string& page : context::page_ids()) {
    go(page);
    EXPECT_EQ(cut(frame()), frame_tree(context::page_label(page, i18n::Lang::Ru))) << page;
  }
  app_->lang.set(i18n::Lang::En);
  EXPECT_EQ(cut(frame()), frame_tree(context::page_label(context::page_ids().back(), i18n::Lang::En)));
}

TEST_F(RootViewTest, AnUnknownRouteLeavesTheContentAreaEmpty) {
  log_in();
  go("nowhere");
  EXPECT_EQ(cut(frame()), frame_tree(""));
}

}  // namespace
}  // namespace dravik_quorin::app
