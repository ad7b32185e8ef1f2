/*
 * Composes the bar from two reactive parts and a fixed version text. Each reactive part reads its
 * signals inside its own closure, maps the state to a look and builds its row from that, so a
 * change of state or language rebuilds the part that read it. The scheduler part also carries the
 * click handler that flips the panel flag.
 */
#include "dravik_quorin/components/status_bar.hpp"

#include <string>
#include <utility>

#include "dravik_quorin/context/app_ctx.hpp"
#include "dravik_quorin/i18n/translations.hpp"
#include "lumbra2/context_provider/context_provider.hpp"
#include "lumbra2/widget/basic.hpp"
#include "lumbra2/widgets/containers/gesture_detector.hpp"
#include "lumbra2/widgets/containers/reactive.hpp"
#include "lumbra2/widgets/containers/row.hpp"
#include "lumbra2/widgets/visual/divider.hpp"
#include "lumbra2/widgets/visual/icon.hpp"

namespace dravik_quorin::components {
namespace {

using lumbra2::widget::styled;
using lumbra2::widget::Text;
using lumbra2::widgets::containers::DecoratedBox;
using lumbra2::widgets::containers::Row;
using quorin_common::protocol::ws::SchedulerState;

// What a state turns into: a translation key, the dot's style class and an icon glyph. All three
// are plain C strings filled by position, so a swapped pair would still compile.
struct Look {
  const char* key;
  const char* dot;
  const char* glyph;
};

// The glyph stays empty here because build_status_bar gives the scheduler row one fixed icon for
// all states.
Look scheduler_look(SchedulerState state) {
  switch (state) {
    case SchedulerState::Running: return {"scheduler.running", "scheduler-dot-running", ""};
    case SchedulerState::Paused: return {"scheduler.paused", "scheduler-dot-paused", ""};
    // Stopped shares the final return, which also catches a value outside the three enumerators.
    case SchedulerState::Stopped: break;
  }
  return {"scheduler.stopped", "scheduler-dot-stopped", ""};
}

// Three outcomes from an optional: no value means still checking, which must be told apart from a
// known false, shown as offline.
Look connection_look(std::optional<bool> online) {
  if (!online) return {"status.checking", "status-dot-checking", "\ue863"};
  return *online ? Look{"status.online", "status-dot-online", "\ue63e"}
                 : Look{"status.offline", "status-dot-offline", "\ue648"};
}

// The dot, the icon and the text of one state display.
Row state_row(const char* dot, const char* glyph, std::string text) {
  return Row()
      .gap(6)
      .child(styled(DecoratedBox()).class_(dot))
      .child(styled(lumbra2::widgets::visual::Icon(glyph)).style("icon-size", 16).class_("status-bar-icon"))
      .child(styled(Text(std::move(text))).class_("status-bar-text"));
}

}  // namespace

lumbra2::widget::StyledWidget<DecoratedBox> build_status_bar() {
  auto app = lumbra2::context_provider::use_context<context::AppCtx>();
  auto scheduler = lumbra2::widgets::containers::Reactive([app] {
    const i18n::Lang lang = app.lang.get();
    const Look look = scheduler_look(app.scheduler_state.get());
    // Both halves are translated separately and joined here: Running in English gives "Scheduler:
    // Running".
    std::string text = std::string(i18n::t("scheduler.control", lang)) + ": " + std::string(i18n::t(look.key, lang));
    // The handler flips the flag's current value and keeps no state of its own, so it stays right
    // when something else has closed the panel.
    return lumbra2::widgets::containers::GestureDetector()
        .child(styled(DecoratedBox().child(state_row(look.dot, "\ue8b5", std::move(text)))).class_("scheduler-status-btn"))
        .on_click([open = app.scheduler_panel_open] { open.update([](bool& on) { on = !on; }); });
  });
  auto connection = lumbra2::widgets::containers::Reactive([app] {
    const Look look = connection_look(app.server_online.get());
    return state_row(look.dot, look.glyph, std::string(i18n::t(look.key, app.lang.get())));
  });
  // A lambda, because each of the two places needs a divider widget of its own.
  auto divider = [] { return styled(lumbra2::widgets::visual::Divider().vertical(true)).class_("status-bar-divider"); };
  // The version is added outside the reactive parts, so a language change leaves it alone.
  return styled(DecoratedBox().child(Row()
                                         .gap(8)
                                         .child(styled(DecoratedBox()).class_("grow"))
                                         .child(std::move(scheduler))
                                         .child(divider())
                                         .child(std::move(connection))
                                         .child(divider())
                                         .child(styled(Text(kVersionText)).class_("status-bar-version"))))
      .class_("status-bar");
}

}  // namespace dravik_quorin::components
