#pragma once
// What the pages show of a device's free-form metadata.
#include <string>
#include <string_view>

#include "quorin_common/models/device.hpp"

namespace dravik_quorin::pages::devices {

// The display text of one metadata value: empty when missing or null,
// "Да"/"Нет" for a boolean, a text as it is, anything else as compact JSON.
[[nodiscard]] std::string get_meta(const quorin_common::models::Device& device, std::string_view key);

// The metadata "device_number" when set, else the serial number; may be
// empty.
[[nodiscard]] std::string device_serial(const quorin_common::models::Device& device);

}  // namespace dravik_quorin::pages::devices
