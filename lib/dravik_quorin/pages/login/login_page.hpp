#pragma once
// The login page: a saved or typed server, user name and password, the
// registration mode, and the theme and language switches.
#include <memory>

#include "lumbra2/widget/widget.hpp"

namespace dravik_quorin::pages::login {

// Both contexts must be provided. Fresh entries every build, the user name
// and server prefilled from the settings.
[[nodiscard]] std::unique_ptr<lumbra2::widget::Widget> build_login_page();

}  // namespace dravik_quorin::pages::login
