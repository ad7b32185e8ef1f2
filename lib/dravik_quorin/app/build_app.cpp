#include "dravik_quorin/app/build_app.hpp"

#include <utility>

#include "dravik_quorin/auth/auth_ctx.hpp"
#include "dravik_quorin/context/app_ctx.hpp"
#include "lumbra2/context_provider/context_provider.hpp"
#include "lumbra2/widget/basic.hpp"
#include "lumbra2/widget/styled.hpp"
#include "lumbra2/widgets/containers/decorated_box.hpp"
#include "lumbra2/widgets/containers/reactive.hpp"

namespace dravik_quorin::app {

std::unique_ptr<lumbra2::widget::Widget> build_root_view() {
  using lumbra2::widgets::containers::Reactive;
  auto auth = lumbra2::context_provider::use_context<auth::AuthCtx>();
  auto box = lumbra2::widgets::containers::DecoratedBox().child(Reactive([auth] {
    const auto session = auth.session.get();
    return lumbra2::widget::Center().child(lumbra2::widget::Text(session ? session->user.username : "Dravik Quorin"));
  }));
  auto styled = lumbra2::widget::styled(std::move(box)).class_("grow");
  return std::make_unique<decltype(styled)>(std::move(styled));
}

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
