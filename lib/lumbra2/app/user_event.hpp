#pragma once
// The events other threads post into the application's event loop; the
// loop itself declares them.
#include "lumbra2/window/user_event.hpp"

namespace lumbra2::app {

using window::LumbraUserEvent;

}  // namespace lumbra2::app
