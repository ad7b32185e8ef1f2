#pragma once
// The bar along the window's bottom: the scheduler state (the button that
// opens and closes the scheduler panel), the server connection, the version.
#include "lumbra2/widget/styled.hpp"
#include "lumbra2/widgets/containers/decorated_box.hpp"

namespace dravik_quorin::components {

inline constexpr const char* kVersionText = "Версия 0.1.2";

// The application context must be provided.
[[nodiscard]] lumbra2::widget::StyledWidget<lumbra2::widgets::containers::DecoratedBox> build_status_bar();

}  // namespace dravik_quorin::components
