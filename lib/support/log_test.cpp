#include "support/log.hpp"

#include <gtest/gtest.h>

namespace {

using support::log::Filter;
using support::log::Level;

TEST(LogFilter, MostSpecificPrefixWins) {
  Filter f(Level::Error);
  f.add_directives("dravik_quorin=info, dravik_quorin::api=trace,lumbra2::zss=off");
  EXPECT_TRUE(f.enabled("dravik_quorin::pages::devices", Level::Info));
  EXPECT_FALSE(f.enabled("dravik_quorin::pages::devices", Level::Debug));
  EXPECT_TRUE(f.enabled("dravik_quorin::api::client", Level::Trace));
  EXPECT_FALSE(f.enabled("lumbra2::zss::parser", Level::Error));
  EXPECT_TRUE(f.enabled("lumbra2::app", Level::Error));
  EXPECT_FALSE(f.enabled("lumbra2::app", Level::Warn));
  // A prefix matches only at a module boundary.
  EXPECT_FALSE(f.enabled("dravik_quorinx", Level::Info));
}

TEST(LogFilter, BareLevelSetsDefaultAndJunkIsIgnored) {
  Filter f(Level::Error);
  f.add_directives("debug,foo=loud,,=");
  EXPECT_TRUE(f.enabled("anything", Level::Debug));
  EXPECT_FALSE(f.enabled("anything", Level::Trace));
  EXPECT_TRUE(f.enabled("foo", Level::Debug));
}

TEST(Log, CaptureSeesFilteredLines) {
  Filter f(Level::Warn);
  f.add("quorin_test", Level::Info);
  support::log::install(f, false);
  std::vector<std::string> lines;
  support::log::set_capture(&lines);
  support::log::info("quorin_test::a", "hello {}", 42);
  support::log::debug("quorin_test::a", "hidden");
  support::log::info("other", "hidden too");
  support::log::set_capture(nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "info quorin_test::a: hello 42");
}

}  // namespace
