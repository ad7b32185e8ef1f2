#include "dravik_quorin/pages/devices/field_groups.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace dravik_quorin::pages::devices {
namespace {

namespace wire = quorin_common::wire;
using quorin_common::models::Device;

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
  const std::pair<const char*, const char*> cases[] = {
      {"flag", "Да"}, {"off", "Нет"},   {"none", ""},         {"count", "5"},          {"below", "-3"},
      {"ratio", "2.5"}, {"whole", "3.0"}, {"text", "ул. Ленина"}, {"list", "[\"a\",1]"}, {"missing", ""},
      {"Text", ""},
  };
  for (const auto& [key, shown] : cases) EXPECT_EQ(get_meta(d, key), shown) << key;
}

TEST(FieldGroups, TheSerialPrefersTheDeviceNumber) {
  struct Case {
    std::optional<wire::Value> number;
    std::optional<std::string> serial;
    const char* shown;
  };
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

}  // namespace
}  // namespace dravik_quorin::pages::devices
