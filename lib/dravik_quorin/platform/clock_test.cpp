/*
 * Checks that a set instant stands still, that the local time follows `TZ`, and that clearing the
 * instant brings the system clock back. Both are process-wide, so the fixture restores them after
 * the test.
 */
#include "dravik_quorin/platform/clock.hpp"

#include <stdlib.h>

#include <cstdio>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace dravik_quorin::platform {
namespace {

using quorin_common::wire::DateTime;

// `TZ` as the case found it, back when it ends.
class ZoneAndClock : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied, since setenv may invalidate the pointer; unset stays distinct from empty.
    if (const char* tz = std::getenv("TZ")) old_ = tz;
  }
  void TearDown() override {
    if (old_) ::setenv("TZ", old_->c_str(), 1);
    else ::unsetenv("TZ");
    set_now(std::nullopt);
  }
  std::optional<std::string> old_;
};

// Milliseconds are cut, not rounded, and the offset carries a sign.
std::string local_text(const LocalTime& t) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02u %02u:%02u:%02u.%03u %+d", static_cast<long long>(t.civil.year),
                t.civil.month, t.civil.day, t.civil.hour, t.civil.minute, t.civil.second, t.civil.nanosecond / 1'000'000,
                t.utc_offset_seconds);
  return buffer;
}

TEST_F(ZoneAndClock, ASetInstantStandsStillAndTheLocalWallClockFollowsTz) {
  set_now(*DateTime::parse_strict("2025-02-28T21:30:15.250Z"));
  EXPECT_EQ(now_utc().to_rfc3339(), "2025-02-28T21:30:15.250Z");
  struct Case {
    const char* tz;
    const char* local;
  };
  // POSIX signs run backwards: "Etc/GMT-5" is five hours east, so 21:30 becomes 02:30 on March 1
  // and the offset is 5 * 3600 = 18000.
  for (const Case& c : {Case{"Etc/GMT-5", "2025-03-01 02:30:15.250 +18000"},
                        Case{"Etc/GMT+3", "2025-02-28 18:30:15.250 -10800"}, Case{"UTC", "2025-02-28 21:30:15.250 +0"}}) {
    ::setenv("TZ", c.tz, 1);
    EXPECT_EQ(local_text(now_local()), c.local) << c.tz;
  }
  EXPECT_EQ(now_utc().to_rfc3339(), "2025-02-28T21:30:15.250Z") << "still";

  set_now(std::nullopt);
  const DateTime before = DateTime::now();
  const DateTime now = now_utc();
  EXPECT_GE(now, before) << "the system clock again";
  EXPECT_LT(now.unix_seconds() - before.unix_seconds(), 60);
}

}  // namespace
}  // namespace dravik_quorin::platform
