#pragma once
// What the pages show of a device: its free-form metadata, address, network
// address and model, and the groups the known metadata keys fall into.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

#include "dravik_quorin/i18n/translations.hpp"
#include "quorin_common/models/device.hpp"

namespace dravik_quorin::pages::devices {

// The display text of one metadata value: empty when missing or null,
// "Да"/"Нет" for a boolean, a text as it is, anything else as compact JSON.
[[nodiscard]] std::string get_meta(const quorin_common::models::Device& device, std::string_view key);

// The translated label of a known metadata key, "—" for any other key.
[[nodiscard]] std::string_view meta_label(std::string_view key, i18n::Lang lang);

// The metadata "device_number" when set, else the serial number; may be
// empty.
[[nodiscard]] std::string device_serial(const quorin_common::models::Device& device);

// City, street and house number joined by spaces; without a street, the
// device's location (or nothing).
[[nodiscard]] std::string format_address(const quorin_common::models::Device& device);

// The address when there is one, else the device's location; may be empty.
[[nodiscard]] std::string device_location(const quorin_common::models::Device& device);

// The metadata "ip_address" when set, else the host (client mode) or ":"
// and the listen port (server mode).
[[nodiscard]] std::string device_ip(const quorin_common::models::Device& device);

// One named model: its code and the label the pages show.
struct DeviceTypeRow {
  quorin_common::models::DeviceType::Kind kind;
  std::string_view key;
  std::string_view label;
};

// Every model but the custom one, in enumeration order.
inline constexpr std::array<DeviceTypeRow, 16> kDeviceTypes = {{
    {quorin_common::models::DeviceType::Kind::Karat307, "karat307", "Карат-307"},
    {quorin_common::models::DeviceType::Kind::Sks3, "sks3", "СКС-3"},
    {quorin_common::models::DeviceType::Kind::VzletTsrv03x, "vzlet_tsrv03x", "Взлёт ТСРВ-03x"},
    {quorin_common::models::DeviceType::Kind::VzletTsrv024, "vzlet_tsrv024", "Взлёт ТСРВ-024"},
    {quorin_common::models::DeviceType::Kind::VzletTsrv026, "vzlet_tsrv026", "Взлёт ТСРВ-026"},
    {quorin_common::models::DeviceType::Kind::VzletTsrv042, "vzlet_tsrv042", "Взлёт ТСРВ-042"},
    {quorin_common::models::DeviceType::Kind::VzletTsrv043, "vzlet_tsrv043", "Взлёт ТСРВ-043"},
    {quorin_common::models::DeviceType::Kind::Aswega, "aswega", "Aswega"},
    {quorin_common::models::DeviceType::Kind::Vkt7, "vkt7", "ВКТ-7"},
    {quorin_common::models::DeviceType::Kind::Ergomera125, "ergomera125", "Эргомера-125"},
    {quorin_common::models::DeviceType::Kind::Km5, "km5", "КМ-5"},
    {quorin_common::models::DeviceType::Kind::Magika, "magika", "Магика"},
    {quorin_common::models::DeviceType::Kind::Spt941, "spt941", "СПТ941"},
    {quorin_common::models::DeviceType::Kind::Tv7, "tv7", "ТВ7"},
    {quorin_common::models::DeviceType::Kind::UvrTM2, "uvr_t_m2", "УВР-Т М2"},
    {quorin_common::models::DeviceType::Kind::DravikAutomatic, "dravik_automatic", "Dravik Automatic"},
}};
static_assert(kDeviceTypes.size() + 1 == quorin_common::models::DeviceType::kCount,
              "one row per named model; the custom one has none");

// The named model of exactly that code; any other text is a custom model
// carrying it.
[[nodiscard]] quorin_common::models::DeviceType parse_device_type(std::string_view text);
// The code of a named model, a custom model's own text.
[[nodiscard]] std::string device_type_to_key(const quorin_common::models::DeviceType& type);
// The label of the model whose code the key is, "—" for any other.
[[nodiscard]] std::string_view device_type_display_name(const quorin_common::models::DeviceType& type);
// The named model of exactly that label.
[[nodiscard]] std::optional<quorin_common::models::DeviceType> parse_device_type_by_label(std::string_view label);

// A titled group of metadata keys, as the detail view shows them.
struct FieldGroup {
  std::string_view title;  // a translation key
  std::span<const std::string_view> keys;
};

namespace detail {
inline constexpr std::array<std::string_view, 7> kGeneralKeys = {
    "device_number", "type", "name", "version", "device_status", "tech_note", "note"};
inline constexpr std::array<std::string_view, 10> kConnectionKeys = {
    "connection_type", "ip_address", "port", "gsm_number", "call", "network_address", "exchange_protocol",
    "polling_frequency", "hourly_archive", "communication_device"};
inline constexpr std::array<std::string_view, 11> kLocationKeys = {
    "consumer", "address", "city", "street", "house_number", "apartment", "input_number", "contract_number", "district",
    "territory", "object_type"};
inline constexpr std::array<std::string_view, 6> kServiceKeys = {
    "service_organization", "technician", "specialization", "service_provider", "contact_persons",
    "responsible_persons"};
inline constexpr std::array<std::string_view, 7> kDtuKeys = {
    "communication_device", "dtu_model", "dtu_software", "dtu_hardware_version", "dtu_serial_imei", "dtu_status",
    "dtu_note"};
inline constexpr std::array<std::string_view, 20> kVerificationKeys = {
    "installed", "dismounted", "last_connection", "last_disconnection", "last_verification", "next_verification",
    "commissioning", "commissioning_date", "scheme_winter", "scheme_summer", "heat_systems", "connection_scheme",
    "temperature_schedule", "daily_archive", "report_winter", "report_summer", "status_code", "warnings",
    "current_frequency", "current_measurement_time"};
}  // namespace detail

// "communication_device" stands in two groups: 61 entries, 60 keys.
inline constexpr std::array<FieldGroup, 6> kFieldGroups = {{
    {"group.general", detail::kGeneralKeys},
    {"group.connection", detail::kConnectionKeys},
    {"group.location", detail::kLocationKeys},
    {"group.service", detail::kServiceKeys},
    {"group.dtu", detail::kDtuKeys},
    {"group.verification", detail::kVerificationKeys},
}};

// Every key of kFieldGroups once; metadata under any other key is a custom
// field.
[[nodiscard]] const std::unordered_set<std::string_view>& known_meta_keys();

}  // namespace dravik_quorin::pages::devices
