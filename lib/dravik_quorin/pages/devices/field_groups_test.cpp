/*
 * Checks the metadata, address and model helpers against tables of cases, mostly at the points
 * where one source gives way to the next: missing, null and empty values, wrong letter case,
 * look-alike letters. Most tests build a device with just the fields in question, call one helper
 * and compare the exact text. The tests on groups and models instead walk the shared tables, so a
 * row added there is checked without a new case.
 */
#include "dravik_quorin/pages/devices/field_groups.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace dravik_quorin::pages::devices {
namespace {

namespace wire = quorin_common::wire;
using quorin_common::models::ClientConnection;
using quorin_common::models::Device;
using quorin_common::models::DeviceType;
using quorin_common::models::ServerConnection;
using Meta = std::vector<std::pair<std::string, wire::Value>>;

// Only metadata and location are filled in; a test that needs a connection or a serial sets it on
// the result. With a repeated key emplace keeps the first value.
Device device_with(Meta meta, std::optional<std::string> location = std::nullopt) {
  Device d;
  d.location = std::move(location);
  for (auto& [key, value] : meta) d.metadata.emplace(key, std::move(value));
  return d;
}

TEST(FieldGroups, MetadataValuesAsTheyShow) {
  Device d;
  d.metadata.emplace("flag", wire::Value(true));
  d.metadata.emplace("off", wire::Value(false));
  d.metadata.emplace("none", wire::Value(nullptr));
  d.metadata.emplace("count", wire::Value(5));
  d.metadata.emplace("below", wire::Value(std::int64_t{-3}));
  d.metadata.emplace("ratio", wire::Value(2.5));
  d.metadata.emplace("whole", wire::Value(3.0));
  d.metadata.emplace("text", wire::Value("ул. Ленина"));
  d.metadata.emplace("list", wire::Value(wire::Array{wire::Value("a"), wire::Value(1)}));
  // A null value and a missing key both show as empty. The whole number 3.0 keeps its fraction
  // while the integer 5 has none, and "Text" finds nothing because keys are compared with their
  // case.
  const std::pair<const char*, const char*> cases[] = {
      {"flag", "Да"}, {"off", "Нет"},   {"none", ""},         {"count", "5"},          {"below", "-3"},
      {"ratio", "2.5"}, {"whole", "3.0"}, {"text", "ул. Ленина"}, {"list", "[\"a\",1]"}, {"missing", ""},
      {"Text", ""},
  };
  for (const auto& [key, shown] : cases) EXPECT_EQ(get_meta(d, key), shown) << key;
}

TEST(FieldGroups, TheSerialPrefersTheDeviceNumber) {
  struct Case {
    // An absent optional means the key is not in the metadata at all, which is a different case
    // from a key that holds null.
    std::optional<wire::Value> number;
    std::optional<std::string> serial;
    const char* shown;
  };
  // With serial "17", an absent, empty or null number falls back to it and "A-9" wins over it. The
  // number 4401 shows as its digits, so the device number need not be stored as text.
  const Case cases[] = {
      {std::nullopt, std::nullopt, ""},
      {std::nullopt, "17", "17"},
      {wire::Value("A-9"), "17", "A-9"},
      {wire::Value(""), "17", "17"},
      {wire::Value(nullptr), "17", "17"},
      {wire::Value(4401), std::nullopt, "4401"},
  };
  for (const Case& c : cases) {
    Device d;
    d.serial_number = c.serial;
    if (c.number) d.metadata.emplace("device_number", *c.number);
    EXPECT_EQ(device_serial(d), c.shown);
  }
}

TEST(FieldGroups, TheStreetDecidesTheAddress) {
  struct Case {
    Meta meta;
    std::optional<std::string> location;
    const char* address;
    const char* location_shown;
  };
  // City and house number without a street give way to the location, and an empty street counts as
  // none. Once there is a street the location is ignored, as are apartment, district and the
  // "address" key. A house number stored as the integer 12 joins like text: "Актобе Абая 12".
  const Case cases[] = {
      {{}, std::nullopt, "", ""},
      {{}, "Котельная 2", "Котельная 2", "Котельная 2"},
      {{{"city", wire::Value("Актобе")}, {"house_number", wire::Value("5")}}, "Котельная 2", "Котельная 2",
       "Котельная 2"},
      {{{"city", wire::Value("Актобе")}, {"street", wire::Value("")}}, std::nullopt, "", ""},
      {{{"street", wire::Value("Абая")}}, "Котельная 2", "Абая", "Абая"},
      {{{"city", wire::Value("Актобе")}, {"street", wire::Value("Абая")}, {"house_number", wire::Value(12)},
        {"apartment", wire::Value("3")}, {"address", wire::Value("другой")}, {"district", wire::Value("Центр")}},
       std::nullopt, "Актобе Абая 12", "Актобе Абая 12"},
      {{{"street", wire::Value("Абая")}, {"house_number", wire::Value("7а")}}, std::nullopt, "Абая 7а", "Абая 7а"},
  };
  for (const Case& c : cases) {
    const Device d = device_with(c.meta, c.location);
    EXPECT_EQ(format_address(d), c.address) << c.address;
    EXPECT_EQ(device_location(d), c.location_shown) << c.address;
  }
}

TEST(FieldGroups, TheNetworkAddressFallsBackOnTheConnection) {
  struct Case {
    Meta meta;
    quorin_common::models::ConnectionMode connection;
    const char* ip;
  };
  // The metadata address wins over either connection mode unless it is empty. A client connection
  // with an empty host shows as empty and does not fall back to its port, and the host's letter
  // case is kept.
  const Case cases[] = {
      {{}, ServerConnection{4001}, ":4001"},
      {{}, ClientConnection{"", 502}, ""},
      {{}, ClientConnection{"Meter.Local", 502}, "Meter.Local"},
      {{{"ip_address", wire::Value("10.0.0.7")}}, ServerConnection{4001}, "10.0.0.7"},
      {{{"ip_address", wire::Value("")}}, ClientConnection{"10.1.1.1", 502}, "10.1.1.1"},
  };
  for (const Case& c : cases) {
    Device d = device_with(c.meta);
    d.connection = c.connection;
    EXPECT_EQ(device_ip(d), c.ip);
  }
}

TEST(FieldGroups, MetadataLabelsOfKnownKeysOnly) {
  struct Case {
    const char* key;
    i18n::Lang lang;
    std::string_view label;
  };
  // The last three keys are unknown, by case, by name or by being empty, and give the dash in
  // either language.
  const Case cases[] = {
      {"city", i18n::Lang::Ru, "Населённый пункт"},
      {"city", i18n::Lang::En, "Locality"},
      {"house_number", i18n::Lang::Ru, "№ дома"},
      {"current_measurement_time", i18n::Lang::Ru, "Время замера"},
      {"communication_device", i18n::Lang::Ru, "Устройство связи"},
      {"City", i18n::Lang::Ru, "—"},
      {"my_field", i18n::Lang::En, "—"},
      {"", i18n::Lang::Ru, "—"},
  };
  for (const Case& c : cases) EXPECT_EQ(meta_label(c.key, c.lang), c.label) << c.key;
  // Every known key has a translation of its own.
  for (std::string_view key : known_meta_keys()) {
    // Compares with the full translation key, the text that would appear if the lookup handed its
    // argument back untranslated.
    EXPECT_NE(meta_label(key, i18n::Lang::Ru), "meta." + std::string(key)) << key;
  }
}

TEST(FieldGroups, GroupsShareOneKey) {
  std::vector<std::string_view> titles;
  std::size_t entries = 0;
  for (const FieldGroup& g : kFieldGroups) {
    titles.push_back(g.title);
    entries += g.keys.size();
  }
  EXPECT_EQ(titles, (std::vector<std::string_view>{"group.general", "group.connection", "group.location",
                                                   "group.service", "group.dtu", "group.verification"}));
  // The group sizes 7, 10, 11, 6, 7 and 20 add up to 61; the set holds 60 because
  // "communication_device" is counted once.
  EXPECT_EQ(entries, 61u);
  EXPECT_EQ(known_meta_keys().size(), 60u);
  EXPECT_TRUE(known_meta_keys().contains("communication_device"));
  EXPECT_FALSE(known_meta_keys().contains("Communication_device"));
  EXPECT_EQ(kFieldGroups[5].keys.back(), "current_measurement_time");
}

TEST(FieldGroups, TypeKeysAreTheModelCodes) {
  for (const DeviceTypeRow& row : kDeviceTypes) {
    // The codes are written in kDeviceTypes and again in the models library; this keeps the two in
    // agreement. The lines after it take each row from code to model, and back to code and label.
    EXPECT_EQ(row.key, quorin_common::models::to_string(row.kind));
    const DeviceType type = parse_device_type(row.key);
    EXPECT_EQ(type, DeviceType(row.kind));
    EXPECT_EQ(device_type_to_key(type), row.key);
    EXPECT_EQ(device_type_display_name(type), row.label);
    EXPECT_EQ(parse_device_type_by_label(row.label), type);
  }
}

TEST(FieldGroups, TypesAreComparedExactly) {
  struct Case {
    std::string_view key;
    DeviceType parsed;
    std::string_view label;
  };
  // Letter case and a trailing space both matter, and "custom" is no special word: it becomes a
  // custom model with that text. Since the text is kept unchanged, the key comes back exactly as
  // it went in.
  const Case cases[] = {
      {"km5", DeviceType::Kind::Km5, "КМ-5"},
      {"KM5", DeviceType::custom("KM5"), "—"},
      {"km5 ", DeviceType::custom("km5 "), "—"},
      {"", DeviceType::custom(""), "—"},
      {"custom", DeviceType::custom("custom"), "—"},
      {"x", DeviceType::custom("x"), "—"},
  };
  for (const Case& c : cases) {
    const DeviceType type = parse_device_type(c.key);
    EXPECT_EQ(type, c.parsed) << c.key;
    EXPECT_EQ(device_type_to_key(type), c.key);
    EXPECT_EQ(device_type_display_name(type), c.label) << c.key;
  }
  // A custom model written as a code shows that model's label.
  EXPECT_EQ(device_type_display_name(DeviceType::custom("km5")), "КМ-5");
  // The borrowed label does not alter the model: its key is still its own text, which here equals
  // the code.
  EXPECT_EQ(device_type_to_key(DeviceType::custom("km5")), "km5");

  struct LabelCase {
    std::string_view label;
    std::optional<DeviceType> type;
  };
  // Look-alikes must fail: a Cyrillic letter for the Latin one, "е" for "ё", a different letter
  // case. The dash shown for unknown models is not a label either, so it gives no model.
  const LabelCase labels[] = {
      {"Взлёт ТСРВ-03x", DeviceType::Kind::VzletTsrv03x},
      {"Взлёт ТСРВ-03х", std::nullopt},  // Cyrillic "х"
      {"Взлет ТСРВ-024", std::nullopt},
      {"км-5", std::nullopt},
      {"Dravik Automatic", DeviceType::Kind::DravikAutomatic},
      {"Dravik automatic", std::nullopt},
      {"—", std::nullopt},
      {"", std::nullopt},
  };
  for (const LabelCase& c : labels) EXPECT_EQ(parse_device_type_by_label(c.label), c.type) << c.label;
}

}  // namespace
}  // namespace dravik_quorin::pages::devices
