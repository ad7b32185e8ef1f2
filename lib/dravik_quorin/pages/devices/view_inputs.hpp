#pragma once
// What the device list hands its two views: the shared list, the positions
// it shows in display order, the reading statuses and the open action.
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "dravik_quorin/pages/devices/filters.hpp"
#include "lumbra2/signal/signal.hpp"
#include "quorin_common/models/device.hpp"
#include "quorin_common/wire/uuid.hpp"

namespace dravik_quorin::pages::devices {

using DeviceList = lumbra2::signal::SharedValue<std::vector<quorin_common::models::Device>>;
// Positions into the device list, filtered and sorted.
using VisiblePositions = std::shared_ptr<const std::vector<std::size_t>>;
using SharedReadingStatuses = std::shared_ptr<const ReadingStatusMap>;
// Selects a device; copies share what the page gave it.
using OpenAction = std::function<void(const quorin_common::wire::Uuid&)>;

}  // namespace dravik_quorin::pages::devices
