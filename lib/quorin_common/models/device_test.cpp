/*
 * Pins down the JSON forms of a device, its model and its resource type, along with the exact
 * error texts. Device documents are mostly built from one base by replacing, adding or dropping
 * fields; the two enums are also tested on their own. An outcome is one string, either the value
 * written again after "ok: " or the error with its position, so a single comparison covers reading
 * and writing. The last test writes settings entries with a pretty writer.
 */
#include "quorin_common/models/device.hpp"

#include <gtest/gtest.h>

#include "quorin_common/testing/doc.hpp"

namespace {

using namespace quorin_common::testing;
namespace w = quorin_common::wire;

using quorin_common::models::ClientConnection;
using quorin_common::models::ConnectionMode;
using quorin_common::models::Device;
using quorin_common::models::DeviceType;
using quorin_common::models::ResourceType;
using quorin_common::models::ServerConnection;

// Holds eleven of the twelve fields, without metadata, in the order of the device's field tuple,
// because array() turns them into the positional form. It is const, so set, add and without leave
// it unchanged for the next test.
const Doc kDevice = {
    {"id", kUuid},
    {"name", R"("Узел 1")"},
    {"device_type", R"("karat307")"},
    {"resource_type", R"("heating")"},
    {"connection", R"({"client":{"host":"10.0.0.5","port":502}})"},
    {"modbus_address", "1"},
    {"serial_number", "null"},
    {"location", "null"},
    {"enabled", "true"},
    {"created_at", kTime},
    {"updated_at", R"("2024-01-15T12:30:00.250+03:00")"},
};

// The base device written back: null for the two optionals, no metadata, and times in UTC. The
// update time 12:30:00.250+03:00 comes out as 09:30:00.250Z.
constexpr const char* kDeviceOut =
    R"(ok: {"id":"6f1c8a2e-3b4d-4e5f-8a9b-0c1d2e3f4a5b","name":"Узел 1","device_type":"karat307",)"
    R"("resource_type":"heating","connection":{"client":{"host":"10.0.0.5","port":502}},"modbus_address":1,)"
    R"("serial_number":null,"location":null,"enabled":true,"created_at":"2024-01-15T09:00:00Z",)"
    R"("updated_at":"2024-01-15T09:30:00.250Z"})";

TEST(DeviceRecord, WritesNullsAndLeavesEmptyMetadataOut) {
  // Null and missing optionals, like empty and missing metadata, end in the same text, so the
  // output does not tell which form was read.
  EXPECT_EQ(outcome<Device>(kDevice.text()), kDeviceOut);
  EXPECT_EQ(outcome<Device>(kDevice.without("serial_number").without("location").text()), kDeviceOut);
  EXPECT_EQ(outcome<Device>(kDevice.set("metadata", "{}").text()), kDeviceOut);
  // Unknown keys at any depth are skipped.
  EXPECT_EQ(outcome<Device>(kDevice.prepend("zzz", R"([1,{"a":null}])").set("extra", R"({"b":[]})").text()),
            kDeviceOut);
  // The positional form: eleven elements give the empty metadata.
  EXPECT_EQ(outcome<Device>(kDevice.array()), kDeviceOut);
}

TEST(DeviceRecord, ReadsEveryField) {
  // Replaces what the base leaves null or in its simplest form: a server connection with the
  // highest u16 port, a custom model, a resource in object form, and metadata with a repeated key.
  Device d = read_ok<Device>(kDevice.set("serial_number", R"("SN-1")")
                                 .set("location", R"("ТП-3, подвал")")
                                 .set("connection", R"({"server":{"listen_port":65535}})")
                                 .set("device_type", R"({"custom":"Пульсар"})")
                                 .set("resource_type", R"({"automation":null})")
                                 .set("metadata", R"({"city":"Омск","n":5,"n":7,"o":{"z":1,"a":[true,null]}})")
                                 .text());
  EXPECT_EQ(d.serial_number, "SN-1");
  EXPECT_EQ(d.location, "ТП-3, подвал");
  EXPECT_EQ(d.connection, ConnectionMode(ServerConnection{65535}));
  EXPECT_EQ(d.device_type, DeviceType::custom("Пульсар"));
  EXPECT_EQ(d.resource_type, ResourceType::Automation);
  // Four entries are read, but "n" comes twice, which leaves city, n and o.
  ASSERT_EQ(d.metadata.size(), 3u);
  // A repeated key keeps its last value; object keys inside a value are
  // written in byte order.
  EXPECT_EQ(w::to_json(d.metadata.at("n")), "7");
  EXPECT_EQ(w::to_json(d.metadata.at("o")), R"({"a":[true,null],"z":1})");
  const std::string out = w::to_json(d);
  EXPECT_NE(out.find(R"("serial_number":"SN-1","location":"ТП-3, подвал","enabled":true)"), std::string::npos) << out;
  EXPECT_NE(out.find(R"("device_type":{"custom":"Пульсар"},"resource_type":"automation","connection":{"server":{"listen_port":65535}})"),
            std::string::npos)
      << out;
  // The comma before the key and the two closing braces at the end, one for the map and one for
  // the device, show that metadata comes last.
  ASSERT_NE(out.find(R"(,"metadata":{)"), std::string::npos) << out;
  EXPECT_EQ(out.substr(out.size() - 2), "}}");
  // What is written reads back as the same device.
  EXPECT_EQ(read_ok<Device>(out), d);
}

TEST(DeviceRecord, Failures) {
  struct Case {
    std::string doc;
    const char* expected;
  };
  // Some cases turn on order or count. With enabled and id both missing, the first in tuple order,
  // id, is reported. An array of ten stops before updated_at, which is required. The longest array
  // strips the brackets from the eleven-element form and adds {} for the metadata and then a
  // thirteenth element, which fails as trailing characters.
  const Case cases[] = {
      {kDevice.set("device_type", R"("custom")").text(), "invalid type: unit variant, expected newtype variant"},
      {kDevice.set("device_type", R"("KARAT307")").text(),
       "unknown variant `KARAT307`, expected one of `karat307`, `sks3`, `vzlet_tsrv03x`, `vzlet_tsrv024`, "
       "`vzlet_tsrv026`, `vzlet_tsrv042`, `vzlet_tsrv043`, `aswega`, `vkt7`, `ergomera125`, `km5`, `magika`, "
       "`spt941`, `tv7`, `uvr_t_m2`, `dravik_automatic`, `custom`"},
      {kDevice.set("device_type", R"({"custom":"a","x":1})").text(), "expected value"},
      {kDevice.set("device_type", R"({"custom":null})").text(), "invalid type: null, expected a string"},
      {kDevice.set("device_type", R"({"karat307":1})").text(), "invalid type: integer `1`, expected unit"},
      {kDevice.set("device_type", "5").text(), "expected value"},
      {kDevice.set("resource_type", R"("gas")").text(),
       "unknown variant `gas`, expected one of `cold_water`, `hot_water`, `heating`, `electricity`, `automation`"},
      {kDevice.set("connection", R"("client")").text(), "invalid type: unit variant, expected struct variant"},
      {kDevice.set("connection", R"({"client":{"host":"h"}})").text(), "missing field `port`"},
      {kDevice.set("connection", R"({"client":{"host":"h","port":1,"host":"g"}})").text(),
       "duplicate field `host`"},
      {kDevice.set("connection", R"({"client":{"host":"h","port":65536}})").text(),
       "invalid value: integer `65536`, expected u16"},
      {kDevice.set("connection", R"({"serial":{}})").text(), "unknown variant `serial`, expected `client` or `server`"},
      {kDevice.set("connection", R"({"client":["h"]})").text(),
       "invalid length 1, expected struct variant ConnectionMode::Client with 2 elements"},
      {kDevice.set("connection", R"({"server":[]})").text(),
       "invalid length 0, expected struct variant ConnectionMode::Server with 1 element"},
      {kDevice.set("connection", R"({"server":5})").text(),
       "invalid type: integer `5`, expected struct variant ConnectionMode::Server"},
      {kDevice.set("connection", R"({"server":{"listen_port":1},"client":{}})").text(), "expected value"},
      {kDevice.set("modbus_address", "256").text(), "invalid value: integer `256`, expected u8"},
      {kDevice.set("modbus_address", "-1").text(), "invalid value: integer `-1`, expected u8"},
      {kDevice.set("metadata", "null").text(), "invalid type: null, expected a map"},
      {kDevice.set("enabled", "null").text(), "invalid type: null, expected a boolean"},
      {kDevice.without("enabled").without("id").text(), "missing field `id`"},
      {kDevice.without("updated_at").without("connection").text(), "missing field `connection`"},
      {kDevice.add("name", R"("x")").text(), "duplicate field `name`"},
      {kDevice.array(10), "invalid length 10, expected struct Device with 12 elements"},
      {kDevice.array(8), "invalid length 8, expected struct Device with 12 elements"},
      {"[" + kDevice.array().substr(1, kDevice.array().size() - 2) + ",{},1]", "trailing characters"},
      {R"("device")", "invalid type: string \"device\", expected struct Device"},
  };
  // The messages are compared without their position, which the next test covers.
  for (const auto& c : cases) EXPECT_EQ(error_of<Device>(c.doc), c.expected) << c.doc;
}

TEST(DeviceRecord, ErrorsCarryTheirPosition) {
  // Column 68 is the closing brace: 6 characters before the id, 38 for the quoted id, 15 up to the
  // model and 8 for "custom" make 67, so the error points just past the bare code.
  EXPECT_EQ(outcome<Device>(R"({"id":)" + std::string(kUuid) + R"(,"device_type":"custom"})"),
            "invalid type: unit variant, expected newtype variant at line 1 column 68");
  EXPECT_EQ(outcome<Device>("[\n" + std::string(kUuid) + "]"),
            "invalid length 1, expected struct Device with 12 elements at line 2 column 39");
}

TEST(DeviceTypeEnum, ReadsAndWritesEveryForm) {
  struct Case {
    const char* doc;
    const char* expected;
  };
  const Case cases[] = {
      {R"("spt941")", R"(ok: "spt941")"},
      {R"( "uvr_t_m2" )", R"(ok: "uvr_t_m2")"},
      {R"({"karat307":null})", R"(ok: "karat307")"},
      {R"({ "dravik_automatic" : null })", R"(ok: "dravik_automatic")"},
      {R"({"custom":"ВКТ-9"})", R"(ok: {"custom":"ВКТ-9"})"},
      {R"({"custom":""})", R"(ok: {"custom":""})"},
      {R"({"custom":"a\"b\u00e9\n"})", R"(ok: {"custom":"a\"bé\n"})"},
      {R"("custom")", "invalid type: unit variant, expected newtype variant at line 1 column 8"},
      {R"({"custom":5})", "invalid type: integer `5`, expected a string at line 1 column 11"},
      {R"({"custom":"a","x":1})", "expected value at line 1 column 13"},
      {R"({"custom":"a")", "EOF while parsing an object at line 1 column 13"},
      {R"({"nope":null})", "unknown variant `nope`, expected one of `karat307`, `sks3`, `vzlet_tsrv03x`, "
                           "`vzlet_tsrv024`, `vzlet_tsrv026`, `vzlet_tsrv042`, `vzlet_tsrv043`, `aswega`, `vkt7`, "
                           "`ergomera125`, `km5`, `magika`, `spt941`, `tv7`, `uvr_t_m2`, `dravik_automatic`, "
                           "`custom` at line 1 column 7"},
      {"null", "expected value at line 1 column 1"},
      {"[]", "expected value at line 1 column 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome<DeviceType>(c.doc), c.expected) << c.doc;
  // Every code reads as its own kind and is written back unchanged.
  for (std::size_t i = 0; i + 1 < DeviceType::kCount; ++i) {
    // The loop stops before Custom, the last value, because its bare code cannot be read back.
    const auto kind = static_cast<DeviceType::Kind>(i);
    const std::string doc = '"' + std::string(quorin_common::models::to_string(kind)) + '"';
    EXPECT_EQ(read_ok<DeviceType>(doc), DeviceType(kind)) << doc;
    EXPECT_EQ(w::to_json(DeviceType(kind)), doc);
  }
  // An optional device type reads null as none.
  auto none = w::from_body<std::optional<DeviceType>>("null");
  // There are two layers: the outer result tells whether reading worked, the inner optional
  // whether there is a model.
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
}

TEST(DeviceTypeEnum, ValueAndCode) {
  using quorin_common::models::to_value;
  using quorin_common::models::type_code;
  // A Kind becomes a DeviceType through the implicit constructor. The custom model on the next
  // line carries the text of a built-in code and still gives an empty one, so it cannot pass for
  // that model.
  EXPECT_EQ(type_code(DeviceType::Kind::Spt941), "spt941");
  EXPECT_EQ(type_code(DeviceType::custom("spt941")), "");
  EXPECT_EQ(w::to_json(to_value(DeviceType::Kind::Vkt7)), R"("vkt7")");
  EXPECT_EQ(w::to_json(to_value(DeviceType::custom("Пульсар"))), R"({"custom":"Пульсар"})");
}

TEST(ResourceTypeEnum, Forms) {
  struct Case {
    const char* doc;
    const char* expected;
  };
  // The forms are those of a plain model: the bare string or an object holding null, in exact
  // lower case. In {"heating":1} the error stands at the 1, column 12, after 11 characters.
  const Case cases[] = {
      {R"("cold_water")", R"(ok: "cold_water")"},
      {R"({"electricity":null})", R"(ok: "electricity")"},
      {R"("Heating")", "unknown variant `Heating`, expected one of `cold_water`, `hot_water`, `heating`, "
                       "`electricity`, `automation` at line 1 column 9"},
      {R"({"heating":1})", "invalid type: integer `1`, expected unit at line 1 column 12"},
      {"3", "expected value at line 1 column 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome<ResourceType>(c.doc), c.expected) << c.doc;
  // This lookup takes the bare name, not JSON, and answers an unknown one with an empty optional
  // instead of an error text.
  EXPECT_EQ(quorin_common::models::parse_resource_type("hot_water"), ResourceType::HotWater);
  EXPECT_EQ(quorin_common::models::parse_resource_type("HOT_WATER"), std::nullopt);
}

// Builds an object with a nested "filters" object, placing an empty resource entry ahead of the
// model when second is set. The entry functions write no surrounding braces, so both objects are
// opened and closed here before the text is taken.
std::string entry_text(const std::optional<DeviceType>& type, bool second) {
  w::JsonWriter wr(w::JsonWriter::Style::Pretty);
  wr.begin_object();
  wr.key("filters");
  wr.begin_object();
  if (second) quorin_common::models::write_settings_entry(wr, "resource_type", std::optional<ResourceType>());
  quorin_common::models::write_settings_entry(wr, "device_type", type);
  wr.end_object();
  wr.end_object();
  return wr.take();
}

TEST(SettingsEntries, PrettyForms) {
  // Each level indents by two spaces, so an entry inside filters has four and the key of a custom
  // object six.
  EXPECT_EQ(entry_text(std::nullopt, false), "{\n  \"filters\": {\n    \"device_type\": null\n  }\n}");
  // The comma between the two entries comes from the writer, as each entry writes only its own key
  // and value.
  EXPECT_EQ(entry_text(DeviceType::Kind::Km5, true),
            "{\n  \"filters\": {\n    \"resource_type\": null,\n    \"device_type\": \"km5\"\n  }\n}");
  EXPECT_EQ(entry_text(DeviceType::custom("Логика \"X\""), false),
            "{\n  \"filters\": {\n    \"device_type\": {\n      \"custom\": \"Логика \\\"X\\\"\"\n    }\n  }\n}");

  // Without the filters object the same call indents by two spaces, so the layout follows the
  // writer's nesting and not the entry.
  w::JsonWriter wr(w::JsonWriter::Style::Pretty);
  wr.begin_object();
  quorin_common::models::write_settings_entry(wr, "resource_type", std::optional(ResourceType::HotWater));
  wr.end_object();
  EXPECT_EQ(wr.take(), "{\n  \"resource_type\": \"hot_water\"\n}");

  // The entries read back as the optional values they were written from.
  auto back = w::from_body<std::optional<DeviceType>>("{\n      \"custom\": \"Логика\"\n    }");
  // The line breaks and spaces of the pretty form do not disturb reading.
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, DeviceType::custom("Логика"));
}

}  // namespace
