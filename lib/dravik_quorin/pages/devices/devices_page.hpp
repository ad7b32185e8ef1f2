#pragma once
// The Devices page: the device list with its resource chips, filters, sort
// order and two views, or the detail view of the selected device.
#include <memory>

#include "lumbra2/widget/widget.hpp"

namespace dravik_quorin::pages::devices {

// Reads AppCtx. Every build writes the filters and the view mode to the
// settings file once, and again after each change of either.
[[nodiscard]] std::unique_ptr<lumbra2::widget::Widget> build_devices_page();

}  // namespace dravik_quorin::pages::devices
