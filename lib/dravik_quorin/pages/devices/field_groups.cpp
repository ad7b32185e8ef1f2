#include "dravik_quorin/pages/devices/field_groups.hpp"

#include "quorin_common/wire/writer.hpp"

namespace dravik_quorin::pages::devices {

std::string get_meta(const quorin_common::models::Device& device, std::string_view key) {
  const auto it = device.metadata.find(std::string(key));
  if (it == device.metadata.end()) return {};
  const quorin_common::wire::Value& value = it->second;
  if (value.is_null()) return {};
  if (const bool* b = value.as_bool()) return *b ? "Да" : "Нет";
  if (const std::string_view* text = value.as_string()) return std::string(*text);
  return quorin_common::wire::to_json(value);
}

std::string device_serial(const quorin_common::models::Device& device) {
  std::string number = get_meta(device, "device_number");
  if (!number.empty()) return number;
  return device.serial_number.value_or("");
}

}  // namespace dravik_quorin::pages::devices
