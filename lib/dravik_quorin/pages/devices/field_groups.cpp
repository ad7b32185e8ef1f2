/*
 * Turns a device's metadata, connection, serial and location into the texts the pages show, and
 * maps models to and from their codes and labels. The serial, address and network-address lookups
 * go through get_meta(), whose empty result covers missing, null and blank values alike and sends
 * them on to their fallback. The rest is driven by the header's tables. Compile-time checks tie
 * the label keys to the groups and the model rows to the enumeration, so a table that gets out of
 * step stops the build.
 */
#include "dravik_quorin/pages/devices/field_groups.hpp"

#include "quorin_common/wire/writer.hpp"

namespace dravik_quorin::pages::devices {

namespace {

using quorin_common::models::Device;
using quorin_common::models::DeviceType;

// Stands for an unknown key or model. No row of kDeviceTypes has it as a label, so it does not
// parse back to a model.
constexpr std::string_view kNoLabel = "—";
constexpr std::string_view kMetaPrefix = "meta.";

// `t` hands back views into what it is given, so the translation keys are
// kept here rather than built per call.
constexpr std::array<std::string_view, 60> kMetaLabelKeys = {
    "meta.device_number", "meta.type", "meta.name", "meta.version", "meta.device_status", "meta.tech_note", "meta.note",
    "meta.connection_type", "meta.ip_address", "meta.port", "meta.gsm_number", "meta.call", "meta.network_address",
    "meta.exchange_protocol", "meta.polling_frequency", "meta.hourly_archive", "meta.communication_device",
    "meta.consumer", "meta.address", "meta.city", "meta.street", "meta.house_number", "meta.apartment",
    "meta.input_number", "meta.contract_number", "meta.district", "meta.territory", "meta.object_type",
    "meta.service_organization", "meta.technician", "meta.specialization", "meta.service_provider",
    "meta.contact_persons", "meta.responsible_persons",
    "meta.dtu_model", "meta.dtu_software", "meta.dtu_hardware_version", "meta.dtu_serial_imei", "meta.dtu_status",
    "meta.dtu_note",
    "meta.installed", "meta.dismounted", "meta.last_connection", "meta.last_disconnection", "meta.last_verification",
    "meta.next_verification", "meta.commissioning", "meta.commissioning_date", "meta.scheme_winter",
    "meta.scheme_summer", "meta.heat_systems", "meta.connection_scheme", "meta.temperature_schedule",
    "meta.daily_archive", "meta.report_winter", "meta.report_summer", "meta.status_code", "meta.warnings",
    "meta.current_frequency", "meta.current_measurement_time",
};

// The label keys are exactly the group keys, in group order without the
// repeated one.
consteval bool label_keys_follow_the_groups() {
  // Counts the label keys matched so far. The groups' first 34 entries fill indexes 0 to 33; then
  // "communication_device" comes up again, is found at index 16 and skipped, and "dtu_model" is
  // matched at 34.
  std::size_t next = 0;
  for (const FieldGroup& group : kFieldGroups) {
    for (std::string_view key : group.keys) {
      bool earlier = false;
      for (std::size_t i = 0; i < next; ++i) earlier = earlier || kMetaLabelKeys[i].substr(kMetaPrefix.size()) == key;
      if (earlier) continue;
      // A group key beyond the last label key fails here, before the index would leave the array;
      // label keys left over fail at the final comparison.
      if (next == kMetaLabelKeys.size()) return false;
      const std::string_view label_key = kMetaLabelKeys[next++];
      if (!label_key.starts_with(kMetaPrefix) || label_key.substr(kMetaPrefix.size()) != key) return false;
    }
  }
  return next == kMetaLabelKeys.size();
}
static_assert(label_keys_follow_the_groups());

consteval bool device_types_in_order() {
  for (std::size_t i = 0; i < kDeviceTypes.size(); ++i) {
    // Row i must be kind i, because device_type_to_key() and device_type_display_name() use the
    // kind as an index.
    if (kDeviceTypes[i].kind != static_cast<DeviceType::Kind>(i)) return false;
  }
  return kDeviceTypes.back().kind == DeviceType::Kind::DravikAutomatic;
}
static_assert(device_types_in_order());

const DeviceTypeRow* find_key(std::string_view key) {
  for (const DeviceTypeRow& row : kDeviceTypes) {
    if (row.key == key) return &row;
  }
  return nullptr;
}

}  // namespace

std::string get_meta(const Device& device, std::string_view key) {
  const auto it = device.metadata.find(std::string(key));
  if (it == device.metadata.end()) return {};
  const quorin_common::wire::Value& value = it->second;
  if (value.is_null()) return {};
  if (const bool* b = value.as_bool()) return *b ? "Да" : "Нет";
  if (const std::string_view* text = value.as_string()) return std::string(*text);
  // Numbers, arrays and the like: 5 gives "5", 3.0 gives "3.0".
  return quorin_common::wire::to_json(value);
}

std::string_view meta_label(std::string_view key, i18n::Lang lang) {
  for (std::string_view label_key : kMetaLabelKeys) {
    if (label_key.substr(kMetaPrefix.size()) == key) return i18n::t(label_key, lang);
  }
  return kNoLabel;
}

std::string device_serial(const Device& device) {
  std::string number = get_meta(device, "device_number");
  if (!number.empty()) return number;
  return device.serial_number.value_or("");
}

std::string format_address(const Device& device) {
  const std::string street = get_meta(device, "street");
  // City and house number alone do not make an address; without a street they are ignored.
  if (street.empty()) return device.location.value_or("");
  std::string address;
  for (const std::string& part : {get_meta(device, "city"), street, get_meta(device, "house_number")}) {
    if (part.empty()) continue;
    // The space goes in only before a further part, so a missing city leaves no leading blank:
    // "Абая 7а".
    if (!address.empty()) address += ' ';
    address += part;
  }
  return address;
}

std::string device_location(const Device& device) {
  std::string address = format_address(device);
  if (!address.empty()) return address;
  return device.location.value_or("");
}

std::string device_ip(const Device& device) {
  std::string ip = get_meta(device, "ip_address");
  if (!ip.empty()) return ip;
  if (const auto* client = std::get_if<quorin_common::models::ClientConnection>(&device.connection)) {
    return client->host;
  }
  // Relies on every connection being one of the two modes; std::get throws on any other
  // alternative.
  return ":" + std::to_string(std::get<quorin_common::models::ServerConnection>(device.connection).listen_port);
}

DeviceType parse_device_type(std::string_view text) {
  // The comparison is exact, so "KM5" does not find "km5" and becomes a custom model.
  if (const DeviceTypeRow* row = find_key(text)) return DeviceType(row->kind);
  return DeviceType::custom(std::string(text));
}

std::string device_type_to_key(const DeviceType& type) {
  // A custom model has no row, so it must be handled before the kind is used as an index.
  if (type.is_custom()) return type.custom_text();
  return std::string(kDeviceTypes[static_cast<std::size_t>(type.kind())].key);
}

std::string_view device_type_display_name(const DeviceType& type) {
  if (!type.is_custom()) return kDeviceTypes[static_cast<std::size_t>(type.kind())].label;
  // A custom model named by a code shows that model's label.
  const DeviceTypeRow* row = find_key(type.custom_text());
  return row ? row->label : kNoLabel;
}

std::optional<DeviceType> parse_device_type_by_label(std::string_view label) {
  for (const DeviceTypeRow& row : kDeviceTypes) {
    if (row.label == label) return DeviceType(row.kind);
  }
  return std::nullopt;
}

const std::unordered_set<std::string_view>& known_meta_keys() {
  // Built on the first call and then shared. The views point into the header's constant arrays and
  // stay valid; the set keeps the repeated key once.
  static const std::unordered_set<std::string_view> keys = [] {
    std::unordered_set<std::string_view> all;
    for (const FieldGroup& group : kFieldGroups) all.insert(group.keys.begin(), group.keys.end());
    return all;
  }();
  return keys;
}

}  // namespace dravik_quorin::pages::devices
