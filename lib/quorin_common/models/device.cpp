/*
 * Maps device models, metered resources, connection modes and whole devices to and from their wire
 * form. Name tables give the texts of the two enums, and field tuples give the keys of the
 * connection structs and of the device. Readers and writers share these tables and tuples, so both
 * directions agree on names and order.
 */
#include "quorin_common/models/device.hpp"

#include <tuple>

#include "quorin_common/models/wire_tables.hpp"

namespace quorin_common::models {

namespace {

using K = DeviceType::Kind;

// The position of a name is the id that the DeviceType readers get back and cast to Kind, so the
// rows must follow the enum: "vkt7" is at index 8, and Kind::Vkt7 has the value 8.
constexpr std::array<WireRow<DeviceType::Kind>, DeviceType::kCount> kKinds = {{
    {K::Karat307, "karat307"},
    {K::Sks3, "sks3"},
    {K::VzletTsrv03x, "vzlet_tsrv03x"},
    {K::VzletTsrv024, "vzlet_tsrv024"},
    {K::VzletTsrv026, "vzlet_tsrv026"},
    {K::VzletTsrv042, "vzlet_tsrv042"},
    {K::VzletTsrv043, "vzlet_tsrv043"},
    {K::Aswega, "aswega"},
    {K::Vkt7, "vkt7"},
    {K::Ergomera125, "ergomera125"},
    {K::Km5, "km5"},
    {K::Magika, "magika"},
    {K::Spt941, "spt941"},
    {K::Tv7, "tv7"},
    {K::UvrTM2, "uvr_t_m2"},
    {K::DravikAutomatic, "dravik_automatic"},
    {K::Custom, "custom"},
}};
static_assert(rows_in_order(kKinds, K::Custom));

using R = ResourceType;

constexpr std::array<WireRow<ResourceType>, 5> kResources = {{
    {R::ColdWater, "cold_water"},
    {R::HotWater, "hot_water"},
    {R::Heating, "heating"},
    {R::Electricity, "electricity"},
    {R::Automation, "automation"},
}};
static_assert(rows_in_order(kResources, R::Automation));

}  // namespace

constexpr auto kKindNames = wire_names(kKinds);
constexpr auto kResourceNames = wire_names(kResources);

std::string_view to_string(DeviceType::Kind kind) { return row_of(kKinds, kind).wire; }

std::string_view to_string(ResourceType type) { return row_of(kResources, type).wire; }

wire::Value to_value(const DeviceType& type) {
  if (!type.is_custom()) return wire::Value(std::string(to_string(type.kind())));
  wire::Object o;
  o.set("custom", wire::Value(type.custom_text()));
  return wire::Value(std::move(o));
}

// Gives a text only when to_value made a plain string. A custom model makes an object, for which
// as_string yields null, so even custom("spt941") gives an empty code. The text is copied because
// s refers to the local v.
std::string type_code(const DeviceType& type) {
  // A custom model never matches a driver's code.
  const wire::Value v = to_value(type);
  const std::string_view* s = v.as_string();
  return s ? std::string(*s) : std::string();
}

std::optional<ResourceType> parse_resource_type(std::string_view code) { return find_wire(kResources, code); }

// Writes just the key and its value, so the caller must already have an object open on the writer.
// An empty optional still writes the key, with null.
void write_settings_entry(wire::JsonWriter& w, std::string_view key, const std::optional<DeviceType>& type) {
  w.key(key);
  wire::write(w, type);
}

void write_settings_entry(wire::JsonWriter& w, std::string_view key, const std::optional<ResourceType>& type) {
  w.key(key);
  wire::write(w, type);
}

namespace {

// The order fixes the ids that ConnectionVisitor tests: 0 is client, 1 is server.
constexpr std::array<std::string_view, 2> kConnectionNames = {"client", "server"};

constexpr auto kClientFields = std::make_tuple(wire::required("host", &ClientConnection::host),
                                               wire::required("port", &ClientConnection::port));
constexpr auto kServerFields = std::make_tuple(wire::required("listen_port", &ServerConnection::listen_port));

// Reads a connection in two steps: the variant name gives an id, then the content is read as the
// struct for that id. The target is held by reference and must outlive the visitor.
class ConnectionVisitor final : public wire::Visitor {
 public:
  explicit ConnectionVisitor(ConnectionMode& out) : out_(out) {}
  std::string expecting() const override { return "enum ConnectionMode"; }
  wire::Status visit_enum(wire::EnumAccess& data) override {
    int id = 0;
    auto variant = data.variant([&](wire::Deserializer& d) {
      wire::VariantIdVisitor v(kConnectionNames, id);
      return d.deserialize_identifier(v);
    });
    if (!variant) return std::unexpected(std::move(variant.error()));
    if (id == 0) {
      // Filled locally and moved out at the end, so a failure halfway, such as a client without a
      // port, leaves the target unchanged.
      ClientConnection c;
      wire::StructVisitor<ClientConnection, decltype(kClientFields)> v(c, kClientFields,
                                                                       "struct variant ConnectionMode::Client");
      WIRE_TRY((*variant)->struct_variant(v));
      out_ = std::move(c);
      return {};
    }
    ServerConnection s;
    wire::StructVisitor<ServerConnection, decltype(kServerFields)> v(s, kServerFields,
                                                                     "struct variant ConnectionMode::Server");
    WIRE_TRY((*variant)->struct_variant(v));
    out_ = s;
    return {};
  }

