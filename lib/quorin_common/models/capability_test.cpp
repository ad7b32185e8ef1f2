/*
 * Checks how driver capabilities are read from JSON through from_body and which chip text belongs
 * to each. A table of expected names and texts, kept apart from the library's own, drives the
 * first test; the others cover refused input and lists.
 */
#include "quorin_common/models/capability.hpp"

#include <gtest/gtest.h>

#include <string>

#include "quorin_common/wire/decode.hpp"

namespace {

using quorin_common::models::DriverCapability;
using quorin_common::models::label;
using quorin_common::wire::from_body;

// The position is the expected enumerator value, so rows must follow the enum: index 3,
// "monthly_archive", has to read as MonthlyArchive, whose value is 3.
const std::pair<std::string_view, std::string_view> kTable[] = {
    {"current_values", "Текущие"},     {"hourly_archive", "Часовой"},    {"daily_archive", "Суточный"},
    {"monthly_archive", "Помесячный"}, {"integral_archive", "Интегральный"}, {"emergency_archive", "Аварийный"},
    {"events_journal", "События"},     {"protected_journal", "Защ. журнал"}, {"device_info", "Инфо"},
    {"time_sync", "Время"},            {"battery_voltage", "Батарея"},   {"error_status", "Ошибки"},
};

TEST(DriverCapability, NamesAndLabels) {
  for (std::size_t i = 0; i < std::size(kTable); ++i) {
    auto [name, text] = kTable[i];
    auto r = from_body<DriverCapability>("\"" + std::string(name) + "\"");
    ASSERT_TRUE(r) << name;
    EXPECT_EQ(*r, static_cast<DriverCapability>(i));
    EXPECT_EQ(label(*r), text);
  }
  // A capability has no content, so the object form takes null as its value and means the same as
  // the bare string.
  auto object_form = from_body<DriverCapability>(R"({"hourly_archive":null})");
  ASSERT_TRUE(object_form);
  EXPECT_EQ(*object_form, DriverCapability::HourlyArchive);
}

TEST(DriverCapability, Rejections) {
  const std::string all =
      "one of `current_values`, `hourly_archive`, `daily_archive`, `monthly_archive`, `integral_archive`, "
      "`emergency_archive`, `events_journal`, `protected_journal`, `device_info`, `time_sync`, `battery_voltage`, "
      "`error_status`";
  // Names match exactly, in case and in underscores. The content 1 gets an error of its own, while
  // a second key, an empty object or another JSON kind gives the plain "expected value".
  const std::pair<std::string_view, std::string> cases[] = {
      {R"("Hourly_Archive")", "unknown variant `Hourly_Archive`, expected " + all},
      {R"("hourly-archive")", "unknown variant `hourly-archive`, expected " + all},
      {R"({"hourly_archive":1})", "invalid type: integer `1`, expected unit"},
      {R"({"hourly_archive":null,"time_sync":null})", "expected value"},
      {"{}", "expected value"},
      {"3", "expected value"},
      {"null", "expected value"},
      {"[]", "expected value"},
  };
  for (const auto& [json, message] : cases) {
    auto r = from_body<DriverCapability>(json);
    ASSERT_FALSE(r) << json;
    EXPECT_EQ(r.error().message, message) << json;
  }
}

TEST(DriverCapability, ListsKeepOrderAndRepeats) {
  auto r = from_body<std::vector<DriverCapability>>(R"(["time_sync","current_values","time_sync"])");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), 3u);
  EXPECT_EQ(label((*r)[0]), "Время");
  EXPECT_EQ(label((*r)[1]), "Текущие");
  EXPECT_EQ((*r)[2], DriverCapability::TimeSync);
}

}  // namespace
