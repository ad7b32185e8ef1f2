#pragma once
// A metering device the server polls, with its model, metered resource and
// the way the server reaches it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>

#include "quorin_common/models/serde_decl.hpp"
#include "quorin_common/wire/time.hpp"
#include "quorin_common/wire/uuid.hpp"
#include "quorin_common/wire/value.hpp"

namespace quorin_common::models {

// The device model; `Custom` carries the model name of any other kind.
class DeviceType {
 public:
  enum class Kind : std::uint8_t {
    Karat307,
    Sks3,
    VzletTsrv03x,
    VzletTsrv024,
    VzletTsrv026,
    VzletTsrv042,
    VzletTsrv043,
    Aswega,
    Vkt7,
    Ergomera125,
    Km5,
    Magika,
    Spt941,
    Tv7,
    UvrTM2,
    DravikAutomatic,
    Custom,
  };
  static constexpr std::size_t kCount = 17;

  DeviceType() = default;
  // A model without content; Custom gets the empty text.
  DeviceType(Kind kind) : kind_(kind) {}  // NOLINT: implicit on purpose
  static DeviceType custom(std::string text) {
    DeviceType t(Kind::Custom);
    t.custom_ = std::move(text);
    return t;
  }

  Kind kind() const { return kind_; }
  bool is_custom() const { return kind_ == Kind::Custom; }
  // The custom model name; empty for the other kinds.
  const std::string& custom_text() const { return custom_; }

  friend bool operator==(const DeviceType&, const DeviceType&) = default;

 private:
  Kind kind_ = Kind::Karat307;
  std::string custom_;
};

// The code of a model without content, or "custom".
std::string_view to_string(DeviceType::Kind kind);
// The JSON value: the code as a string, or {"custom": text}.
wire::Value to_value(const DeviceType& type);
// The code text a driver is matched against: the code, or "" for a custom model.
std::string type_code(const DeviceType& type);

enum class ResourceType : std::uint8_t { ColdWater, HotWater, Heating, Electricity, Automation };

// The wire name, e.g. "cold_water".
std::string_view to_string(ResourceType type);
[[nodiscard]] std::optional<ResourceType> parse_resource_type(std::string_view code);

// How the server reaches the device.
struct ClientConnection {
  std::string host;
  std::uint16_t port = 0;
  friend bool operator==(const ClientConnection&, const ClientConnection&) = default;
};
struct ServerConnection {
  std::uint16_t listen_port = 0;
  friend bool operator==(const ServerConnection&, const ServerConnection&) = default;
};
using ConnectionMode = std::variant<ClientConnection, ServerConnection>;

struct Device {
  wire::Uuid id;
  std::string name;
  DeviceType device_type;
  ResourceType resource_type = ResourceType::ColdWater;
  ConnectionMode connection;
  std::uint8_t modbus_address = 0;
  std::optional<std::string> serial_number;
  std::optional<std::string> location;
  bool enabled = false;
  wire::DateTime created_at;
  wire::DateTime updated_at;
  // Compared as a set of pairs; written in ascending byte order of the keys.
  std::unordered_map<std::string, wire::Value> metadata;

  friend bool operator==(const Device&, const Device&) = default;
};

// The settings-file entries of the device filters: the key and the value on
// a pretty writer ("key": null, "key": "code", or the custom object).
void write_settings_entry(wire::JsonWriter& w, std::string_view key, const std::optional<DeviceType>& type);
void write_settings_entry(wire::JsonWriter& w, std::string_view key, const std::optional<ResourceType>& type);

}  // namespace quorin_common::models

QUORIN_DECLARE_SERDE(quorin_common::models::ResourceType);
QUORIN_DECLARE_SERDE(quorin_common::models::DeviceType);
QUORIN_DECLARE_SERDE(quorin_common::models::ConnectionMode);
QUORIN_DECLARE_SERDE(quorin_common::models::Device);
