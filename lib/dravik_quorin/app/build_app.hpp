#pragma once
// The root builder's work on the first frame: the two contexts, the
// background tasks and the root view.
#include <memory>
#include <string>

#include "dravik_quorin/app/background.hpp"
#include "dravik_quorin/config/settings.hpp"
#include "lumbra2/signal/signal.hpp"
#include "lumbra2/widget/widget.hpp"

namespace dravik_quorin::app {

// UI thread, once: provides AppCtx then AuthCtx, starts the tasks and
// returns the root view.
[[nodiscard]] std::unique_ptr<lumbra2::widget::Widget> build_app(const config::Settings& settings,
                                                                 lumbra2::signal::RwSignal<std::string> theme_css,
                                                                 BackgroundOptions options = {});

}  // namespace dravik_quorin::app
