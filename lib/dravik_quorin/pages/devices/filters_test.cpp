#include "dravik_quorin/pages/devices/filters.hpp"

#include <gtest/gtest.h>

#include "quorin_common/wire/decode.hpp"

namespace dravik_quorin::pages::devices {
namespace {

namespace wire = quorin_common::wire;
using quorin_common::models::DeviceType;
using quorin_common::models::ResourceType;

TEST(DeviceFilters, ReadsAndWritesEveryKeyInOrder) {
  struct Case {
    std::string_view text;
    DeviceFilters expected;
  };
  DeviceFilters full;
  full.resource_type = ResourceType::HotWater;
  full.device_type = DeviceType::custom("Свой");
  full.connection_filter = ConnectionFilter::Server;
  full.host = "10.0.0.1";
  full.port = 65535;
  full.reading_status_filter = ReadingStatusFilter::WithErrors;
  full.sort_order = DeviceSortOrder::ReadingIncomplete;
  DeviceFilters km5;
  km5.device_type = DeviceType(DeviceType::Kind::Km5);
  const Case cases[] = {
      {"{}", DeviceFilters{}},
      {R"({"resource_type":null,"port":null,"unknown":[1]})", DeviceFilters{}},
      {R"({"device_type":"km5"})", km5},
      {R"({"sort_order":"reading_incomplete","reading_status_filter":"with_errors","port":65535,"host":"10.0.0.1",
          "connection_filter":"server","device_type":{"custom":"Свой"},"resource_type":"hot_water"})",
       full},
  };
  for (const Case& c : cases) {
    auto read = wire::from_json<DeviceFilters>(c.text);
    ASSERT_TRUE(read) << c.text << ": " << read.error().to_string();
    EXPECT_EQ(*read, c.expected) << c.text;
  }
  EXPECT_EQ(wire::to_json(full),
            R"({"resource_type":"hot_water","device_type":{"custom":"Свой"},"connection_filter":"server",)"
            R"("host":"10.0.0.1","port":65535,"reading_status_filter":"with_errors","sort_order":"reading_incomplete"})");
  EXPECT_EQ(wire::to_json(DeviceFilters{}),
            R"({"resource_type":null,"device_type":null,"connection_filter":null,"host":null,"port":null,)"
            R"("reading_status_filter":null,"sort_order":"name_asc"})");
}

TEST(DeviceFilters, AValueOutsideTheListsFails) {
  for (std::string_view text : {R"({"resource_type":"gas"})", R"({"device_type":"km6"})",
                                R"({"connection_filter":"both"})", R"({"port":65536})", R"({"port":-1})",
                                R"({"reading_status_filter":"all"})", R"({"sort_order":null})",
                                R"({"sort_order":"name_desc"})", R"({"host":5})"}) {
    EXPECT_FALSE(wire::from_json<DeviceFilters>(text)) << text;
  }
}

TEST(DeviceFilters, EnumerationTextsRoundTrip) {
  for (auto o : {DeviceSortOrder::NameAsc, DeviceSortOrder::ReadingComplete, DeviceSortOrder::ReadingIncomplete,
                 DeviceSortOrder::ErrorsDesc}) {
    EXPECT_EQ(parse_device_sort_order(to_string(o)), o);
  }
  for (auto f : {ReadingStatusFilter::NoData, ReadingStatusFilter::Partial, ReadingStatusFilter::Complete,
                 ReadingStatusFilter::WithErrors}) {
    EXPECT_EQ(parse_reading_status_filter(to_string(f)), f);
  }
  EXPECT_EQ(parse_connection_filter("client"), ConnectionFilter::Client);
  EXPECT_EQ(parse_connection_filter("Client"), std::nullopt);
}

}  // namespace
}  // namespace dravik_quorin::pages::devices
