#pragma once
// The screen of one device, shown by the device list while it is selected.
#include <functional>
#include <memory>

#include "lumbra2/widget/widget.hpp"
#include "quorin_common/models/device.hpp"

namespace dravik_quorin::pages::devices {

// The back button (it runs `back`) and the device's name. Reads AppCtx.
[[nodiscard]] std::unique_ptr<lumbra2::widget::Widget> build_detail_view(const quorin_common::models::Device& device,
                                                                         std::function<void()> back);

}  // namespace dravik_quorin::pages::devices
