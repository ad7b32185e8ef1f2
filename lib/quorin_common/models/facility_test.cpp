/*
 * Checks the facility's JSON form in both directions and its failure texts. Each case derives a
 * document from one valid base, and outcome or error_of turns the result of reading it into a
 * string, so that a table of input and expected text covers every variation.
 */
#include "quorin_common/models/facility.hpp"

#include <gtest/gtest.h>

#include "quorin_common/testing/doc.hpp"

namespace {

using namespace quorin_common::testing;
namespace w = quorin_common::wire;

using quorin_common::models::Facility;

// Values are raw JSON text. The constant is never altered: set, without and add yield changed
// documents, text gives the object form and array the positional one.
const Doc kFacility = {
    {"id", kUuid},
    {"name", R"("Котельная №2")"},
    {"city", R"("Омск")"},
    {"address", R"("ул. Ленина, 1")"},
    {"lat", "null"},
    {"lng", "null"},
    {"linked_device_ids", "[]"},
    {"enabled", "false"},
    {"created_at", kTime},
    {"updated_at", kTime},
};

// Starts with "ok: ", the mark outcome puts before the rewritten JSON of a successful read. The
// head ends and the tail begins with a comma, so the middle part carries none at its ends.
constexpr const char* kHead =
    R"(ok: {"id":"6f1c8a2e-3b4d-4e5f-8a9b-0c1d2e3f4a5b","name":"Котельная №2","city":"Омск","address":"ул. Ленина, 1",)";
constexpr const char* kTail = R"(,"enabled":false,"created_at":"2024-01-15T09:00:00Z","updated_at":"2024-01-15T09:00:00Z"})";

// The written facility with `middle` between the fixed head and tail.
std::string written(std::string_view middle) {
  std::string out(kHead);
  out.append(middle).append(kTail);
  return out;
}

TEST(FacilityRecord, ReadsAndWrites) {
  struct Case {
    std::string doc;
    std::string expected;
  };
  const std::string plain = written(R"("lat":null,"lng":null,"linked_device_ids":[])");
  // The output is normalised: absent coordinates become null, 55 becomes 55.0, and upper-case,
  // braced and urn ids all come out lower-case with hyphens. The first and third linked ids are
  // equal and both stay, so duplicates are not removed.
  const Case cases[] = {
      {kFacility.text(), plain},
      {kFacility.without("lat").without("lng").text(), plain},
      {kFacility.array(), plain},
      {kFacility.set("lat", "55").set("lng", "73.3686").text(),
       written(R"("lat":55.0,"lng":73.3686,"linked_device_ids":[])")},
      {kFacility.set("lat", "-1e-7").text(),
       written(R"("lat":-1e-7,"lng":null,"linked_device_ids":[])")},
      {kFacility
           .set("linked_device_ids",
                R"(["6F1C8A2E-3B4D-4E5F-8A9B-0C1D2E3F4A5B","{0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d}","urn:uuid:6f1c8a2e-3b4d-4e5f-8a9b-0c1d2e3f4a5b"])")
           .text(),
       written(
           R"("lat":null,"lng":null,"linked_device_ids":["6f1c8a2e-3b4d-4e5f-8a9b-0c1d2e3f4a5b","0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d","6f1c8a2e-3b4d-4e5f-8a9b-0c1d2e3f4a5b"])")},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome<Facility>(c.doc), c.expected) << c.doc;
}

TEST(FacilityRecord, Failures) {
  struct Case {
    std::string doc;
    const char* expected;
  };
  // Without both `address` and `city` the error names `city`, the earlier in the field list. The
  // short id has 8 digits where the form without hyphens needs 32.
  const Case cases[] = {
      {kFacility.without("linked_device_ids").text(), "missing field `linked_device_ids`"},
      {kFacility.set("linked_device_ids", "null").text(), "invalid type: null, expected a sequence"},
      {kFacility.set("linked_device_ids", R"(["6f1c8a2e"])").text(),
       "UUID parsing failed: invalid length: expected length 32 for simple format, found 8"},
      {kFacility.set("lat", R"("55.0")").text(), "invalid type: string \"55.0\", expected f64"},
      {kFacility.without("address").without("city").text(), "missing field `city`"},
      {kFacility.add("lat", "1").text(), "duplicate field `lat`"},
      {kFacility.array(9), "invalid length 9, expected struct Facility with 10 elements"},
      {kFacility.array(5), "invalid length 5, expected struct Facility with 10 elements"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of<Facility>(c.doc), c.expected) << c.doc;
  // The valid first element does not save the list.
  auto list = w::from_body<std::vector<Facility>>("[" + kFacility.text() + "," + kFacility.without("id").text() + "]");
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error().message, "missing field `id`");
}

TEST(FacilityRecord, WritesNonFiniteCoordinatesAsNull) {
  Facility f = read_ok<Facility>(kFacility.text());
  // JSON has no infinity or NaN, so both are written as null and would read back as none.
  f.lat = std::numeric_limits<double>::infinity();
  f.lng = std::numeric_limits<double>::quiet_NaN();
  EXPECT_NE(w::to_json(f).find(R"("lat":null,"lng":null)"), std::string::npos);
}

}  // namespace