 private:
  ConnectionMode& out_;
};

// The order here is the key order of the output and the element order of the array form. A missing
// optional key reads as none and missing metadata as an empty map, so an array of eleven elements
// is enough.
constexpr auto kDeviceFields = std::make_tuple(
    wire::required("id", &Device::id), wire::required("name", &Device::name),
    wire::required("device_type", &Device::device_type), wire::required("resource_type", &Device::resource_type),
    wire::required("connection", &Device::connection), wire::required("modbus_address", &Device::modbus_address),
    wire::optional("serial_number", &Device::serial_number), wire::optional("location", &Device::location),
    wire::required("enabled", &Device::enabled), wire::required("created_at", &Device::created_at),
    wire::required("updated_at", &Device::updated_at), wire::defaulted("metadata", &Device::metadata));

}  // namespace

}  // namespace quorin_common::models

namespace quorin_common::wire {

using models::ConnectionMode;
using models::Device;
using models::DeviceType;

Status Serde<DeviceType>::read(Deserializer& d, DeviceType& out) {
  // Custom is the one kind with a text, so its id, 16, is passed along to mark it. The text is
  // used for that id alone; the others are cast straight to their Kind.
  constexpr int kCustom = static_cast<int>(DeviceType::Kind::Custom);
  int id = 0;
  std::string text;
  WIRE_TRY(read_text_variant_enum(d, models::kKindNames, kCustom, "enum DeviceType", id, text));
  out = id == kCustom ? DeviceType::custom(std::move(text)) : DeviceType(static_cast<DeviceType::Kind>(id));
  return {};
}

Status Serde<DeviceType>::read(JsonReader& r, DeviceType& out) {
  constexpr int kCustom = static_cast<int>(DeviceType::Kind::Custom);
  int id = 0;
  std::string text;
  WIRE_TRY(r.read_enum(models::kKindNames, kCustom, id, &text));
  out = id == kCustom ? DeviceType::custom(std::move(text)) : DeviceType(static_cast<DeviceType::Kind>(id));
  return {};
}

void Serde<DeviceType>::write(JsonWriter& w, const DeviceType& v) {
  if (!v.is_custom()) {
    w.string(models::to_string(v.kind()));
    return;
  }
  w.begin_object();
  w.key("custom");
  w.string(v.custom_text());
  w.end_object();
}

Status Serde<ConnectionMode>::read(Deserializer& d, ConnectionMode& out) {
  models::ConnectionVisitor v(out);
  return d.deserialize_enum(v);
}

// Both modes have content, so the result is an object whose single key names the mode, as in
// {"server":{"listen_port":65535}}.
void Serde<ConnectionMode>::write(JsonWriter& w, const ConnectionMode& v) {
  w.begin_object();
  if (const auto* c = std::get_if<models::ClientConnection>(&v)) {
    w.key("client");
    write_struct(w, *c, models::kClientFields);
  } else {
    w.key("server");
    write_struct(w, std::get<models::ServerConnection>(v), models::kServerFields);
  }
  w.end_object();
}

Status Serde<Device>::read(Deserializer& d, Device& out) {
  return read_struct(d, out, models::kDeviceFields, "struct Device");
}

Status Serde<Device>::read(JsonReader& r, Device& out) {
  return read_struct(r, out, models::kDeviceFields, "struct Device");
}

// Walks the field tuple itself instead of calling write_struct, because whether the metadata key
// appears depends on the value.
void Serde<Device>::write(JsonWriter& w, const Device& v) {
  w.begin_object();
  std::apply(
      [&](const auto&... field) {
        (
            [&] {
              // An empty metadata map is left out, key and all.
              if constexpr (std::is_same_v<typename std::decay_t<decltype(field)>::Member,
                                           decltype(Device::metadata)>) {
                // Ends only the lambda of this field, not the whole write, so end_object below
                // still runs. The field is recognised by its type, which no other member of Device
                // shares.
                if ((v.*field.member).empty()) return;
              }
              w.key(field.name);
              field.write_value(w, v);
            }(),
            ...);
      },
      models::kDeviceFields);
  w.end_object();
}

}  // namespace quorin_common::wire

QUORIN_DEFINE_JSON_READ_BY_VISITOR(quorin_common::models::ConnectionMode)

QUORIN_DEFINE_UNIT_ENUM_SERDE(quorin_common::models::ResourceType, quorin_common::models::kResourceNames,
                              "enum ResourceType")
