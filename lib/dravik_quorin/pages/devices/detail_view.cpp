/*
 * Builds the column shown for one device: a back button above the device's name. It looks up
 * AppCtx while building, so it must be called where that context is provided.
 */
#include "dravik_quorin/pages/devices/detail_view.hpp"

#include <string>
#include <utility>

#include "dravik_quorin/context/app_ctx.hpp"
#include "lumbra2/context_provider/context_provider.hpp"
#include "lumbra2/widget/basic.hpp"
#include "lumbra2/widget/styled.hpp"
#include "lumbra2/widgets/buttons/button.hpp"
#include "lumbra2/widgets/containers/column.hpp"

namespace dravik_quorin::pages::devices {

std::unique_ptr<lumbra2::widget::Widget> build_detail_view(const quorin_common::models::Device& device,
                                                           std::function<void()> back) {
  const auto app = lumbra2::context_provider::use_context<context::AppCtx>();
  // Read with get(), so the scope that builds the view, such as the page's body, runs again when
  // the language changes.
  const i18n::Lang lang = app.lang.get();
  return lumbra2::widget::into_widget(
      lumbra2::widgets::containers::Column()
          .child(lumbra2::widgets::buttons::Button(std::string(i18n::t("btn.back", lang)))
                     .class_("device-back-btn")
                     .on_click(std::move(back)))
          .child(lumbra2::widget::styled(lumbra2::widget::Text(device.name)).class_("device-title")));
}

}  // namespace dravik_quorin::pages::devices
