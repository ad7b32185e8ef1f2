/*
 * Puts the root view on top of two contexts, which must be provided before build_root_view runs
 * because it looks up AuthCtx at once, while the frame and the title pages look up AppCtx later,
 * when a session brings them up.
 */
#include "dravik_quorin/app/build_app.hpp"

#include <utility>

#include "dravik_quorin/app/root_view.hpp"
#include "dravik_quorin/auth/auth_ctx.hpp"
#include "dravik_quorin/context/app_ctx.hpp"
#include "lumbra2/context_provider/context_provider.hpp"

namespace dravik_quorin::app {

std::unique_ptr<lumbra2::widget::Widget> build_app(const config::Settings& settings,
                                                   lumbra2::signal::RwSignal<std::string> theme_css,
                                                   BackgroundOptions options) {
  auto app = context::AppCtx::make(settings, theme_css);
  auto auth = auth::AuthCtx::make(settings);
  lumbra2::context_provider::provide_context(app);
  lumbra2::context_provider::provide_context(auth);
  start_background_tasks(app, auth, std::move(options));
  return build_root_view();
}

}  // namespace dravik_quorin::app
