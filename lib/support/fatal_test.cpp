/*
 * Checks that fatal() and a failed check end the process with their messages, while a check that
 * holds lets the program go on.
 */
#include "support/fatal.hpp"

#include <gtest/gtest.h>

namespace {

TEST(FatalDeathTest, FatalWritesTheMessageAndStops) {
  EXPECT_DEATH(support::fatal("signal runtime re-entered"), "^signal runtime re-entered\n");
}

TEST(FatalDeathTest, CheckStopsOnlyWhenTheRuleFails) {
  int index = 3;
  QUORIN_CHECK(index < 4, "index inside its table");
  EXPECT_DEATH(QUORIN_CHECK(index < 3, "index inside its table"),
               "check failed: index inside its table \\(.*fatal_test.cpp:[0-9]+\\)");
}

}  // namespace
