/*
 * Reads JournalProgress from the same documents as an HTTP body, as WebSocket text and from
 * buffered content, and compares the errors without their positions. The first two share one
 * expectation, the third has its own. A success is shown as "no error", so the values themselves
 * are checked once at the end.
 */
#include "quorin_common/models/scheduler_journal.hpp"

#include <gtest/gtest.h>

#include "quorin_common/testing/doc.hpp"

namespace {

using namespace quorin_common::testing;
namespace w = quorin_common::wire;

using quorin_common::models::JournalProgress;

TEST(JournalProgressRecord, ReadPaths) {
  struct Case {
    const char* doc;
    const char* body;      // HTTP body and WebSocket text
    const char* buffered;  // buffered content
  };
  // Only the four-element array tells the paths apart: JSON text is left after the third element
  // with characters remaining, while buffered content can count all 4. current and total are not
  // compared with each other, so 4294967295 of 7 and 3 of 0 both read without an error.
  const Case cases[] = {
      {R"({"phase":"hourly","current":3,"total":0})", "no error", "no error"},
      {R"(["опрос",4294967295,7])", "no error", "no error"},
      {R"({"total":2,"x":[1],"current":1,"phase":""})", "no error", "no error"},
      {R"({"phase":"p","current":1})", "missing field `total`", "missing field `total`"},
      {R"({"total":1})", "missing field `phase`", "missing field `phase`"},
      {R"({"phase":"p","current":4294967296,"total":1})", "invalid value: integer `4294967296`, expected u32",
       "invalid value: integer `4294967296`, expected u32"},
      {R"(["p",1])", "invalid length 2, expected struct JournalProgress with 3 elements",
       "invalid length 2, expected struct JournalProgress with 3 elements"},
      {R"(["p",1,2,3])", "trailing characters", "invalid length 4, expected 3 elements in sequence"},
      {R"("p")", "invalid type: string \"p\", expected struct JournalProgress",
       "invalid type: string \"p\", expected struct JournalProgress"},
      {R"({"phase":"p","phase":"q","current":1,"total":1})", "duplicate field `phase`", "duplicate field `phase`"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of<JournalProgress>(c.doc), c.body) << c.doc;
    EXPECT_EQ(error_of<JournalProgress>(c.doc, Path::Ws), c.body) << c.doc;
    EXPECT_EQ(error_of<JournalProgress>(c.doc, Path::Buffered), c.buffered) << c.doc;
  }
  JournalProgress p = read_ok<JournalProgress>(R"(["опрос",4,7])");
  EXPECT_EQ(p, (JournalProgress{"опрос", 4, 7}));
}

}  // namespace
