/*
 * Mounts the bar on a real application context, sets signals on that context and reads the result
 * from the element outline. One test walks the connection, scheduler and language states; the
 * other clicks the scheduler button and watches the panel flag. A new frame is drawn after the
 * signals change and before the outline is read.
 */
#include "dravik_quorin/components/status_bar.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "dravik_quorin/context/app_ctx.hpp"
#include "dravik_quorin/testing/config_home.hpp"
#include "dravik_quorin/testing/element_outline.hpp"
#include "lumbra2/context_provider/context_provider.hpp"
#include "lumbra2/testing/reactive.hpp"
#include "lumbra2/testing/widget_fixtures.hpp"
#include "lumbra2/widgets/visual/icon.hpp"

namespace dravik_quorin::components {
namespace {

using lumbra2::core::ElementId;
using quorin_common::protocol::ws::SchedulerState;
using ::testing::HasSubstr;

// Members are destroyed in reverse order, so the rig goes before the bar, the bar before the
// context, and the config home last.
class StatusBarTest : public lumbra2::testing::ReactiveTest {
 protected:
  void SetUp() override {
    ReactiveTest::SetUp();
    // The order matters: build_status_bar looks the context up at once, so it has to be provided
    // before the bar is built.
    app_.emplace(context::AppCtx::make(config::Settings{}, lumbra2::signal::use_signal<std::string>(""),
                                       home_.root() / "tiles"));
    lumbra2::context_provider::provide_context(*app_);
    bar_.emplace(build_status_bar());
    rig_.emplace(*bar_);
  }
  // Draws one frame at 1280 by 36 and returns the outline of the whole tree as text.
  std::string frame() {
    rig_->frame(1280, 36);
    std::string out;
    testing::outline(rig_->tree, rig_->root, 0, out);
    return out;
  }
  // Icons count in tree order: 0 is the scheduler's, 1 the connection's. A missing icon makes at()
  // throw instead of reading past the end.
  std::string glyph(std::size_t i) {
    std::vector<ElementId> icons;
    testing::find_all(rig_->tree, rig_->root, "Icon", icons);
    return rig_->element<lumbra2::widgets::visual::IconElement>(icons.at(i)).glyph;
  }

  testing::ConfigHome home_;
  std::optional<context::AppCtx> app_;
  std::optional<lumbra2::widget::StyledWidget<lumbra2::widgets::containers::DecoratedBox>> bar_;
  std::optional<lumbra2::testing::WidgetRig> rig_;
};

TEST_F(StatusBarTest, TheStatesFollowTheirSignals) {
  // Connection and language are left untouched here, so the checks below also pin their starting
  // values: checking, and Russian texts.
  app_->scheduler_state.set(SchedulerState::Stopped);
  std::string tree = frame();
  EXPECT_THAT(tree, HasSubstr("DecoratedBox .status-bar\n  Row -\n    DecoratedBox .grow\n"));
  EXPECT_THAT(tree, HasSubstr("DecoratedBox .scheduler-dot-stopped\n"));
  EXPECT_THAT(tree, HasSubstr("Text .status-bar-text \"Планировщик: Остановлен\""));
  EXPECT_THAT(tree, HasSubstr("DecoratedBox .status-dot-checking\n"));
  EXPECT_THAT(tree, HasSubstr("Text .status-bar-text \"Проверка...\""));
  EXPECT_THAT(tree, HasSubstr("Text .status-bar-version \"Версия 0.1.2\""));
  EXPECT_EQ(glyph(0), "\ue8b5");
  EXPECT_EQ(glyph(1), "\ue863");

  struct Case {
    std::optional<bool> online;
    SchedulerState state;
    i18n::Lang lang;
    const char *dot, *glyph, *text, *scheduler_dot, *scheduler_text;
  };
  // The last row sets the connection back to no value, which shows that "checking" can return
  // after a known state.
  const Case cases[] = {
      {true, SchedulerState::Running, i18n::Lang::En, "status-dot-online", "\ue63e", "Online", "scheduler-dot-running",
       "Scheduler: Running"},
      {false, SchedulerState::Paused, i18n::Lang::Ru, "status-dot-offline", "\ue648", "Офлайн",
       "scheduler-dot-paused", "Планировщик: Пауза"},
      {std::nullopt, SchedulerState::Stopped, i18n::Lang::Kz, "status-dot-checking", "\ue863", "Тексеру...",
       "scheduler-dot-stopped", "Жоспарлаушы: Тоқтатылған"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    app_->server_online.set(c.online);
    app_->scheduler_state.set(c.state);
    app_->lang.set(c.lang);
    tree = frame();
    EXPECT_THAT(tree, HasSubstr(std::string("DecoratedBox .") + c.dot + "\n"));
    EXPECT_THAT(tree, HasSubstr(std::string("\"") + c.text + "\""));
    EXPECT_THAT(tree, HasSubstr(std::string("DecoratedBox .") + c.scheduler_dot + "\n"));
    EXPECT_THAT(tree, HasSubstr(std::string("\"") + c.scheduler_text + "\""));
    EXPECT_THAT(tree, HasSubstr("\"Версия 0.1.2\"")) << "never translated";
    // The outline checks cover only classes and texts, so the connection's glyph is read from its
    // element.
    EXPECT_EQ(glyph(1), c.glyph);
  }
}

// Each click flips the panel flag, whatever closed it meanwhile.
TEST_F(StatusBarTest, TheSchedulerButtonOpensAndClosesThePanel) {
  // The first frame comes before the search and the clicks, which need the elements and their
  // bounds.
  frame();
  std::vector<ElementId> buttons;
  testing::find_all(rig_->tree, rig_->root, "DecoratedBox", buttons);
  // Zero stands for "not found" and is ruled out by the assertion after the loop.
  ElementId button = 0;
  for (ElementId id : buttons) {
    const auto classes = rig_->tree.get(id)->get_classes();
    if (!classes.empty() && classes[0] == "scheduler-status-btn") button = id;
  }
  ASSERT_NE(button, 0u);
  // Presses and releases at the centre of the button's bounds, read afresh for each click.
  const auto click = [&] {
    const auto b = rig_->tree.get(button)->bounds();
    rig_->press(b.x + b.width / 2, b.y + b.height / 2);
    rig_->release(b.x + b.width / 2, b.y + b.height / 2);
  };
  EXPECT_FALSE(app_->scheduler_panel_open.get_untracked());
  click();
  EXPECT_TRUE(app_->scheduler_panel_open.get_untracked());
  click();
  EXPECT_FALSE(app_->scheduler_panel_open.get_untracked());
  // This third click opens the panel and the direct set closes it, so the fourth must open it
  // again. A button that counted its own clicks would close it here.
  click();
  app_->scheduler_panel_open.set(false);  // closed by the panel itself
  click();
  EXPECT_TRUE(app_->scheduler_panel_open.get_untracked());
}

}  // namespace
}  // namespace dravik_quorin::components
