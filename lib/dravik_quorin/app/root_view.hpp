#pragma once
// The root view: the login page without a session, the frame around the
// routed page with one.
#include <memory>
#include <string_view>

#include "lumbra2/widget/widget.hpp"
#include "lumbra2/widgets/navigation/router.hpp"

namespace dravik_quorin::app {

// A "grow" box rebuilt on every change of the session. Both contexts must
// be provided.
[[nodiscard]] std::unique_ptr<lumbra2::widget::Widget> build_root_view();

// The router view of the shared router with the seven pages.
[[nodiscard]] lumbra2::widgets::navigation::RouterView build_content();

// The page of a route whose own page is not there yet: its title alone.
[[nodiscard]] std::unique_ptr<lumbra2::widget::Widget> placeholder_page(std::string_view id);

}  // namespace dravik_quorin::app
