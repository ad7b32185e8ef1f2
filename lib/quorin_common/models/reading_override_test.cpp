/*
 * Checks that a ReadingOverride reads to the same value from its keyed and its positional form,
 * and that bad documents give exact error texts. The cases are derived from one base document by
 * dropping, replacing or cutting fields.
 */
#include "quorin_common/models/reading_override.hpp"

#include <gtest/gtest.h>

#include "quorin_common/testing/doc.hpp"

namespace {

using namespace quorin_common::testing;
namespace w = quorin_common::wire;

using quorin_common::models::ReadingOverride;

// The entries stand in the order of the field table, because array() keeps only the values and
// their positions alone say which member they fill.
const Doc kOverride = {
    {"id", kUuid},
    {"device_id", kUuid2},
    {"timestamp", R"("2024-01-15T10:00:00+03:00")"},
    {"data_type", R"("daily")"},
    {"param_name", R"("Q1")"},
    {"original_value", "5"},
    {"override_value", "6.5"},
    {"original_text", "null"},
    {"override_text", "null"},
    {"comment", "null"},
    {"user_id", kUuid},
    {"user_name", "null"},
    {"created_at", kTime},
    {"updated_at", kTime},
};

// 10:00 at +03:00 comes out as 07:00 in UTC, and the integer 5 as 5.0 since the member is a
// double.
constexpr const char* kOut =
    R"(ok: {"id":"6f1c8a2e-3b4d-4e5f-8a9b-0c1d2e3f4a5b","device_id":"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d",)"
    R"("timestamp":"2024-01-15T07:00:00Z","data_type":"daily","param_name":"Q1","original_value":5.0,)"
    R"("override_value":6.5,"original_text":null,"override_text":null,"comment":null,)"
    R"("user_id":"6f1c8a2e-3b4d-4e5f-8a9b-0c1d2e3f4a5b","user_name":null,"created_at":"2024-01-15T09:00:00Z",)"
    R"("updated_at":"2024-01-15T09:00:00Z"})";

TEST(ReadingOverrideRecord, Reads) {
  // Leaving the four optional keys out must read the same as giving them as null, and 5, 5.0 and
  // 5e0 must all become the same double.
  for (const auto& doc : {kOverride.text(), kOverride.array(),
                          kOverride.without("original_text").without("override_text").without("comment").without("user_name").text(),
                          kOverride.set("original_value", "5.0").text(), kOverride.set("original_value", "5e0").text()}) {
    EXPECT_EQ(outcome<ReadingOverride>(doc), kOut) << doc;
  }
  ReadingOverride o = read_ok<ReadingOverride>(
      kOverride.set("param_name", R"("")").set("comment", R"("сверено")").set("user_name", R"("Оператор")").text());
  EXPECT_EQ(o.param_name, "");
  EXPECT_EQ(o.comment, "сверено");
  EXPECT_EQ(o.user_name, "Оператор");
  EXPECT_EQ(o.original_text, std::nullopt);
}

TEST(ReadingOverrideRecord, Failures) {
  struct Case {
    std::string doc;
    const char* expected;
  };
  // With two keys missing, the one earlier in the table is named: override_value, not updated_at.
  // An array of 8 ends just before override_text and fails although that member is optional: an
  // optional key may be absent, but its place in an array may not.
  const Case cases[] = {
      {kOverride.set("original_value", "null").text(), "invalid type: null, expected f64"},
      {kOverride.set("override_value", R"("6.5")").text(), "invalid type: string \"6.5\", expected f64"},
      {kOverride.without("user_id").set("user_name", R"("x")").text(), "missing field `user_id`"},
      {kOverride.without("updated_at").without("override_value").text(), "missing field `override_value`"},
      {kOverride.set("data_type", R"("yearly")").text(),
       "unknown variant `yearly`, expected one of `current`, `hourly`, `daily`, `monthly`, `archive`, `integral`, "
       "`emergency_daily`, `events`, `protected_journal`"},
      {kOverride.array(13), "invalid length 13, expected struct ReadingOverride with 14 elements"},
      {kOverride.array(8), "invalid length 8, expected struct ReadingOverride with 14 elements"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of<ReadingOverride>(c.doc), c.expected) << c.doc;
}

}  // namespace
